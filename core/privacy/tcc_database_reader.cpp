#include "core/privacy/tcc_database_reader.h"

#include "platform/path_text.h"
#include "platform/error_text.h"
#include "platform/workspace.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <array>
#include <utility>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace tc {

namespace {

Q_LOGGING_CATEGORY(lcTcc, "TCCDatabaseReader")

const char* const kQuery = "    SELECT client, auth_value, last_modified\n"
                           "    FROM access\n"
                           "    WHERE service = ?\n"
                           "    ORDER BY client ASC";

using S = TCCDatabaseReader::Service;
constexpr std::array<std::pair<S, const char*>, 14> kRawServices{{
    {S::camera, "kTCCServiceCamera"},
    {S::microphone, "kTCCServiceMicrophone"},
    {S::location, "kTCCServiceLocation"},
    {S::contacts, "kTCCServiceAddressBook"},
    {S::calendar, "kTCCServiceCalendar"},
    {S::reminders, "kTCCServiceReminders"},
    {S::photos, "kTCCServicePhotos"},
    {S::fullDiskAccess, "kTCCServiceSystemPolicyAllFiles"},
    {S::accessibility, "kTCCServiceAccessibility"},
    {S::screenRecording, "kTCCServiceScreenCapture"},
    {S::automation, "kTCCServiceAppleEvents"},
    {S::inputMonitoring, "kTCCServiceListenEvent"},
    {S::speechRecognition, "kTCCServiceSpeechRecognition"},
    {S::developerTools, "kTCCServiceDeveloperTool"},
}};

const char* yesNo(bool b) { return b ? "true" : "false"; }

bool isReadable(const QString& path)
{
    const QByteArray native = pathBytes(path);
    // With the effective identity, as the open that follows uses it (access() would ask for the real one).
    return !native.isEmpty() && ::faccessat(AT_FDCWD, native.constData(), R_OK, AT_EACCESS) == 0;
}

// Frees the SQLite handles on every path.
struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    ~Connection()
    {
        if (stmt) sqlite3_finalize(stmt);
        if (db) sqlite3_close(db);
    }
};

}  // namespace

QString TCCDatabaseReader::rawValue(Service service)
{
    for (const auto& [s, raw] : kRawServices) {
        if (s == service) return QString::fromLatin1(raw);
    }
    return {};
}

std::optional<TCCDatabaseReader::Service> TCCDatabaseReader::serviceFromRawValue(const QString& raw)
{
    for (const auto& [service, text] : kRawServices) {
        if (raw == QLatin1StringView(text)) return service;
    }
    return std::nullopt;
}

TCCDatabaseReader::TCCDatabaseReader(QString userDatabasePath, QString systemDatabasePath, const Workspace& workspace)
    : userPath_(std::move(userDatabasePath)), systemPath_(std::move(systemDatabasePath)), workspace_(workspace)
{}

bool TCCDatabaseReader::checkDatabaseAccess() const
{
    qCInfo(lcTcc, "🔍 Checking TCC database access...");
    qCInfo(lcTcc, "📂 User database path: %s", qUtf8Printable(userPath_));
    const QFileInfo info(userPath_);
    qCInfo(lcTcc, "📄 File exists: %s", yesNo(info.exists()));
    const bool readable = isReadable(userPath_);
    qCInfo(lcTcc, "📖 Is readable: %s", yesNo(readable));
    struct stat st {};
    if (::stat(pathBytes(userPath_).constData(), &st) == 0) {
        qCInfo(lcTcc, "📊 File size: %lld bytes", static_cast<long long>(st.st_size));
        qCInfo(lcTcc, "🔐 File permissions: %o", static_cast<unsigned>(st.st_mode & 07777));
    } else {
        qCCritical(lcTcc, "❌ Cannot get file attributes: %s", qUtf8Printable(errnoDescription(errno)));
    }
    bool direct = false;
    {
        QFile file(userPath_);
        if (file.open(QIODevice::ReadOnly)) {
            while (!file.atEnd() && file.error() == QFileDevice::NoError) file.read(64 * 1024);  // read and discarded
            direct = file.error() == QFileDevice::NoError;
        }
    }
    qCInfo(lcTcc, "📂 Can open file directly: %s", yesNo(direct));
    qCInfo(lcTcc, "📂 System database exists: %s, readable: %s", yesNo(QFileInfo::exists(systemPath_)),
           yesNo(isReadable(systemPath_)));
    qCInfo(lcTcc, "✅ Final result: %s", yesNo(readable));
    return readable;
}

std::optional<std::vector<TCCDatabaseReader::AppEntry>> TCCDatabaseReader::queryDatabase(const QString& path,
                                                                                         Service service) const
{
    qCInfo(lcTcc, "🔍 queryDatabase called for path: %s", qUtf8Printable(path));
    if (!isReadable(path)) {
        qCCritical(lcTcc, "❌ File not readable at path: %s", qUtf8Printable(path));
        return std::nullopt;
    }
    Connection c;
    const QByteArray native = pathBytes(path);
    int rc = sqlite3_open_v2(native.constData(), &c.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        qCCritical(lcTcc, "❌ Failed to open database. Code: %d, Error: %s", rc,
                   c.db ? sqlite3_errmsg(c.db) : "unknown");
        return std::nullopt;
    }
    qCInfo(lcTcc, "✅ Database opened successfully");
    rc = sqlite3_prepare_v2(c.db, kQuery, -1, &c.stmt, nullptr);
    if (rc != SQLITE_OK) {
        qCCritical(lcTcc, "❌ Failed to prepare statement. Code: %d, Error: %s", rc, sqlite3_errmsg(c.db));
        return std::nullopt;
    }
    qCInfo(lcTcc, "✅ Statement prepared successfully");
    const QByteArray raw = rawValue(service).toUtf8();
    sqlite3_bind_text(c.stmt, 1, raw.constData(), -1, SQLITE_TRANSIENT);
    qCInfo(lcTcc, "🔗 Bound service parameter: %s", raw.constData());

    std::vector<AppEntry> entries;
    for (;;) {
        rc = sqlite3_step(c.stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            // A read that fails part way (damaged file, I/O error, busy) is a failed query, never a shorter list.
            qCCritical(lcTcc, "❌ Failed to read rows. Code: %d, Error: %s", rc, sqlite3_errmsg(c.db));
            return std::nullopt;
        }
        const unsigned char* clientText = sqlite3_column_text(c.stmt, 0);
        if (!clientText) continue;
        const QString client = QString::fromUtf8(reinterpret_cast<const char*>(clientText));
        const int auth = sqlite3_column_int(c.stmt, 1);
        std::optional<QDateTime> modified;
        if (sqlite3_column_type(c.stmt, 2) != SQLITE_NULL) {
            const QDateTime d = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(c.stmt, 2), Qt::UTC);
            if (d.isValid()) modified = d;
        }
        qCDebug(lcTcc, "📱 Found app: %s, auth: %ld", qUtf8Printable(client), static_cast<long>(auth));
        AppEntry e;
        e.bundleIdentifier = client;
        e.isPathBased = client.startsWith(u'/');
        e.displayName = clientDisplayName(client);
        if (e.isPathBased) e.subtitle = client;
        e.service = service;
        e.isAllowed = auth == 2;
        e.lastModified = modified;
        e.appIcon = clientIcon(client);
        entries.push_back(std::move(e));
    }
    qCInfo(lcTcc, "📊 Query complete. Found %ld entries for %s", static_cast<long>(entries.size()),
           qUtf8Printable(displayName(service)));
    return entries;
}

TCCDatabaseReader::ReadResult TCCDatabaseReader::readService(Service service) const
{
    qCInfo(lcTcc, "📋 Reading permissions for service: %s", qUtf8Printable(rawValue(service)));
    ReadResult result;
    if (!QFileInfo::exists(userPath_)) {
        qCCritical(lcTcc, "❌ TCC database not found");
        result.error = ReadError{ReadError::Kind::databaseNotFound, {}};
        return result;
    }
    if (!checkDatabaseAccess()) {
        qCCritical(lcTcc, "❌ Cannot read TCC database - Full Disk Access required");
        result.error = ReadError{ReadError::Kind::fullDiskAccessRequired, {}};
        return result;
    }
    bool userAnswered = false;
    bool systemAnswered = false;
    qCInfo(lcTcc, "📂 Querying user database...");
    if (auto user = queryDatabase(userPath_, service)) {
        qCInfo(lcTcc, "✅ User database returned %ld apps", static_cast<long>(user->size()));
        for (auto& e : *user) result.apps.push_back(std::move(e));
        userAnswered = true;
    } else {
        qCCritical(lcTcc, "⚠️ User database query returned nil");
    }
    qCInfo(lcTcc, "📂 Querying system database...");
    if (auto system = queryDatabase(systemPath_, service)) {
        qCInfo(lcTcc, "✅ System database returned %ld apps", static_cast<long>(system->size()));
        for (auto& e : *system) {
            const bool listed = std::any_of(result.apps.begin(), result.apps.end(), [&](const AppEntry& a) {
                return a.bundleIdentifier == e.bundleIdentifier;
            });
            if (!listed) result.apps.push_back(std::move(e));
        }
        systemAnswered = true;
    } else {
        qCCritical(lcTcc, "⚠️ System database query returned nil");
    }
    const int sources = int(userAnswered) + int(systemAnswered);
    if (!result.apps.empty() || sources > 0) {
        qCInfo(lcTcc, "✅ Total apps found: %ld from %ld source(s)", static_cast<long>(result.apps.size()),
               static_cast<long>(sources));
        if (sources == 2)
            result.source = ReadResult::DataSource::combined;
        else if (userAnswered)
            result.source = ReadResult::DataSource::userDatabase;
        else if (systemAnswered)
            result.source = ReadResult::DataSource::systemDatabase;
        return result;
    }
    qCCritical(lcTcc, "❌ No data retrieved from any database");
    result.error = ReadError{ReadError::Kind::queryFailed, QStringLiteral("No data retrieved")};
    return result;
}

TCCDatabaseReader::AccessResult TCCDatabaseReader::readServiceByAccess(Service service) const
{
    return splitByAccess(readService(service));
}

QString TCCDatabaseReader::clientDisplayName(const QString& client) const
{
    if (const auto app = workspace_.applicationForBundleIdentifier(client); app && app->name) return *app->name;
    if (client.startsWith(u'/')) return pathDisplayName(client);
    const QStringList parts = client.split(u'.', Qt::SkipEmptyParts);
    return parts.isEmpty() ? client : parts.last();
}

QString TCCDatabaseReader::pathDisplayName(const QString& path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (it->endsWith(QStringLiteral(".app"))) return it->chopped(4);
    }
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (it->endsWith(QStringLiteral(".framework"))) return it->chopped(10);
    }
    return parts.isEmpty() ? path : parts.last();
}

std::optional<QString> TCCDatabaseReader::clientIcon(const QString& client) const
{
    if (const auto app = workspace_.applicationForBundleIdentifier(client)) return app->icon;
    if (client.startsWith(u'/') && QFileInfo::exists(client)) return client;
    return std::nullopt;
}

}  // namespace tc
