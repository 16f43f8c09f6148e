#pragma once

// Who this application is, so that no screen ever offers to quit it.

#include <QString>

#include <optional>

namespace tc {

struct OwnApplication {
    std::optional<QString> bundleIdentifier;  // its desktop-entry id
    qint64 pid = 0;
};

}  // namespace tc
