#pragma once

// The application's keychain items: secrets of the service "com.morvavandel.TesmirControl" kept in the
// desktop's Secret Service, one per account. Asynchronous: every answer comes back on the main thread.
// No secret ever reaches a log line.

#include "platform/secret_store.h"

#include <QString>

#include <functional>
#include <optional>

namespace tc {

class SecretStoring;
class TesmirLogger;

class Keychain {
public:
    static constexpr const char* service = "com.morvavandel.TesmirControl";
    static constexpr const char* pellostraTokenAccount = "pellostra-api-token";

    // `store` and `logger` must outlive the keychain.
    Keychain(SecretStoring& store, TesmirLogger& logger);

    // The application's keychain: the Secret Service on the session bus and the shared logger. Made on
    // first use (main thread) and kept until the process ends.
    static Keychain& shared();

    // The item's text, or none (no item, not readable, no Secret Service). Nothing is logged.
    void readKeychainString(const QString& account, std::function<void(std::optional<QString>)> done);
    // The same, also saying when the item exists but the keyring is locked.
    void readKeychainItem(const QString& account, std::function<void(SecretRead)> done);
    // Replaces the item with `text`. done(true) when stored. A text with a control character (below
    // 0x20, or 0x7F) is refused. A refusal or failure logs a WARNING naming the account, never the text.
    void saveKeychainString(const QString& text, const QString& account, std::function<void(bool)> done);
    // Removes the item. done(true) when no item is left; a failure logs a WARNING naming the account.
    void deleteKeychainItem(const QString& account, std::function<void(bool)> done);

    // True when `text` holds a character below 0x20 or 0x7F.
    static bool hasControlCharacter(const QString& text);

private:
    SecretStoring& store_;
    TesmirLogger& logger_;
};

}  // namespace tc
