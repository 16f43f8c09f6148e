#include "lan/device_database_manager.h"

#include "core/l10n.h"
#include "core/logger.h"
#include "core/small_file.h"
#include "lan/device_db.h"
#include "lan/oui/oui_csv.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

QString DeviceDatabaseManager::unreadableFileError() { return L10n::string(QStringLiteral("lan.import.unreadable")); }
QString DeviceDatabaseManager::notIEEEListError() { return L10n::string(QStringLiteral("lan.import.notIEEEList")); }
QString DeviceDatabaseManager::notSavedError() { return L10n::string(QStringLiteral("lan.import.notSaved")); }
QString DeviceDatabaseManager::notRegularFileError() { return L10n::string(QStringLiteral("lan.import.notRegularFile")); }
QString DeviceDatabaseManager::tooLargeError() { return L10n::string(QStringLiteral("lan.import.tooLarge")); }
QString DeviceDatabaseManager::cancelledError() { return L10n::string(QStringLiteral("lan.import.cancelled")); }

namespace {

// The content of a file of the program's own (a resource built in, ":/..."), else of a regular file of at most
// kMaxImportBytes; none when it cannot be read.
std::optional<QByteArray> readOwnFile(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    if (!path.startsWith(QLatin1String(":/")))
        return readSmallRegularFile(path, DeviceDatabaseManager::kMaxImportBytes);
    QFile resource(path);
    if (!resource.open(QIODevice::ReadOnly)) return std::nullopt;
    return resource.readAll();
}

// The whole file (readOwnFile) as UTF-8 text; none when it cannot be read or is not valid UTF-8.
std::optional<QString> readUtf8(const QString& path)
{
    const std::optional<QByteArray> bytes = readOwnFile(path);
    if (!bytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// A vendor list the user picked: a regular file of at most kMaxImportBytes, opened without blocking and checked
// by fstat, read in pieces that each ask `cancelled`. The text, or why there is none.
struct PickedFile {
    std::optional<QString> text;
    QString failure;
};

PickedFile readPickedFile(const QString& path, const CancelProbe& cancelled)
{
    const auto unreadable = [](int error) {
        return DeviceDatabaseManager::unreadableFileError() + QStringLiteral(" (") +
               QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')');
    };
    if (path.isEmpty()) return {std::nullopt, DeviceDatabaseManager::unreadableFileError()};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {std::nullopt, unreadable(errno)};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {std::nullopt, unreadable(errno)};
    if (!S_ISREG(st.st_mode)) return {std::nullopt, DeviceDatabaseManager::notRegularFileError()};
    if (st.st_size > DeviceDatabaseManager::kMaxImportBytes)
        return {std::nullopt, DeviceDatabaseManager::tooLargeError()};
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    constexpr qsizetype kPiece = 1024 * 1024;
    for (;;) {
        if (cancelled && cancelled()) return {std::nullopt, DeviceDatabaseManager::cancelledError()};
        const qsizetype at = bytes.size();
        bytes.resize(at + kPiece);
        const ssize_t n = ::read(fd, bytes.data() + at, size_t(kPiece));
        if (n < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        if (n < 0) return {std::nullopt, unreadable(errno)};
        bytes.resize(at + n);
        if (n == 0) break;
        // A file that grows while it is read is held to the same bound.
        if (bytes.size() > DeviceDatabaseManager::kMaxImportBytes)
            return {std::nullopt, DeviceDatabaseManager::tooLargeError()};
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.isEmpty()) return {std::nullopt, DeviceDatabaseManager::unreadableFileError()};
    return {std::move(text), QString()};
}

bool firstLineHasTab(const QString& text)
{
    bool first = true;
    bool tab = false;
    forEachLine(text, [&](QStringView line) {
        if (first) tab = line.contains(u'\t');
        first = false;
    });
    return tab;
}

struct LoadResult {
    int count = 0;
    QString label = QStringLiteral("bundled");
    std::optional<QString> version;
};

struct ImportOutcome {
    bool refused = false;
    bool saved = false;
    int count = 0;
};

}  // namespace

DeviceDatabaseLocations DeviceDatabaseLocations::system()
{
    DeviceDatabaseLocations locations;
    const QString appData = Paths::system().appDataDir();
    if (!appData.isEmpty()) locations.folder = appData + QStringLiteral("/DeviceDB");
    return locations;
}

DeviceDatabaseManager::DeviceDatabaseManager(DeviceDB& db, JobCenter& jobs, const Clock& clock,
                                             DeviceDatabaseLocations locations, QObject* parent)
    : QObject(parent), db_(db), jobs_(jobs), clock_(clock), locations_(std::move(locations))
{}

DeviceDatabaseManager& DeviceDatabaseManager::shared()
{
    static DeviceDatabaseManager* instance = new DeviceDatabaseManager(
        DeviceDB::shared(), JobCenter::shared(), Clock::system(), DeviceDatabaseLocations::system());
    return *instance;
}

QUrl DeviceDatabaseManager::ieeeOUIURL() { return QUrl(QStringLiteral("https://standards-oui.ieee.org/oui/oui.csv")); }

namespace {

Task<void> runLoad(QPointer<DeviceDatabaseManager> self, DeviceDB* db, JobCenter* jobs,
                   DeviceDatabaseLocations locations, std::function<void(const LoadResult&)> publish)
{
    auto result = std::make_shared<LoadResult>();
    JobBody<bool> body = [db, locations, result](const ProgressHandle&, const CancelProbe&) {
        std::optional<QString> text;
        QString label = QStringLiteral("bundled");
        if (!locations.folder.isEmpty() && Paths::ensurePrivateDir(locations.folder))
            text = readUtf8(locations.folder + QStringLiteral("/oui.txt"));
        if (text) {
            const std::optional<QString> date = readUtf8(locations.folder + QStringLiteral("/oui.date"));
            label = date ? trimBlanksAndLineBreaks(*date) : QStringLiteral("updated");
        } else {
            text = readUtf8(locations.bundledVendorList);
        }
        OUIVendorMap vendors = parseVendorList(text.value_or(QString()));
        result->count = int(vendors.size());
        result->label = label;
        db->replaceVendors(std::move(vendors));

        if (const auto rulesBytes = readOwnFile(locations.bundledTypeRules)) {
            if (std::optional<DeviceTypeRules> rules = DeviceTypeRules::decode(*rulesBytes)) {
                result->version = rules->version;
                db->replaceRules(std::move(*rules));
            }
        }
        return true;
    };
    const QString title = L10n::format(QStringLiteral("jobs.loadDeviceDB"), {});
    auto job = jobs->runBoolJob(JobKind::other, title, std::move(body));
    const std::optional<bool> done = co_await job;
    if (done && self) publish(*result);
}

}  // namespace

TaskHandle<void> DeviceDatabaseManager::loadInBackground()
{
    QPointer<DeviceDatabaseManager> self(this);
    auto publish = [self](const LoadResult& result) {
        if (!self) return;
        self->ouiVendorCount_ = result.count;
        self->ouiUpdatedDate_ = result.label;
        if (result.version) self->typeRulesVersion_ = *result.version;
        emit self->changed();
    };
    return spawn(runLoad(self, &db_, &jobs_, locations_, std::move(publish)));
}

Task<void> DeviceDatabaseManager::importVendorList(QString path)
{
    if (isUpdatingOUI_) co_return;
    isUpdatingOUI_ = true;
    lastUpdateError_.reset();
    emit changed();

    const QString fileName = QFileInfo(path).fileName();
    // Written by the job's thread before it ends, read here after the job is awaited.
    auto failure = std::make_shared<QString>();
    JobBody<QString> body = [path, fileName, failure](const ProgressHandle& progress, const CancelProbe& cancelled) {
        progress.report(0.2, L10n::format(QStringLiteral("jobs.detail.reading"), {L10n::arg(fileName)}));
        PickedFile picked = readPickedFile(path, cancelled);
        if (!picked.text) {
            *failure = picked.failure;
            return QString();
        }
        if (cancelled && cancelled()) {
            *failure = cancelledError();
            return QString();
        }
        progress.report(0.6, L10n::string(QStringLiteral("jobs.detail.parsing")));
        if (firstLineHasTab(*picked.text)) return *picked.text;
        QString converted = convertIEEEOUICSV(*picked.text);
        if (converted.isEmpty()) *failure = unreadableFileError();
        return converted;
    };
    auto job = jobs_.runStringJob(JobKind::other, L10n::string(QStringLiteral("jobs.importVendorDB")), std::move(body));
    const std::optional<QString> text = co_await job;

    if (!text) {
        // The job was cancelled (or its body failed): nothing was read into the list.
        lastUpdateError_ = failure->isEmpty() ? cancelledError() : *failure;
    } else if (text->isEmpty()) {
        lastUpdateError_ = failure->isEmpty() ? unreadableFileError() : *failure;
    } else {
        const QString today = clock_.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
        // Parsing and writing stay off the main thread; the published fields change here afterwards.
        auto store = [db = &db_, folder = locations_.folder, list = *text, today]() {
            ImportOutcome outcome;
            OUIVendorMap vendors = parseVendorList(list);
            outcome.count = int(vendors.size());
            if (outcome.count <= 1000) {
                outcome.refused = true;
                return outcome;
            }
            bool saved = !folder.isEmpty() && Paths::ensurePrivateDir(folder);
            saved = saved && writeFileAtomically(folder + QStringLiteral("/oui.txt"), list.toUtf8());
            saved = saved && writeFileAtomically(folder + QStringLiteral("/oui.date"), today.toUtf8());
            outcome.saved = saved;
            db->replaceVendors(std::move(vendors));
            return outcome;
        };
        auto offMain = runOffMain(QoS::utility, std::move(store));
        const ImportOutcome outcome = co_await offMain;
        if (outcome.refused) {
            lastUpdateError_ = notIEEEListError();
        } else {
            ouiVendorCount_ = outcome.count;
            ouiUpdatedDate_ = today + QStringLiteral(" (imported)");
            if (!outcome.saved) {
                TesmirLogger::shared().error(LogCategory::disk,
                                             QStringLiteral("Couldn't save the imported vendor list"), std::nullopt,
                                             LogMetadata{{QStringLiteral("folder"), locations_.folder}});
                lastUpdateError_ = notSavedError();
            }
        }
    }
    isUpdatingOUI_ = false;
    emit changed();
}

}  // namespace tc
