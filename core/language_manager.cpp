#include "core/language_manager.h"

#include "platform/defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QThread>

namespace tc {

namespace {

// Reads every *.json of the folder (in name order) into one table; a key defined by two files keeps
// the first file's text. Files that are not a JSON object, and values that are not texts, are skipped.
QHash<QString, QString> loadTables(const QDir& folder)
{
    QHash<QString, QString> strings;
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) continue;
        const QJsonObject object = doc.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isString() && !strings.contains(it.key())) strings.insert(it.key(), it.value().toString());
        }
    }
    return strings;
}

// The offered code that a system UI language names, trying "zh-Hans-CN", "zh-Hans", "zh" in turn.
std::optional<QString> offeredCodeFor(const QString& uiLanguage)
{
    QString tag = uiLanguage;
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    while (!tag.isEmpty()) {
        for (const OfferedLanguage& lang : LanguageManager::offeredLanguages()) {
            if (lang.code != QLatin1String(LanguageManager::kSystem) &&
                lang.code.compare(tag, Qt::CaseInsensitive) == 0)
                return lang.code;
        }
        const qsizetype dash = tag.lastIndexOf(QLatin1Char('-'));
        if (dash < 0) break;
        tag.truncate(dash);
    }
    return std::nullopt;
}

}  // namespace

StringBundle::StringBundle(QString languageCode, QHash<QString, QString> strings)
    : code_(std::move(languageCode)), strings_(std::move(strings))
{}

std::optional<QString> StringBundle::lookup(const QString& key) const
{
    const auto it = strings_.constFind(key);
    if (it == strings_.constEnd()) return std::nullopt;
    return *it;
}

LanguageManager::LanguageManager(UserDefaults& defaults, QString resourceRoot,
                                 std::optional<QStringList> systemLanguages, QObject* parent)
    : QObject(parent), defaults_(defaults), resourceRoot_(std::move(resourceRoot)),
      systemLanguages_(systemLanguages ? *systemLanguages : QLocale::system().uiLanguages())
{
    applyLocale(selectedLanguage());
}

LanguageManager& LanguageManager::shared()
{
    static LanguageManager* const instance = [] {
        auto* manager = new LanguageManager(UserDefaults::standard());
        if (QCoreApplication* app = QCoreApplication::instance(); app && manager->thread() != app->thread())
            manager->moveToThread(app->thread());
        return manager;
    }();
    return *instance;
}

const std::vector<OfferedLanguage>& LanguageManager::offeredLanguages()
{
    static const std::vector<OfferedLanguage>& languages = *new std::vector<OfferedLanguage>{
        {QStringLiteral("system"), QString()},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("bg"), QStringLiteral("Български")},
        {QStringLiteral("cs"), QStringLiteral("Čeština")},
        {QStringLiteral("da"), QStringLiteral("Dansk")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("el"), QStringLiteral("Ελληνικά")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("et"), QStringLiteral("Eesti")},
        {QStringLiteral("fi"), QStringLiteral("Suomi")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("ga"), QStringLiteral("Gaeilge")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी")},
        {QStringLiteral("hr"), QStringLiteral("Hrvatski")},
        {QStringLiteral("hu"), QStringLiteral("Magyar")},
        {QStringLiteral("he"), QStringLiteral("עברית")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("lt"), QStringLiteral("Lietuvių")},
        {QStringLiteral("lv"), QStringLiteral("Latviešu")},
        {QStringLiteral("mt"), QStringLiteral("Malti")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("ro"), QStringLiteral("Română")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("sk"), QStringLiteral("Slovenčina")},
        {QStringLiteral("sl"), QStringLiteral("Slovenščina")},
        {QStringLiteral("sv"), QStringLiteral("Svenska")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("zh-Hans"), QStringLiteral("简体中文")},
        {QStringLiteral("ca"), QStringLiteral("Català")},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia")},
        {QStringLiteral("ms"), QStringLiteral("Bahasa Melayu")},
        {QStringLiteral("no"), QStringLiteral("Norsk")},
        {QStringLiteral("th"), QStringLiteral("ไทย")},
        {QStringLiteral("uk"), QStringLiteral("Українська")},
        {QStringLiteral("vi"), QStringLiteral("Tiếng Việt")},
    };
    return languages;
}

bool LanguageManager::isOfferedLanguageCode(const QString& code)
{
    if (code == QLatin1String(kSystem)) return false;
    for (const OfferedLanguage& lang : offeredLanguages()) {
        if (lang.code == code) return true;
    }
    return false;
}

QString LanguageManager::selectedLanguage() const
{
    return defaults_.stringValue(QLatin1String(kSelectedLanguageKey)).value_or(QLatin1String(kSystem));
}

void LanguageManager::setSelectedLanguage(const QString& code)
{
    defaults_.setString(QLatin1String(kSelectedLanguageKey), code);
    // A newer generation makes any cached (or concurrently computed) bundle stale.
    generation_.fetch_add(1);
    cache_.store(nullptr);
    applyLocale(selectedLanguage());
    emit languageChanged();
}

void LanguageManager::applyLocale(const QString& code)
{
    const bool ships = code != QLatin1String(kSystem) && openBundle(code) != nullptr;
    QLocale::setDefault(ships ? QLocale(code) : QLocale::system());
}

Qt::LayoutDirection LanguageManager::layoutDirection() const
{
    const QString code = lookupBundle()->languageCode();
    if (code.isEmpty()) return Qt::LeftToRight;
    return QLocale(code).textDirection();
}

std::vector<OfferedLanguage> LanguageManager::availableLanguages() const
{
    std::vector<OfferedLanguage> out;
    for (const OfferedLanguage& language : offeredLanguages())
        if (language.code == QLatin1String(kSystem) || openBundle(language.code)) out.push_back(language);
    return out;
}

StringBundlePtr LanguageManager::bundle() const
{
    const QString code = selectedLanguage();
    if (code == QLatin1String(kSystem)) return mainBundle();
    // Only offered codes ever become a path into the resources; any other code falls back.
    if (isOfferedLanguageCode(code)) {
        if (StringBundlePtr b = openBundle(code)) return b;
    }
    return mainBundle();
}

StringBundlePtr LanguageManager::lookupBundle() const
{
    const quint64 generation = generation_.load();
    std::shared_ptr<const CacheEntry> cached = cache_.load();
    if (cached && cached->generation == generation) return cached->bundle;
    StringBundlePtr fresh = bundle();
    auto entry = std::make_shared<const CacheEntry>(CacheEntry{generation, fresh});
    // Store only over what we saw; a change of language meanwhile has its own newer generation, so
    // an entry stored late is never taken for the new choice.
    cache_.compare_exchange_strong(cached, std::move(entry));
    return fresh;
}

StringBundlePtr LanguageManager::cachedBundle() const
{
    std::shared_ptr<const CacheEntry> cached = cache_.load();
    if (cached && cached->generation == generation_.load()) return cached->bundle;
    return nullptr;
}

StringBundlePtr LanguageManager::mainBundle() const
{
    {
        std::lock_guard lock(bundlesMutex_);
        if (mainBundle_) return mainBundle_;
    }
    StringBundlePtr chosen;
    for (const QString& uiLanguage : systemLanguages_) {
        if (const auto code = offeredCodeFor(uiLanguage)) {
            chosen = openBundle(*code);
            if (chosen) break;
        }
    }
    if (!chosen) chosen = englishBundle();
    if (!chosen) chosen = std::make_shared<const StringBundle>(QString(), QHash<QString, QString>());
    std::lock_guard lock(bundlesMutex_);
    if (!mainBundle_) mainBundle_ = chosen;
    return mainBundle_;
}

StringBundlePtr LanguageManager::englishBundle() const { return openBundle(QStringLiteral("en")); }

StringBundlePtr LanguageManager::openBundle(const QString& code) const
{
    if (!isOfferedLanguageCode(code)) return nullptr;
    {
        std::lock_guard lock(bundlesMutex_);
        if (const auto it = openedBundles_.find(code); it != openedBundles_.end()) return it->second;
    }
    const QDir folder(resourceRoot_ + QLatin1Char('/') + code + QStringLiteral(".lproj"));
    StringBundlePtr opened;
    if (folder.exists()) opened = std::make_shared<const StringBundle>(code, loadTables(folder));
    std::lock_guard lock(bundlesMutex_);
    return openedBundles_.emplace(code, opened).first->second;
}

}  // namespace tc
