#pragma once

// The user's choice of interface language and the string tables that texts are looked up in.
//
// String tables live in a resource root (":/l10n" in the application) as one folder per language,
// "<code>.lproj", whose *.json files are flat JSON objects key -> text, merged into one table.
// The "main" table follows the system languages: the first entry of the system's UI languages that
// has a folder ("de-DE" -> "de"), else English, else no table at all (lookups answer the key).

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tc {

class UserDefaults;

// One language's merged string table. Immutable once built; shared between threads.
class StringBundle {
public:
    StringBundle(QString languageCode, QHash<QString, QString> strings);

    // The language folder it came from ("de"); empty for the bundle that has no table.
    const QString& languageCode() const { return code_; }
    // The text of key, or none when the table lacks it.
    std::optional<QString> lookup(const QString& key) const;
    qsizetype size() const { return strings_.size(); }

private:
    QString code_;
    QHash<QString, QString> strings_;
};

using StringBundlePtr = std::shared_ptr<const StringBundle>;

// One offered interface language: its code and its name in that language.
struct OfferedLanguage {
    QString code;
    QString name;
};

class LanguageManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kSelectedLanguageKey = "appLanguage";
    static constexpr const char* kSystem = "system";

    // Builds a manager over `defaults` (kept by reference; must outlive the manager), the string
    // tables under `resourceRoot` (a folder or a Qt resource path such as ":/l10n"), and the
    // system's UI languages (nullopt: QLocale::system().uiLanguages()). Applies the stored choice to the
    // program's and Qt's default locale at once, as every start does.
    explicit LanguageManager(UserDefaults& defaults, QString resourceRoot = QStringLiteral(":/l10n"),
                             std::optional<QStringList> systemLanguages = std::nullopt, QObject* parent = nullptr);

    // The process-wide instance over the standard user defaults and the built-in tables; created on
    // first use and never destroyed. It belongs to the main thread.
    static LanguageManager& shared();

    // The 40 offered languages in display order; the first is "system" with an empty name.
    static const std::vector<OfferedLanguage>& offeredLanguages();
    // True when code is one of the offered codes other than "system".
    static bool isOfferedLanguageCode(const QString& code);
    // The offered languages whose string table ships (in offeredLanguages() order), "system" first: only these
    // can be chosen to any effect.
    std::vector<OfferedLanguage> availableLanguages() const;

    // The stored choice ("appLanguage"), or "system" when none is stored or it is not a text.
    QString selectedLanguage() const;

    // Stores code under "appLanguage" (any code, unchecked), clears the cached bundle, sets the default
    // locale (QLocale::setDefault: Qt's own texts, formats of the language) to the code when its table ships,
    // else to the system's, then emits languageChanged() once. Main thread.
    void setSelectedLanguage(const QString& code);

    // The bundle for the current choice, computed afresh: the main bundle for "system"; the folder
    // of an offered code when it exists; otherwise the main bundle.
    StringBundlePtr bundle() const;

    // The bundle texts are looked up in: the cached one when it belongs to the current choice, else
    // bundle(), which becomes the cache. Safe from any thread: a lookup racing a change of language
    // gets either the old or the new bundle, whole.
    StringBundlePtr lookupBundle() const;

    // The cached bundle, or null when none is cached (after creation and after every change).
    StringBundlePtr cachedBundle() const;

    // The bundle that follows the system languages (see the top of this file). Never null; its table
    // is empty when there is no string table at all.
    StringBundlePtr mainBundle() const;

    // The English folder's bundle, or null when the resources have no en.lproj folder.
    StringBundlePtr englishBundle() const;

    // The direction the window is laid out in for the texts shown: right to left for a table of a language
    // written that way (Arabic, Hebrew), else left to right.
    Qt::LayoutDirection layoutDirection() const;

signals:
    // The choice was set (also when set to the same code again).
    void languageChanged();

private:
    struct CacheEntry {
        quint64 generation;
        StringBundlePtr bundle;
    };

    void applyLocale(const QString& code);
    // The folder's bundle for an offered code (cached per code, since the tables never change while
    // running); null when the folder does not exist.
    StringBundlePtr openBundle(const QString& code) const;

    UserDefaults& defaults_;
    QString resourceRoot_;
    QStringList systemLanguages_;

    std::atomic<quint64> generation_{0};
    mutable std::atomic<std::shared_ptr<const CacheEntry>> cache_;

    mutable std::mutex bundlesMutex_;
    mutable std::map<QString, StringBundlePtr> openedBundles_;  // null entry: folder missing
    mutable StringBundlePtr mainBundle_;
};

}  // namespace tc
