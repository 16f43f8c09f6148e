#pragma once

// Asking polkit, on the system bus, whether a process of the served user may loosen the filter's rules.
//
// The subject is polkit's "unix-process" with the pid, the start time and the uid the filter read when the
// process connected (never a pid alone, which another process may take), so the password prompt is for that
// process and no other. The action is the filter's own (kLoosenAction, packaging/: auth_self_keep, the user's own
// password, kept a few minutes for that process). polkit may ask the user: the call waits up to
// kAuthorizationTimeout and is made off the threads that decide packets and accept connections.

#include <QString>

#include <chrono>
#include <sys/types.h>

namespace tc::filter {

inline constexpr const char* kLoosenAction = "com.morvavandel.TesmirControl.filter.loosen";
inline constexpr std::chrono::seconds kAuthorizationTimeout{120};

struct ProcessSubject {
    pid_t pid = 0;
    quint64 startTime = 0;  // clock ticks since boot (/proc/<pid>/stat), as polkit reads it
    uid_t uid = 0;
};

struct Authorization {
    bool granted = false;
    bool answered = false;  // polkit answered (granted or refused); false: it could not be asked
    QString problem;        // why not granted
};

// Blocking: asks the system bus's org.freedesktop.PolicyKit1 authority (CheckAuthorization, user interaction
// allowed) whether `subject` may do `action`.
Authorization checkAuthorization(const ProcessSubject& subject, const QString& action);

}  // namespace tc::filter
