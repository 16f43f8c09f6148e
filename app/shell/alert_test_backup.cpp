#include "app/shell/alert_test_backup.h"

#include "platform/defaults.h"

namespace tc {

void AlertTestBackup::keep(const QString& profileId, const QJsonObject& item)
{
    QJsonObject marker;
    marker.insert(QStringLiteral("profileId"), profileId);
    marker.insert(QStringLiteral("item"), item);
    defaults_.setObject(QString::fromLatin1(kMarkerKey), marker);
}

std::optional<AlertTestBackup::Saved> AlertTestBackup::pending() const
{
    const auto marker = defaults_.objectValue(QString::fromLatin1(kMarkerKey));
    if (!marker) return std::nullopt;
    const QJsonValue profile = marker->value(QStringLiteral("profileId"));
    const QJsonValue item = marker->value(QStringLiteral("item"));
    if (!profile.isString() || !item.isObject()) return std::nullopt;
    return Saved{profile.toString(), item.toObject()};
}

bool AlertTestBackup::restorePending(
    const std::function<bool(const QString& profileId, const QJsonObject& item)>& restore)
{
    if (!defaults_.contains(QString::fromLatin1(kMarkerKey))) return false;
    const auto saved = pending();
    if (!saved) {
        clear();
        return false;
    }
    if (!restore || !restore(saved->profileId, saved->item)) return false;
    clear();
    return true;
}

void AlertTestBackup::clear() { defaults_.remove(QString::fromLatin1(kMarkerKey)); }

}  // namespace tc
