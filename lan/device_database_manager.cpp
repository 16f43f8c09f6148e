#include "lan/device_database_manager.h"

#include "core/l10n.h"
#include "core/logger.h"
#include "lan/device_db.h"
#include "lan/oui/oui_csv.h"
#include "monitoring/jobs/job_center.h"
#include "platform/clock.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

namespace tc {

const QString DeviceDatabaseManager::kUnreadableFileError =
    QStringLiteral("Couldn't read that file. Use the IEEE oui.csv from the official page.");
const QString DeviceDatabaseManager::kNotIEEEListError =
    QStringLiteral("That file doesn't look like the IEEE OUI database.");
const QString DeviceDatabaseManager::kNotSavedError =
    QStringLiteral("The vendor list was imported but couldn't be saved; it will be used until the app quits.");

namespace {

// The whole file as UTF-8 text; none when it cannot be read or is not valid UTF-8.
std::optional<QString> readUtf8(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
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

        QFile rulesFile(locations.bundledTypeRules);
        if (rulesFile.open(QIODevice::ReadOnly)) {
            if (std::optional<DeviceTypeRules> rules = DeviceTypeRules::decode(rulesFile.readAll())) {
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
    JobBody<QString> body = [path, fileName](const ProgressHandle& progress, const CancelProbe&) {
        progress.report(0.2, QStringLiteral("Reading ") + fileName + QStringLiteral("\u2026"));
        const QString text = readUtf8(path).value_or(QString());
        if (text.isEmpty()) return text;
        progress.report(0.6, QStringLiteral("Parsing\u2026"));
        if (firstLineHasTab(text)) return text;
        return convertIEEEOUICSV(text);
    };
    auto job = jobs_.runStringJob(JobKind::other, QStringLiteral("Importing vendor database"), std::move(body));
    const std::optional<QString> text = co_await job;

    if (!text || text->isEmpty()) {
        lastUpdateError_ = kUnreadableFileError;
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
            lastUpdateError_ = kNotIEEEListError;
        } else {
            ouiVendorCount_ = outcome.count;
            ouiUpdatedDate_ = today + QStringLiteral(" (imported)");
            if (!outcome.saved) {
                TesmirLogger::shared().error(LogCategory::disk,
                                             QStringLiteral("Couldn't save the imported vendor list"), std::nullopt,
                                             LogMetadata{{QStringLiteral("folder"), locations_.folder}});
                lastUpdateError_ = kNotSavedError;
            }
        }
    }
    isUpdatingOUI_ = false;
    emit changed();
}

}  // namespace tc
