#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tc::test {

// Every test that starts a whole program of ours (anything that could reach the network) starts it through
// startIsolated(): the program runs in a fresh network namespace in which only loopback is up, so nothing it does
// can leave the machine. As root the namespace is made directly; otherwise inside a fresh user namespace (what
// `unshare --net` and `unshare -rn` do).

// Empty when this process can make such a namespace; otherwise why not (for the skip message). Checked once.
QString networkIsolationUnavailableReason();

// Starts program with arguments in a fresh network namespace with only loopback up. The caller has checked
// networkIsolationUnavailableReason(); should the namespace still fail, the program never runs and the process
// ends with kIsolationFailedExitCode and a message on its standard error.
void startIsolated(QProcess& process, const QString& program, const QStringList& arguments);

inline constexpr int kIsolationFailedExitCode = 125;

}  // namespace tc::test

// Skips the current test, with the reason, where no fresh network namespace can be made.
#define TC_SKIP_WITHOUT_NETWORK_ISOLATION()                                                                            \
    do {                                                                                                               \
        const QString tcIsolationReason = ::tc::test::networkIsolationUnavailableReason();                             \
        if (!tcIsolationReason.isEmpty())                                                                              \
            GTEST_SKIP() << "cannot start the program without network: " << tcIsolationReason.toStdString();           \
    } while (false)
