#pragma once

// Readers of the two stored values of the insights screen, element by element: valid entries are kept,
// bad ones dropped and logged, so that the next dismissal does not overwrite what was still good.

#include <QString>

#include <map>
#include <vector>

namespace tc {

class UserDefaults;

using InsightsDismissals = std::map<QString, QString>;  // domain raw value -> status raw value
using InsightsHistoryEntry = std::map<QString, QString>;
using InsightsHistory = std::vector<InsightsHistoryEntry>;

inline constexpr const char* kInsightsDismissedKey = "insights.dismissed";
inline constexpr const char* kInsightsHistoryKey = "insights.history";

// "insights.dismissed": the entries whose value is a string. Missing or not an object: empty.
// `dropped` (optional) receives how many entries were left out.
InsightsDismissals readInsightsDismissed(const UserDefaults& defaults, int* dropped = nullptr);

// "insights.history": the elements that are objects of strings only, in stored order. Missing or not
// an array: empty. `dropped` (optional) receives how many elements were left out.
InsightsHistory readInsightsHistory(const UserDefaults& defaults, int* dropped = nullptr);

}  // namespace tc
