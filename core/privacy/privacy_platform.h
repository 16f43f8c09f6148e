#pragma once

// The operating system's answers about this application's own privacy permissions: the authorisation value of
// each capture, location and personal-data permission, the accessibility trust and the on-screen window list.
// Linux has no such permission system: its implementation answers "unavailable" to every question, so screens
// never show "denied" or "not asked" for something the system cannot tell. Tests script the answers.

#include <QString>

#include <optional>
#include <vector>

namespace tc {

// The permissions whose status is a numeric authorisation value (0 not determined, 1 restricted, 2 denied,
// 3 authorised, 4 the kind's special value).
enum class PrivacyAuthorizationKind { camera, microphone, location, contacts, calendar, photos };

// One on-screen window as the window server lists it.
struct PrivacyWindow {
    // The owner's process id when the list holds it as an integer; 0 otherwise.
    qint32 ownerPid = 0;
    // True when the window has any value under its name key.
    bool hasName = false;
};

class PrivacyPlatform {
public:
    virtual ~PrivacyPlatform();
    // The authorisation value of this application for `kind`; none when the system has no such question.
    virtual std::optional<int> authorizationValue(PrivacyAuthorizationKind kind) const = 0;
    // Whether this application is trusted for accessibility (asked without a prompt); none when unavailable.
    virtual std::optional<bool> accessibilityTrusted() const = 0;
    // False when the system has no window list to examine (the screen-recording status is then unavailable).
    virtual bool hasWindowList() const = 0;
    // The on-screen windows in the window server's order; none when the list is missing.
    virtual std::optional<std::vector<PrivacyWindow>> onScreenWindows() const = 0;
};

// Linux (and every system without the permission frameworks): every answer is "unavailable".
class UnavailablePrivacyPlatform final : public PrivacyPlatform {
public:
    std::optional<int> authorizationValue(PrivacyAuthorizationKind) const override { return std::nullopt; }
    std::optional<bool> accessibilityTrusted() const override { return std::nullopt; }
    bool hasWindowList() const override { return false; }
    std::optional<std::vector<PrivacyWindow>> onScreenWindows() const override { return std::nullopt; }
};

}  // namespace tc
