#pragma once

// The filter's parsed copy of the rules file, kept until the file changes (modification time to the
// nanosecond, inode and size). The file is trusted only when it and its folder are owned by the served user
// or root and not group- or world-writable, and the file is a regular file reached without a symlink; an
// absent, untrusted, unreadable or undecodable file gives no rules (every flow is then asked about or
// allowed). Each such problem is reported once per change of the file.

#include "filter-extension/rules/filter_rule.h"
#include "filter-extension/rules/rules_file.h"

#include <functional>
#include <memory>
#include <mutex>

namespace tc::filter {

class RulesReader {
public:
    using ProblemReport = std::function<void(const QString& message)>;

    RulesReader(QString path, uid_t servedUid, ProblemReport report = nullptr)
        : path_(std::move(path)), uid_(servedUid), report_(std::move(report))
    {}

    using Snapshot = std::shared_ptr<const std::vector<FilterRule>>;

    // The current rules (re-read only when the file changed).
    std::vector<FilterRule> rules();
    // The same, shared: a snapshot stays as it is while a newer file is read.
    Snapshot snapshot();
    // How many rules there are now.
    std::size_t count();
    // The rule deciding the flow, or none; the lock is held while matching.
    std::optional<FilterRule> decide(const FlowDescription& flow);
    // How many rules of the last read did not read.
    int skippedRules();

private:
    void refreshLocked();

    const QString path_;
    const uid_t uid_;
    const ProblemReport report_;
    std::mutex lock_;
    Snapshot rules_ = std::make_shared<const std::vector<FilterRule>>();
    std::optional<FileVersion> version_;
    bool read_ = false;
    int skipped_ = 0;
};

}  // namespace tc::filter
