#include "tests/support/test_support.h"

#include "platform/thread_pool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QThread>

#include <cstdlib>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace tc::test {

namespace {
QString& homeStorage()
{
    static QString home;
    return home;
}
}  // namespace

bool pumpUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QThread::usleep(200);
    }
    return true;
}

bool waitForGlobalPoolsIdle(int timeoutMs) { return pumpUntil([] { return globalPoolsIdle(); }, timeoutMs); }

void pumpFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QThread::usleep(200);
    }
}

void isolateHome()
{
    QByteArray tmpl = QDir::tempPath().toUtf8() + "/tc-test-home-XXXXXX";
    char* made = mkdtemp(tmpl.data());
    if (!made) std::abort();
    const QString home = QString::fromUtf8(made);
    homeStorage() = home;
    QDir(home).mkpath(".local/share");
    QDir(home).mkpath(".config");
    QDir(home).mkpath(".cache");
    QDir(home).mkpath(".local/state");
    QDir(home).mkpath("run");
    // Private whatever the umask: the program refuses a runtime or state folder that others can write.
    for (const char* folder : {"run", ".local", ".local/state"})
        QFile::setPermissions(home + "/" + folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("HOME", made, 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8().constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").toUtf8().constData(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").toUtf8().constData(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").toUtf8().constData(), 1);
}

QString testHome() { return homeStorage(); }

bool runWithFileModesEnforced(const std::function<void()>& work)
{
    bool dropped = false;
    std::thread worker([&] {
        // The raw calls change this thread only (the C library's wrappers would change every thread).
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) != 0) return;
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (::syscall(SYS_capset, &header, data) != 0) return;
        dropped = true;
        work();
    });
    worker.join();
    return dropped;
}

void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(content);
}

QByteArray slurp(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TempDir::TempDir() : dir_(QDir::tempPath() + "/tc-test-XXXXXX") {}

}  // namespace tc::test
