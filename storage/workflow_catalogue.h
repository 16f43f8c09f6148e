#pragma once

// The built-in catalogue of developer tools, creative and media applications and system data families whose
// folders the workflow scan measures, with the rule that turns a source definition into absolute paths.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tc {

class ToolEnvironment;

// What kind of data a source folder holds. Raw values: "regenerable", "userAsset", "mixed", "observeOnly".
enum class SourceSemantics { regenerable, userAsset, mixed, observeOnly };

QString rawValue(SourceSemantics semantics);
// Exact, case-sensitive match of a raw value; nullopt for any other text.
std::optional<SourceSemantics> sourceSemanticsFromRaw(const QString& raw);

// Grouping of workflows on the screens. Raw values: "Developer", "Creative", "Media", "System".
enum class WorkflowDomain { developer, creative, media, system };

QString rawValue(WorkflowDomain domain);
std::optional<WorkflowDomain> workflowDomainFromRaw(const QString& raw);
// Every domain, in declaration order.
const std::vector<WorkflowDomain>& allWorkflowDomains();
// The localisation key of a domain ("domain.developer", ...).
QString localizationKey(WorkflowDomain domain);
// The domain's name in the user's language (main thread only, like every localisation lookup).
QString localizedName(WorkflowDomain domain);

// One folder that a workflow keeps its data in.
struct WorkflowSourceDefinition {
    QString id;  // unique across the catalogue; key of overrides and disabled sources
    QString name;
    QString relativePath;  // macOS: below the home folder, or absolute when isAbsolute; may hold one "*"
    bool isAbsolute = false;
    QString explanation;
    SourceSemantics semantics = SourceSemantics::mixed;
    // Where the same tool keeps the same data on Linux: place templates (tool_environment.h), each may hold one
    // "*". Empty: the tool keeps no such data on Linux and the source matches nothing there.
    QStringList linuxPlaces;
    // The folder holds what the user made (project backups), whatever its semantics say: never cleaned as a
    // cache in one step.
    bool holdsUserWork = false;

    // The absolute paths this definition stands for on this machine: every Linux place resolved in `env`, in
    // order; a place whose template holds "*" goes through expandWildcardPath, which lists the file system. A
    // place with no usable alternative gives nothing. Existence is not tested. Never fails; may be empty.
    QStringList resolvedPaths(const ToolEnvironment& env) const;
    // The same with everything at its default below `home` (no XDG or tool variable set).
    QStringList resolvedPaths(const QString& home) const;
    // The Linux places before wildcard expansion (for display), in order.
    QStringList linuxBasePaths(const ToolEnvironment& env) const;

    // The macOS path before wildcard expansion (home + "/" + relativePath, or relativePath when absolute).
    QString basePath(const QString& home) const;

    bool operator==(const WorkflowSourceDefinition&) const = default;
};

struct DeveloperWorkflow {
    QString id;
    QString name;
    QString icon;
    WorkflowDomain domain = WorkflowDomain::system;
    std::vector<WorkflowSourceDefinition> sources;
    QString explanation;

    // The fixed catalogue of 23 workflows with their 58 sources, built once (thread-safe) and never changed.
    static const std::vector<DeveloperWorkflow>& catalogue();

    bool operator==(const DeveloperWorkflow&) const = default;
};

// Every Linux place template of the catalogue's regenerable sources (the caches it may offer), in catalogue order.
const QStringList& cachePlaceTemplates();

// Expands a path holding exactly one "*": lists the folder that holds the "*" component (one level, hidden
// entries included, in the order the file system returns them) and returns folder + "/" + name for every name
// that starts with the part before "*" and ends with the part after it. Entries are not tested for being
// folders. A path with no "*" or with more than one comes back unchanged as a one-element list; a folder that
// cannot be listed gives an empty list, without a log.
QStringList expandWildcardPath(const QString& path);

// The localisation keys of the guidance lines for a workflow id; an id outside the catalogue gets the three
// "guidance.default.N" keys.
QStringList guidanceKeys(const QString& workflowId);

}  // namespace tc
