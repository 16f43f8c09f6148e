#include "core/looked_up_text.h"

#include "core/language_manager.h"

namespace tc {

bool LookedUpText::Nested::operator==(const Nested& other) const
{
    if (!text || !other.text) return text == other.text;
    return *text == *other.text;
}

LookedUpText::LookedUpText(const char* key, std::vector<Arg> args)
    : kind_(Kind::keyed), key_(QString::fromLatin1(key)), args_(std::move(args))
{}

LookedUpText LookedUpText::verbatim(QString text)
{
    LookedUpText t;
    t.kind_ = Kind::verbatim;
    t.text_ = std::move(text);
    return t;
}

LookedUpText LookedUpText::joined(std::vector<LookedUpText> parts, const LookedUpText& separator)
{
    if (parts.empty()) return {};
    if (parts.size() == 1) return std::move(parts.front());
    LookedUpText t;
    t.kind_ = Kind::joined;
    t.parts_.reserve(parts.size() + 1);
    t.parts_.push_back(separator);
    for (LookedUpText& part : parts) t.parts_.push_back(std::move(part));
    return t;
}

QString LookedUpText::render(const LanguageManager& manager, bool english) const
{
    switch (kind_) {
    case Kind::empty: return {};
    case Kind::verbatim: return text_;
    case Kind::joined: {
        const QString separator = parts_.front().render(manager, english);
        QString out;
        for (size_t i = 1; i < parts_.size(); ++i) {
            if (i > 1) out += separator;
            out += parts_[i].render(manager, english);
        }
        return out;
    }
    case Kind::keyed: break;
    }
    L10n::Args args;
    args.reserve(args_.size());
    for (const Arg& a : args_) {
        if (const Nested* nested = std::get_if<Nested>(&a))
            args.emplace_back(nested->text ? nested->text->render(manager, english) : QString());
        else if (const QString* text = std::get_if<QString>(&a))
            args.emplace_back(*text);
        else if (const double* real = std::get_if<double>(&a))
            args.emplace_back(*real);
        else
            args.emplace_back(std::get<qint64>(a));
    }
    return english ? L10n::englishFormat(manager, key_, args) : L10n::format(manager, key_, args);
}

// A verbatim or empty text reads the same in every language: no table is asked.
QString LookedUpText::english() const
{
    if (kind_ == Kind::empty || kind_ == Kind::verbatim) return text_;
    return english(LanguageManager::shared());
}

QString LookedUpText::shown() const
{
    if (kind_ == Kind::empty || kind_ == Kind::verbatim) return text_;
    return shown(LanguageManager::shared());
}

QString LookedUpText::english(const LanguageManager& manager) const { return render(manager, true); }

QString LookedUpText::shown(const LanguageManager& manager) const { return render(manager, false); }

bool LookedUpText::operator==(const LookedUpText& other) const
{
    return kind_ == other.kind_ && key_ == other.key_ && args_ == other.args_ && text_ == other.text_ &&
           parts_ == other.parts_;
}

}  // namespace tc
