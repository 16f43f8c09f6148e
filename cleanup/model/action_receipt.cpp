#include "cleanup/model/action_receipt.h"
#include "cleanup/model/trash_outcome.h"

#include "core/format.h"
#include "core/l10n.h"
#include "platform/clock.h"

#include <algorithm>

namespace tc {

QString rawValue(ActionReceiptStatus v)
{
    switch (v) {
    case ActionReceiptStatus::success: return QStringLiteral("success");
    case ActionReceiptStatus::partialSuccess: return QStringLiteral("partialSuccess");
    case ActionReceiptStatus::failed: return QStringLiteral("failed");
    case ActionReceiptStatus::cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

QString rawValue(ReceiptItemStatus v)
{
    switch (v) {
    case ReceiptItemStatus::processed: return QStringLiteral("processed");
    case ReceiptItemStatus::skipped: return QStringLiteral("skipped");
    case ReceiptItemStatus::failed: return QStringLiteral("failed");
    }
    return {};
}

std::optional<ActionReceiptStatus> actionReceiptStatusFromRaw(const QString& raw)
{
    for (auto v : {ActionReceiptStatus::success, ActionReceiptStatus::partialSuccess, ActionReceiptStatus::failed,
                   ActionReceiptStatus::cancelled})
        if (rawValue(v) == raw) return v;
    return std::nullopt;
}

std::optional<ReceiptItemStatus> receiptItemStatusFromRaw(const QString& raw)
{
    for (auto v : {ReceiptItemStatus::processed, ReceiptItemStatus::skipped, ReceiptItemStatus::failed})
        if (rawValue(v) == raw) return v;
    return std::nullopt;
}

QString ReceiptImpact::summaryText() const
{
    QStringList parts;
    const auto counted = [](const char* key, qint64 n) { return L10n::format(QString::fromLatin1(key), {L10n::arg(n)}); };
    if (bytesFreed > 0)
        parts << L10n::format(QStringLiteral("receipt.summary.movedToTrash"),
                              {L10n::arg(fmt::byteCount(bytesFreed, fmt::ByteStyle::file))});
    if (memoryFreed > 0)
        parts << L10n::format(QStringLiteral("receipt.summary.memoryFreed"),
                              {L10n::arg(fmt::byteCount(memoryFreed, fmt::ByteStyle::memory))});
    if (itemsProcessed > 0) parts << counted("receipt.summary.cleaned", itemsProcessed);
    if (itemsRestored > 0) parts << counted("receipt.summary.putBack", itemsRestored);
    if (itemsSkipped > 0) parts << counted("receipt.summary.skipped", itemsSkipped);
    if (itemsFailed > 0) parts << counted("receipt.summary.failed", itemsFailed);
    if (parts.isEmpty()) return L10n::string(QStringLiteral("receipt.summary.noChanges"));
    return parts.join(L10n::string(QStringLiteral("receipt.summary.separator")));
}

std::optional<QString> jobFailureReason(const ActionReceipt& receipt)
{
    std::vector<TrashFailure> failed;
    for (const ReceiptItem& item : receipt.itemsAffected)
        if (item.status == ReceiptItemStatus::failed) failed.push_back({item.name, item.reason.value_or(QString())});
    const qint64 failures = std::max<qint64>(receipt.totalImpact.itemsFailed, qint64(failed.size()));
    if (failures == 0 && receipt.status != ActionReceiptStatus::failed &&
        receipt.status != ActionReceiptStatus::partialSuccess)
        return std::nullopt;
    return failureReasonText(std::max<qint64>(qint64(receipt.itemsAffected.size()), failures), failures, failed,
                             receipt.status == ActionReceiptStatus::partialSuccess);
}

bool ActionReceipt::canUndo(const QDateTime& now) const
{
    if (!undoAvailable) return false;
    if (!undoExpiresAt) return true;
    return now < *undoExpiresAt;
}

bool ActionReceipt::canUndo() const { return canUndo(Clock::system().now()); }

}  // namespace tc
