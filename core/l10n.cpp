#include "core/l10n.h"

#include "core/language_manager.h"

#include <unicode/upluralrules.h>

#include <map>
#include <mutex>

namespace tc {

using l10n_detail::ScannedSpec;
using l10n_detail::ScanStatus;

namespace {

L10n::SpecKind toSpecKind(l10n_detail::Kind kind)
{
    switch (kind) {
    case l10n_detail::Kind::object: return L10n::SpecKind::object;
    case l10n_detail::Kind::integer: return L10n::SpecKind::integer;
    case l10n_detail::Kind::real: return L10n::SpecKind::real;
    }
    return L10n::SpecKind::object;
}

bool fits(L10n::SpecKind kind, const L10n::Arg& arg)
{
    switch (kind) {
    case L10n::SpecKind::object: return std::holds_alternative<QString>(arg);
    case L10n::SpecKind::real: return std::holds_alternative<double>(arg);
    case L10n::SpecKind::integer: return std::holds_alternative<qint64>(arg);
    }
    return false;
}

// The first integer argument: the count whose plural form a text takes.
std::optional<qint64> countOf(const L10n::Args& args)
{
    for (const L10n::Arg& arg : args)
        if (const qint64* n = std::get_if<qint64>(&arg)) return *n;
    return std::nullopt;
}

// key's text in bundle, in the plural form `count` takes in the bundle's language when the table has one.
std::optional<QString> lookupCounted(const StringBundle& bundle, const QString& key, std::optional<qint64> count)
{
    if (count) {
        const QString language = bundle.languageCode().isEmpty() ? QStringLiteral("en") : bundle.languageCode();
        const QString category = L10n::pluralCategory(language, *count);
        if (category != QLatin1String("other")) {
            if (auto text = bundle.lookup(key + QLatin1Char('#') + category)) return text;
        }
    }
    return bundle.lookup(key);
}

// The text of key as string() finds it, in the plural form of `count`; also says which bundle answered.
QString lookupKey(const LanguageManager& manager, const QString& key, std::optional<qint64> count)
{
    if (const StringBundlePtr chosen = manager.lookupBundle()) {
        if (auto text = lookupCounted(*chosen, key, count)) return *text;
    }
    if (const StringBundlePtr english = manager.englishBundle()) {
        if (auto text = lookupCounted(*english, key, count)) return *text;
    }
    return lookupCounted(*manager.mainBundle(), key, count).value_or(key);
}

}  // namespace

QString L10n::pluralCategory(const QString& language, qint64 n)
{
    // One rule set per language, opened once and closed when the process ends.
    struct Rules {
        std::mutex mutex;
        std::map<QString, UPluralRules*> byLanguage;
        ~Rules()
        {
            for (auto& [language, opened] : byLanguage)
                if (opened) uplrules_close(opened);
        }
    };
    static Rules all;
    std::lock_guard lock(all.mutex);
    std::map<QString, UPluralRules*>& rules = all.byLanguage;
    auto it = rules.find(language);
    if (it == rules.end()) {
        UErrorCode status = U_ZERO_ERROR;
        UPluralRules* opened = uplrules_open(language.toUtf8().constData(), &status);
        if (U_FAILURE(status)) {
            if (opened) uplrules_close(opened);
            opened = nullptr;
        }
        it = rules.emplace(language, opened).first;
    }
    if (!it->second) return QStringLiteral("other");
    UChar keyword[16];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uplrules_select(it->second, double(n), keyword, 16, &status);
    if (U_FAILURE(status) || length <= 0 || length > 16) return QStringLiteral("other");
    return QString(reinterpret_cast<const QChar*>(keyword), length);
}

QString L10n::string(const QString& key) { return string(LanguageManager::shared(), key); }

QString L10n::string(const LanguageManager& manager, const QString& key)
{
    if (const StringBundlePtr chosen = manager.lookupBundle()) {
        if (auto text = chosen->lookup(key)) return *text;
    }
    if (const StringBundlePtr english = manager.englishBundle()) {
        if (auto text = english->lookup(key)) return *text;
    }
    // The main bundle answers with its own text, or with the key itself.
    return manager.mainBundle()->lookup(key).value_or(key);
}

QString L10n::format(const QString& key, const Args& args) { return format(LanguageManager::shared(), key, args); }

QString L10n::format(const LanguageManager& manager, const QString& key, const Args& args)
{
    if (args.empty()) return string(manager, key);
    const std::optional<qint64> count = countOf(args);
    const QString tmpl = lookupKey(manager, key, count);
    if (argumentsMatch(tmpl, args)) return render(tmpl, args);
    const StringBundlePtr englishBundle = manager.englishBundle();
    const std::optional<QString> english =
        englishBundle ? lookupCounted(*englishBundle, key, count) : std::optional<QString>();
    if (english && *english != tmpl && argumentsMatch(*english, args)) return render(*english, args);
    return stripSpecifiers(english ? *english : tmpl);
}

std::optional<QString> L10n::englishTemplate(const LanguageManager& manager, const QString& key)
{
    const StringBundlePtr english = manager.englishBundle();
    if (!english) return std::nullopt;
    return english->lookup(key);
}

QString L10n::englishFormat(const LanguageManager& manager, const QString& key, const Args& args)
{
    const StringBundlePtr english = manager.englishBundle();
    const std::optional<QString> tmpl =
        english ? lookupCounted(*english, key, args.empty() ? std::nullopt : countOf(args)) : std::nullopt;
    if (!tmpl) return key;
    if (args.empty()) return *tmpl;
    return argumentsMatch(*tmpl, args) ? render(*tmpl, args) : stripSpecifiers(*tmpl);
}

std::optional<L10n::SpecKind> L10n::specKind(char32_t conversion)
{
    l10n_detail::Kind kind{};
    if (!l10n_detail::kindOf(conversion, &kind)) return std::nullopt;
    return toSpecKind(kind);
}

std::optional<std::vector<L10n::Specifier>> L10n::parseSpecifiers(const QString& tmpl)
{
    const std::u32string t = l10n_detail::toUtf32(tmpl);
    std::vector<Specifier> result;
    qint64 nextSequential = 0;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] != U'%') {
            ++i;
            continue;
        }
        if (i + 1 >= t.size()) return std::nullopt;
        if (t[i + 1] == U'%') {
            i += 2;
            continue;
        }
        const ScannedSpec parsed = l10n_detail::scanSpecifier(t, i + 1);
        if (parsed.status != ScanStatus::specifier) return std::nullopt;
        const qint64 index = parsed.positional ? parsed.position : nextSequential++;
        result.push_back({index, toSpecKind(parsed.kind)});
        i = parsed.end;
    }
    return result;
}

bool L10n::argumentsMatch(const QString& tmpl, const Args& args)
{
    const auto parsedSpecifiers = parseSpecifiers(tmpl);
    if (!parsedSpecifiers) return false;
    for (const Specifier& parsed : *parsedSpecifiers) {
        if (parsed.index < 0 || parsed.index >= qint64(args.size())) return false;
        if (!fits(parsed.kind, args[size_t(parsed.index)])) return false;
    }
    return true;
}

QString L10n::stripSpecifiers(const QString& tmpl)
{
    const std::u32string t = l10n_detail::toUtf32(tmpl);
    std::u32string out;
    out.reserve(t.size());
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] != U'%') {
            out.push_back(t[i++]);
            continue;
        }
        if (i + 1 >= t.size()) break;
        if (t[i + 1] == U'%') {
            out.push_back(U'%');
            i += 2;
            continue;
        }
        const ScannedSpec parsed = l10n_detail::scanSpecifier(t, i + 1);
        if (parsed.status == ScanStatus::endOfText) break;
        // A valid conversion is dropped with the rest; an invalid one is walked over as text.
        i = parsed.end;
    }
    return l10n_detail::fromUtf32(out);
}

QString L10n::render(const QString& tmpl, const Args& args)
{
    const std::u32string t = l10n_detail::toUtf32(tmpl);
    QString out;
    out.reserve(tmpl.size());
    std::u32string literal;
    const auto flushLiteral = [&] {
        out += l10n_detail::fromUtf32(literal);
        literal.clear();
    };
    qint64 nextSequential = 0;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] != U'%') {
            literal.push_back(t[i++]);
            continue;
        }
        if (i + 1 >= t.size()) break;
        if (t[i + 1] == U'%') {
            literal.push_back(U'%');
            i += 2;
            continue;
        }
        const ScannedSpec parsed = l10n_detail::scanSpecifier(t, i + 1);
        if (parsed.status == ScanStatus::endOfText) break;
        i = parsed.end;
        if (parsed.status != ScanStatus::specifier) continue;
        const qint64 index = parsed.positional ? parsed.position : nextSequential++;
        flushLiteral();
        if (index >= 0 && index < qint64(args.size())) out += l10n_detail::renderSpecifier(parsed, args[size_t(index)]);
    }
    flushLiteral();
    return out;
}

}  // namespace tc
