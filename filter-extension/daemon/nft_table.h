#pragma once

// The nftables table that hands new outbound flows to the filter's queue: table inet tesmircontrol, one chain
// on the output hook (priority 0, policy accept) with two rules: "oif lo accept" (traffic within the machine,
// to loopback or to its own addresses, never waits on the filter) and "ct state new queue num <N> bypass"
// (only a flow's first packets are queued; established traffic passes in the kernel). With "bypass" the kernel
// lets packets through while no program listens on the queue: a stopped or crashed filter fails open.

#include <QString>

#include <optional>

namespace tc::filter {

inline constexpr int kDefaultQueueNumber = 4711;
inline constexpr const char* kNftProgram = "/usr/sbin/nft";

QString nftInstallScript(int queueNumber);
QString nftRemoveScript();

// Runs `nft -f -` with the script on its standard input. None on success, else nft's message.
std::optional<QString> runNftScript(const QString& script);

// What nft's error output says went wrong: its first error, without the file position, followed by the
// statement it names ("Could not process rule: No such file or directory: ct state new queue num 4711
// bypass"); else its first line.
QString nftErrorText(const QByteArray& errors);

}  // namespace tc::filter
