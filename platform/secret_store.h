#pragma once

// Small secrets (tokens) kept by the desktop's Secret Service (org.freedesktop.secrets) over D-Bus.
// Items are found by the attributes "service" and "account" (plus "xdg:schema"). Every call is
// asynchronous and answers on the store's thread (the main thread). When no Secret Service runs, reads
// answer none and saves and deletes fail. There is never a plaintext fallback.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tc {

// What a read found: the secret, or none; `locked` says that the item exists but is locked and could not be
// unlocked without asking the user.
struct SecretRead {
    std::optional<QString> secret;
    bool locked = false;
};

class SecretStoring {
public:
    virtual ~SecretStoring();
    // The secret of the item (service, account) decoded as UTF-8; none when there is no item, it is
    // locked and cannot be unlocked, its data are not valid UTF-8, or the service fails.
    virtual void read(const QString& service, const QString& account,
                      std::function<void(std::optional<QString>)> done) = 0;
    // The same read, also telling a locked item from a missing one. This default (kept by stores without
    // locks) calls read() and never says locked.
    virtual void readDetailed(const QString& service, const QString& account, std::function<void(SecretRead)> done);
    // Stores one item of (service, account) holding `secret` as UTF-8, replacing the old one; other items of
    // (service, account) are removed once the new one exists. done(true) only when the new item was stored;
    // when it was not, the old item is left as it was.
    virtual void save(const QString& service, const QString& account, const QString& secret,
                      std::function<void(bool)> done) = 0;
    // Deletes every item of (service, account). done(true) when none is left (also when there was none).
    virtual void remove(const QString& service, const QString& account, std::function<void(bool)> done) = 0;
};

class SecretServiceStore : public QObject, public SecretStoring {
    Q_OBJECT
public:
    static constexpr const char* schemaName = "com.morvavandel.TesmirControl.Password";

    // Uses the Secret Service on `connection` (the session bus in the application, a private bus in tests).
    explicit SecretServiceStore(QDBusConnection connection, QObject* parent = nullptr);
    ~SecretServiceStore() override;

    void read(const QString& service, const QString& account,
              std::function<void(std::optional<QString>)> done) override;
    void readDetailed(const QString& service, const QString& account, std::function<void(SecretRead)> done) override;
    void save(const QString& service, const QString& account, const QString& secret,
              std::function<void(bool)> done) override;
    void remove(const QString& service, const QString& account, std::function<void(bool)> done) override;

private:
    struct Ops;
    QDBusConnection connection_;
};

}  // namespace tc
