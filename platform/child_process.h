#pragma once

// The engine behind ShellCommandRunner: starting one child and waiting for it. Use platform/process.h;
// this header is for the runner itself and its tests.

#include "platform/process.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tc::detail {

// One child ready to start, already in the bytes the system call takes.
struct ChildLaunch {
    std::string executable;                               // path; no PATH search
    std::vector<std::string> argv;                        // argv[0] included
    std::optional<std::vector<std::string>> environment;  // KEY=VALUE; nullopt inherits ours
    std::string workingDirectory;                         // empty keeps ours
    bool usePidfd = true;  // false waits by polling waitid, as on kernels without pidfds (for tests)
    // Given: standard input is a pipe that receives these bytes, then its end (the child may stop reading
    // early; what it did not take is dropped). Absent: standard input is /dev/null.
    std::optional<std::string> stdinBytes;
    qint64 maxStreamBytes = ShellCommandRunner::kMaxStreamBytes;  // kept of each stream; more overflows it
};

// Starts the child with posix_spawn in a new process group, standard input /dev/null (or a pipe fed
// with launch.stdinBytes), the two output
// streams on pipes and every other descriptor closed, then drains both pipes and waits for its end on
// the calling thread.
// timeout: nullopt waits without limit. When it expires: SIGTERM to the group, SIGKILL to the group
// 2 s later (also when the leader quit but the group still holds a pipe), and the wait for the leader's
// end gives up 2 s after that. Once the leader ended (or the wait gave up), the streams get 3 s more to
// reach their ends. After a time-out the group gets a last SIGKILL before its leader is reaped, so
// nothing of the group outlives the call; without a time-out nothing is signalled.
// Returns nullopt when the child cannot be started (nothing else is reported).
//
// isCancelled (may be empty): asked before the start and then about every kCancelPollInterval while the
// leader runs, on the calling thread. True before the start: nothing is started and the result is
// exitCode -1 with empty streams. True later: the same stop as a time-out (SIGTERM to the group, SIGKILL
// 2 s later, a last SIGKILL before the reap) and exitCode -1. Once the leader ended it is not asked again.
// stop (may be null): receives why the run was stopped (none when it ended by itself).
// A stream longer than launch.maxStreamBytes is drained to its end but not kept: it reads "" and the result
// says outputOverflowed.
std::optional<ShellResult> runChild(const ChildLaunch& launch, std::optional<std::chrono::milliseconds> timeout,
                                    const std::function<bool()>& isCancelled = {}, ProcessStop* stop = nullptr);

// How often a running child's cancel probe is asked.
inline constexpr std::chrono::milliseconds kCancelPollInterval{50};

// The application's environment as KEY=VALUE byte strings with PATH set to `path` (replaced where
// present, appended where missing); every other entry is kept as it is.
std::vector<std::string> environmentWithPath(const std::string& path);

// Decodes bytes as UTF-8; nullopt when they are not valid UTF-8 (bad or truncated sequences, overlong
// forms, surrogates). A leading byte-order mark is kept as a character.
std::optional<QString> decodeUtf8Strictly(const QByteArray& bytes);

}  // namespace tc::detail
