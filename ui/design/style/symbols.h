#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tc {

// One entry of the symbol table: a symbol name as the screens use it ("checkmark.circle.fill"), the name
// of the glyph in the installed icon font that stands for it, and that glyph's code point.
struct SymbolGlyph {
    QString name;
    QString glyphName;
    char32_t codepoint;
};

// Every symbol name the application draws, in one table. Screens add their names here.
const std::vector<SymbolGlyph>& symbolTable();

// The table entry for `name`, or nullptr when the name is not in the table (the caller draws a placeholder).
const SymbolGlyph* symbolFor(const QString& name);

// The icon font whose glyphs the table names (Material Icons from the Debian package
// fonts-material-design-icons-iconfont, Apache-2.0).
QString symbolFontPath();

}  // namespace tc
