#include "filter-extension/rules/rules_reader.h"

namespace tc::filter {

void RulesReader::refreshLocked()
{
    const std::optional<FileVersion> version = fileVersion(path_);
    if (read_ && version == version_) return;
    read_ = true;
    version_ = version;
    rules_ = std::make_shared<const std::vector<FilterRule>>();
    skipped_ = 0;
    auto report = [this](const QString& message) {
        if (report_) report_(QStringLiteral("rules file %1: %2").arg(path_, message));
    };
    const TrustedRead read = readTrustedFile(path_, uid_);
    switch (read.status) {
    case TrustedRead::Status::ok: break;
    case TrustedRead::Status::missing: return;  // no rules yet: not a problem
    case TrustedRead::Status::untrusted: report(QStringLiteral("ignored: it %1").arg(read.problem)); return;
    case TrustedRead::Status::failed: report(QStringLiteral("unreadable: %1").arg(read.problem)); return;
    }
    if (const QString folder = untrustedFolderReason(path_, uid_); !folder.isEmpty()) {
        report(QStringLiteral("ignored: %1").arg(folder));
        return;
    }
    RulesDecodeResult decoded = decodeRules(read.bytes);
    if (decoded.unreadable) {
        report(QStringLiteral("not a rules document; no rules apply"));
        return;
    }
    if (decoded.skipped > 0)
        report(QStringLiteral("%1 rule(s) could not be read and were skipped").arg(decoded.skipped));
    rules_ = std::make_shared<const std::vector<FilterRule>>(std::move(decoded.rules));
    skipped_ = decoded.skipped;
}

std::vector<FilterRule> RulesReader::rules() { return *snapshot(); }

RulesReader::Snapshot RulesReader::snapshot()
{
    std::lock_guard guard(lock_);
    refreshLocked();
    return rules_;
}

std::size_t RulesReader::count()
{
    std::lock_guard guard(lock_);
    refreshLocked();
    return rules_->size();
}

std::optional<FilterRule> RulesReader::decide(const FlowDescription& flow)
{
    std::lock_guard guard(lock_);
    refreshLocked();
    if (auto i = firstMatch(*rules_, flow)) return (*rules_)[*i];
    return std::nullopt;
}

int RulesReader::skippedRules()
{
    std::lock_guard guard(lock_);
    refreshLocked();
    return skipped_;
}

}  // namespace tc::filter
