#include "ui/screens/common/ds_inputs.h"

#include "platform/path_text.h"
#include "core/l10n.h"

namespace tc {

namespace {
DSSafetyTier toDS(SafetyTier tier)
{
    switch (tier) {
    case SafetyTier::safe: return DSSafetyTier::safe;
    case SafetyTier::review: return DSSafetyTier::review;
    case SafetyTier::dangerous: return DSSafetyTier::dangerous;
    }
    return DSSafetyTier::review;
}

DSQuickWinCategory toDS(QuickWinCategory category)
{
    switch (category) {
    case QuickWinCategory::storage: return DSQuickWinCategory::storage;
    case QuickWinCategory::memory: return DSQuickWinCategory::memory;
    case QuickWinCategory::performance: return DSQuickWinCategory::performance;
    case QuickWinCategory::startup: return DSQuickWinCategory::startup;
    case QuickWinCategory::cleanup: return DSQuickWinCategory::cleanup;
    }
    return DSQuickWinCategory::storage;
}

DSAffectedItemType toDS(AffectedItemType type)
{
    switch (type) {
    case AffectedItemType::file: return DSAffectedItemType::file;
    case AffectedItemType::folder: return DSAffectedItemType::folder;
    case AffectedItemType::cache: return DSAffectedItemType::cache;
    case AffectedItemType::app: return DSAffectedItemType::app;
    case AffectedItemType::process: return DSAffectedItemType::process;
    }
    return DSAffectedItemType::file;
}

DSReceiptStatus toDS(ActionReceiptStatus status)
{
    switch (status) {
    case ActionReceiptStatus::success: return DSReceiptStatus::success;
    case ActionReceiptStatus::partialSuccess: return DSReceiptStatus::partialSuccess;
    case ActionReceiptStatus::failed: return DSReceiptStatus::failed;
    case ActionReceiptStatus::cancelled: return DSReceiptStatus::cancelled;
    }
    return DSReceiptStatus::failed;
}
}  // namespace

DSQuickWin toDSQuickWin(const QuickWin& win)
{
    DSQuickWin ds;
    ds.title = win.title;
    ds.description = win.description;
    ds.category = toDS(win.category);
    ds.safetyTier = toDS(win.safetyTier);
    ds.impact = {win.impact.freedBytes, win.impact.freedMemoryBytes, win.impact.reducedStartupItems, win.impact.note};
    ds.impactText = win.impact.summaryText();
    ds.actionLabel = win.action.label();
    return ds;
}

DSActionPreflight toDSPreflight(const ActionPreflight& preflight)
{
    DSActionPreflight ds;
    ds.actionTitle = preflight.actionTitle;
    ds.description = preflight.description;
    ds.safetyTier = toDS(preflight.safetyTier);
    ds.impactText = preflight.estimatedImpact.summaryText();
    for (const AffectedItem& item : preflight.itemsToProcess)
        ds.itemsToProcess.push_back(
            {item.id, item.name, item.path.value_or(QString()), item.sizeBytes, toDS(item.itemType)});
    ds.warnings = preflight.warnings;
    return ds;
}

QString failureText(const ActionReceipt& receipt)
{
    std::vector<const ReceiptItem*> failed;
    // Failed items, and items left in place for a reason (something mounted below them).
    for (const ReceiptItem& item : receipt.itemsAffected)
        if (item.status == ReceiptItemStatus::failed ||
            (item.status == ReceiptItemStatus::skipped && item.reason && !item.reason->isEmpty()))
            failed.push_back(&item);
    if (failed.empty()) return {};
    const ReceiptItem& first = *failed.front();
    const QString why = first.reason.value_or(L10n::string(QStringLiteral("ds.receipt.noReason")));
    if (failed.size() == 1)
        return L10n::format(QStringLiteral("ds.receipt.failed"), {L10n::arg(first.name), L10n::arg(why)});
    return L10n::format(QStringLiteral("ds.receipt.failedMore"),
                        {L10n::arg(first.name), L10n::arg(why), L10n::arg(qint64(failed.size() - 1))});
}

DSReceipt toDSReceipt(const ActionReceipt& receipt)
{
    DSReceipt ds;
    ds.actionTitle = receipt.actionTitle;
    ds.status = toDS(receipt.status);
    ds.summaryText = receipt.totalImpact.summaryText();
    // A failure names what was not done and why, not only how many.
    ds.failureText = failureText(receipt);
    ds.undoAvailable = receipt.undoAvailable;
    ds.undoExpiresAt = receipt.undoExpiresAt;
    return ds;
}

}  // namespace tc
