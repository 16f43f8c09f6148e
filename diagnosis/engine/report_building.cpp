#include "diagnosis/engine/report_building.h"

#include "core/format.h"

namespace tc::diag {

QString dash() { return QString(QChar(0x2014)); }

QString text(const char* key) { return L10n::string(QString::fromUtf8(key)); }

QString format(const char* key, const L10n::Args& args) { return L10n::format(QString::fromUtf8(key), args); }

QString bytes(qint64 n) { return fmt::byteCount(n, fmt::ByteStyle::file, fmt::kUnitMB | fmt::kUnitGB); }

QString bytesOfReal(double n)
{
    const auto count = fmt::truncToInt64(n);
    return count ? bytes(*count) : dash();
}

QString rate(double bytesPerSecond)
{
    const auto count = fmt::truncToInt64(bytesPerSecond);
    if (!count) return dash();
    return fmt::byteCount(*count, fmt::ByteStyle::file, fmt::kUnitKB | fmt::kUnitMB) + QStringLiteral("/s");
}

std::optional<qint64> whole(double v) { return fmt::truncToInt64(v); }

QString dataPoint(const char* labelKey, const QString& value) { return text(labelKey) + QStringLiteral(": ") + value; }

Metric metric(const char* titleKey, const QString& value, std::optional<QString> detail)
{
    Metric m;
    m.title = text(titleKey);
    m.value = value;
    m.detail = std::move(detail);
    return m;
}

Metric unavailableMetric(const char* titleKey, const QString& reason)
{
    Metric m;
    m.title = text(titleKey);
    m.value = dash();
    m.isUnavailable = true;
    m.unavailableReason = reason;
    return m;
}

ActionSuggestion suggestion(const QString& title, const QString& detail, ActionType type,
                            std::optional<SimulationImpact> impact, bool requiresConfirmation)
{
    ActionSuggestion s;
    s.title = title;
    s.detail = detail;
    s.actionType = std::move(type);
    s.impact = std::move(impact);
    s.requiresConfirmation = requiresConfirmation;
    return s;
}

}  // namespace tc::diag
