#pragma once

#include <QFile>
#include <QString>

namespace tc::test {

// The text of a fixture under tests/fixtures/security.
inline QString securityFixture(const QString& name)
{
    QFile f(QStringLiteral(TC_FIXTURES_DIR "/security/") + name);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing fixture %1>").arg(name);
    return QString::fromUtf8(f.readAll());
}

}  // namespace tc::test
