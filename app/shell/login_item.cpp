#include "app/shell/login_item.h"

#include "core/small_file.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tc {

namespace {

// Far more than any autostart entry holds.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

}  // namespace

LoginItemManager::LoginItemManager(QString autostartDir, QString desktopId, QString executablePath, QObject* parent)
    : QObject(parent), dir_(std::move(autostartDir)), desktopId_(std::move(desktopId)),
      executable_(std::move(executablePath))
{
    enabled_ = entryRegisters(entryPath());
}

QString LoginItemManager::entryPath() const
{
    if (dir_.isEmpty()) return {};
    return QDir(dir_).filePath(desktopId_ + QStringLiteral(".desktop"));
}

QString LoginItemManager::execValue(const QString& path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar c : escaped) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes) return escaped;
    QString quoted;
    for (QChar c : escaped) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // The desktop-entry string escapes backslashes once more.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString LoginItemManager::entryText(const QString& executablePath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tesmir Control\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execValue(executablePath));
}

bool LoginItemManager::entryRegisters(const QString& path)
{
    if (path.isEmpty()) return false;
    // The entry is read without blocking and only when it is a small regular file: a FIFO or a link to a
    // device in its place must neither hang the start nor fill the memory.
    const std::optional<QByteArray> text = readSmallRegularFile(path, kMaxEntryBytes);
    if (!text) return false;
    bool inMainGroup = false;
    bool hidden = false;
    bool switchedOff = false;
    const QList<QByteArray> lines = text->split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        // The desktop's own switches: Hidden=true (the entry is deleted) and X-GNOME-Autostart-enabled=false (what
        // the desktop's startup tool writes when the user turns the entry off). Later lines win, as the desktops
        // read them.
        if (key == "Hidden") hidden = value == "true";
        if (key == "X-GNOME-Autostart-enabled") switchedOff = value == "false";
    }
    return !hidden && !switchedOff;
}

void LoginItemManager::setEnabled(bool wish)
{
    const QString path = entryPath();
    if (!path.isEmpty()) {
        if (wish) {
            if (!entryRegisters(path) && QDir().mkpath(dir_))
                writeFileAtomically(path, entryText(executable_).toUtf8());
        } else {
            QFile::remove(path);
        }
    }
    refresh();
}

void LoginItemManager::refresh()
{
    const bool now = entryRegisters(entryPath());
    if (now == enabled_) return;
    enabled_ = now;
    emit isEnabledChanged(enabled_);
}

}  // namespace tc
