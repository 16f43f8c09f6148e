#pragma once

// Whether this machine decodes H.265 (HEVC) video in hardware, as far as the system can tell: the VA-API drivers of
// its render nodes list their decoder profiles. Where no driver answers (no render node, a device without a VA-API
// driver, a node that cannot be opened) the answer is unknown, never "present".

#include <QString>

#include <functional>
#include <optional>

namespace tc {

// The answer of one render node: true when its VA-API driver decodes H.265 Main (the profile VAProfileHEVCMain with
// the decoding entry point), false when the driver initialises and does not; none when the node cannot be opened
// (it is opened O_NONBLOCK and refused unless it is a character device) or no driver initialises on it.
using RenderNodeQuery = std::function<std::optional<bool>(const QString& renderNode)>;

// The query through libva (libva-drm). Each node's answer is kept for the life of the process, keyed by its path and
// device number, so a driver is loaded once per node. Safe from any thread.
std::optional<bool> vaapiDecodesHevcMain(const QString& renderNode);

// Over every <dev>/dri/renderD<N> in number order: true as soon as one node decodes H.265 Main; false when every node
// answered and none does; none when there is no render node or one of them could not tell.
std::optional<bool> hardwareHevcDecode(const QString& devFolder, const RenderNodeQuery& query);

}  // namespace tc
