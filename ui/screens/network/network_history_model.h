#pragma once

// The network-history section worked out without widgets: the entity and window types, which store calls a
// load makes, the bar lists, the country flags, the device counts, the report table's texts and its search,
// and the export names. Also the one date formatter shared by the history table and the device sheet.

#include "network/history/network_history_database.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tc::nethistory {

// Which history a section shows.
enum class Entity { apps, destinations, devices };

// The window, its value the length in hours.
enum class Range { h24 = 24, d7 = 168, d30 = 720 };

// Every range in picker order.
const std::array<Range, 3>& allRanges();
// Exactly 24, 168 or 720; nothing else.
std::optional<Range> rangeFromRaw(qint64 hours);
qint64 rawValue(Range range);
// "24h", "7d", "30d" in English; in the interface language.
QString rangeLabel(Range range);
// Whether the section of `entity` has a range picker (devices have none).
bool hasRangePicker(Entity entity);

// One store call of a load, in the order the load makes them.
struct LoadCall {
    enum class Query { topApps, topDestinations, byCountry, byCategory, devices };
    Query query = Query::topApps;
    qint64 hours = 0;             // 0 for devices (no window)
    std::optional<qint64> limit;  // topApps 200, topDestinations 500

    bool operator==(const LoadCall&) const = default;
};

inline constexpr qint64 kAppsLimit = 200;
inline constexpr qint64 kDestinationsLimit = 500;

std::vector<LoadCall> loadPlan(Entity entity, Range range);

// The five arrays of a section.
struct HistoryArrays {
    std::vector<AppTrafficTotal> apps;
    std::vector<DestinationStat> dests;
    std::vector<CountryStat> byCountry;
    std::vector<CategoryStat> byCategory;
    std::vector<DevicePresence> devices;
};

// ---- Bar lists -------------------------------------------------------------------------------------------

inline constexpr int kMaxBarRows = 8;
inline constexpr int kMinBarFill = 3;

struct BarRow {
    QString key;  // the record's identity
    QString label;
    QString valueText;    // "—" when the value cannot be shown
    double fraction = 0;  // 0…1; 0 for a value that cannot be shown

    bool operator==(const BarRow&) const = default;
};

// The first 8 rows; the divisor is the largest value of the whole array (1 when below 1).
std::vector<BarRow> appBars(const std::vector<AppTrafficTotal>& apps);
// Labels are the flag, one space and the stored name; `regionOf` gives the region code of a country name.
std::vector<BarRow> countryBars(const std::vector<CountryStat>& countries,
                                const std::function<QString(const QString&)>& regionOf);
std::vector<BarRow> categoryBars(const std::vector<CategoryStat>& categories);

// The filled width of a bar `width` wide: max(width × fraction, 3); a fraction that is not finite gives 0
// (an empty bar).
int historyBarFillWidth(int width, double fraction);

// ---- Countries -------------------------------------------------------------------------------------------

// The two-letter code of the region whose English name equals `countryName` ignoring case, walking the
// territories in their order; "" when none matches. Stored names are the location database's English names,
// so they are compared with English names whatever the interface language.
QString regionCode(const QString& countryName);
// The flag of a two-letter code (upper-cased first); nothing for anything else.
std::optional<QString> flagEmoji(const QString& regionCode);
// The flag of a region code, or "🌐" when it gives none (no region matched, not two letters).
QString countryFlag(const QString& regionCode);

// ---- Devices ---------------------------------------------------------------------------------------------

inline constexpr qint64 kOnlineSeconds = 600;
// Devices last seen strictly less than 600 s before `now`.
qint64 onlineCount(const std::vector<DevicePresence>& devices, const QDateTime& now);

// ---- Report table ----------------------------------------------------------------------------------------

std::array<QString, 4> reportHeaders(Entity entity);

struct ReportRow {
    QString key;
    std::array<QString, 4> cells;
};

// The three searches: every row when `search` is empty (never trimmed), else the rows where one searched
// field holds the text, ignoring case. Order kept.
std::vector<AppTrafficTotal> filteredApps(const std::vector<AppTrafficTotal>& apps, const QString& search);
std::vector<DestinationStat> filteredDests(const std::vector<DestinationStat>& dests, const QString& search);
std::vector<DevicePresence> filteredDevices(const std::vector<DevicePresence>& devices, const QString& search);

// The filtered rows of `entity` with their cell texts.
std::vector<ReportRow> reportRows(Entity entity, const HistoryArrays& arrays, const QString& search,
                                  const QLocale& locale);

// "—" for a missing country or address.
QString placeholderDash();

// ---- Texts -----------------------------------------------------------------------------------------------

// A byte count in the 1024-based style; "—" when the sum overflows.
QString byteText(qint64 bytes);
// bytesIn + bytesOut without overflow; nothing when it would.
std::optional<qint64> totalBytes(qint64 bytesIn, qint64 bytesOut);

// The abbreviated date with a short time in the locale's order and the local time zone (month as a word),
// shared by the history table and the device sheet.
QString abbreviatedDateTime(const QDateTime& time, const QLocale& locale);

// "apps", "destinations", "devices".
QString csvWord(Entity entity);
// "tesmir-" + word + ".csv".
QString suggestedCsvName(Entity entity);

}  // namespace tc::nethistory
