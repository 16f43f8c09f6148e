#include "devapi/devapi_actions.h"

#include "core/json_coding.h"
#include "devapi/devapi_routes.h"
#include "devapi/devapi_snapshots.h"
#include "platform/off_main.h"
#include "storage/user_places.h"
#include "storage/workflow_catalogue.h"

#include <QDir>
#include <QJsonArray>

namespace tc {

QJsonObject CleanupReport::toJson() const
{
    QJsonArray list;
    for (const Item& item : items) {
        list.append(json::Writer()
                        .set("path", item.path)
                        .set("sizeBytes", item.sizeBytes)
                        .set("removed", item.removed)
                        .set("reason", item.reason)
                        .object());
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
    const auto match = DevAPIRoutes::find(DevAPIRoute::Method::post, path);
    if (!match) return QStringLiteral("Unknown action '") + path + QStringLiteral("' — see /openapi.json");
    return match->route->start(*this, match->parameter);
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
    auto work = [backend, targets = std::move(targets)](const CancelProbe& probe) {
        return trashTargets(*backend, targets, [probe] { return probe && probe(); });
    };
    const CleanupReport report = co_await runOffMainCancellable(QoS::utility, std::move(work));
    writeCleanupReport(report);
    cleaning_ = false;
}

CleanupReport DevAPIActions::trashTargets(const DevApiBackend& backend, const std::vector<CleanupTarget>& targets,
                                          const std::function<bool()>& cancelled)
{
    CleanupReport report;
    const QString home = backend.homeDirectory();
    // Checked again right before the move, as a cache place the catalogue may offer: what the user's own places are
    // now (a link made since the scan counts).
    const UserPlaces keep(backend.places());
    TrashOptions options;
    options.cancelled = cancelled;
    options.deferDurability = true;
    for (const CleanupTarget& target : targets) {
        if (cancelled && cancelled()) break;
        TrashMove move;
        std::optional<QString> kept;
        if (!isStrictlyInside(target.path, home)) {
            move.refusal = TrashRefusal::refusedPath;
        } else if (keep.reachedByCachePlace(target.path, cachePlaceTemplates())) {
            kept = QStringLiteral("It is, lies in or holds one of the user's own places: never cleaned");
        } else {
            options.expected = target.identity;
            move = backend.moveToTrash(target, options);
        }
        // What went to the Trash, as the move measured it (a link: the link itself); the scan's figure only for
        // what stayed, or from a mover that does not measure.
        const qint64 size = !move.moved      ? target.sizeBytes
                            : move.movedLink ? move.linkBytes
                                             : move.bytes.value_or(target.sizeBytes);
        CleanupReport::Item item{target.path, size, move.moved, std::nullopt};
        if (!move.moved) item.reason = kept ? *kept : move.reason();
        report.items.push_back(std::move(item));
        if (move.moved) {
            report.bytesFreed += size;
            ++report.itemsRemoved;
        } else {
            ++report.itemsFailed;
        }
    }
    backend.makeMovesDurable();
    report.at = backend.now();
    return report;
}

void DevAPIActions::writeCleanupReport(const CleanupReport& report) const
{
    DevAPISnapshots::writeInOrder(backend_.reports(), QStringLiteral("cleanup"), report.toJson());
}

}  // namespace tc
