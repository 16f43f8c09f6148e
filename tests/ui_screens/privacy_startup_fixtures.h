#pragma once

// Probes for the privacy and startup screens in tests and screenshots: scripted platform answers, a privacy
// database made in a temporary folder, fixed security readings, fixed startup files and agent states.

#include "core/permissions/permission_platform.h"
#include "core/privacy/privacy_platform.h"
#include "core/privacy/tcc_database_reader.h"
#include "platform/system_uptime.h"
#include "telemetry/startup/startup_sources.h"
#include "tests/support/fake_command_runner.h"
#include "ui/screens/privacy/privacy_model.h"
#include "ui/screens/startup/startup_model.h"

#include <QFile>

#include <set>

#include <sqlite3.h>

namespace tc::test {

struct FixedFullDiskProbe final : FullDiskAccessProbe {
    bool granted = false;
    bool probe() const override { return granted; }
};

// Rows of (client, TCC service text, auth value) written to a privacy-database-shaped SQLite file.
inline bool writePrivacyDatabase(const QString& path,
                                 const std::vector<std::tuple<QString, TCCDatabaseReader::Service, int>>& rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) return false;
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE access (service TEXT NOT NULL, client TEXT, auth_value INTEGER NOT NULL, "
                           "last_modified INTEGER)",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* stmt = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO access VALUES (?, ?, ?, 1)", -1, &stmt, nullptr) == SQLITE_OK;
    for (const auto& [client, service, auth] : rows) {
        if (!ok) break;
        const QByteArray s = TCCDatabaseReader::rawValue(service).toUtf8();
        const QByteArray c = client.toUtf8();
        sqlite3_bind_text(stmt, 1, s.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, c.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 3, auth);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok;
}

// Privacy probes over `folder`/user.db (absent unless written), the given platform, disk encryption and firewall.
inline std::shared_ptr<PrivacyProbes> privacyProbes(const QString& folder, const Workspace& workspace,
                                                    std::shared_ptr<const PrivacyPlatform> platform = nullptr,
                                                    ProtectionState disk = ProtectionState::off,
                                                    ProtectionState firewall = ProtectionState::off)
{
    auto p = std::make_shared<PrivacyProbes>();
    p->platform = platform ? platform : std::make_shared<UnavailablePrivacyPlatform>();
    p->fullDiskAccess = std::make_shared<FixedFullDiskProbe>();
    p->database = std::make_shared<TCCGrantReader>(std::make_shared<TCCDatabaseReader>(
        folder + QStringLiteral("/user.db"), folder + QStringLiteral("/system.db"), workspace));
    p->diskEncryption = [disk] { return disk; };
    p->firewall = [firewall] { return firewall; };
    p->ownPid = 424242;
    return p;
}

struct FixedStartupSource final : StartupSource {
    std::vector<StartupFile> login, user, system;
    std::vector<StartupFile> loginItemFiles() const override { return login; }
    std::vector<StartupFile> agentFiles(bool isSystem) const override { return isSystem ? system : user; }
};

struct FixedAgentState final : AgentStateQuery {
    std::set<QString> running;
    bool isRunning(const QString& label) const override { return running.count(label) > 0; }
};

struct FixedUptimeSource final : UptimeSource {
    double seconds = 0;
    double uptimeSeconds() const override { return seconds; }
};

inline std::shared_ptr<startup::StartupProbes> startupProbes(std::shared_ptr<FixedStartupSource> source = nullptr,
                                                             std::shared_ptr<FixedAgentState> state = nullptr,
                                                             double uptime = 0, const Workspace* workspace = nullptr)
{
    auto p = std::make_shared<startup::StartupProbes>();
    auto u = std::make_shared<FixedUptimeSource>();
    u->seconds = uptime;
    p->uptime = u;
    p->source = source ? source : std::make_shared<FixedStartupSource>();
    p->agentState = state ? state : std::make_shared<FixedAgentState>();
    if (workspace) p->workspace = std::shared_ptr<const Workspace>(workspace, [](const Workspace*) {});
    return p;
}

inline StartupFile startupFile(const QString& path, std::initializer_list<std::pair<const char*, startup_keys::Value>> values)
{
    StartupFile f;
    f.path = path;
    f.fileName = path.section(QLatin1Char('/'), -1);
    for (const auto& [k, v] : values) f.dictionary[QString::fromLatin1(k)] = v;
    return f;
}

}  // namespace tc::test
