#pragma once

// Relative date texts ("3 days ago", "in 2 hours", "2d ago"), shared by every screen that shows one.
// Localised through the "relativeDate.*" keys; numbers never use the locale.

#include <QDateTime>
#include <QString>

namespace tc::fmt {

enum class RelativeStyle { full, abbreviated };

// The text for `date` seen from `now`: the largest unit that the distance reaches (years of 365 days, months of 30
// days, weeks, days, hours, minutes, seconds), counted in whole units toward zero; past dates read "<n> <unit> ago",
// future ones "in <n> <unit>", singular for 1. A distance under one second reads "now". An invalid date gives "".
QString relativeDateTime(const QDateTime& date, const QDateTime& now, RelativeStyle style = RelativeStyle::full);

// The age of a last scan, in the interface language: "just now" under 60 s (a date in the future included), else the
// whole number of minutes followed by "m ago", of hours ("h ago") under 86400 s, or of days ("d ago").
QString scanAgeText(const QDateTime& date, const QDateTime& now);
// scanAgeText() in English, as the log keeps it.
QString englishScanAgeText(const QDateTime& date, const QDateTime& now);

}  // namespace tc::fmt
