#include "ui/screens/storage/storage_settings_model.h"

#include "core/l10n.h"

#include <QFileInfo>

#include <algorithm>

namespace tc::storage {

bool codePointLess(const QString& a, const QString& b)
{
    // UTF-8 byte order is code-point order.
    return a.toUtf8() < b.toUtf8();
}

int DomainGroup::detectedCount() const
{
    return int(
        std::count_if(workflows.begin(), workflows.end(), [](const WorkflowWithStatus& w) { return w.isDetected; }));
}

std::vector<DomainGroup> workflowsByDomain(const std::vector<DeveloperWorkflow>& catalogue, const QString& home,
                                           const PathExists& exists)
{
    return workflowsByDomain(catalogue, ToolEnvironment::forHome(home), exists);
}

std::vector<DomainGroup> workflowsByDomain(const std::vector<DeveloperWorkflow>& catalogue,
                                           const ToolEnvironment& tools, const PathExists& exists)
{
    std::map<WorkflowDomain, std::vector<WorkflowWithStatus>> byDomain;
    for (const DeveloperWorkflow& workflow : catalogue) {
        // Only what has a place on this system is listed: a source the tool keeps no such data for here goes, and
        // so does a workflow left with none (a tool that does not exist here).
        WorkflowWithStatus entry;
        entry.workflow = workflow;
        for (const WorkflowSourceDefinition& source : workflow.sources)
            if (!source.linuxPlaces.isEmpty()) entry.sources.push_back(source);
        if (entry.sources.empty()) continue;
        entry.workflow.sources = entry.sources;
        for (const WorkflowSourceDefinition& source : entry.sources) {
            const QStringList paths = source.resolvedPaths(tools);
            if (std::any_of(paths.begin(), paths.end(), [&](const QString& p) { return exists(p); }))
                ++entry.detectedCount;
        }
        entry.isDetected = entry.detectedCount > 0;
        byDomain[workflow.domain].push_back(std::move(entry));
    }
    std::vector<DomainGroup> groups;
    for (WorkflowDomain domain : allWorkflowDomains()) {
        auto it = byDomain.find(domain);
        if (it == byDomain.end() || it->second.empty()) continue;
        std::stable_sort(it->second.begin(), it->second.end(),
                         [](const WorkflowWithStatus& a, const WorkflowWithStatus& b) {
                             if (a.isDetected != b.isDetected) return a.isDetected;
                             return codePointLess(a.workflow.name, b.workflow.name);
                         });
        groups.push_back({domain, std::move(it->second)});
    }
    return groups;
}

int detectedWorkflowCount(const std::vector<DomainGroup>& groups)
{
    int n = 0;
    for (const DomainGroup& g : groups) n += g.detectedCount();
    return n;
}

int totalWorkflowCount(const std::vector<DomainGroup>& groups)
{
    int n = 0;
    for (const DomainGroup& g : groups) n += int(g.workflows.size());
    return n;
}

bool isSourceOverridden(const Overrides& overrides, const QString& sourceId) { return overrides.count(sourceId) > 0; }

int overrideCount(const std::vector<WorkflowSourceDefinition>& sources, const Overrides& overrides)
{
    return int(std::count_if(sources.begin(), sources.end(),
                             [&](const WorkflowSourceDefinition& s) { return isSourceOverridden(overrides, s.id); }));
}

bool hasOverrides(const std::vector<WorkflowSourceDefinition>& sources, const Overrides& overrides)
{
    return overrideCount(sources, overrides) > 0;
}

SourcePathInfo sourcePathInfo(const WorkflowSourceDefinition& source, const Overrides& overrides, const QString& home,
                              const PathExists& exists)
{
    return sourcePathInfo(source, overrides, ToolEnvironment::forHome(home), exists);
}

SourcePathInfo sourcePathInfo(const WorkflowSourceDefinition& source, const Overrides& overrides,
                              const ToolEnvironment& tools, const PathExists& exists)
{
    SourcePathInfo info;
    const QStringList resolved = source.resolvedPaths(tools);
    // A wildcard that matches nothing shows its pattern; a tool with no such data here shows no path at all.
    info.defaultPath = resolved.isEmpty() ? source.linuxBasePaths(tools).value(0) : resolved.front();
    if (auto it = overrides.find(source.id); it != overrides.end()) info.overridePath = it->second;
    info.currentPath = info.overridePath.value_or(info.defaultPath);
    info.pathExists = exists(info.currentPath);
    return info;
}

std::map<QString, SourcePathInfo> sourcePathInfos(const std::vector<DeveloperWorkflow>& catalogue,
                                                  const Overrides& overrides, const ToolEnvironment& tools,
                                                  const PathExists& exists)
{
    std::map<QString, SourcePathInfo> infos;
    for (const DeveloperWorkflow& w : catalogue)
        for (const WorkflowSourceDefinition& s : w.sources)
            infos.emplace(s.id, sourcePathInfo(s, overrides, tools, exists));
    return infos;
}

QString selectLocationMessage(const QString& sourceName)
{
    return L10n::format(QStringLiteral("storageSettings.selectLocationFor"), {L10n::arg(sourceName)});
}

// ---- Add custom source ----

bool AddSourceForm::canAdd() const { return !name.isEmpty() && !path.isEmpty(); }

void AddSourceForm::preselectGroup(const QStringList& groupNames)
{
    if (!groupNames.isEmpty()) groupName = groupNames.front();
}

void AddSourceForm::useNewGroup()
{
    isNewGroup = true;
    groupName.clear();
}

void AddSourceForm::useExistingGroup(const QStringList& groupNames)
{
    isNewGroup = false;
    if (!groupNames.isEmpty()) groupName = groupNames.front();
}

void AddSourceForm::folderChosen(const QString& folder)
{
    path = folder;
    if (name.isEmpty()) name = QFileInfo(folder).fileName();
}

QString expandTilde(const QString& path, const QString& home)
{
    if (path == QStringLiteral("~")) return home;
    if (path.startsWith(QStringLiteral("~/"))) return home + path.mid(1);
    return path;
}

CustomSource customSourceRecord(const AddSourceForm& form, const QString& id, const QDateTime& now, const QString& home,
                                const QString& defaultGroupName)
{
    CustomSource s;
    s.id = id;
    s.name = form.name;
    s.path = expandTilde(form.path, home);
    s.workflowId = std::nullopt;
    s.groupName = form.groupName.isEmpty() ? defaultGroupName : form.groupName;
    s.tags = {};
    s.notes = form.notes;
    s.isEnabled = true;
    s.dateAdded = now.toUTC();
    return s;
}

// ---- Data management ----

DataRow historyRow(qint64 historyCount)
{
    return {L10n::format(QStringLiteral("storageSettings.scansRecorded"), {L10n::arg(historyCount)}),
            historyCount != 0};
}

DataRow snapshotRow(const std::optional<QString>& ageDescription)
{
    if (!ageDescription) return {L10n::string(QStringLiteral("storageSettings.noCachedData")), false};
    return {L10n::format(QStringLiteral("storageSettings.snapshotFrom"), {L10n::arg(*ageDescription)}), true};
}

DataRow resetRow() { return {L10n::string(QStringLiteral("storageSettings.resetAllDesc")), true}; }

}  // namespace tc::storage
