#include "devapi/devapi_actions.h"

#include "core/json_coding.h"
#include "devapi/devapi_request.h"
#include "devapi/devapi_snapshots.h"
#include "platform/off_main.h"

#include <QDir>
#include <QJsonArray>

namespace tc {

namespace {

const QString kVolumePrefix = QStringLiteral("/v1/actions/scan/volume/");

}  // namespace

QJsonObject CleanupReport::toJson() const
{
    QJsonArray list;
    for (const Item& item : items) {
        list.append(json::Writer().set("path", item.path).set("sizeBytes", item.sizeBytes).set("removed", item.removed).object());
    }
    return json::Writer()
        .set("items", list)
        .set("bytesFreed", bytesFreed)
        .set("itemsRemoved", itemsRemoved)
        .set("itemsFailed", itemsFailed)
        .set("at", at)
        .set("schemaVersion", schemaVersion)
        .object();
}

bool isStrictlyInside(const QString& path, const QString& home)
{
    if (!QDir::isAbsolutePath(path) || home.isEmpty() || !QDir::isAbsolutePath(home)) return false;
    const QString cleanHome = QDir::cleanPath(home);
    const QString cleanPath = QDir::cleanPath(path);
    const QString prefix = cleanHome.endsWith(QLatin1Char('/')) ? cleanHome : cleanHome + QLatin1Char('/');
    return cleanPath.startsWith(prefix) && cleanPath.size() > prefix.size();
}

DevAPIActions::DevAPIActions(DevApiBackend& backend) : backend_(backend) {}

QString DevAPIActions::handle(const QString& path)
{
    if (path.startsWith(kVolumePrefix)) {
        const QString id = path.mid(kVolumePrefix.size());
        const auto ids = backend_.mountedVolumeIds();
        const auto volume = ids ? DevAPIRequest::volumeIdOfSegment(id, *ids) : std::nullopt;
        if (!volume || !backend_.scanVolume(*volume)) {
            return QStringLiteral("Unknown volume id '") + id + QStringLiteral("' — list /v1/reports/volumes");
        }
        return QStringLiteral("Scan started for volume ") + id;
    }
    if (path == QLatin1String("/v1/actions/scan/storage")) {
        backend_.scanStorage();
        return QStringLiteral("Storage scan started — poll /v1/reports/storage");
    }
    if (path == QLatin1String("/v1/actions/scan/duplicates")) {
        backend_.scanDuplicates();
        return QStringLiteral("Duplicate scan started — poll /v1/reports/duplicates");
    }
    if (path == QLatin1String("/v1/actions/scan/leftovers")) {
        backend_.scanLeftovers();
        return QStringLiteral("Leftover scan started — poll /v1/reports/leftovers");
    }
    if (path == QLatin1String("/v1/actions/scan/workflows")) {
        backend_.scanWorkflows();
        return QStringLiteral("Workflow scan started — poll /v1/reports/workflows");
    }
    if (path == QLatin1String("/v1/actions/refresh")) {
        // The volume list is refreshed directly; the two awaited refreshes start after this handler returns.
        backend_.refreshVolumes();
        backend_.refreshDashboard();
        backend_.refreshNetwork();
        return QStringLiteral("Refresh started — poll /v1/telemetry, /v1/network, /v1/reports/volumes");
    }
    if (path == QLatin1String("/v1/actions/clean/safe")) {
        return QStringLiteral("Cleaning %1 safe item(s) to the Trash (reversible)").arg(cleanSafe());
    }
    return QStringLiteral("Unknown action '") + path + QStringLiteral("' — see /openapi.json");
}

int DevAPIActions::cleanSafe()
{
    if (cleaning_) return 0;
    const auto groups = backend_.cleanableGroups();
    if (!groups) return 0;
    std::vector<CleanupTarget> targets;
    for (const CleanupTargetGroup& group : *groups) {
        if (!group.safeTier) continue;
        targets.insert(targets.end(), group.items.begin(), group.items.end());
    }
    if (targets.empty()) {
        CleanupReport empty;
        empty.at = backend_.now();
        writeCleanupReport(empty);
        return 0;
    }
    cleaning_ = true;
    const int count = static_cast<int>(targets.size());
    spawn(runCleanup(std::move(targets)));
    return count;
}

Task<void> DevAPIActions::runCleanup(std::vector<CleanupTarget> targets)
{
    const DevApiBackend* backend = &backend_;
    auto work = [backend, targets = std::move(targets)](const CancelProbe&) { return trashTargets(*backend, targets); };
    const CleanupReport report = co_await runOffMainCancellable(QoS::utility, std::move(work));
    writeCleanupReport(report);
    cleaning_ = false;
}

CleanupReport DevAPIActions::trashTargets(const DevApiBackend& backend, const std::vector<CleanupTarget>& targets)
{
    CleanupReport report;
    const QString home = backend.homeDirectory();
    for (const CleanupTarget& target : targets) {
        const bool removed = isStrictlyInside(target.path, home) && backend.moveToTrash(target.path);
        report.items.push_back({target.path, target.sizeBytes, removed});
        if (removed) {
            report.bytesFreed += target.sizeBytes;
            ++report.itemsRemoved;
        } else {
            ++report.itemsFailed;
        }
    }
    report.at = backend.now();
    return report;
}

void DevAPIActions::writeCleanupReport(const CleanupReport& report) const
{
    DevAPISnapshots::writeInOrder(backend_.reports(), QStringLiteral("cleanup"), report.toJson());
}

}  // namespace tc
