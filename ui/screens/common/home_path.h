#pragma once

#include <QString>

namespace tc {

// The path with a leading home folder (followed by "/" or the end) written as "~"; a trailing "/" of the home
// folder does not count, and a home of "" or "/" abbreviates nothing. The bytes of a name that is not UTF-8 show as
// U+FFFD (platform/path_text.h).
QString displayPath(const QString& path, const QString& home);

}  // namespace tc
