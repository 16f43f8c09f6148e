#pragma once

// Keeps the monitor item that the alert test replaces for a moment, so that the stored configuration
// never keeps the test rule: the saved item is written under a marker key before the test rule is
// stored, and put back at quit or at the next launch when the test did not finish.

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace tc {

class UserDefaults;

class AlertTestBackup {
public:
    static constexpr const char* kMarkerKey = "shell.alertTest.savedItem";

    struct Saved {
        QString profileId;
        QJsonObject item;
    };

    // `defaults` must outlive the backup.
    explicit AlertTestBackup(UserDefaults& defaults) : defaults_(defaults) {}

    // Stores the item and its profile under the marker key. Call before the test rule is stored.
    void keep(const QString& profileId, const QJsonObject& item);
    // The kept item, or none when no marker is there (or it is damaged).
    std::optional<Saved> pending() const;
    // When a marker is there, hands the kept item to `restore`; removes the marker when `restore`
    // answers true. A damaged marker is removed. Answers whether an item was restored.
    bool restorePending(const std::function<bool(const QString& profileId, const QJsonObject& item)>& restore);
    // Removes the marker (after the test put the item back itself).
    void clear();

private:
    UserDefaults& defaults_;
};

}  // namespace tc
