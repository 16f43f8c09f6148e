#pragma once

// Checks for paths that reach a destructive call (a removal, a Trash move, a quit) from outside. A path is
// judged on its text but used as encoded bytes, and the bytes end at the first NUL: a name holding NUL or
// another control character could therefore mean something else to the kernel than to the check.

#include <QByteArray>
#include <QString>

namespace tc {

// True when `text` holds a NUL or another control character (below U+0020, or U+007F).
bool hasControlCharacter(const QString& text);

// True when `name`, as passed to a *at() call, is one plain entry name: not empty, not "." or "..", and
// holding neither '/' nor NUL.
bool isPlainEntryName(const QByteArray& name);

}  // namespace tc
