#include "core/relative_date.h"

#include "core/l10n.h"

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

QString scanAgeText(const QDateTime& date, const QDateTime& now)
{
    const double x = static_cast<double>(date.msecsTo(now)) / 1000.0;
    if (x < 60) return QStringLiteral("just now");
    if (x < 3600) return QString::number(static_cast<qint64>(x / 60)) + QStringLiteral("m ago");
    if (x < 86400) return QString::number(static_cast<qint64>(x / 3600)) + QStringLiteral("h ago");
    return QString::number(static_cast<qint64>(x / 86400)) + QStringLiteral("d ago");
}

}  // namespace tc::fmt
