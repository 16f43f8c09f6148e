#pragma once

// A fake firewalld on a private bus: the "state" property of org.fedoraproject.FirewallD1, as the real daemon
// publishes it at /org/fedoraproject/FirewallD1.

#include <QObject>
#include <QString>

namespace tc::test {

class FakeFirewalld : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fedoraproject.FirewallD1")
    Q_PROPERTY(QString state READ state)
public:
    QString stateValue = QStringLiteral("RUNNING");
    QString state() const { return stateValue; }
};

}  // namespace tc::test
