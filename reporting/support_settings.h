#pragma once

// Where problem reports go: the support function's endpoint, the sign-in service and the address of the e-mail
// fallback, read from the user defaults. Unset (or unacceptable) endpoints leave the backend unconfigured, and the
// report form then falls back to e-mail.

#include <QString>
#include <QUrl>

#include <optional>

namespace tc {

class TesmirLogger;
class UserDefaults;

struct SupportSettings {
    static constexpr const char* endpointKey = "support.endpoint";          // absolute URL ending "/sendSupportEmail"
    static constexpr const char* authEndpointKey = "support.authEndpoint";  // base URL of the sign-in service
    static constexpr const char* fallbackAddressKey = "support.fallbackAddress";

    std::optional<QUrl> endpoint;      // set only when acceptable
    std::optional<QUrl> authEndpoint;  // set only when acceptable
    QString fallbackAddress;           // empty: the mail has no recipient

    // Both endpoints set and acceptable.
    bool isConfigured() const { return endpoint.has_value() && authEndpoint.has_value(); }

    // Reads the three keys. An endpoint that is set but not acceptable is left out and logged once here
    // (WARNING, APP, naming the key and the scheme, never the whole address).
    static SupportSettings fromDefaults(const UserDefaults& defaults, TesmirLogger& logger);
};

// True for an absolute https URL with a host, and for plain http only to 127.0.0.1, ::1 or localhost. A URL with
// user information, a query or a fragment is refused: a bearer token must only ever travel encrypted or stay on
// this machine.
bool isAcceptableServiceUrl(const QUrl& url);

// The support endpoint: acceptable and its path ends "/sendSupportEmail".
bool isAcceptableSupportEndpoint(const QUrl& url);

}  // namespace tc
