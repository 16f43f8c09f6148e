#include "core/privacy/privacy_platform.h"

namespace tc {

PrivacyPlatform::~PrivacyPlatform() = default;

}  // namespace tc
