#pragma once

// What the storage settings sheet shows, as pure functions: the workflow catalogue grouped by domain with its
// detection (over an injected existence test, so it can run on a worker), the header and group counts, the
// override marks, the source rows' paths, the record the add sheet builds with its group modes, and the texts
// and disabled rules of the data-management rows.

#include "storage/source_registry.h"
#include "storage/tool_environment.h"
#include "storage/workflow_catalogue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tc::storage {

// True when `a` sorts before `b` in Unicode code-point order (case-sensitive; UTF-16 order differs above
// U+FFFF).
bool codePointLess(const QString& a, const QString& b);

using PathExists = std::function<bool(const QString& path)>;

struct WorkflowWithStatus {
    DeveloperWorkflow workflow;
    std::vector<WorkflowSourceDefinition> sources;
    bool isDetected = false;
    int detectedCount = 0;
};

struct DomainGroup {
    WorkflowDomain domain = WorkflowDomain::developer;
    std::vector<WorkflowWithStatus> workflows;
    int detectedCount() const;
};

// The catalogue's workflows with sources, grouped by domain (developer, creative, media, system; no empty group),
// detected first, then by name in code-point order, stable. A source is found at the first of its resolved
// paths that exists; overrides play no part.
std::vector<DomainGroup> workflowsByDomain(const std::vector<DeveloperWorkflow>& catalogue,
                                           const ToolEnvironment& tools, const PathExists& exists);
// The same with every place at its default below `home`.
std::vector<DomainGroup> workflowsByDomain(const std::vector<DeveloperWorkflow>& catalogue, const QString& home,
                                           const PathExists& exists);
int detectedWorkflowCount(const std::vector<DomainGroup>& groups);
int totalWorkflowCount(const std::vector<DomainGroup>& groups);

using Overrides = std::map<QString, QString>;
// An entry for the id, whatever its path (an empty path included).
bool isSourceOverridden(const Overrides& overrides, const QString& sourceId);
int overrideCount(const std::vector<WorkflowSourceDefinition>& sources, const Overrides& overrides);
bool hasOverrides(const std::vector<WorkflowSourceDefinition>& sources, const Overrides& overrides);

// One source row's paths.
struct SourcePathInfo {
    QString defaultPath;  // the first resolved path, else the first place unexpanded, else empty
                          // (a tool that keeps no such data on this system)
    std::optional<QString> overridePath;
    QString currentPath;      // the override, else the default
    bool pathExists = false;  // of the current path
};
SourcePathInfo sourcePathInfo(const WorkflowSourceDefinition& source, const Overrides& overrides,
                              const ToolEnvironment& tools, const PathExists& exists);
SourcePathInfo sourcePathInfo(const WorkflowSourceDefinition& source, const Overrides& overrides, const QString& home,
                              const PathExists& exists);
// Every catalogue source's row paths, keyed by source id.
std::map<QString, SourcePathInfo> sourcePathInfos(const std::vector<DeveloperWorkflow>& catalogue,
                                                  const Overrides& overrides, const ToolEnvironment& tools,
                                                  const PathExists& exists);

// The chooser's message for a source.
QString selectLocationMessage(const QString& sourceName);

// ---- Add custom source ----

// The add sheet's view state and its group modes.
struct AddSourceForm {
    QString name;
    QString path;
    QString groupName;  // starts as the default group name
    bool isNewGroup = false;
    QString notes;

    // Name and path each hold at least one character (spaces count).
    bool canAdd() const;
    // On every show: the first stored group name, when there is one.
    void preselectGroup(const QStringList& groupNames);
    void useNewGroup();
    // Existing-group mode; the first stored name when there is one, else the field's text stays.
    void useExistingGroup(const QStringList& groupNames);
    // A chosen folder: the path, and the name from its last component only while the name is empty.
    void folderChosen(const QString& folder);
    // Whether the group block shows a picker (existing-group mode with stored names) or a text field.
    bool showsPicker(const QStringList& groupNames) const { return !isNewGroup && !groupNames.isEmpty(); }
};

// "~" alone and "~/..." become the home path (+ the rest); every other text, "~name/..." included, is kept.
QString expandTilde(const QString& path, const QString& home);
// The record of a filled form: the given id (upper-case UUID text) and date, the expanded path, the group or the
// default group name when empty, no workflow id, no tags, the notes as typed, enabled.
CustomSource customSourceRecord(const AddSourceForm& form, const QString& id, const QDateTime& now, const QString& home,
                                const QString& defaultGroupName);

// ---- Data management ----

struct DataRow {
    QString status;
    bool buttonEnabled = true;
};
DataRow historyRow(qint64 historyCount);
// `ageDescription` none: no cached snapshot.
DataRow snapshotRow(const std::optional<QString>& ageDescription);
DataRow resetRow();

}  // namespace tc::storage
