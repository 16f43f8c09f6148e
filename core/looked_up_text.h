#pragma once

// A text of the string tables kept as its key and arguments until it is read: english() renders it from the English
// table (the log, reports, the developer API), shown() in the interface language (the screen). So a record made on a
// worker carries one value, and neither form is written twice.
//
// An argument is a text, a number, or another looked-up text, rendered in the same language as the one it fills. A
// verbatim text (a name, a program's own message) reads the same in both forms; a joined text puts a separator
// between its parts.

#include "core/l10n.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace tc {

class LanguageManager;

class LookedUpText {
public:
    // A nested text, as an argument.
    struct Nested {
        std::shared_ptr<const LookedUpText> text;
        bool operator==(const Nested& other) const;
    };
    using Arg = std::variant<QString, double, qint64, Nested>;

    // The empty text ("" in both forms).
    LookedUpText() = default;
    // The text of `key` filled with `args` (printf-style, as L10n::format).
    explicit LookedUpText(const char* key, std::vector<Arg> args = {});

    // A text that reads the same in every language.
    static LookedUpText verbatim(QString text);
    // The parts with `separator` between them; the only part alone; empty without parts.
    static LookedUpText joined(std::vector<LookedUpText> parts, const LookedUpText& separator);

    // Wraps a value as an argument: a looked-up text as itself, anything else as L10n::arg wraps it.
    template <class T> static Arg arg(const T& value)
    {
        if constexpr (std::is_same_v<T, LookedUpText>)
            return Nested{std::make_shared<const LookedUpText>(value)};
        else
            return std::visit([](const auto& plain) { return Arg(plain); }, L10n::arg(value));
    }

    // Rendered from the English table (the key itself when the table lacks it).
    QString english() const;
    // Rendered in the interface language (L10n::format: English when the table lacks the key).
    QString shown() const;
    QString english(const LanguageManager& manager) const;
    QString shown(const LanguageManager& manager) const;

    // The key ("" for a verbatim, joined or empty text).
    const QString& key() const { return key_; }
    bool isEmpty() const { return kind_ == Kind::empty; }

    bool operator==(const LookedUpText& other) const;

private:
    enum class Kind { empty, keyed, verbatim, joined };
    QString render(const LanguageManager& manager, bool english) const;

    Kind kind_ = Kind::empty;
    QString key_;                      // keyed
    std::vector<Arg> args_;            // keyed
    QString text_;                     // verbatim
    std::vector<LookedUpText> parts_;  // joined: the separator, then the parts
};

}  // namespace tc
