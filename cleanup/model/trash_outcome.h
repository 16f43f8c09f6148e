#pragma once

// What a Move to Trash of many items did: how many moved, and each item that did not with the reason, so the job
// ends failed or partly done naming them and the screen that started it can say which items stayed and why.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tc {

// One item that did not move, and why (one sentence as shown; may be empty when not known).
struct TrashFailure {
    QString name;
    QString reason;
    friend bool operator==(const TrashFailure&, const TrashFailure&) = default;
};

struct TrashRunOutcome {
    int moved = 0;
    std::vector<TrashFailure> failed;  // in the order they were tried
    friend bool operator==(const TrashRunOutcome&, const TrashRunOutcome&) = default;
};

// "name (reason)" of the first `limit` failures (then "…"), joined with "; ", in the interface language.
QString failureList(const std::vector<TrashFailure>& failures, int limit = 3);

// The job's reason for a run in which `failures` of `all` items failed, naming the first three with their reasons:
// "Nothing done: the item failed: a (reason)", "Nothing done: all 2 items failed: a (reason); b (reason)",
// "Partly done: 1 of 3 items failed: c (reason)". `partial` marks a run that did something although every counted
// item failed. In the interface language (the English shown here). None when nothing failed.
std::optional<QString> failureReasonText(qint64 all, qint64 failures, const std::vector<TrashFailure>& named,
                                         bool partial = false);

// The job centre's reason (job_run_detail.h) for a run: failed when nothing moved, partly done otherwise.
std::optional<QString> jobFailureReason(const TrashRunOutcome& outcome);

}  // namespace tc
