#include "ui/design/style/color.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>

namespace tc {
namespace {

bool isAlphanumeric(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); }

QString trimmedToAlphanumerics(const QString& text)
{
    const QList<uint> ucs = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = ucs.size();
    while (begin < end && !isAlphanumeric(ucs[begin])) ++begin;
    while (end > begin && !isAlphanumeric(ucs[end - 1])) --end;
    QString out;
    for (qsizetype i = begin; i < end; ++i) {
        const char32_t c = ucs[i];
        out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Reads an unsigned hexadecimal number the way a string scanner does: optional 0x/0X, then digits up to
// the first other character. Saturates instead of overflowing.
std::uint64_t scanHex(const QString& s)
{
    qsizetype i = 0;
    if (s.size() >= 3 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X') && hexDigit(s[2]) >= 0) i = 2;
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const int d = hexDigit(s[i]);
        if (d < 0) break;
        if (value > (UINT64_MAX >> 4)) return UINT64_MAX;
        value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    return value;
}

int graphemeCount(const QString& s)
{
    if (s.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

double channel(std::uint64_t v) { return static_cast<double>(std::min<std::uint64_t>(v, 255)) / 255.0; }

}  // namespace

QColor Color::fromHex(const QString& text)
{
    const QString trimmed = trimmedToAlphanumerics(text);
    const std::uint64_t n = scanHex(trimmed);
    std::uint64_t a = 255, r = 0, g = 0, b = 0;
    switch (graphemeCount(trimmed)) {
    case 8:
        a = n >> 24;
        r = (n >> 16) & 255;
        g = (n >> 8) & 255;
        b = n & 255;
        break;
    case 6:
        r = n >> 16;
        g = (n >> 8) & 255;
        b = n & 255;
        break;
    case 3:
        r = (n >> 8) * 17;
        g = ((n >> 4) & 15) * 17;
        b = (n & 15) * 17;
        break;
    default: break;
    }
    QColor c = QColor::fromRgbF(float(channel(r)), float(channel(g)), float(channel(b)), float(channel(a)));
    return c;
}

}  // namespace tc
