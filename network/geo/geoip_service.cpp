#include "network/geo/geoip_service.h"

#include "platform/path_text.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "platform/main_executor.h"
#include "platform/paths.h"
#include "platform/serial_queue.h"
#include "platform/set_aside.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

namespace tc {

namespace {

GeoImportError unreadable(LookedUpText why)
{
    return GeoImportError{MMDBError{MMDBError::Kind::unreadable}, std::move(why)};
}

// The system's text of an errno value, the same in every form.
LookedUpText systemError(int err) { return LookedUpText::verbatim(qt_error_string(err)); }

// The reader's error in words (MMDBError::description() in English).
LookedUpText readerErrorText(const MMDBError& error)
{
    switch (error.kind) {
    case MMDBError::Kind::unsupportedRecordSize:
        return LookedUpText("geo.error.unsupportedRecordSize", {LookedUpText::arg(qint64(error.recordSize))});
    case MMDBError::Kind::unreadable: return LookedUpText("geo.error.unreadable");
    case MMDBError::Kind::metadataNotFound: return LookedUpText("geo.error.metadataNotFound");
    case MMDBError::Kind::invalidMetadata: return LookedUpText("geo.error.invalidMetadata");
    case MMDBError::Kind::invalidData: break;
    }
    return LookedUpText("geo.error.invalidData");
}

// The whole content of a database file: a regular file of at most kMaxDatabaseBytes, opened without blocking
// so that a FIFO or a device (a link to /dev/zero included) is refused by fstat instead of hanging the reader
// or filling memory.
struct DatabaseFile {
    QByteArray bytes;
    GeoIPService::FileStamp stamp;
};

std::variant<DatabaseFile, GeoImportError> readDatabaseFile(const QString& path)
{
    const QByteArray native = pathBytes(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return unreadable(systemError(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return unreadable(systemError(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return unreadable(LookedUpText("geo.error.notRegularFile"));
    }
    const LookedUpText tooLarge("geo.error.tooLarge",
                                {LookedUpText::arg(qint64(GeoIPService::kMaxDatabaseBytes >> 20))});
    if (st.st_size > GeoIPService::kMaxDatabaseBytes) {
        ::close(fd);
        return unreadable(tooLarge);
    }
    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return unreadable(systemError(err));
        }
        if (n == 0) break;
        if (data.size() + n > GeoIPService::kMaxDatabaseBytes) {  // grew while being read
            ::close(fd);
            return unreadable(tooLarge);
        }
        data.append(buffer, n);
    }
    ::close(fd);
    const GeoIPService::FileStamp stamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                                        qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                                        qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
    return DatabaseFile{std::move(data), stamp};
}

using CheckedReader = std::variant<std::shared_ptr<const MaxMindDBReader>, GeoImportError>;

// A reader on the bytes when they open and every data record the search tree leads to decodes within the
// lookup's budget (so no address, looked up now or later, meets damage or an expensive record).
CheckedReader openAndCheck(const QByteArray& bytes)
{
    auto opened = MaxMindDBReader::open(bytes);
    if (auto* e = std::get_if<MMDBError>(&opened)) return GeoImportError{*e, {}};
    auto reader = std::get<0>(std::move(opened));
    const MaxMindDBReader::RecordCheck check = reader->checkEveryRecord();
    using Problem = MaxMindDBReader::RecordCheck::Problem;
    const MMDBError damage{MMDBError::Kind::invalidData};
    switch (check.problem) {
    case Problem::none: return reader;
    case Problem::treeRecord: return GeoImportError{damage, LookedUpText("geo.error.treeRecord")};
    case Problem::record:
        return GeoImportError{damage, LookedUpText("geo.error.record", {LookedUpText::arg(qint64(check.offset))})};
    case Problem::tooMuchWork: return GeoImportError{damage, LookedUpText("geo.error.tooMuchWork")};
    }
    return GeoImportError{damage, {}};
}

constexpr qint64 kMaxCheckedListBytes = 64 * 1024;
constexpr std::size_t kMaxCheckedFiles = 16;

QJsonObject stampJson(const QString& path, const GeoIPService::FileStamp& s, const QByteArray& sha256)
{
    return QJsonObject{{QStringLiteral("path"), path},
                       {QStringLiteral("device"), QString::number(s.device)},
                       {QStringLiteral("inode"), QString::number(s.inode)},
                       {QStringLiteral("size"), QString::number(s.size)},
                       {QStringLiteral("mtimeNs"), QString::number(s.mtimeNs)},
                       {QStringLiteral("ctimeNs"), QString::number(s.ctimeNs)},
                       {QStringLiteral("sha256"), QString::fromLatin1(sha256.toHex())}};
}

// Renames a database file that failed its check so that later loads skip it, and says why in the log (`what`
// names the file's place). A file that cannot be renamed (a folder the user may not write) stays and is logged
// again at the next load; its check is bounded all the same.
void setAside(const QString& path, const GeoImportError& why, const QString& what)
{
    // Never over a file set aside earlier (of the same name, or in the same second).
    const QString target =
        moveAside(path, QLatin1String(GeoIPService::kSetAsideTag), QDateTime::currentSecsSinceEpoch());
    const bool moved = !target.isEmpty();
    const int err = errno;
    TesmirLogger::shared().error(
        LogCategory::network, QStringLiteral("%1 cannot be used and was set aside").arg(what), std::nullopt,
        LogMetadata{{QStringLiteral("file"), path},
                    {QStringLiteral("reason"), why.description()},
                    {QStringLiteral("renamedTo"),
                     moved ? target : QStringLiteral("(not renamed: %1)").arg(qt_error_string(err))}});
}

QString typeOf(const MaxMindDBReader& r) { return QString::fromStdString(r.metadata().databaseType); }

std::optional<QString> textAt(const MMDBValue& v, std::initializer_list<std::string_view> path)
{
    const MMDBValue* x = v.path(path);
    if (!x || x->kind != MMDBValue::Kind::string) return std::nullopt;
    return QString::fromStdString(x->text);
}

std::optional<double> coordinate(const MMDBValue& v, std::string_view key)
{
    const MMDBValue* x = v.path({"location", key});
    if (!x) return std::nullopt;
    if (x->kind == MMDBValue::Kind::double_) return x->doubleValue;
    if (x->kind == MMDBValue::Kind::float_) return double(x->floatValue);
    return std::nullopt;
}

bool isAddressLiteral(const QString& text)
{
    const QByteArray b = text.toUtf8();
    unsigned char buf[16];
    if (text.contains(QLatin1Char(':'))) return inet_pton(AF_INET6, b.constData(), buf) == 1;
    return inet_pton(AF_INET, b.constData(), buf) == 1;
}

}  // namespace

namespace {

LookedUpText importErrorText(const GeoImportError& error)
{
    if (!error.mmdb) return error.message;
    const LookedUpText what = readerErrorText(*error.mmdb);
    if (error.message.isEmpty()) return what;
    return LookedUpText("geo.error.withDetail", {LookedUpText::arg(what), LookedUpText::arg(error.message)});
}

}  // namespace

QString GeoImportError::description() const { return importErrorText(*this).english(); }

QString GeoImportError::shownDescription() const { return importErrorText(*this).shown(); }

GeoIPService::GeoIPService(QString geoDir, QString dataDir)
    : geoDir_(std::move(geoDir)), dataDir_(std::move(dataDir)),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmircontrol.geoip"), QoS::utility))
{
    if (!geoDir_.isEmpty()) Paths::ensurePrivateDir(geoDir_);
}

GeoIPService::~GeoIPService() { queue_.reset(); }

QString GeoIPService::defaultGeoDir()
{
    const Paths& paths = Paths::system();
    if (!paths.appDataDir().isEmpty()) return paths.appDataDir() + QStringLiteral("/Geo");
    const QString temp = paths.privateTempDir();
    return temp.isEmpty() ? QString() : temp + QStringLiteral("/TesmirControl/Geo");
}

QString GeoIPService::defaultDataDir()
{
    return InstallLayout::built().shippedDataDir(QCoreApplication::applicationDirPath(), QStringLiteral("geoip"));
}

GeoIPService& GeoIPService::shared()
{
    static GeoIPService* service = [] {
        auto* s = new GeoIPService(defaultGeoDir(), defaultDataDir());
        s->enqueue([s] { s->reload(); });
        return s;
    }();
    return *service;
}

void GeoIPService::deliver(std::function<void()> fn) { MainExecutor::post(std::move(fn)); }
void GeoIPService::enqueue(std::function<void()> fn) { queue_->async(std::move(fn)); }

void GeoIPService::performVoid(std::function<void(GeoIPService&)> work, std::function<void()> done)
{
    enqueue([this, work = std::move(work), done = std::move(done)]() mutable {
        work(*this);
        if (done) deliver(std::move(done));
    });
}

QString GeoIPService::checkedListPath() const
{
    return geoDir_.isEmpty() ? QString() : geoDir_ + QStringLiteral("/.checked.json");
}

// The files that passed the check, as their identity and hash, from the Geo folder's list (read once, bounded);
// a list that is missing or damaged is none.
void GeoIPService::loadCheckedList()
{
    if (checkedLoaded_) return;
    checkedLoaded_ = true;
    const QString path = checkedListPath();
    if (path.isEmpty()) return;
    const int fd = ::open(pathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat st {};
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxCheckedListBytes) {
        bytes.resize(qsizetype(st.st_size));
        const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
        bytes.resize(n < 0 ? 0 : qsizetype(n));
    }
    ::close(fd);
    for (const QJsonValue& v : QJsonDocument::fromJson(bytes).array()) {
        const QJsonObject o = v.toObject();
        CheckedFile f;
        f.path = o.value(QStringLiteral("path")).toString();
        f.stamp = {o.value(QStringLiteral("device")).toString().toULongLong(),
                   o.value(QStringLiteral("inode")).toString().toULongLong(),
                   o.value(QStringLiteral("size")).toString().toLongLong(),
                   o.value(QStringLiteral("mtimeNs")).toString().toLongLong(),
                   o.value(QStringLiteral("ctimeNs")).toString().toLongLong()};
        f.sha256 = QByteArray::fromHex(o.value(QStringLiteral("sha256")).toString().toLatin1());
        if (!f.path.isEmpty() && f.sha256.size() == 32 && checked_.size() < kMaxCheckedFiles) checked_.push_back(f);
    }
}

void GeoIPService::saveCheckedList() const
{
    const QString path = checkedListPath();
    if (path.isEmpty() || !Paths::ensurePrivateDir(geoDir_)) return;
    QJsonArray list;
    for (const CheckedFile& f : checked_) list.append(stampJson(f.path, f.stamp, f.sha256));
    writeFileAtomically(path, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// A reader on the file when it opens and passes the check; a file that passed it before and has not changed since
// (the same identity, size, times and hash) is not checked again.
std::variant<std::shared_ptr<const MaxMindDBReader>, GeoImportError> GeoIPService::openChecked(const QString& path)
{
    auto read = readDatabaseFile(path);
    if (auto* e = std::get_if<GeoImportError>(&read)) return *e;
    DatabaseFile file = std::get<DatabaseFile>(std::move(read));
    const QByteArray sha256 = QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256);
    {
        std::lock_guard guard(checkedLock_);
        loadCheckedList();
        for (const CheckedFile& f : checked_) {
            if (f.path != path || !(f.stamp == file.stamp) || f.sha256 != sha256) continue;
            auto opened = MaxMindDBReader::open(file.bytes);
            if (auto* e = std::get_if<MMDBError>(&opened)) return GeoImportError{*e, {}};
            return std::get<0>(std::move(opened));
        }
    }
    auto checked = openAndCheck(file.bytes);
    std::lock_guard guard(checkedLock_);
    ++fullChecks_;
    if (std::holds_alternative<GeoImportError>(checked)) return checked;
    checked_.erase(std::remove_if(checked_.begin(), checked_.end(), [&](const CheckedFile& f) { return f.path == path; }),
                   checked_.end());
    if (checked_.size() >= kMaxCheckedFiles) checked_.erase(checked_.begin());
    checked_.push_back({path, file.stamp, sha256});
    saveCheckedList();
    return checked;
}

std::uint64_t GeoIPService::fullChecks()
{
    std::lock_guard guard(checkedLock_);
    return fullChecks_;
}

void GeoIPService::reload()
{
    // Read and open every file without the lock; lookups go on with the old readers meanwhile.
    std::shared_ptr<const MaxMindDBReader> location, asn;
    std::optional<QString> locationType, asnType;
    const QFileInfoList entries =
        geoDir_.isEmpty() ? QFileInfoList()
                          : QDir(geoDir_).entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix().toLower() != QLatin1String("mmdb")) continue;
        auto opened = openChecked(entry.filePath());
        if (auto* e = std::get_if<GeoImportError>(&opened)) {
            setAside(entry.filePath(), *e, QStringLiteral("A location database in the Geo folder"));
            continue;
        }
        auto reader = std::get<0>(std::move(opened));
        const QString type = typeOf(*reader);
        const QString t = type.toLower();
        if (t.contains(QLatin1String("asn"))) {
            asn = reader;
            asnType = type;
        } else if (t.contains(QLatin1String("city"))) {
            location = reader;
            locationType = type;
        } else if (t.contains(QLatin1String("country"))) {
            // A city database is never displaced by a country database.
            if (!(locationType && locationType->toLower().contains(QLatin1String("city")))) {
                location = reader;
                locationType = type;
            }
        }
    }
    // A shipped file that fails its check (a damaged or replaced installation) is set aside like a Geo folder
    // file where its folder lets the user rename it, and skipped either way.
    auto shipped = [this](const char* name) -> std::shared_ptr<const MaxMindDBReader> {
        if (dataDir_.isEmpty()) return nullptr;
        const QString path = dataDir_ + QLatin1Char('/') + QLatin1String(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return nullptr;
        auto opened = openChecked(path);
        if (auto* e = std::get_if<GeoImportError>(&opened)) {
            setAside(path, *e, QStringLiteral("A shipped location database"));
            return nullptr;
        }
        return std::get<0>(std::move(opened));
    };
    if (!location) {
        if (auto reader = shipped(kShippedLocationFile)) {
            location = reader;
            locationType = typeOf(*reader);
        }
    }
    if (!asn) {
        if (auto reader = shipped(kShippedASNFile)) {
            asn = reader;
            asnType = typeOf(*reader);
        }
    }
    {
        std::lock_guard guard(lock_);
        locationDB_ = std::move(location);
        asnDB_ = std::move(asn);
        locationDBType_ = locationType;
        asnDBType_ = asnType;
        cache_.clear();
    }
    TesmirLogger::shared().info(LogCategory::network, QStringLiteral("GeoIP databases loaded"),
                                LogMetadata{{QStringLiteral("location"), locationType.value_or(QStringLiteral("none"))},
                                            {QStringLiteral("asn"), asnType.value_or(QStringLiteral("none"))}});
}

std::optional<GeoInfo> GeoIPService::lookup(const QString& address)
{
    if (!isAddressLiteral(address)) return std::nullopt;
    std::shared_ptr<const MaxMindDBReader> location, asn;
    {
        std::lock_guard guard(lock_);
        if (auto it = cache_.find(address); it != cache_.end()) {
            if (!it->second.isUseful()) return std::nullopt;
            return it->second;
        }
        location = locationDB_;
        asn = asnDB_;
    }
    GeoInfo info;
    const std::string text = address.toStdString();
    if (location) {
        if (auto v = location->lookup(text); v && v->kind == MMDBValue::Kind::map) {
            info.countryCode = textAt(*v, {"country", "iso_code"});
            info.countryName = textAt(*v, {"country", "names", "en"});
            info.city = textAt(*v, {"city", "names", "en"});
            info.latitude = coordinate(*v, "latitude");
            info.longitude = coordinate(*v, "longitude");
        }
    }
    if (asn) {
        if (auto v = asn->lookup(text); v && v->kind == MMDBValue::Kind::map) {
            if (const MMDBValue* n = v->find("autonomous_system_number")) {
                if (n->kind == MMDBValue::Kind::uint)
                    info.asn = n->uintValue;
                else if (n->kind == MMDBValue::Kind::int_ && n->intValue >= 0)
                    info.asn = quint64(n->intValue);
            }
            info.asnOrg = textAt(*v, {"autonomous_system_organization"});
        }
    }
    {
        std::lock_guard guard(lock_);
        // A reload may have swapped the databases meanwhile: only cache what the current readers gave.
        if (locationDB_ == location && asnDB_ == asn) cache_[address] = info;
    }
    if (!info.isUseful()) return std::nullopt;
    return info;
}

std::size_t GeoIPService::cacheSize()
{
    std::lock_guard guard(lock_);
    return cache_.size();
}

std::optional<GeoImportError> GeoIPService::importDatabase(const QString& path)
{
    // The contents are read once, checked, and those very bytes are written: a file changed after its check
    // cannot reach the Geo folder.
    auto read = readDatabaseFile(path);
    if (auto* e = std::get_if<GeoImportError>(&read)) return *e;
    const QByteArray bytes = std::get<DatabaseFile>(std::move(read)).bytes;
    auto checked = openAndCheck(bytes);
    if (auto* e = std::get_if<GeoImportError>(&checked)) return *e;
    const auto& reader = std::get<0>(checked);
    const bool isASN = QString::fromStdString(reader->metadata().databaseType).toLower().contains(QLatin1String("asn"));
    if (geoDir_.isEmpty() || !Paths::ensurePrivateDir(geoDir_))
        return GeoImportError{std::nullopt, LookedUpText("geo.error.folderNotMade")};
    const QString dest =
        geoDir_ + (isASN ? QStringLiteral("/imported-asn.mmdb") : QStringLiteral("/imported-location.mmdb"));

    // Importing the file that is already in place keeps it.
    const QString source = QFileInfo(path).canonicalFilePath();
    if (!source.isEmpty() && source == QFileInfo(dest).canonicalFilePath()) {
        reload();
        return std::nullopt;
    }
    // Written to a temporary name in the Geo folder, then renamed over the destination: the old file stays
    // until the new one is complete.
    QSaveFile out(dest);
    // A file operation's error is Qt's text, the same in every form.
    if (!out.open(QIODevice::WriteOnly)) return GeoImportError{std::nullopt, LookedUpText::verbatim(out.errorString())};
    if (out.write(bytes) != bytes.size()) {
        const QString why = out.errorString();
        out.cancelWriting();
        return GeoImportError{std::nullopt, LookedUpText::verbatim(why)};
    }
    if (!out.commit()) return GeoImportError{std::nullopt, LookedUpText::verbatim(out.errorString())};
    reload();
    return std::nullopt;
}

std::optional<LookedUpText> GeoIPService::removeImportedDatabases()
{
    std::optional<LookedUpText> failure;
    if (!geoDir_.isEmpty()) {
        const QFileInfoList entries =
            QDir(geoDir_).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : entries) {
            std::optional<LookedUpText> why;
            if (e.isDir() && !e.isSymLink()) {
                if (!QDir(e.filePath()).removeRecursively()) why = LookedUpText("geo.error.folderNotEmptied");
            } else {
                QFile file(e.filePath());
                if (!file.remove()) why = LookedUpText::verbatim(file.errorString());
            }
            if (why && !failure)
                failure =
                    LookedUpText("geo.error.withDetail", {LookedUpText::arg(e.fileName()), LookedUpText::arg(*why)});
        }
    }
    reload();
    return failure;
}

QString GeoIPService::attributionText()
{
    // Sources by database type. Data under CC BY 4.0 from RouteViews and from the RIR statistics the NRO
    // publishes (merged into the shipped ASN database) asks for its own credit beside DB-IP's.
    auto hasWord = [](const QString& text, QLatin1String word) {
        for (const QString& part : text.split(QRegularExpression(QStringLiteral("[^a-z0-9]+")), Qt::SkipEmptyParts))
            if (part == word) return true;
        return false;
    };
    std::set<QString> sources;
    std::lock_guard guard(lock_);
    for (const auto& type : {locationDBType_, asnDBType_}) {
        if (!type) continue;
        const QString t = type->toLower();
        if (t.contains(QLatin1String("dbip")))
            sources.insert(QStringLiteral("DB-IP (db-ip.com, CC BY 4.0)"));
        else if (t.contains(QLatin1String("geolite")) || t.contains(QLatin1String("maxmind")))
            sources.insert(QStringLiteral("MaxMind GeoLite2"));
        if (t.contains(QLatin1String("routeviews")))
            sources.insert(QStringLiteral("RouteViews (routeviews.org, CC BY 4.0)"));
        if (hasWord(t, QLatin1String("nro"))) sources.insert(QStringLiteral("NRO (nro.net, CC BY 4.0)"));
    }
    if (sources.empty()) return QString();
    QStringList list(sources.begin(), sources.end());
    return L10n::format(QStringLiteral("geo.attribution"), {L10n::arg(list.join(QStringLiteral(" \u00B7 ")))});
}

std::optional<QString> GeoIPService::locationDBType()
{
    std::lock_guard guard(lock_);
    return locationDBType_;
}

std::optional<QString> GeoIPService::asnDBType()
{
    std::lock_guard guard(lock_);
    return asnDBType_;
}

}  // namespace tc
