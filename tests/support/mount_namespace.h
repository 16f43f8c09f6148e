#pragma once

// Tests that need a mount (a bind mount inside a tree, a file system of its own) make it in a private mount
// namespace of a child process: nothing mounted there is seen by the rest of the machine, and it all goes when the
// child ends. The files the child changes are the same files the test sees afterwards.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tc::test {

struct NamespaceRun {
    std::optional<int> exitCode;  // the work's answer; none when the child did not end normally
    QByteArray output;            // what the work wrote to `out`
    QString skipReason;           // set when no private mount namespace could be made here (nothing ran)
};

// Runs work in a forked child inside a new private mount namespace (mount propagation private, so nothing leaks
// out). The child has one thread: work must not wait for anything of another thread of the test process, and it
// reports through its answer (0..255) and `out`, never through test assertions. Blocks until the child ends.
NamespaceRun runInPrivateMountNamespace(const std::function<int(QByteArray& out)>& work);

// Inside such a child: mount --bind from to (both existing), a fresh tmpfs at `at`. True on success.
bool bindMount(const QString& from, const QString& to);
bool mountTmpfs(const QString& at);

}  // namespace tc::test

// Skips the current test, with the reason, when the run found no private mount namespace.
#define TC_SKIP_WITHOUT_MOUNT_NAMESPACE(run)                                                                           \
    do {                                                                                                               \
        if (!(run).skipReason.isEmpty())                                                                               \
            GTEST_SKIP() << "no private mount namespace here: " << (run).skipReason.toStdString();                     \
    } while (false)
