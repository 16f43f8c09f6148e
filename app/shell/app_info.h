#pragma once

// The application's identity: desktop-entry id, version and build (set by the build).

#include <QString>

namespace tc {

// The XDG desktop-entry id (the bundle identifier on Linux); also the syslog ident.
inline constexpr const char* kDesktopId = "com.tesmir.control";
// The developer API's default loopback port.
inline constexpr int kDeveloperAPIDefaultPort = 19872;

// The version ("0.1.0") and build number as the build set them; "unknown" when missing.
QString applicationVersion();
QString applicationBuild();

}  // namespace tc
