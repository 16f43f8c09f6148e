#pragma once

// The developer API's settings in user defaults.

#include <QtGlobal>

namespace tc::DevAPISettings {

inline constexpr const char* kPortKey = "TesmirControl.DevAPI.port";
inline constexpr const char* kEnabledKey = "TesmirControl.DevAPI.enabled";
// Lets the requirement check take requirements from the caller.
inline constexpr const char* kAllowAIFillKey = "compat.allowAIFill";
inline constexpr int kDefaultPort = 19872;

// The port a stored value stands for: absent or 0 means the default; anything else is kept as stored.
inline qint64 effectivePort(qint64 stored) { return stored == 0 ? kDefaultPort : stored; }

}  // namespace tc::DevAPISettings
