#pragma once

// The filter's rules: the rules file read into a RuleIndex once per version of the file, and the one writer of
// that file.
//
// The file is trusted only when it and its folder are owned by this process's user (the filter runs as root)
// or root, are not group- or world-writable, and the file is a regular file reached without a symlink. An
// absent file means no rules. A file that is not trusted, cannot be read, is damaged (not a rules document, or
// a rule in it does not read) or is over the bounds (kMaxRulesFileBytes, refused by its size before it is read;
// kMaxRules, by its count) is refused and the last good rules stay in force: the reader keeps its own copy of
// every good version it put in force (keptRulesPath: a folder only this process's user may enter, 0700, beside
// the rules file; the file 0600), so that a filter started while the file is refused applies the copy. Only
// where no good rules were ever read does it run with none, and says so. Each outcome is reported once per
// version of the file (its modification and change times, inode and size).
//
// New rules are put in force at most once per kMinPublishInterval. Reading never happens on the caller of
// current(): refresh() reads (the watcher thread calls it when the
// folder changes, and at least once a second) and puts the new index in force only once it is built, so a
// flow is decided by the old rules until then and never waits for a read. replace() is how the rules change:
// it checks the new file, keeps a file whose rules did not all read as "<file>.bak", writes the new file
// (0644) through a rename and puts its rules in force before it returns.

#include "filter-extension/rules/rule_index.h"
#include "filter-extension/rules/rules_file.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tc::filter {

class RulesReader {
public:
    enum class ReportKind { loaded, problem };
    using Report = std::function<void(ReportKind kind, const QString& message)>;
    using Snapshot = std::shared_ptr<const RuleIndex>;
    // New rules are put in force at most once per interval (a storm of changes rebuilds the index ten times a
    // second at most); the read or replacement that comes sooner waits for the rest of it.
    static constexpr std::chrono::milliseconds kMinPublishInterval{100};

    explicit RulesReader(QString path, Report report = nullptr);

    // Where the reader keeps its copy of the last good rules for the rules file at `path`.
    static QString keptRulesPath(const QString& path);
    ~RulesReader();
    RulesReader(const RulesReader&) = delete;
    RulesReader& operator=(const RulesReader&) = delete;

    QString path() const { return path_; }

    // The rules in force; never reads the file.
    Snapshot current() const;
    // Reads the file when it changed since the rules in force were read, and puts its rules in force.
    void refresh();

    struct Replaced {
        bool ok = false;
        QString problem;        // why not (ok false)
        std::size_t rules = 0;  // in force now (ok true)
        bool needsAuthorization = false;  // refused: the change loosens the rules in force (onlyTightens)
    };
    // Replaces the file with `bytes` (the rules file's format) and puts its rules in force; refused, with the
    // file and the rules in force untouched, when the bytes are not a rules file whose every rule reads or are
    // over the bounds, when the folder is not trusted, or, unless `loosenAuthorized`, when the new rules loosen
    // the rules in force (checked against them under the same lock as the write).
    Replaced replace(const QByteArray& bytes, bool loosenAuthorized = true);

    // Starts the thread that calls refresh() when the file's folder changes (inotify) and once a second.
    void watch();

    // The rules in force and their count (shorthands of current()).
    std::vector<FilterRule> rules() const { return current()->rules(); }
    std::size_t count() const { return current()->size(); }

private:
    void publish(std::vector<FilterRule> rules);
    // Refuses the file (why): the last good rules stay in force, else (none ever read) no rules apply.
    void refuse(const QString& why);
    // Puts the kept copy in force; false when there is none that is good.
    bool loadKept();
    // Writes `bytes` as the kept copy (when they differ from it).
    void keep(const QByteArray& bytes);
    void report(ReportKind kind, const QString& message) const;
    void watchLoop();

    const QString path_;
    const QString keptPath_;
    const uid_t owner_;
    const Report report_;

    // Held across a read or a replacement, never by current().
    std::mutex loadLock_;
    std::optional<FileVersion> version_;  // of the file whose outcome is in force
    std::optional<std::chrono::steady_clock::time_point> lastPublish_;
    bool read_ = false;
    bool good_ = false;       // good rules were read (in this run, or the kept copy)
    bool keptTried_ = false;  // the kept copy was looked at
    QByteArray keptBytes_;    // what the kept copy holds, when known
    QString keepProblem_;     // why the copy cannot be kept (said once)

    mutable std::mutex currentLock_;  // held only to copy or swap the pointer
    Snapshot current_;

    int wake_ = -1;  // eventfd: ends the watcher
    std::thread watcher_;
};

}  // namespace tc::filter
