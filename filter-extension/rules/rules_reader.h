#pragma once

// The filter's parsed copy of the rules file, kept until the file's modification time changes. The file is
// trusted only when it is a regular file owned by the served user or root and not group- or world-writable;
// an absent, untrusted or unreadable file gives no rules (every flow is then asked about or allowed).

#include "filter-extension/rules/filter_rule.h"
#include "filter-extension/rules/rules_file.h"

#include <mutex>

namespace tc::filter {

class RulesReader {
public:
    RulesReader(QString path, uid_t servedUid) : path_(std::move(path)), uid_(servedUid) {}

    // The current rules (re-read only when the modification time changed).
    std::vector<FilterRule> rules();
    // The rule deciding the flow, or none; the lock is held while matching.
    std::optional<FilterRule> decide(const FlowDescription& flow);
    // How many rules of the last read did not read.
    int skippedRules();

private:
    void refreshLocked();

    const QString path_;
    const uid_t uid_;
    std::mutex lock_;
    std::vector<FilterRule> rules_;
    std::optional<FileTime> mtime_;
    int skipped_ = 0;
};

}  // namespace tc::filter
