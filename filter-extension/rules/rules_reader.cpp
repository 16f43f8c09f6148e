#include "filter-extension/rules/rules_reader.h"

namespace tc::filter {

void RulesReader::refreshLocked()
{
    const std::optional<FileTime> mtime = fileModificationTime(path_);
    if (mtime && mtime_ && *mtime == *mtime_) return;
    mtime_ = mtime;
    rules_.clear();
    skipped_ = 0;
    const TrustedRead read = readTrustedFile(path_, uid_);
    if (read.status != TrustedRead::Status::ok) return;
    RulesDecodeResult decoded = decodeRules(read.bytes);
    rules_ = std::move(decoded.rules);
    skipped_ = decoded.skipped;
}

std::vector<FilterRule> RulesReader::rules()
{
    std::lock_guard guard(lock_);
    refreshLocked();
    return rules_;
}

std::optional<FilterRule> RulesReader::decide(const FlowDescription& flow)
{
    std::lock_guard guard(lock_);
    refreshLocked();
    if (auto i = firstMatch(rules_, flow)) return rules_[*i];
    return std::nullopt;
}

int RulesReader::skippedRules()
{
    std::lock_guard guard(lock_);
    refreshLocked();
    return skipped_;
}

}  // namespace tc::filter
