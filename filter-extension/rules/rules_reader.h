#pragma once

// The filter's rules: the rules file read into a RuleIndex once per version of the file, and the one writer of
// that file.
//
// The file is trusted only when it and its folder are owned by this process's user (the filter runs as root)
// or root, are not group- or world-writable, and the file is a regular file reached without a symlink; an
// absent, untrusted, unreadable or undecodable file gives no rules (every flow is then asked about or
// allowed). A file over the bounds (kMaxRulesFileBytes, kMaxRules) is refused by its size before it is read, or
// by its count, and the rules in force stay. Each outcome is reported once per version of the file (its
// modification and change times, inode and size).
//
// Reading never happens on the caller of current(): refresh() reads (the watcher thread calls it when the
// folder changes, and at least once a second) and puts the new index in force only once it is built, so a
// flow is decided by the old rules until then and never waits for a read. replace() is how the rules change:
// it checks the new file, keeps a file whose rules did not all read as "<file>.bak", writes the new file
// (0644) through a rename and puts its rules in force before it returns.

#include "filter-extension/rules/rule_index.h"
#include "filter-extension/rules/rules_file.h"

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

    explicit RulesReader(QString path, Report report = nullptr);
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
    };
    // Replaces the file with `bytes` (the rules file's format) and puts its rules in force; refused, with the
    // file and the rules in force untouched, when the bytes are not a rules file whose every rule reads or are
    // over the bounds, or when the folder is not trusted.
    Replaced replace(const QByteArray& bytes);

    // Starts the thread that calls refresh() when the file's folder changes (inotify) and once a second.
    void watch();

    // The rules in force and their count (shorthands of current()).
    std::vector<FilterRule> rules() const { return current()->rules(); }
    std::size_t count() const { return current()->size(); }

private:
    void publish(std::vector<FilterRule> rules);
    void report(ReportKind kind, const QString& message) const;
    void watchLoop();

    const QString path_;
    const uid_t owner_;
    const Report report_;

    // Held across a read or a replacement, never by current().
    std::mutex loadLock_;
    std::optional<FileVersion> version_;  // of the file whose outcome is in force
    bool read_ = false;

    mutable std::mutex currentLock_;  // held only to copy or swap the pointer
    Snapshot current_;

    int wake_ = -1;  // eventfd: ends the watcher
    std::thread watcher_;
};

}  // namespace tc::filter
