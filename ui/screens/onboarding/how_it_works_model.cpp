#include "ui/screens/onboarding/how_it_works_model.h"

#include "core/l10n.h"

#include <cmath>

namespace tc::howitworks {

#define S(x) QStringLiteral(x)

const std::vector<Section>& sections()
{
    static const std::vector<Section> table = {
        {S("privacy"), S("howItWorks.privacy.title"), S("lock.shield.fill"), Tint::success},
        {S("metrics"), S("howItWorks.metrics.title"), S("chart.bar.fill"), Tint::primary},
        {S("storage"), S("howItWorks.storage.title"), S("externaldrive.fill"), Tint::primary},
        {S("network"), S("howItWorks.network.title"), S("network"), Tint::primary},
        {S("thresholds"), S("howItWorks.thresholds.title"), S("slider.horizontal.3"), Tint::primary},
        {S("profiles"), S("howItWorks.profiles.title"), S("person.crop.circle"), Tint::primary},
    };
    return table;
}

std::optional<QString> toggled(const std::optional<QString>& expanded, const QString& id)
{
    if (expanded == id) return std::nullopt;
    return id;
}

QString profilePercentage(double fraction)
{
    const double hundredfold = fraction * 100;
    // 2^63: the first value a 64-bit signed integer cannot hold.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(hundredfold) || hundredfold >= limit || hundredfold < -limit) return S("—");
    return QString::number(static_cast<qint64>(hundredfold)) + QLatin1Char('%');
}

QString profilePillText(const QString& displayName)
{
    return L10n::format(S("howItWorks.thresholds.yourProfile"), {L10n::arg(displayName)});
}

const std::vector<FeatureCard>& privacyCards()
{
    static const std::vector<FeatureCard> table = {
        {S("icloud.slash.fill"), S("howItWorks.privacy.noCloudSync"), S("howItWorks.privacy.noCloudSyncDesc")},
        {S("chart.bar.xaxis"), S("howItWorks.privacy.noAnalytics"), S("howItWorks.privacy.noAnalyticsDesc")},
        {S("person.crop.circle.badge.xmark"), S("howItWorks.privacy.noAccount"), S("howItWorks.privacy.noAccountDesc")},
        {S("network.slash"), S("howItWorks.privacy.noNetwork"), S("howItWorks.privacy.noNetworkDesc")},
    };
    return table;
}

const std::vector<MetricRow>& metricRows()
{
    static const std::vector<MetricRow> table = {
        {S("howItWorks.metrics.cpuUsage"), S("cpu.fill"), S("howItWorks.metrics.cpuSource"),
         S("howItWorks.metrics.cpuFormula"), S("howItWorks.metrics.interval")},
        {S("howItWorks.metrics.memoryPressure"), S("memorychip.fill"), S("howItWorks.metrics.memorySource"),
         S("howItWorks.metrics.memoryFormula"), S("howItWorks.metrics.interval")},
    };
    return table;
}

const std::vector<SymbolText>& scannedItems()
{
    static const std::vector<SymbolText> table = {
        {S("folder.fill"), S("howItWorks.storage.scanAppCaches")},
        {S("hammer.fill"), S("howItWorks.storage.scanDevTools")},
        {S("doc.text.fill"), S("howItWorks.storage.scanSystemLogs")},
        {S("arrow.down.circle.fill"), S("howItWorks.storage.scanDownloads")},
    };
    return table;
}

const std::vector<SymbolText>& protectedItems()
{
    static const std::vector<SymbolText> table = {
        {S("doc.fill"), S("howItWorks.storage.protectedDocs")},
        {S("photo.fill"), S("howItWorks.storage.protectedPhotos")},
        {S("app.fill"), S("howItWorks.storage.protectedAppData")},
        {S("lock.fill"), S("howItWorks.storage.protectedNoConsent")},
    };
    return table;
}

const std::vector<QString>& baselineStepKeys()
{
    static const std::vector<QString> table = {
        S("howItWorks.network.baselineStep1"), S("howItWorks.network.baselineStep2"),
        S("howItWorks.network.baselineStep3"), S("howItWorks.network.baselineStep4")};
    return table;
}

const std::vector<LevelBadge>& trafficLevels()
{
    static const std::vector<LevelBadge> table = {
        {S("howItWorks.network.levelNormal"), S("howItWorks.network.levelNormalDesc"), Tint::success},
        {S("howItWorks.network.levelElevated"), S("howItWorks.network.levelElevatedDesc"), Tint::warning},
        {S("howItWorks.network.levelHigh"), S("howItWorks.network.levelHighDesc"), Tint::error},
    };
    return table;
}

const std::vector<LanFeature>& lanFeatures()
{
    static const std::vector<LanFeature> table = {
        {S("checkmark"), S("howItWorks.network.lanArpTable"), true},
        {S("xmark"), S("howItWorks.network.lanNoPortScan"), false},
        {S("xmark"), S("howItWorks.network.lanNoPacketSniff"), false},
    };
    return table;
}

const std::array<QString, 4>& thresholdColumnKeys()
{
    static const std::array<QString, 4> keys = {S("profiles.casual"), S("profiles.business"), S("profiles.creative"),
                                                S("profiles.developer")};
    return keys;
}

const std::vector<ThresholdRow>& thresholdRows()
{
    static const std::vector<ThresholdRow> table = {
        {S("performance.cpu"), {S("60%"), S("70%"), S("80%"), S("85%")}},
        {S("performance.memory"), {S("65%"), S("75%"), S("80%"), S("85%")}},
        {S("storage.title"), {S("75%"), S("80%"), S("85%"), S("90%")}},
    };
    return table;
}

const std::vector<SymbolText>& profileFeatures()
{
    static const std::vector<SymbolText> table = {
        {S("bell.badge.fill"), S("howItWorks.profiles.warningThresholds")},
        {S("text.bubble.fill"), S("howItWorks.profiles.messageTone")},
        {S("app.badge.fill"), S("howItWorks.profiles.expectedApps")},
        {S("lightbulb.fill"), S("howItWorks.profiles.insightPriority")},
    };
    return table;
}

const std::vector<Bubble>& exampleBubbles()
{
    static const std::vector<Bubble> table = {
        {S("profiles.casual"), S("person.fill"), S("howItWorks.profiles.exampleCasual")},
        {S("profiles.developer"), S("hammer.fill"), S("howItWorks.profiles.exampleDev")},
    };
    return table;
}

#undef S

}  // namespace tc::howitworks
