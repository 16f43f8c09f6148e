#include "core/privacy/privacy_platform.h"

namespace tc {

PrivacyPlatform::~PrivacyPlatform() = default;

std::optional<int> FixedPrivacyPlatform::authorizationValue(PrivacyAuthorizationKind kind) const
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

}  // namespace tc
