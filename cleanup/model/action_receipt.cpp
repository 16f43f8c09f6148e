#include "cleanup/model/action_receipt.h"

#include "core/format.h"
#include "platform/clock.h"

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
    if (bytesFreed > 0) parts << fmt::byteCount(bytesFreed, fmt::ByteStyle::file) + QStringLiteral(" freed");
    if (memoryFreed > 0) parts << fmt::byteCount(memoryFreed, fmt::ByteStyle::memory) + QStringLiteral(" memory freed");
    if (itemsProcessed > 0)
        parts << QString::number(itemsProcessed) + QStringLiteral(" item") +
                     (itemsProcessed == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" cleaned");
    if (itemsSkipped > 0) parts << QString::number(itemsSkipped) + QStringLiteral(" skipped");
    if (itemsFailed > 0) parts << QString::number(itemsFailed) + QStringLiteral(" failed");
    if (parts.isEmpty()) return QStringLiteral("No changes");
    return parts.join(QStringLiteral(", "));
}

bool ActionReceipt::canUndo(const QDateTime& now) const
{
    if (!undoAvailable) return false;
    if (!undoExpiresAt) return true;
    return now < *undoExpiresAt;
}

bool ActionReceipt::canUndo() const { return canUndo(Clock::system().now()); }

}  // namespace tc
