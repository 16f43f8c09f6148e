#include "ui/screens/settings/compatibility_settings_model.h"

#include "core/l10n.h"
#include "platform/defaults.h"

#include <cmath>

namespace tc::compat_settings {

Values read(const UserDefaults& defaults)
{
    const auto key = [](const char* k) { return QString::fromLatin1(k); };
    Values v;
    if (const auto d = defaults.intValue(key(kMeasureDurationKey))) v.measureDuration = *d;
    if (const auto f = defaults.doubleValue(key(kWiredFactorKey))) v.wiredFactor = *f;
    if (const auto q = defaults.stringValue(key(kDefaultQuantKey))) v.quant = *q;
    if (const auto c = defaults.intValue(key(kDefaultContextKey))) v.context = *c;
    if (const auto b = defaults.boolValue(key(kAllowAIFillKey))) v.allowAIFill = *b;
    if (const auto b = defaults.boolValue(key(kAllowHuggingFaceKey))) v.allowHuggingFace = *b;
    return v;
}

const std::vector<qint64>& durations()
{
    static const std::vector<qint64> list = {5, 10, 30};
    return list;
}

const std::vector<qint64>& contexts()
{
    static const std::vector<qint64> list = {2048, 4096, 8192, 16384, 32768, 131072};
    return list;
}

const std::vector<QString>& quantOptions()
{
    static const std::vector<QString> list = [] {
        std::vector<QString> out;
        for (LLMQuant q : allLLMQuants()) out.push_back(rawValue(q));
        return out;
    }();
    return list;
}

int indexOf(const std::vector<qint64>& choices, qint64 value)
{
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == value) return int(i);
    return -1;
}

int indexOf(const std::vector<QString>& choices, const QString& value)
{
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == value) return int(i);
    return -1;
}

QString durationLabel(qint64 seconds)
{
    return L10n::format(QStringLiteral("compat.settings.measure.seconds"), {L10n::arg(QString::number(seconds))});
}

QString contextLabel(qint64 value)
{
    if (value >= 1024) return QString::number(value / 1024) + u'K';
    return QString::number(value);
}

QString percentText(double factor)
{
    const double percent = factor * 100;
    // Whole numbers that a 64-bit integer holds; the bounds are exact powers of two.
    if (!std::isfinite(percent) || percent >= 9223372036854775808.0 || percent < -9223372036854775808.0)
        return QStringLiteral("\u2014");
    return QString::number(static_cast<qint64>(percent)) + u'%';
}

}  // namespace tc::compat_settings
