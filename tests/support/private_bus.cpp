#include "tests/support/private_bus.h"

#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <future>
#include <signal.h>

namespace tc::test {

PrivateBus::PrivateBus()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tc-bus-XXXXXX"));
    dir.setAutoRemove(false);
    dir_ = dir.path();
    const QString config = dir_ + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                   .arg(dir_)
                   .toUtf8());
    file.close();
    ProcessSpec proc{QStringLiteral("/usr/bin/dbus-daemon"),
                     {QStringLiteral("--config-file=") + config, QStringLiteral("--fork"),
                      QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")},
                     std::nullopt,
                     QString()};
    auto started = std::async(std::launch::async, [proc] { return ShellCommandRunner::runProcess(proc, 10.0); });
    const auto result = started.get();
    if (!result || result->exitCode != 0) return;
    const QStringList lines = result->stdoutText.split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() < 2) return;
    address_ = lines.at(0).trimmed();
    pid_ = lines.at(1).trimmed().toLongLong();
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    if (pid_ > 0) ::kill(pid_t(pid_), SIGTERM);
    if (!dir_.isEmpty()) QDir(dir_).removeRecursively();
}

QDBusConnection PrivateBus::connect(const QString& name)
{
    names_.push_back(name);
    return QDBusConnection::connectToBus(address_, name);
}

}  // namespace tc::test
