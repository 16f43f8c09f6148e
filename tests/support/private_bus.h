#pragma once

// A private D-Bus daemon for one test (a session-type bus on a Unix socket in a temporary folder), so fake
// services can live in the test process on connections of their own. Never the user's or the system bus.
// Needs /usr/bin/dbus-daemon; ok() is false when it could not be started.

#include <QDBusConnection>
#include <QString>

#include <vector>

namespace tc::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    bool ok() const { return !address_.isEmpty(); }
    // The bus's address, for other processes (DBUS_SYSTEM_BUS_ADDRESS of a program the test runs).
    QString address() const { return address_; }
    // A new connection to the bus under a unique connection name.
    QDBusConnection connect(const QString& name);

private:
    QString dir_;
    QString address_;
    qint64 pid_ = 0;
    std::vector<QString> names_;
};

}  // namespace tc::test
