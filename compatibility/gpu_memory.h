#pragma once

// How much memory of its own a graphics device has, asked in a way that works for every driver: the Vulkan device
// with the same PCI vendor and device ids, its device-local heaps. Where the Vulkan loader is not installed, no
// driver answers for the device, or the device is integrated (its memory is the system's), the answer says so;
// the figure is never guessed.

#include <QtGlobal>

#include <functional>
#include <optional>

namespace tc {

struct GPUMemoryAnswer {
    enum class Kind { own, shared, unknown };
    Kind kind = Kind::unknown;
    qint64 bytes = 0;  // for own: the largest device-local heap
};

// The answer for the PCI device with these ids.
using GPUMemoryQuery = std::function<GPUMemoryAnswer(quint32 vendorId, quint32 deviceId)>;

// Through the Vulkan loader (libvulkan.so.1, opened at run time; no instance layers or extensions): a discrete
// device's largest device-local heap (own), an integrated one's (shared); unknown without a loader or a matching
// device. The devices are enumerated once per process. Safe from any thread.
GPUMemoryAnswer vulkanGPUMemory(quint32 vendorId, quint32 deviceId);

}  // namespace tc
