#include "platform/reveal.h"

#include "platform/process.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tc {

FileRevealing::~FileRevealing() = default;

namespace {

class SystemFileRevealer final : public FileRevealing {
public:
    bool reveal(const QString& path) override
    {
        if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
        const QString clean = QDir::cleanPath(path);
        if (showItems(clean)) return true;
        return openParent(clean);
    }

private:
    static bool showItems(const QString& path)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    static bool openParent(const QString& path)
    {
        const QString parent = QFileInfo(path).absolutePath();
        ProcessSpec proc;
        proc.executable = QStringLiteral("/usr/bin/xdg-open");
        proc.arguments = {parent};
        const auto result = systemCommandRunner().runProcess(proc, 10.0);
        return result && result->exitCode == 0;
    }
};

}  // namespace

FileRevealing& systemFileRevealer()
{
    static SystemFileRevealer revealer;
    return revealer;
}

}  // namespace tc
