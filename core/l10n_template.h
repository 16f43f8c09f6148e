#pragma once

// The printf-style specifier grammar of localised templates, read and rendered by our own code
// (templates never reach the C library's printf). Used by tc::L10n; not meant for other callers.
//
// Grammar after "%": [digits "$"] flags("-+0# ")* digits* ["." digits*] length("hlLqjzt")* conversion.
// A digit is any Unicode number character (general category Nd, Nl or No).

#include <QString>

#include <string>
#include <variant>
#include <vector>

namespace tc::l10n_detail {

using Arg = std::variant<QString, double, qint64>;
using Args = std::vector<Arg>;

enum class Kind { object, integer, real };

// Kind expected by a conversion character, or false when the character is not a conversion.
bool kindOf(char32_t conversion, Kind* kind);

// True for any Unicode number character.
bool isDigitChar(char32_t c);

enum class ScanStatus {
    specifier,          // a complete specifier; `end` is just after its conversion character
    endOfText,          // the text ended inside the specifier
    invalidConversion,  // `end` is the index of the character that is not a conversion
};

struct ScannedSpec {
    ScanStatus status = ScanStatus::endOfText;
    size_t end = 0;
    bool positional = false;
    qint64 position = 0;  // 0-based argument index of a positional specifier (-1 for "0$" or an unreadable run)
    bool minus = false, plus = false, zero = false, hash = false, space = false;
    int width = -1;      // -1: none given
    int precision = -1;  // -1: none given; "." alone gives 0
    std::u32string lengthModifiers;
    char32_t conversion = 0;
    Kind kind = Kind::object;
};

// Reads the specifier whose "%" is at text[start - 1] (start is the index after the "%").
// The caller handles "%%" itself. Width and precision above 4096 are held at 4096.
ScannedSpec scanSpecifier(const std::u32string& text, size_t start);

// One specifier rendered with its argument following the printf conventions, "." as decimal point.
// The argument must have the kind the conversion expects; otherwise the result is empty.
QString renderSpecifier(const ScannedSpec& parsed, const Arg& arg);

std::u32string toUtf32(const QString& s);
QString fromUtf32(const std::u32string& s);

}  // namespace tc::l10n_detail
