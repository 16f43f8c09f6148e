#pragma once

// What the how-it-works explainer shows, worked out without widgets: the six sections and the rule that
// opens and closes them, the profile percentage and pill text, and the fixed tables of every section's
// content (keys, symbols, tints).

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tc::howitworks {

// The colour token a block is tinted with.
enum class Tint { primary, success, warning, error };

struct Section {
    QString id;  // "privacy", "metrics", "storage", "network", "thresholds", "profiles"
    QString titleKey;
    QString symbol;
    Tint tint;
};
// The six sections, top to bottom.
const std::vector<Section>& sections();
// The section open when the screen is first shown.
inline QString initialSection() { return QStringLiteral("privacy"); }

// The header of section `id` was activated: the open section closes; any other opens (closing the one that
// was open).
std::optional<QString> toggled(const std::optional<QString>& expanded, const QString& id);

// trunc(fraction x 100) followed by "%"; "—" when the fraction is not finite or its hundredfold falls
// outside the range of a 64-bit integer.
QString profilePercentage(double normalMemoryUsagePercent);

// "howItWorks.thresholds.yourProfile" with the profile's display name.
QString profilePillText(const QString& displayName);

struct FeatureCard {
    QString symbol;
    QString titleKey;
    QString descriptionKey;
};
const std::vector<FeatureCard>& privacyCards();

struct MetricRow {
    QString titleKey;
    QString symbol;
    QString sourceKey;
    QString formulaKey;
    QString intervalKey;
};
const std::vector<MetricRow>& metricRows();

struct SymbolText {
    QString symbol;
    QString textKey;
};
const std::vector<SymbolText>& scannedItems();
const std::vector<SymbolText>& protectedItems();
// The baseline steps' texts; their numbers are 1...4.
const std::vector<QString>& baselineStepKeys();

struct LevelBadge {
    QString labelKey;
    QString descriptionKey;
    Tint tint;
};
const std::vector<LevelBadge>& trafficLevels();

struct LanFeature {
    QString symbol;
    QString textKey;
    bool isPositive;
};
const std::vector<LanFeature>& lanFeatures();

// The thresholds table: column names (keys) and rows of a metric key and four fixed texts. The figures are
// explanatory constants, not read from any profile; no column is marked.
const std::array<QString, 4>& thresholdColumnKeys();
struct ThresholdRow {
    QString metricKey;
    std::array<QString, 4> values;
};
const std::vector<ThresholdRow>& thresholdRows();

const std::vector<SymbolText>& profileFeatures();

struct Bubble {
    QString profileKey;
    QString symbol;
    QString messageKey;
};
const std::vector<Bubble>& exampleBubbles();

}  // namespace tc::howitworks
