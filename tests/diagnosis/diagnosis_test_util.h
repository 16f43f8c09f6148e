#pragma once

#include "core/logger.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc::test {

// The entries of the shared log with this message (newest last).
inline std::vector<LogEntry> logsWithMessage(const QString& message)
{
    std::vector<LogEntry> out;
    for (const LogEntry& e : TesmirLogger::shared().recentLogs(TesmirLogger::maxLogs)) {
        if (e.message == message) out.push_back(e);
    }
    return out;
}

inline QString metadataValue(const LogEntry& entry, const QString& key)
{
    if (!entry.metadata) return {};
    const auto it = entry.metadata->find(key);
    return it == entry.metadata->end() ? QString() : it->second;
}

}  // namespace tc::test
