#pragma once

// Localised texts: lookup by key and printf-style formatting with arguments.
//
// L10n::string(key) gives the text in the chosen interface language, else the English text, else the
// key itself. L10n::format(key, args) also fills the template's specifiers ("%@", "%d", "%.1f",
// "%2$@", ...), and never renders a specifier that does not fit its argument: it then uses the
// English template, or removes the specifiers. Numbers always use "." as the decimal separator.
//
// Every operation has a form that takes the LanguageManager to read from (for tests) and one that
// uses LanguageManager::shared().

#include "core/l10n_template.h"

#include <QString>

#include <optional>
#include <type_traits>
#include <vector>

namespace tc {

class LanguageManager;

struct L10n {
    // A format argument: a text, a floating-point number (float and double) or an integer (any width).
    using Arg = l10n_detail::Arg;
    using Args = l10n_detail::Args;

    // Wraps a value as an Arg: integers as qint64, floating-point numbers as double, texts as QString.
    template <class T> static Arg arg(const T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return Arg(qint64(value ? 1 : 0));
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
            return Arg(static_cast<qint64>(value));
        else if constexpr (std::is_floating_point_v<T>)
            return Arg(static_cast<double>(value));
        else
            return Arg(QString(value));
    }

    // The kind of value a specifier expects.
    enum class SpecKind { object, integer, real };

    // One specifier of a template: the 0-based argument it names and the kind it expects.
    struct Specifier {
        qint64 index;
        SpecKind kind;
        bool operator==(const Specifier&) const = default;
    };

    // The text of key in the chosen language, else English, else the key. Never fails.
    static QString string(const QString& key);
    static QString string(const LanguageManager& manager, const QString& key);

    // The template of key (as string()) filled with args. With no args the template comes back
    // unchanged ("%%" stays). A template whose specifiers do not fit args is replaced by the English
    // one when that differs and fits, else the specifiers are removed. Never fails.
    //
    // Plural forms: the first integer argument is the count. When the count takes a plural form other
    // than "other" in the table's language (by that language's rules: "one", "two", "few", "many",
    // "zero") and the table has "<key>#<form>", that text is the template; else "<key>'s" own text is.
    // So "files": "%lld files" with "files#one": "%lld file" reads "1 file" and "2 files" in English.
    static QString format(const QString& key, const Args& args);
    static QString format(const LanguageManager& manager, const QString& key, const Args& args);

    // The plural form ("zero", "one", "two", "few", "many" or "other") that the count n takes in a
    // language ("en", "fr", "zh-Hans", ...), by the language's own rules; "other" for an unknown language.
    static QString pluralCategory(const QString& language, qint64 n);

    // The English text of key; none when there is no English table or it lacks the key.
    static std::optional<QString> englishTemplate(const LanguageManager& manager, const QString& key);

    // As format(), from the English table whatever the chosen language (its plural forms included): the form of a
    // looked-up text that the log and reports keep. The key itself when the English table lacks it.
    static QString englishFormat(const LanguageManager& manager, const QString& key, const Args& args);

    // The kind a conversion character expects, or none for a character that is not a conversion.
    static std::optional<SpecKind> specKind(char32_t conversion);

    // The specifiers of a template in order (empty when it has none), or none when the template is
    // invalid: a lone "%" at the end, an unfinished specifier, or an unknown conversion character.
    static std::optional<std::vector<Specifier>> parseSpecifiers(const QString& tmpl);

    // True when tmpl is valid and every specifier names an existing argument of its kind (text for
    // object, double for real, integer for integer). A template without specifiers fits any args.
    static bool argumentsMatch(const QString& tmpl, const Args& args);

    // tmpl without its specifiers: "%%" becomes "%", a lone "%" at the end and an unfinished
    // specifier are dropped, and an unknown conversion character stays as an ordinary character.
    // Blanks around a removed specifier are kept as they are.
    static QString stripSpecifiers(const QString& tmpl);

    // tmpl with its specifiers replaced by their rendered arguments and "%%" by "%". Meant for
    // templates that argumentsMatch() accepts; a specifier without a fitting argument renders as
    // nothing. Arguments no specifier names are ignored.
    // Integers print their full 64-bit value whatever the length modifier, except "hh" and "h", which
    // narrow to 8 and 16 bits as printf does; "%u", "%x", "%o" read a negative value as unsigned 64-bit.
    // "%c"/"%C" print the character with that code point. "%@", "%s", "%S" and "%p" print the text;
    // width pads and precision cuts it (counted in characters). Width and precision are held at 4096,
    // and a real number gets at most 100 digits after ".".
    static QString render(const QString& tmpl, const Args& args);
};

}  // namespace tc
