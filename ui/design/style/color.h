#pragma once

#include <QColor>
#include <QString>

namespace tc {

// Colours made from hexadecimal text.
struct Color {
    // Makes an sRGB colour from hexadecimal text such as "1565C0", "#abc" or "80FF0000".
    // The text is trimmed of every leading and trailing character that is not a letter, mark or digit;
    // a hexadecimal number (optional "0x"/"0X", reading stops at the first other character) is read; the
    // number of user-perceived characters of the trimmed text picks the layout: 8 = AARRGGBB, 6 = RRGGBB,
    // 3 = RGB with each digit doubled. Any other length gives opaque black. Never fails.
    static QColor fromHex(const QString& text);
};

}  // namespace tc
