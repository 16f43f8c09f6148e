#pragma once

// The IEEE vendor registry's CSV file (columns registry, assignment, organisation name, address) turned
// into our own vendor-list form: one "key<TAB>vendor" line per assignment, sorted, joined by LF. The build
// uses the same conversion for the shipped oui.txt as an import does, so both give the same bytes.

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace tc {

// Spaces, tabs and the other Unicode space separators; line breaks are not blanks.
bool isBlankChar(QChar c);
// Line breaks: LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
bool isLineBreakChar(QChar c);

// Trims blanks (not line breaks) at both ends, or at the end only.
QString trimBlanks(QStringView text);
QString trimTrailingBlanks(QStringView text);
// Trims blanks and line breaks at both ends.
QString trimBlanksAndLineBreaks(QStringView text);

// Calls fn for every line of text, without splitting it into a list first. LF, CRLF, CR and the other
// line breaks end a line; a final line break does not start an empty last line.
void forEachLine(QStringView text, const std::function<void(QStringView)>& fn);

// One data line of the CSV (not the header): the entry line "key<TAB>vendor", or none when the line has
// fewer than two commas, an assignment that is not six characters once trimmed and lower-cased, or an
// empty organisation name. The name is cut at the next double quote (after an opening one) or the next
// comma before a doubled quote becomes one; blanks are collapsed and it is cut to 40 characters.
std::optional<QString> convertIEEEOUICSVLine(QStringView line);

// The whole file: the first line is skipped as the header whatever it holds; the entry lines of the rest
// sorted in ascending order and joined with LF, with none after the last.
QString convertIEEEOUICSV(QStringView text);

}  // namespace tc
