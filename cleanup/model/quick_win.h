#pragma once

// The quick-win model: one suggested one-click improvement, the items it touches, and the regenerable folders
// offered for cleaning grouped by category, with their display texts. Plain in-memory values, never stored.
//
// Enumerations are identified by their raw strings (case-sensitive). `QuickWinCategory` itself is declared with
// the optimisation policy (diagnosis/policy/optimization_policy.h); its raw strings and labels live here.

#include "platform/file_identity.h"
#include "diagnosis/policy/optimization_policy.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace tc {

enum class SafetyTier { safe, review, dangerous };
enum class QuickWinConfidence { high, medium, review };
enum class AffectedItemType { file, folder, cache, app, process };
enum class CleanableCategory { caches, logs, tempFiles, downloads, devTools, appSupport };

// Raw strings: the case name ("safe", "tempFiles", "appSupport", ...).
QString rawValue(SafetyTier v);
QString rawValue(QuickWinCategory v);
QString rawValue(QuickWinConfidence v);
QString rawValue(AffectedItemType v);
QString rawValue(CleanableCategory v);

// The case whose raw string equals `raw` exactly; nullopt for anything else ("Safe", "appData", "").
std::optional<SafetyTier> safetyTierFromRaw(const QString& raw);
std::optional<QuickWinCategory> quickWinCategoryFromRaw(const QString& raw);
std::optional<QuickWinConfidence> quickWinConfidenceFromRaw(const QString& raw);
std::optional<AffectedItemType> affectedItemTypeFromRaw(const QString& raw);
std::optional<CleanableCategory> cleanableCategoryFromRaw(const QString& raw);

// Every case in declaration order.
const std::vector<SafetyTier>& allSafetyTiers();
const std::vector<QuickWinCategory>& allQuickWinCategories();
const std::vector<CleanableCategory>& allCleanableCategories();

// caches, logs, tempFiles: safe; downloads, devTools: review; appSupport: dangerous.
SafetyTier safetyTier(CleanableCategory category);

// Localisation keys of the derived texts ("safety.manual.desc" for dangerous, "cleanable.appData" for appSupport).
QString descriptionKey(SafetyTier tier);
QString labelKey(QuickWinCategory category);
QString labelKey(CleanableCategory category);
QString descriptionKey(CleanableCategory category);

// The localised texts of those keys (main thread, like every lookup).
QString descriptionText(SafetyTier tier);
QString label(QuickWinCategory category);
QString label(CleanableCategory category);
QString descriptionText(CleanableCategory category);

// The estimated effect of a quick win; a builder fills the fields that apply.
struct QuickWinImpact {
    std::optional<qint64> freedBytes;
    std::optional<qint64> freedMemoryBytes;
    std::optional<qint64> reducedStartupItems;
    std::optional<QString> note;

    friend bool operator==(const QuickWinImpact&, const QuickWinImpact&) = default;

    // The first present field, in field order: freedBytes as a file-style byte count (also 0), freedMemoryBytes
    // as a memory-style byte count, reducedStartupItems through "impact.itemSingular" (exactly 1) or
    // "impact.itemPlural" (any other count), the note itself; "" when nothing is present.
    QString summaryText() const;
};

// What executing a quick win does. Equal when the case and the first payload field are equal.
struct QuickWinAction {
    struct MoveToTrash {
        QStringList paths;
    };
    // pid: the instance the suggestion was made for; without one the first instance of the id is asked.
    struct QuitApp {
        QString bundleId;
        QString name;
        std::optional<qint32> pid;
    };
    struct RevealInFinder {
        QString path;
    };
    struct OpenSystemPreference {
        QString pane;
    };  // a pane word or a full "x-apple." address
    struct CleanCache {
        QString toolId;
    };
    struct Custom {
        QString id;
        QString handler;
    };  // dispatched on id alone; handler is never read

    using Payload = std::variant<MoveToTrash, QuitApp, RevealInFinder, OpenSystemPreference, CleanCache, Custom>;
    Payload payload;

    static QuickWinAction moveToTrash(QStringList paths) { return {MoveToTrash{std::move(paths)}}; }
    static QuickWinAction quitApp(QString bundleId, QString name, std::optional<qint32> pid = std::nullopt)
    {
        return {QuitApp{std::move(bundleId), std::move(name), pid}};
    }
    static QuickWinAction revealInFinder(QString path) { return {RevealInFinder{std::move(path)}}; }
    static QuickWinAction openSystemPreference(QString pane) { return {OpenSystemPreference{std::move(pane)}}; }
    static QuickWinAction cleanCache(QString toolId) { return {CleanCache{std::move(toolId)}}; }
    static QuickWinAction custom(QString id, QString handler) { return {Custom{std::move(id), std::move(handler)}}; }

    // "action.moveToTrash", "action.quit", "action.showInFinder", "action.openSettings", "action.clean",
    // "action.run"; the payload does not matter.
    QString labelKey() const;
    QString label() const;

    friend bool operator==(const QuickWinAction& a, const QuickWinAction& b);
};

struct AffectedItem {
    QUuid id = QUuid::createUuid();
    QString name;
    std::optional<QString> path;
    std::optional<qint64> sizeBytes;
    AffectedItemType itemType = AffectedItemType::file;

    friend bool operator==(const AffectedItem&, const AffectedItem&) = default;
};

struct CleanableItem {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;
    qint64 sizeBytes = 0;
    CleanableCategory category = CleanableCategory::caches;
    std::optional<QDateTime> lastAccessed;
    std::optional<QString> appName;
    std::optional<FileIdentity> identity = std::nullopt;  // of the folder the scan measured: a move refuses any other

    friend bool operator==(const CleanableItem&, const CleanableItem&) = default;
};

struct CleanableGroup {
    QUuid id = QUuid::createUuid();
    CleanableCategory category = CleanableCategory::caches;
    std::vector<CleanableItem> items;

    // Sum of the items' sizes (signed 64-bit, saturating).
    qint64 totalBytes() const;
    // totalBytes() as a file-style byte count; an empty group gives the zero text.
    QString formattedSize() const;
};

// One suggested improvement. Two quick wins are equal when their ids are equal.
struct QuickWin {
    QUuid id = QUuid::createUuid();
    QString title;
    QString description;
    QuickWinCategory category = QuickWinCategory::storage;
    SafetyTier safetyTier = SafetyTier::safe;
    QuickWinConfidence confidence = QuickWinConfidence::medium;
    QuickWinImpact impact;
    QuickWinAction action = QuickWinAction::custom({}, {});
    QDateTime createdAt;
    std::vector<AffectedItem> affectedItems;

    friend bool operator==(const QuickWin& a, const QuickWin& b) { return a.id == b.id; }
};

}  // namespace tc
