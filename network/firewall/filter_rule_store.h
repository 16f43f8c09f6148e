#pragma once

// The application's side of the rules file /var/lib/TesmirControl/firewall-rules.json.
//
// The folder and the file are root's: only the filter program writes them. The store reads the file and asks
// the filter, through its FilterRulesWriter, for every change (the whole new file); a change counts as saved
// only when the filter says the new rules are in force, and anything else is a failure with the reason. The
// folder is made by the filter's installation; a missing folder means the filter is not installed (save
// answers notInstalled, and nothing is asked). A list over the bounds (kMaxRules, kMaxRulesFileBytes) is
// refused before it is sent. Reads keep the parsed list until the file's modification time (statx,
// nanoseconds) changes. Rules that do not read are skipped one by one and logged; the filter keeps such a file
// as "firewall-rules.json.bak" before it replaces it.
//
// Threads: the synchronous operations take `lock` themselves and may be called from any thread. Screens and
// the decision centre use `perform`, which runs work on the store's one serial queue (so a load-change-save
// sequence such as add, toggle or delete stays whole) and hands the result back on the main thread.

#include "core/looked_up_text.h"
#include "network/firewall/filter_rule.h"
#include "network/firewall/rules_file.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tc {

class Clock;
class SerialQueue;

struct RuleSaveResult {
    enum class Status { saved, notInstalled, refused, failed };
    Status status = Status::saved;
    LookedUpText message;  // what went wrong (empty when saved): english() for the log, shown() for the screen
    bool ok() const { return status == Status::saved; }
};

// Who writes the rules file: the filter program, asked over its control socket (UnixRulesWriter,
// filter_channel.h). May block (the store calls it on its serial queue).
class FilterRulesWriter {
public:
    virtual ~FilterRulesWriter();
    // Asks for the rules file to be replaced by `fileBytes` (the file's format); saved once the new rules are
    // in force.
    virtual RuleSaveResult replaceRules(const QByteArray& fileBytes) = 0;
};

class FilterRuleStore {
public:
    static constexpr const char* kFileName = "firewall-rules.json";
    static constexpr const char* kDefaultFolder = "/var/lib/TesmirControl";

    // A store for the rules file in `folder`, changed through `writer`; rules made by toggles are dated by
    // `clock`.
    FilterRuleStore(QString folder, const Clock& clock, FilterRulesWriter& writer);
    ~FilterRuleStore();
    FilterRuleStore(const FilterRuleStore&) = delete;
    FilterRuleStore& operator=(const FilterRuleStore&) = delete;

    // The store of the default folder, written through the filter's control socket; made on first use and kept
    // until exit.
    static FilterRuleStore& shared();

    QString filePath() const;
    QString folder() const { return folder_; }

    // The current rules in file order. An absent, untrusted or unreadable file gives none.
    std::vector<FilterRule> load();
    // Replaces the whole file (through the filter). On failure nothing of the file changes and the cache keeps
    // the file's list.
    RuleSaveResult save(const std::vector<FilterRule>& rules);
    // Appends a rule; a rule without any condition is refused.
    RuleSaveResult add(const FilterRule& rule);
    // Removes the rule with this id (nothing to remove is a success that writes nothing).
    RuleSaveResult remove(const QUuid& id);

    bool isAppBlocked(const QString& appName);
    bool isHostBlocked(const QString& host);
    // Removes the first block rule of the application (or host), or appends one.
    RuleSaveResult toggleAppBlock(const QString& appName);
    RuleSaveResult toggleHostBlock(const QString& host);

    // True when the file as last read held rules that did not read (or was no rule list at all).
    bool lastReadWasDamaged();

    // Runs work(store) on the store's serial queue and then done(result) on the main thread.
    template <class R> void perform(std::function<R(FilterRuleStore&)> work, std::function<void(R)> done);
    SerialQueue& queue();

private:
    std::vector<FilterRule> loadLocked();
    RuleSaveResult saveLocked(const std::vector<FilterRule>& rules);
    double now() const;

    const QString folder_;
    const Clock& clock_;
    FilterRulesWriter& writer_;
    std::mutex lock_;
    std::vector<FilterRule> cache_;
    std::optional<FileTime> cacheMtime_;
    bool cacheDamaged_ = false;
    std::unique_ptr<SerialQueue> queue_;
};

// Hands a value to the main thread (MainExecutor); declared here so the template needs no async header.
void postToMain(std::function<void()> fn);
void runOnQueue(SerialQueue& queue, std::function<void()> fn);

template <class R> void FilterRuleStore::perform(std::function<R(FilterRuleStore&)> work, std::function<void(R)> done)
{
    runOnQueue(queue(), [this, work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<R>(work(*this));
        if (done) postToMain([done = std::move(done), result] { done(std::move(*result)); });
    });
}

}  // namespace tc
