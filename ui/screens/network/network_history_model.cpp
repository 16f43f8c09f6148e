#include "ui/screens/network/network_history_model.h"

#include "core/format.h"
#include "core/l10n.h"
#include "network/network_types.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tc::nethistory {

const std::array<Range, 3>& allRanges()
{
    static const std::array<Range, 3> ranges{Range::h24, Range::d7, Range::d30};
    return ranges;
}

std::optional<Range> rangeFromRaw(qint64 hours)
{
    for (Range r : allRanges())
        if (rawValue(r) == hours) return r;
    return std::nullopt;
}

qint64 rawValue(Range range) { return static_cast<qint64>(range); }

QString rangeLabel(Range range)
{
    switch (range) {
    case Range::h24: return L10n::format(QStringLiteral("history.range.hours"), {L10n::arg(24)});
    case Range::d7: return L10n::format(QStringLiteral("history.range.days"), {L10n::arg(7)});
    case Range::d30: return L10n::format(QStringLiteral("history.range.days"), {L10n::arg(30)});
    }
    return {};
}

bool hasRangePicker(Entity entity) { return entity != Entity::devices; }

std::vector<LoadCall> loadPlan(Entity entity, Range range)
{
    const qint64 hours = rawValue(range);
    using Q = LoadCall::Query;
    switch (entity) {
    case Entity::apps: return {{Q::topApps, hours, kAppsLimit}};
    case Entity::destinations:
        return {{Q::topDestinations, hours, kDestinationsLimit}, {Q::byCountry, hours, {}}, {Q::byCategory, hours, {}}};
    case Entity::devices: return {{Q::devices, 0, {}}};
    }
    return {};
}

// ---- Bar lists -------------------------------------------------------------------------------------------

namespace {

struct BarInput {
    QString key;
    QString label;
    std::optional<qint64> value;  // none: cannot be shown (an overflowing sum)
    QString valueText;
};

std::vector<BarRow> barRows(const std::vector<BarInput>& inputs)
{
    std::vector<BarRow> rows;
    if (inputs.empty()) return rows;
    double largest = -std::numeric_limits<double>::infinity();
    for (const BarInput& in : inputs)
        if (in.value) largest = std::max(largest, static_cast<double>(*in.value));
    const double divisor = largest < 1 ? 1.0 : largest;
    const std::size_t shown = std::min<std::size_t>(inputs.size(), kMaxBarRows);
    for (std::size_t i = 0; i < shown; ++i) {
        const BarInput& in = inputs[i];
        BarRow row{in.key, in.label, in.valueText, 0};
        if (in.value) {
            const double f = static_cast<double>(*in.value) / divisor;
            row.fraction = std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::vector<BarRow> appBars(const std::vector<AppTrafficTotal>& apps)
{
    std::vector<BarInput> in;
    in.reserve(apps.size());
    for (const AppTrafficTotal& a : apps) {
        const auto total = totalBytes(a.bytesIn, a.bytesOut);
        in.push_back({a.app, a.app, total, total ? byteText(*total) : placeholderDash()});
    }
    return barRows(in);
}

std::vector<BarRow> countryBars(const std::vector<CountryStat>& countries,
                                const std::function<QString(const QString&)>& regionOf)
{
    std::vector<BarInput> in;
    in.reserve(countries.size());
    for (const CountryStat& c : countries)
        in.push_back({c.country, QString(), c.connections, QString::number(c.connections)});
    std::vector<BarRow> rows = barRows(in);
    // Flags only for the rows shown (the region walk is not cheap).
    for (BarRow& row : rows)
        row.label = countryFlag(regionOf ? regionOf(row.key) : QString()) + QLatin1Char(' ') + row.key;
    return rows;
}

std::vector<BarRow> categoryBars(const std::vector<CategoryStat>& categories)
{
    std::vector<BarInput> in;
    in.reserve(categories.size());
    for (const CategoryStat& c : categories)
        in.push_back({c.category, destinationCategoryShownLabelOfWord(c.category), c.connections,
                      QString::number(c.connections)});
    return barRows(in);
}

int historyBarFillWidth(int width, double fraction)
{
    if (!std::isfinite(fraction)) return 0;
    const auto w = fmt::roundToInt64(static_cast<double>(std::max(width, 0)) * std::clamp(fraction, 0.0, 1.0));
    if (!w) return 0;
    return static_cast<int>(std::max<qint64>(*w, kMinBarFill));
}

// ---- Countries -------------------------------------------------------------------------------------------

QString regionCode(const QString& countryName)
{
    for (int t = QLocale::AnyTerritory + 1; t <= QLocale::LastTerritory; ++t) {
        const auto territory = static_cast<QLocale::Territory>(t);
        const QString code = QLocale::territoryToCode(territory);
        if (code.size() != 2) continue;
        const QString name = QLocale::territoryToString(territory);
        if (!name.isEmpty() && name.compare(countryName, Qt::CaseInsensitive) == 0) return code;
    }
    return {};
}

std::optional<QString> flagEmoji(const QString& regionCode)
{
    const QString code = regionCode.toUpper();
    if (code.size() != 2) return std::nullopt;
    QString flag;
    for (QChar c : code) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) return std::nullopt;
        const char32_t indicator = 0x1F1E6 + (c.unicode() - 'A');
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

QString countryFlag(const QString& regionCode) { return flagEmoji(regionCode).value_or(QStringLiteral("🌐")); }

// ---- Devices ---------------------------------------------------------------------------------------------

qint64 onlineCount(const std::vector<DevicePresence>& devices, const QDateTime& now)
{
    qint64 count = 0;
    for (const DevicePresence& d : devices)
        if (d.lastSeen.isValid() && d.lastSeen.secsTo(now) < kOnlineSeconds) ++count;
    return count;
}

// ---- Report table ----------------------------------------------------------------------------------------

std::array<QString, 4> reportHeaders(Entity entity)
{
    const auto t = [](const char* key) { return L10n::string(QString::fromLatin1(key)); };
    switch (entity) {
    case Entity::apps:
        return {t("history.column.app"), t("history.column.in"), t("history.column.out"), t("history.column.total")};
    case Entity::destinations:
        return {t("history.column.host"), t("history.column.connections"), t("history.column.country"),
                t("history.column.category")};
    case Entity::devices:
        return {t("history.column.name"), t("history.column.ip"), t("history.column.firstSeen"),
                t("history.column.lastSeen")};
    }
    return {};
}

namespace {

bool holds(const QString& field, const QString& search) { return field.contains(search, Qt::CaseInsensitive); }

template <class T, class Pred> std::vector<T> filtered(const std::vector<T>& rows, const QString& search, Pred matches)
{
    if (search.isEmpty()) return rows;
    std::vector<T> out;
    for (const T& row : rows)
        if (matches(row)) out.push_back(row);
    return out;
}

}  // namespace

std::vector<AppTrafficTotal> filteredApps(const std::vector<AppTrafficTotal>& apps, const QString& search)
{
    return filtered(apps, search, [&](const AppTrafficTotal& a) { return holds(a.app, search); });
}

std::vector<DestinationStat> filteredDests(const std::vector<DestinationStat>& dests, const QString& search)
{
    return filtered(dests, search, [&](const DestinationStat& d) {
        return holds(d.host, search) || holds(d.country.value_or(QString()), search) ||
               holds(destinationCategoryShownLabelOfWord(d.category), search);
    });
}

std::vector<DevicePresence> filteredDevices(const std::vector<DevicePresence>& devices, const QString& search)
{
    return filtered(devices, search, [&](const DevicePresence& d) {
        return holds(d.name, search) || holds(d.lastIP.value_or(QString()), search);
    });
}

std::vector<ReportRow> reportRows(Entity entity, const HistoryArrays& arrays, const QString& search,
                                  const QLocale& locale)
{
    std::vector<ReportRow> rows;
    switch (entity) {
    case Entity::apps:
        for (const AppTrafficTotal& a : filteredApps(arrays.apps, search)) {
            const auto total = totalBytes(a.bytesIn, a.bytesOut);
            rows.push_back(
                {a.app,
                 {a.app, byteText(a.bytesIn), byteText(a.bytesOut), total ? byteText(*total) : placeholderDash()}});
        }
        break;
    case Entity::destinations:
        for (const DestinationStat& d : filteredDests(arrays.dests, search))
            rows.push_back({d.host,
                            {d.host, QString::number(d.connections), d.country.value_or(placeholderDash()),
                             destinationCategoryShownLabelOfWord(d.category)}});
        break;
    case Entity::devices:
        for (const DevicePresence& d : filteredDevices(arrays.devices, search))
            rows.push_back({d.mac,
                            {d.name, d.lastIP.value_or(placeholderDash()), abbreviatedDateTime(d.firstSeen, locale),
                             abbreviatedDateTime(d.lastSeen, locale)}});
        break;
    }
    return rows;
}

QString placeholderDash() { return QStringLiteral("—"); }

// ---- Texts -----------------------------------------------------------------------------------------------

QString byteText(qint64 bytes) { return fmt::byteCount(bytes, fmt::ByteStyle::memory); }

std::optional<qint64> totalBytes(qint64 bytesIn, qint64 bytesOut)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(bytesIn, bytesOut, &sum)) return std::nullopt;
    return sum;
}

QString abbreviatedDateTime(const QDateTime& time, const QLocale& locale)
{
    if (!time.isValid()) return placeholderDash();
    // The locale's long date without the weekday and with the month abbreviated ("MMM d, yyyy", "d MMM yyyy").
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("dddd[,.]?\\s*"));
    dateFormat.remove(weekday);
    dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QDateTime local = time.toLocalTime();
    return locale.toString(local.date(), dateFormat.trimmed()) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

QString csvWord(Entity entity)
{
    switch (entity) {
    case Entity::apps: return QStringLiteral("apps");
    case Entity::destinations: return QStringLiteral("destinations");
    case Entity::devices: return QStringLiteral("devices");
    }
    return {};
}

QString suggestedCsvName(Entity entity) { return QStringLiteral("tesmir-") + csvWord(entity) + QStringLiteral(".csv"); }

}  // namespace tc::nethistory
