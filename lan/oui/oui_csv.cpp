#include "lan/oui/oui_csv.h"

#include <QStringList>

#include <algorithm>

namespace tc {

bool isBlankChar(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

bool isLineBreakChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}

namespace {

template <class Pred> QString trimWith(QStringView text, Pred drop, bool front)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    if (front)
        while (begin < end && drop(text.at(begin))) ++begin;
    while (end > begin && drop(text.at(end - 1))) --end;
    return text.mid(begin, end - begin).toString();
}

}  // namespace

QString trimBlanks(QStringView text) { return trimWith(text, isBlankChar, true); }

QString trimTrailingBlanks(QStringView text) { return trimWith(text, isBlankChar, false); }

QString trimBlanksAndLineBreaks(QStringView text)
{
    return trimWith(
        text, [](QChar c) { return isBlankChar(c) || isLineBreakChar(c); }, true);
}

void forEachLine(QStringView text, const std::function<void(QStringView)>& fn)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (isLineBreakChar(c)) {
            fn(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n) fn(text.mid(start));
}

std::optional<QString> convertIEEEOUICSVLine(QStringView line)
{
    const qsizetype first = line.indexOf(u',');
    if (first < 0) return std::nullopt;
    const qsizetype second = line.indexOf(u',', first + 1);
    if (second < 0) return std::nullopt;
    const QString key = trimBlanks(line.mid(first + 1, second - first - 1)).toLower();
    if (key.size() != 6) return std::nullopt;

    QStringView rest = line.mid(second + 1);
    QStringView raw;
    if (rest.startsWith(u'"')) {
        rest = rest.mid(1);
        const qsizetype quote = rest.indexOf(u'"');
        raw = quote < 0 ? rest : rest.left(quote);
    } else {
        const qsizetype comma = rest.indexOf(u',');
        raw = comma < 0 ? rest : rest.left(comma);
    }
    QString vendor = raw.toString();
    vendor.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    vendor = trimBlanksAndLineBreaks(vendor);
    QStringList pieces;
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i <= vendor.size(); ++i) {
        if (i == vendor.size() || vendor.at(i) == u' ' || vendor.at(i) == u'\t') {
            if (i > pieceStart) pieces.append(vendor.mid(pieceStart, i - pieceStart));
            pieceStart = i + 1;
        }
    }
    vendor = pieces.join(u' ');
    if (vendor.size() > 40) vendor = trimTrailingBlanks(QStringView(vendor).left(40));
    if (vendor.isEmpty()) return std::nullopt;
    return key + u'\t' + vendor;
}

QString convertIEEEOUICSV(QStringView text)
{
    QStringList entries;
    bool header = true;
    forEachLine(text, [&](QStringView line) {
        if (header) {
            header = false;
            return;
        }
        if (auto entry = convertIEEEOUICSVLine(line)) entries.append(*entry);
    });
    std::sort(entries.begin(), entries.end());
    return entries.join(u'\n');
}

}  // namespace tc
