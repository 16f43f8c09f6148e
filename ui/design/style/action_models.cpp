#include "ui/design/style/action_models.h"

#include "ui/design/style/contrast.h"

namespace tc {

SafetyTierInfo safetyTierInfo(DSSafetyTier tier, const DSColors& c)
{
    switch (tier) {
    case DSSafetyTier::safe:
        return {QStringLiteral("checkmark.shield.fill"), QStringLiteral("safety.safe"),
                QStringLiteral("safety.safe.desc"), c.success()};
    case DSSafetyTier::review:
        return {QStringLiteral("eye.fill"), QStringLiteral("safety.review"), QStringLiteral("safety.review.desc"),
                c.warning()};
    case DSSafetyTier::dangerous:
        return {QStringLiteral("hand.raised.fill"), QStringLiteral("safety.manual"),
                QStringLiteral("safety.manual.desc"), c.error()};
    }
    return {QStringLiteral("eye.fill"), QStringLiteral("safety.review"), QStringLiteral("safety.review.desc"),
            c.warning()};
}

SafetyBadgeMetrics safetyBadgeMetrics(bool compact, ColorScheme scheme)
{
    const double opacity = scheme == ColorScheme::dark ? 0.2 : 0.12;
    if (compact) return {8, 4, 2, 4, false, opacity};
    return {10, 8, 2, 6, true, opacity};
}

QColor safetyBadgeInk(DSSafetyTier tier, ColorScheme scheme, const std::vector<QColor>& under, double bound)
{
    const DSColors c(scheme);
    return inkOnOwnTint(safetyTierInfo(tier, c).tint, safetyBadgeMetrics(false, scheme).backgroundOpacity, under,
                        bound);
}

std::vector<DSSafetyTier> legendTiers() { return {DSSafetyTier::safe, DSSafetyTier::review, DSSafetyTier::dangerous}; }

QuickWinCategoryInfo quickWinCategoryInfo(DSQuickWinCategory category, const DSColors& c)
{
    switch (category) {
    case DSQuickWinCategory::storage:
        return {QStringLiteral("internaldrive"), c.primary(), QStringLiteral("arrow.down.circle"),
                QStringLiteral("category.storage")};
    case DSQuickWinCategory::memory:
        return {QStringLiteral("memorychip"), c.warning(), QStringLiteral("memorychip"),
                QStringLiteral("category.memory")};
    case DSQuickWinCategory::performance:
        return {QStringLiteral("gauge.with.dots.needle.67percent"), c.success(), QStringLiteral("bolt"),
                QStringLiteral("category.performance")};
    case DSQuickWinCategory::startup:
        return {QStringLiteral("power"), c.textSecondary(), QStringLiteral("clock"),
                QStringLiteral("category.startup")};
    case DSQuickWinCategory::cleanup:
        return {QStringLiteral("trash"), c.textSecondary(), QStringLiteral("sparkles"),
                QStringLiteral("category.cleanup")};
    }
    return {QStringLiteral("trash"), c.textSecondary(), QStringLiteral("sparkles"), QStringLiteral("category.cleanup")};
}

QColor quickWinTierTint(DSSafetyTier tier, const DSColors& c) { return safetyTierInfo(tier, c).tint; }

bool showsPotentialSavings(const DSImpact& impact)
{
    return (impact.freedBytes && *impact.freedBytes > 100'000'000) ||
           (impact.freedMemoryBytes && *impact.freedMemoryBytes > 500'000'000) ||
           (impact.reducedStartupItems && *impact.reducedStartupItems > 0);
}

TapRoute fullCardTapRoute(DSSafetyTier tier, bool hasPreflightClosure)
{
    if (tier == DSSafetyTier::review) return hasPreflightClosure ? TapRoute::preflight : TapRoute::nothing;
    return TapRoute::execute;
}

TapRoute compactTapRoute(DSSafetyTier) { return TapRoute::execute; }

QColor recommendedAccent(DSQuickWinCategory category, const DSColors& c)
{
    switch (category) {
    case DSQuickWinCategory::storage: return c.primary();
    case DSQuickWinCategory::memory: return c.warning();
    case DSQuickWinCategory::performance: return c.success();
    case DSQuickWinCategory::startup:
    case DSQuickWinCategory::cleanup: return c.textPrimary();
    }
    return c.textPrimary();
}

RecommendedCardStyle recommendedCardStyle(DSQuickWinCategory category, ColorScheme scheme, bool hovered)
{
    const DSColors c(scheme);
    const bool dark = scheme == ColorScheme::dark;
    const QColor accent = recommendedAccent(category, c);
    const double fill = dark ? (hovered ? 0.12 : 0.08) : (hovered ? 0.08 : 0.04);
    return {withOpacity(accent, fill), withOpacity(accent, dark ? 0.4 : 0.3),
            ShadowSpec{withOpacity(accent, dark ? 0.2 : 0.1), hovered ? 12.0 : 8.0, 0, hovered ? 4.0 : 2.0}};
}

QString affectedItemSymbol(DSAffectedItemType type)
{
    switch (type) {
    case DSAffectedItemType::file: return QStringLiteral("doc");
    case DSAffectedItemType::folder: return QStringLiteral("folder");
    case DSAffectedItemType::cache: return QStringLiteral("arrow.triangle.2.circlepath");
    case DSAffectedItemType::app: return QStringLiteral("app");
    case DSAffectedItemType::process: return QStringLiteral("gear");
    }
    return QStringLiteral("doc");
}

ReceiptStatusInfo receiptStatusInfo(DSReceiptStatus status, const DSColors& c)
{
    switch (status) {
    case DSReceiptStatus::success: return {QStringLiteral("checkmark.circle.fill"), c.success()};
    case DSReceiptStatus::partialSuccess: return {QStringLiteral("exclamationmark.circle.fill"), c.warning()};
    case DSReceiptStatus::failed: return {QStringLiteral("xmark.circle.fill"), c.error()};
    case DSReceiptStatus::cancelled: return {QStringLiteral("minus.circle.fill"), c.textSecondary()};
    }
    return {QStringLiteral("minus.circle.fill"), c.textSecondary()};
}

bool receiptCanUndo(const DSReceipt& receipt, const QDateTime& now)
{
    if (!receipt.undoAvailable) return false;
    if (!receipt.undoExpiresAt) return true;
    return now < *receipt.undoExpiresAt;
}

}  // namespace tc
