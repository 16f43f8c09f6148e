#pragma once

#include "core/logger.h"
#include "monitoring/config/monitoring_sources.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/secret_store.h"
#include "platform/system_uptime.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace tc::test {

inline QDateTime utcTime(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// A profile source whose profile the test switches.
class FakeProfiles : public ProfileSource {
public:
    MonitorProfile profile{QStringLiteral("general"), 10};
    MonitorProfile currentProfile() const override { return profile; }
    void subscribe(QObject* context, std::function<void()> handler) override
    {
        handlers.push_back({QPointer<QObject>(context), std::move(handler)});
    }
    void select(const QString& id)
    {
        profile.id = id;
        for (auto& [ctx, h] : handlers) {
            if (ctx) h();
        }
    }
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> handlers;
};

class FakeNetworkCounts : public NetworkCountsSource {
public:
    std::vector<qint64> talkers;
    qint64 destinations = 0;
    qint64 devices = 0;
    std::vector<qint64> topTalkerConnectionCounts() const override { return talkers; }
    qint64 destinationCount() const override { return destinations; }
    qint64 lanDeviceCount() const override { return devices; }
};

class FakeUptime : public UptimeSource {
public:
    double seconds = 3600;
    double uptimeSeconds() const override { return seconds; }
};

// In-memory secret store; answers synchronously or, with `unavailable`, like a machine without one.
class FakeSecretStore : public SecretStoring {
public:
    std::map<std::pair<QString, QString>, QString> items;
    bool unavailable = false;
    bool locked = false;  // items exist but cannot be read
    void read(const QString& s, const QString& a, std::function<void(std::optional<QString>)> done) override
    {
        const auto it = items.find({s, a});
        done(unavailable || locked || it == items.end() ? std::nullopt : std::optional<QString>(it->second));
    }
    void readDetailed(const QString& s, const QString& a, std::function<void(SecretRead)> done) override
    {
        const bool exists = !unavailable && items.count({s, a});
        read(s, a, [done, exists, this](std::optional<QString> v) { done(SecretRead{v, exists && locked}); });
    }
    void save(const QString& s, const QString& a, const QString& secret, std::function<void(bool)> done) override
    {
        if (!unavailable) items[{s, a}] = secret;
        done(!unavailable);
    }
    void remove(const QString& s, const QString& a, std::function<void(bool)> done) override
    {
        if (!unavailable) items.erase({s, a});
        done(!unavailable);
    }
};

// A logger kept in memory with a fixed clock, plus helpers to read its lines.
struct MemoryLog {
    ManualClock clock{utcTime("2025-01-01T00:00:00Z")};
    TesmirLogger logger{QString(), clock};

    std::vector<LogEntry> lines(const QString& message) const
    {
        std::vector<LogEntry> found;
        for (const LogEntry& e : logger.recentLogs(TesmirLogger::maxLogs)) {
            if (e.message == message) found.push_back(e);
        }
        return found;
    }
    // True when no line's message or metadata contains `text`.
    bool nowhere(const QString& text) const
    {
        for (const LogEntry& e : logger.recentLogs(TesmirLogger::maxLogs)) {
            if (e.message.contains(text)) return false;
            if (!e.metadata) continue;
            for (const auto& [k, v] : *e.metadata) {
                if (v.contains(text) || k.contains(text)) return false;
            }
        }
        return true;
    }
};

}  // namespace tc::test
