#include "core/trash_texts.h"

#include "core/l10n.h"
#include "core/language_manager.h"

#include <cstring>

namespace tc {

namespace {

QString text(const char* key) { return L10n::string(QString::fromLatin1(key)); }

}  // namespace

QString shownTrashRefusal(TrashRefusal refusal)
{
    switch (refusal) {
    case TrashRefusal::none: return {};
    case TrashRefusal::refusedPath: return text("trash.refusal.refusedPath");
    case TrashRefusal::missing: return text("trash.refusal.missing");
    case TrashRefusal::linkOnTheWay: return text("trash.refusal.linkOnTheWay");
    case TrashRefusal::changed: return text("trash.refusal.changed");
    case TrashRefusal::mountPoint: return text("trash.refusal.mountPoint");
    case TrashRefusal::holdsMount: return text("trash.refusal.holdsMount");
    case TrashRefusal::unreadable: return text("trash.refusal.unreadable");
    case TrashRefusal::noTrash: return text("trash.refusal.noTrash");
    case TrashRefusal::cancelled: return text("trash.refusal.cancelled");
    case TrashRefusal::failed: return text("trash.refusal.failed");
    }
    return {};
}

QString shownRestoreRefusal(RestoreRefusal refusal)
{
    switch (refusal) {
    case RestoreRefusal::none: return {};
    case RestoreRefusal::unknown: return text("trash.restoreRefusal.unknown");
    case RestoreRefusal::notInTrash: return text("trash.restoreRefusal.notInTrash");
    case RestoreRefusal::replaced: return text("trash.restoreRefusal.replaced");
    case RestoreRefusal::recordChanged: return text("trash.restoreRefusal.recordChanged");
    case RestoreRefusal::folderChanged: return text("trash.restoreRefusal.folderChanged");
    case RestoreRefusal::occupied: return text("trash.restoreRefusal.occupied");
    case RestoreRefusal::failed: return text("trash.restoreRefusal.failed");
    }
    return {};
}

QString shownWithError(const QString& reason, int error)
{
    if (error == 0) return reason;
    return L10n::format(QStringLiteral("trash.reasonWithError"),
                        {L10n::arg(reason), L10n::arg(QString::fromLocal8Bit(std::strerror(error)))});
}

QString shownReason(const TrashMove& move)
{
    if (move.moved) return {};
    const TrashRefusal refusal = move.refusal == TrashRefusal::none ? TrashRefusal::failed : move.refusal;
    const QString reason = shownTrashRefusal(refusal);
    return refusal == TrashRefusal::failed ? shownWithError(reason, move.error) : reason;
}

QString shownReason(const RestoreResult& result)
{
    if (result.restored) return {};
    const RestoreRefusal refusal = result.refusal == RestoreRefusal::none ? RestoreRefusal::failed : result.refusal;
    const QString reason = shownRestoreRefusal(refusal);
    return refusal == RestoreRefusal::failed ? shownWithError(reason, result.error) : reason;
}

LoggedReason loggedReason(const char* key)
{
    const QString k = QString::fromLatin1(key);
    return {L10n::englishTemplate(LanguageManager::shared(), k).value_or(k), L10n::string(k)};
}

LoggedReason loggedReason(const TrashMove& move) { return {move.reason(), shownReason(move)}; }

LoggedReason loggedReasonOfError(int error)
{
    const QString text = QString::fromLocal8Bit(std::strerror(error));
    return {text, text};
}

}  // namespace tc
