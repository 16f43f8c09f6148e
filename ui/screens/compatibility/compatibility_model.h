#pragma once

// What the compatibility screen shows, worked out without widgets: the machine card's texts, the Check tab's
// query rules and actions over the store, the verdict card's regions and texts, the measured card's figures and
// the AI models tab's choices and check.

#include "compatibility/compat_records.h"
#include "compatibility/hugging_face_provider.h"

#include <QColor>
#include <QStringList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tc {

class CompatibilityStore;

namespace compat {

// Settings the tabs bind to, with their defaults.
inline constexpr const char* kDefaultQuantKey = "compat.defaultQuant";               // text, "Q4"
inline constexpr const char* kDefaultContextKey = "compat.defaultContext";           // integer, 8192
inline constexpr const char* kMeasureDurationKey = "compat.measureDurationSeconds";  // integer, 10

// The catalogue edition named by catalogue verdicts' source line, whatever their date.
inline const QString kCatalogEdition = QStringLiteral("2026-06");

// The shown-instead text of a figure that is not a finite number (or beyond the 64-bit range).
inline const QString kNoFigure = QStringLiteral("\u2014");

// ---------------------------------------------------------------------------------------------------------------
// The screen.

enum class Tab { check, aiModels, measured };
const std::vector<Tab>& allTabs();
QString rawValue(Tab tab);
QString tabTitleKey(Tab tab);

// A size in GB: 100 or more rounded (halves away from zero), 10 to 100 "%.0f GB", below 10 "%.1f GB".
QString gigabytesText(double gigabytes);
// The same for a byte count (divided by 2^30).
QString gigabytesTextOfBytes(qint64 bytes);

// "chip · memory · [N-core GPU ·] free disk free · system" (the system's display name).
QString machineSummary(const MachineProfile& machine);

struct MachineRow {
    QString labelKey;
    QString value;
    bool operator==(const MachineRow&) const = default;
};
// The property rows that apply, in order: GPU (core count, else the graphics devices) and bandwidth only when
// known; the system with its kernel; the media engines only on a Mac.
std::vector<MachineRow> machineRows(const MachineProfile& machine);

// ---------------------------------------------------------------------------------------------------------------
// The Check tab.

// The text with spaces and tabs removed from both ends (line breaks stay).
QString trimBlanks(const QString& text);

// The symbol of a category chip, and of the all-categories chip.
QString categorySymbol(SoftwareCategory category);
inline const QString kAllCategoriesSymbol = QStringLiteral("square.grid.2x2");

// What the tab keeps while it is shown.
struct CheckTabState {
    QString query;
    std::optional<SoftwareCategory> category;
    std::optional<QString> expandedID;
};

// The search: false (nothing changes) for a blank query; otherwise the trimmed query is checked, the newest
// verdict opens and the field empties; the category stays.
bool runSearch(CheckTabState& state, CompatibilityStore& store);
// A catalogue row: checks its name, opens the newest verdict and selects all categories; the query stays.
void pickCatalogueEntry(CheckTabState& state, CompatibilityStore& store, const QString& name);
// Opens the verdict's card, or closes it when it is the open one.
void toggleVerdict(CheckTabState& state, const QString& id);
// Empties the recent checks; the store writes the empty list in its format, after any write asked before.
void clearRecentChecks(CompatibilityStore& store);

enum class RecentSection { list, empty, nothing };
RecentSection recentSection(bool hasRecentChecks, bool categoryChosen);

// ---------------------------------------------------------------------------------------------------------------
// The verdict card.

// "green" 16A34A, "yellow" F59E0B, "red" B00020, anything else the system gray 8E8E93.
QColor verdictStatusColor(const QString& raw);

struct VerdictRegions {
    bool badge = false;
    bool interpretation = false;
    bool possibleCause = false;
    bool requirements = false;
    bool expected = false;
    bool fit = false;
    bool levers = false;
    bool operator==(const VerdictRegions&) const = default;
};
VerdictRegions verdictRegions(const RunVerdict& verdict);

enum class MeasurementState { measured, measuring, notRunning, measureButton };
// `running`: whether an application of the verdict's software was found at the last look.
MeasurementState measurementState(const RunVerdict& verdict, bool isMeasuring,
                                  const std::optional<QString>& measuringName, bool running);

struct CertaintyInfo {
    QString symbol;
    QColor color;
    QString text;  // in the interface language
};
// The certainty line of a verdict: symbol and colour by its certainty, the text by where it came from (a
// measured run, the catalogue, indicators).
CertaintyInfo certaintyInfo(VerdictCertainty certainty, RequirementProvenance source, bool measured);

QString sourceText(RequirementProvenance source);
// The address of a source link: only an http or https URL with a host; anything else stays plain text.
std::optional<QUrl> sourceLink(const std::optional<QString>& sourceURL);

QString bottleneckBadgeText(RunBottleneck bottleneck);

struct Figure {
    QString labelKey;
    QString value;
    bool operator==(const Figure&) const = default;
};
// Required and usable memory, and the speed when estimated.
std::vector<Figure> fitFigures(const LLMFit& fit);
QString fitDetail(const LLMFit& fit);
// "~N tok/s" with N rounded halves away from zero; "—" when not finite or out of range.
QString speedText(double tokensPerSecond);
QString measureButtonText(qint64 durationSeconds);

// ---------------------------------------------------------------------------------------------------------------
// The measured card.

// Rounded halves away from zero + "%"; "—" when not finite or out of range.
QString cpuPercentText(double percent);
// Peak memory, average CPU, thermal pressure, swap.
std::vector<Figure> measuredFigures(const MeasuredRunProfile& profile);

// ---------------------------------------------------------------------------------------------------------------
// The AI models tab.

struct ModelChoice {
    QString name;
    double params = 0;
    bool operator==(const ModelChoice&) const = default;
};
const std::vector<ModelChoice>& llmPresets();
// The hub models while the hub is on and its list is not empty, else the twelve presets.
std::vector<ModelChoice> modelChoices(bool hfEnabled, const std::vector<HFModel>& hfModels);
// The selection kept when it names a choice, else the first choice's name.
QString ensureSelection(const QString& selected, const std::vector<ModelChoice>& choices);

const std::vector<qint64>& contextOptions();
QString formatParams(double value);
QString contextLabel(qint64 tokens);
// "name · NB", the count truncated; "name · —B" when it has no whole-number form.
QString pickerEntryText(const ModelChoice& choice);
// The stored quantisation; anything unknown counts as Q4.
LLMQuant quantFromSetting(const std::optional<QString>& raw);

struct CheckInputs {
    bool useCustom = false;
    double customParams = 8.0;
    QString selectedModel;
    std::optional<QString> quantRaw;
    qint64 context = 8192;
};
LLMModelSpec buildSpec(const CheckInputs& inputs, const std::vector<ModelChoice>& choices);

// Custom size bounds and step.
inline constexpr double kCustomMin = 0.5;
inline constexpr double kCustomMax = 700;
inline constexpr double kCustomStep = 0.5;

}  // namespace compat
}  // namespace tc
