#pragma once

// Launch at login through an XDG autostart entry.

#include <QObject>
#include <QString>

namespace tc {

// The autostart entry "<autostartDir>/<desktopId>.desktop". Main thread only.
class LoginItemManager : public QObject {
    Q_OBJECT
public:
    // `executablePath` must be absolute; it becomes the entry's Exec.
    LoginItemManager(QString autostartDir, QString desktopId, QString executablePath, QObject* parent = nullptr);

    // Registered: the entry exists and says neither Hidden=true nor X-GNOME-Autostart-enabled=false. Read from
    // the file at creation and after every setEnabled.
    bool isEnabled() const { return enabled_; }
    // Writes the entry atomically (true; nothing written when already registered, so an entry switched off by
    // either key is written anew, switched on) or removes it (false);
    // failures are dropped. Then reads the state again; emits isEnabledChanged when it differs.
    void setEnabled(bool wish);
    // Reads the entry again (another program may have added or removed it); emits isEnabledChanged when the
    // state differs.
    void refresh();

    QString entryPath() const;
    // The entry's text for an executable.
    static QString entryText(const QString& executablePath);
    // The Exec value for a path: quoted with the desktop-entry rules when it needs it, "%" doubled.
    static QString execValue(const QString& executablePath);
    // Whether the entry file at `path` registers the application.
    static bool entryRegisters(const QString& path);

signals:
    void isEnabledChanged(bool enabled);

private:
    QString dir_;
    QString desktopId_;
    QString executable_;
    bool enabled_ = false;
};

}  // namespace tc
