#pragma once

// File names are bytes, and not every byte string is UTF-8. A path that is opened, moved or removed travels as
// bytes; where it has to be text (a record's identity, a report file, JSON) it is written with pathText(), which
// keeps every byte: a path that is valid UTF-8 is its plain text, and each byte that is not part of a valid UTF-8
// sequence becomes one lone low surrogate, U+DC80 to U+DCFF. No valid text holds a lone surrogate, so a plain
// path and an escaped one never meet, and a report written before escapes existed reads the same. JSON carries
// such a character as "\udcXX"; pathBytes() gives the original bytes back.
//
// QFile::encodeName() is not the inverse: it turns an escaped byte into another byte, so the text would name
// another file. Every call that opens, moves or removes by a text path converts it with pathBytes().

#include <QByteArray>
#include <QString>

#include <string_view>

namespace tc {

// The lossless text of a byte path (see above).
QString pathText(const QByteArray& bytes);
QString pathText(std::string_view bytes);

// The bytes of a path written by pathText(), or of a plain text path (its UTF-8). Text holding a lone surrogate
// that is not an escaped byte names no file: the answer is then empty, and so is every call made with it.
QByteArray pathBytes(const QString& text);

// The text to show to the user: each escaped byte appears as U+FFFD.
QString shownPath(const QString& text);

}  // namespace tc
