#pragma once

// Shared helpers of the storage tests: a private defaults store with a manual clock, log lookups and small
// file-tree builders.

#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include <vector>

namespace tc::test {

// A defaults.json of its own in a temporary folder and a clock that only moves when told.
struct StoreFixture {
    TempDir dir;
    ManualClock clock{QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC)};
    UserDefaults defaults{dir.file(QStringLiteral("defaults.json"))};
};

// Entries of the shared logger with this message (oldest first).
inline std::vector<LogEntry> logsWithMessage(const QString& message)
{
    std::vector<LogEntry> out;
    for (auto& e : TesmirLogger::shared().recentLogs(TesmirLogger::maxLogs)) {
        if (e.message == message) out.push_back(e);
    }
    return out;
}

inline QString metadataValue(const LogEntry& e, const QString& key)
{
    if (!e.metadata) return {};
    const auto it = e.metadata->find(key);
    return it == e.metadata->end() ? QString() : it->second;
}

// Writes bytes to path, making the parent folders.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
    f.write(bytes);
}

inline void makeDir(const QString& path) { QDir().mkpath(path); }

}  // namespace tc::test
