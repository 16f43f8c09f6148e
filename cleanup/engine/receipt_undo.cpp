#include "cleanup/engine/receipt_undo.h"

#include "core/l10n.h"
#include "core/trash_texts.h"
#include "platform/path_text.h"

namespace tc {

ActionReceipt undoTrashMoves(const ActionReceipt& receipt, const QDateTime& now, const std::function<bool()>& cancelled)
{
    ActionReceipt out;
    out.actionTitle = L10n::format(QStringLiteral("receipt.undoTitle"), {L10n::arg(receipt.actionTitle)});
    out.executedAt = now;
    if (receipt.trashed.empty()) {
        ReceiptItem item;
        item.name = receipt.actionTitle;
        item.status = ReceiptItemStatus::failed;
        item.reason = L10n::string(QStringLiteral("receipt.undo.nothingRecorded"));
        out.itemsAffected.push_back(item);
        out.totalImpact.itemsFailed = 1;
        out.status = ActionReceiptStatus::failed;
        return out;
    }
    bool stopped = false;
    for (const TrashedItem& trashed : receipt.trashed) {
        if (cancelled && cancelled()) {
            stopped = true;
            break;
        }
        ReceiptItem item;
        item.name = trashed.name;
        if (trashed.record) item.path = pathText(trashed.record->originalPath());
        const RestoreResult result =
            trashed.record ? restoreFromTrash(*trashed.record) : RestoreResult{false, RestoreRefusal::unknown, 0};
        if (result.restored) {
            ++out.totalImpact.itemsRestored;
        } else {
            item.status = ReceiptItemStatus::failed;
            item.reason = shownReason(result);
            ++out.totalImpact.itemsFailed;
        }
        out.itemsAffected.push_back(std::move(item));
    }
    if (stopped)
        out.status = ActionReceiptStatus::cancelled;
    else if (out.totalImpact.itemsFailed == 0)
        out.status = ActionReceiptStatus::success;
    else
        out.status = out.totalImpact.itemsRestored > 0 ? ActionReceiptStatus::partialSuccess
                                                       : ActionReceiptStatus::failed;
    return out;
}

}  // namespace tc
