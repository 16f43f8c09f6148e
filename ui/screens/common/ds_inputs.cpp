#include "ui/screens/common/ds_inputs.h"

#include "platform/path_text.h"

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

DSReceipt toDSReceipt(const ActionReceipt& receipt)
{
    DSReceipt ds;
    ds.actionTitle = receipt.actionTitle;
    ds.status = toDS(receipt.status);
    ds.summaryText = receipt.totalImpact.summaryText();
    // A failed move is shown with its reason: the first item left in place says why ("Something is mounted below
    // the item: it stays in place with all its files").
    for (const ReceiptItem& item : receipt.itemsAffected) {
        if (item.status == ReceiptItemStatus::processed || !item.reason || item.reason->isEmpty()) continue;
        ds.summaryText += QStringLiteral(". ") + shownPath(item.name) + QStringLiteral(": ") + *item.reason;
        break;
    }
    ds.undoAvailable = receipt.undoAvailable;
    ds.undoExpiresAt = receipt.undoExpiresAt;
    return ds;
}

}  // namespace tc
