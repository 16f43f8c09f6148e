#pragma once

// What the action components (safety badge, quick-win and recommended-action cards, pre-flight view,
// receipt toast) show, as design-system inputs. Screens fill them from the cleanup engines' records:
// texts that those records compute (impact summary, action label, receipt summary) arrive ready-made.

#include "ui/design/style/component_styles.h"
#include "ui/design/style/tokens.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace tc {

enum class DSSafetyTier { safe, review, dangerous };
enum class DSQuickWinCategory { storage, memory, performance, startup, cleanup };

// The expected effect of a quick win; only used for the potential-savings test.
struct DSImpact {
    std::optional<qint64> freedBytes;
    std::optional<qint64> freedMemoryBytes;
    std::optional<qint64> reducedStartupItems;
    std::optional<QString> note;
};

// One quick win as the cards show it.
struct DSQuickWin {
    QString title;        // localised
    QString description;  // localised
    DSQuickWinCategory category = DSQuickWinCategory::storage;
    DSSafetyTier safetyTier = DSSafetyTier::safe;
    DSImpact impact;
    QString impactText;   // the impact's summary text
    QString actionLabel;  // the action's localised button label
};

enum class DSAffectedItemType { file, folder, cache, app, process };

struct DSAffectedItem {
    QUuid id;
    QString name;
    QString path;
    std::optional<qint64> sizeBytes;
    DSAffectedItemType itemType = DSAffectedItemType::file;
};

// What an action will do, as the pre-flight view shows it.
struct DSActionPreflight {
    QString actionTitle;
    QString description;
    DSSafetyTier safetyTier = DSSafetyTier::safe;
    QString impactText;  // the estimated impact's summary text (may be empty)
    std::vector<DSAffectedItem> itemsToProcess;
    QStringList warnings;
};

enum class DSReceiptStatus { success, partialSuccess, failed, cancelled };

// The outcome of an action, as the receipt toast shows it.
struct DSReceipt {
    QString actionTitle;
    DSReceiptStatus status = DSReceiptStatus::success;
    QString summaryText;  // the totals' summary line ("No changes" when nothing applied)
    QString failureText;  // what failed, named with its reason; empty when nothing failed
    bool undoAvailable = false;
    std::optional<QDateTime> undoExpiresAt;
};

// ---- Safety tiers ----
struct SafetyTierInfo {
    QString symbol;
    QString labelKey;
    QString descriptionKey;
    QColor tint;
};
SafetyTierInfo safetyTierInfo(DSSafetyTier tier, const DSColors& colors);

struct SafetyBadgeMetrics {
    int symbolSize;         // 10 full, 8 compact
    int horizontalPadding;  // 8 / 4
    int verticalPadding;    // 2
    int cornerRadius;       // 6 / 4
    bool showsLabel;
    double backgroundOpacity;  // 0.12 light, 0.2 dark
};
SafetyBadgeMetrics safetyBadgeMetrics(bool compact, ColorScheme scheme);
// The ink of the badge's symbol and label: the tier's tint, or its nearest shade that reaches `bound` on the
// badge's tinted fill laid over each of `under` (what the badge stands on).
QColor safetyBadgeInk(DSSafetyTier tier, ColorScheme scheme, const std::vector<QColor>& under, double bound);

// The legend lists these tiers, always all three, in this order.
std::vector<DSSafetyTier> legendTiers();

// ---- Quick wins ----
struct QuickWinCategoryInfo {
    QString symbol;
    QColor tint;           // quick-win cards
    QString impactSymbol;  // full quick-win card
    QString nameKey;
};
QuickWinCategoryInfo quickWinCategoryInfo(DSQuickWinCategory category, const DSColors& colors);

// The tier tint of the full quick-win card's button (same tints as the safety badge).
QColor quickWinTierTint(DSSafetyTier tier, const DSColors& colors);

// True when freedBytes > 100,000,000, freedMemoryBytes > 500,000,000 or reducedStartupItems > 0 (strict).
bool showsPotentialSavings(const DSImpact& impact);

enum class TapRoute { execute, preflight, nothing };
// The full cards: review asks for the pre-flight (or does nothing without that closure); safe and
// dangerous execute.
TapRoute fullCardTapRoute(DSSafetyTier tier, bool hasPreflightClosure);
// The compact rows always execute.
TapRoute compactTapRoute(DSSafetyTier tier);

// ---- Recommended action ----
QColor recommendedAccent(DSQuickWinCategory category, const DSColors& colors);

struct RecommendedCardStyle {
    QColor background;
    QColor border;  // 1.5 pt
    ShadowSpec shadow;
};
RecommendedCardStyle recommendedCardStyle(DSQuickWinCategory category, ColorScheme scheme, bool hovered);

// ---- Pre-flight ----
QString affectedItemSymbol(DSAffectedItemType type);

// ---- Receipt ----
struct ReceiptStatusInfo {
    QString symbol;
    QColor color;
};
ReceiptStatusInfo receiptStatusInfo(DSReceiptStatus status, const DSColors& colors);

// True when undo is available and either no deadline is set or `now` is strictly before it.
bool receiptCanUndo(const DSReceipt& receipt, const QDateTime& now);

}  // namespace tc
