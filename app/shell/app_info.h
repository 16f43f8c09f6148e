#pragma once

// The application's identity: desktop-entry id, version and build (set by the build).

#include <QString>

namespace tc {

// The XDG desktop-entry id (the bundle identifier on Linux); also the syslog ident.
inline constexpr const char* kDesktopId = "com.morvavandel.TesmirControl";
// The developer API's default loopback port.
inline constexpr int kDeveloperAPIDefaultPort = 19872;

// The version ("0.1.0") and build number as the build set them; "unknown" when missing.
QString applicationVersion();
QString applicationBuild();

// The QCoreApplication property that carries the build number (the version is applicationVersion()).
inline constexpr const char* kApplicationBuildProperty = "applicationBuild";

// Gives the running QCoreApplication the application's name, version and build, where lower layers (the
// diagnostic bundle) read them. Call right after the application object exists; nothing without one.
void applyApplicationIdentity();

}  // namespace tc
