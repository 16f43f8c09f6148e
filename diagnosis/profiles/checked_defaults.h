#pragma once

// Writes to user defaults that notice a failed write: each stores the value, reads it back and, when
// the store still answers something else, logs an ERROR naming only the key (never the value). The
// caller's in-memory state is kept either way.

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace tc {

class UserDefaults;

// True when the value is stored afterwards.
bool storeCheckedString(UserDefaults& defaults, const QString& key, const QString& value);
bool storeCheckedData(UserDefaults& defaults, const QString& key, const QByteArray& value);
bool storeCheckedArray(UserDefaults& defaults, const QString& key, const QJsonArray& value);

}  // namespace tc
