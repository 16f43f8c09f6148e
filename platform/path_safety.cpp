#include "platform/path_safety.h"

namespace tc {

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

bool isPlainEntryName(const QByteArray& name)
{
    if (name.isEmpty() || name == "." || name == "..") return false;
    return !name.contains('/') && !name.contains('\0');
}

}  // namespace tc
