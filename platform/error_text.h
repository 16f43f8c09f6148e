#pragma once

// The text of an errno value for messages and logs.

#include <QString>

namespace tc {

// "No such file or directory" for ENOENT: the C library's description, the same in every locale and
// safe to call from any thread (strerror is neither). "Unknown error <n>" for a value it does not know.
QString errnoDescription(int errorNumber);

}  // namespace tc
