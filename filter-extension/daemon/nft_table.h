#pragma once

// The nftables table that hands new outbound flows to the filter's queue: table inet tesmircontrol, one chain
// on the output hook (priority 0, policy accept) with the one rule "ct state new queue num <N> bypass". With
// "bypass" the kernel lets packets through while no program listens on the queue: a stopped or crashed
// filter fails open.

#include <QString>

#include <optional>

namespace tc::filter {

inline constexpr int kDefaultQueueNumber = 4711;
inline constexpr const char* kNftProgram = "/usr/sbin/nft";

QString nftInstallScript(int queueNumber);
QString nftRemoveScript();

// Runs `nft -f -` with the script on its standard input. None on success, else nft's message.
std::optional<QString> runNftScript(const QString& script);

}  // namespace tc::filter
