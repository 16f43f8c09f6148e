#pragma once

// The fixed table of cleanup commands the user may run; nothing else can be run.

#include <QString>

#include <vector>

namespace tc {

struct ApprovedCommand {
    QString id;
    QString name;         // shown as it stands (not localised)
    QString command;      // the Z shell command line
    QString description;  // shown as it stands
    QString workflowId;   // the workflow catalogue's id
    bool requiresConfirmation = false;

    friend bool operator==(const ApprovedCommand&, const ApprovedCommand&) = default;

    // The 9 rows, in table order.
    static const std::vector<ApprovedCommand>& all();
    // The rows of `all()` whose workflowId equals `workflowId` exactly, in table order.
    static std::vector<ApprovedCommand> commandsForWorkflow(const QString& workflowId);
};

}  // namespace tc
