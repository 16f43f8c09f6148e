#pragma once

#include "core/privacy/privacy_platform.h"

#include <optional>
#include <vector>

namespace tc {

// Scripted answers of the privacy platform.
class FixedPrivacyPlatform final : public PrivacyPlatform {
public:
    std::optional<int> camera, microphone, location, contacts, calendar, photos;
    std::optional<bool> trusted;
    bool windowList = false;
    std::optional<std::vector<PrivacyWindow>> windows;

    std::optional<int> authorizationValue(PrivacyAuthorizationKind kind) const override
    {
        switch (kind) {
        case PrivacyAuthorizationKind::camera: return camera;
        case PrivacyAuthorizationKind::microphone: return microphone;
        case PrivacyAuthorizationKind::location: return location;
        case PrivacyAuthorizationKind::contacts: return contacts;
        case PrivacyAuthorizationKind::calendar: return calendar;
        case PrivacyAuthorizationKind::photos: return photos;
        }
        return std::nullopt;
    }
    std::optional<bool> accessibilityTrusted() const override { return trusted; }
    bool hasWindowList() const override { return windowList; }
    std::optional<std::vector<PrivacyWindow>> onScreenWindows() const override { return windows; }
};

}  // namespace tc
