#include "core/relative_date.h"

#include "core/l10n.h"
#include "core/language_manager.h"

#include <array>
#include <cstdlib>

namespace tc::fmt {

namespace {

struct Unit {
    const char* name;
    qint64 seconds;
};

constexpr std::array<Unit, 7> kUnits{{
    {"year", 365LL * 86400},
    {"month", 30LL * 86400},
    {"week", 7LL * 86400},
    {"day", 86400},
    {"hour", 3600},
    {"minute", 60},
    {"second", 1},
}};

}  // namespace

QString relativeDateTime(const QDateTime& date, const QDateTime& now, RelativeStyle style)
{
    if (!date.isValid() || !now.isValid()) return {};
    const qint64 delta = date.secsTo(now);  // positive: in the past
    const qint64 distance = delta < 0 ? -delta : delta;
    if (distance < 1) return L10n::string(QStringLiteral("relativeDate.now"));
    for (const Unit& unit : kUnits) {
        if (distance < unit.seconds) continue;
        const qint64 count = distance / unit.seconds;
        const QString key = QStringLiteral("relativeDate.%1.%2.%3%4")
                                .arg(style == RelativeStyle::full ? QStringLiteral("full") : QStringLiteral("short"),
                                     delta > 0 ? QStringLiteral("past") : QStringLiteral("future"),
                                     QString::fromLatin1(unit.name), count == 1 ? QString() : QStringLiteral("s"));
        return L10n::format(key, {L10n::arg(count)});
    }
    return {};
}

namespace {

QString scanAgeIn(const QDateTime& date, const QDateTime& now, bool english)
{
    const auto text = [english](const char* key, std::optional<qint64> count) {
        const QString k = QString::fromLatin1(key);
        const L10n::Args args = count ? L10n::Args{L10n::arg(*count)} : L10n::Args{};
        return english ? L10n::englishFormat(LanguageManager::shared(), k, args) : L10n::format(k, args);
    };
    const double x = static_cast<double>(date.msecsTo(now)) / 1000.0;
    if (x < 60) return text("relativeDate.scanAge.justNow", std::nullopt);
    if (x < 3600) return text("relativeDate.scanAge.minutes", static_cast<qint64>(x / 60));
    if (x < 86400) return text("relativeDate.scanAge.hours", static_cast<qint64>(x / 3600));
    return text("relativeDate.scanAge.days", static_cast<qint64>(x / 86400));
}

}  // namespace

QString scanAgeText(const QDateTime& date, const QDateTime& now) { return scanAgeIn(date, now, false); }

QString englishScanAgeText(const QDateTime& date, const QDateTime& now) { return scanAgeIn(date, now, true); }

}  // namespace tc::fmt
