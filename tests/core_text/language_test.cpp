#include "core/l10n.h"
#include "core/language_manager.h"
#include "platform/defaults.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using tc::L10n;
using tc::LanguageManager;
using tc::UserDefaults;

const QString kFixtureRoot = QStringLiteral(TC_FIXTURES_DIR "/l10n");

// A manager over its own defaults file and the fixture tables (en, de, fr, and a non-offered xx).
class LanguageFixture : public ::testing::Test {
protected:
    std::unique_ptr<LanguageManager> makeManager(QStringList systemLanguages = {QStringLiteral("en-US")},
                                                 QString root = kFixtureRoot)
    {
        return std::make_unique<LanguageManager>(defaults, std::move(root), std::move(systemLanguages));
    }

    // The default locale the choice sets (Qt's own texts and formats follow it).
    static QLocale::Language localeLanguage() { return QLocale().language(); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    tc::test::TempDir dir;
    UserDefaults defaults{dir.file(QStringLiteral("defaults.json"))};
};

TEST_F(LanguageFixture, NoChoiceFollowsTheSystem)
{
    QLocale::setDefault(QLocale(QLocale::French));
    auto manager = makeManager({QStringLiteral("de-DE"), QStringLiteral("en-US")});

    EXPECT_EQ(manager->selectedLanguage(), QStringLiteral("system"));
    EXPECT_EQ(QLocale(), QLocale::system());
    EXPECT_EQ(manager->bundle(), manager->mainBundle());
    EXPECT_EQ(manager->mainBundle()->languageCode(), QStringLiteral("de"));
    EXPECT_EQ(manager->cachedBundle(), nullptr);
    EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.greeting")), QStringLiteral("Hallo"));
    EXPECT_EQ(manager->cachedBundle(), manager->mainBundle());
}

TEST_F(LanguageFixture, MainBundleIsTheFirstSystemLanguageWithATable)
{
    struct Case {
        QStringList systemLanguages;
        const char* expectedCode;
    };
    const Case cases[] = {
        {{"de-DE", "fr-FR"}, "de"},
        {{"ja-JP", "fr-CA", "de"}, "fr"},  // no ja table
        {{"ja"}, "en"},                    // nothing fits: English
        {{"xx"}, "en"},                    // a folder, but not an offered language
        {{"zh-Hans-CN", "de_AT"}, "de"},   // no zh-Hans table; "_" separates too
        {{"DE-ch"}, "de"},
        {{}, "en"},
    };
    for (const Case& c : cases) {
        auto manager = makeManager(c.systemLanguages);
        EXPECT_EQ(manager->mainBundle()->languageCode(), QString::fromLatin1(c.expectedCode))
            << c.systemLanguages.join(',').toStdString();
    }
}

TEST_F(LanguageFixture, ChoosingALanguageStoresItAndSwitchesTables)
{
    auto manager = makeManager();
    EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.greeting")), QStringLiteral("Hello"));
    ASSERT_NE(manager->cachedBundle(), nullptr);

    manager->setSelectedLanguage(QStringLiteral("de"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("appLanguage")), QStringLiteral("de"));
    EXPECT_EQ(localeLanguage(), QLocale::German);
    EXPECT_EQ(manager->cachedBundle(), nullptr);
    EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.greeting")), QStringLiteral("Hallo"));
    EXPECT_EQ(manager->cachedBundle()->languageCode(), QStringLiteral("de"));

    manager->setSelectedLanguage(QStringLiteral("system"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("appLanguage")), QStringLiteral("system"));
    EXPECT_EQ(QLocale(), QLocale::system());
    EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.greeting")), QStringLiteral("Hello"));
    EXPECT_EQ(manager->cachedBundle(), manager->mainBundle());
}

TEST_F(LanguageFixture, CodesWithoutAnOfferedFolderUseTheMainBundleButAreStored)
{
    auto manager = makeManager({QStringLiteral("fr")});
    const QString codes[] = {QStringLiteral("it"), QStringLiteral("xx"), QStringLiteral("../l10n/de"),
                             QStringLiteral("de.lproj/.."), QString()};
    for (const QString& code : codes) {
        manager->setSelectedLanguage(code);
        EXPECT_EQ(manager->selectedLanguage(), code);
        EXPECT_EQ(QLocale(), QLocale::system());  // no table: the system's locale, not the code's
        EXPECT_EQ(manager->bundle(), manager->mainBundle()) << code.toStdString();
        EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.greeting")), QStringLiteral("Bonjour"));
    }
}

TEST_F(LanguageFixture, EverySetAnnouncesOnceAfterStoring)
{
    auto manager = makeManager();
    QStringList seen;
    QObject::connect(manager.get(), &LanguageManager::languageChanged, manager.get(), [&] {
        seen << defaults.stringValue(QStringLiteral("appLanguage")).value_or(QStringLiteral("?"));
    });
    manager->setSelectedLanguage(QStringLiteral("fr"));
    manager->setSelectedLanguage(QStringLiteral("fr"));
    manager->setSelectedLanguage(QStringLiteral("system"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("fr"), QStringLiteral("fr"), QStringLiteral("system")}));
}

TEST_F(LanguageFixture, CreationAppliesAStoredChoice)
{
    defaults.setString(QStringLiteral("appLanguage"), QStringLiteral("fr"));
    auto manager = makeManager();
    EXPECT_EQ(localeLanguage(), QLocale::French);
    EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.greeting")), QStringLiteral("Bonjour"));
}

TEST_F(LanguageFixture, TablesOfAFolderAreMerged)
{
    auto manager = makeManager();
    // A second file of the same folder adds its keys; values that are not texts are skipped.
    EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.secondArea")), QStringLiteral("From a second file"));
    EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.notText")), QStringLiteral("test.notText"));
    // A damaged file does not spoil the rest of its folder.
    manager->setSelectedLanguage(QStringLiteral("fr"));
    EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.greeting")), QStringLiteral("Bonjour"));
}

TEST_F(LanguageFixture, LookupsOnOtherThreadsSeeWholeBundles)
{
    auto manager = makeManager();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const QString greeting = L10n::string(*manager, QStringLiteral("test.greeting"));
                if (greeting != QLatin1String("Hello") && greeting != QLatin1String("Hallo") &&
                    greeting != QLatin1String("Bonjour"))
                    ++wrong;
            }
        });
    }
    const QString codes[] = {QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("system")};
    for (int i = 0; i < 30; ++i) manager->setSelectedLanguage(codes[i % 3]);
    manager->setSelectedLanguage(QStringLiteral("fr"));
    stop = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Whatever the readers cached meanwhile, the last choice wins.
    EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.greeting")), QStringLiteral("Bonjour"));
}

TEST_F(LanguageFixture, FormatFallsBackToEnglishThenStrips)
{
    auto manager = makeManager();
    manager->setSelectedLanguage(QStringLiteral("de"));
    const auto format = [&](const char* key, const L10n::Args& args) {
        return L10n::format(*manager, QString::fromLatin1(key), args);
    };
    const auto n = [](qint64 v) { return L10n::Arg(v); };
    const L10n::Arg twoGB(QStringLiteral("2 GB"));

    // Unknown keys read as the key, with or without arguments.
    EXPECT_EQ(format("no.such.key", {}), QStringLiteral("no.such.key"));
    EXPECT_EQ(format("no.such.key", {n(1)}), QStringLiteral("no.such.key"));
    // No arguments: the template as it is, even when its specifiers would not fit.
    EXPECT_EQ(format("test.percent", {}), QStringLiteral("100%%"));
    EXPECT_EQ(format("test.freed", {}), QStringLiteral("%d Dateien: %d freigegeben"));
    EXPECT_EQ(format("test.brokenEverywhere", {}), QStringLiteral("Größe %k"));
    EXPECT_EQ(format("test.percent", {n(1)}), QStringLiteral("100%"));
    // The German template fits.
    EXPECT_EQ(format("test.freed", {n(3), n(4)}), QStringLiteral("3 Dateien: 4 freigegeben"));
    EXPECT_EQ(format("test.cpu", {L10n::Arg(12.25)}), QStringLiteral("12.2 %"));
    // It does not, the English one does.
    EXPECT_EQ(format("test.freed", {twoGB, n(3)}), QStringLiteral("Freed 2 GB in 3 files"));
    EXPECT_EQ(format("test.swapped", {n(5), L10n::Arg(QStringLiteral("x"))}), QStringLiteral("x 5"));
    // Neither fits: the English template without its specifiers.
    EXPECT_EQ(format("test.freed", {n(3)}), QStringLiteral("Freed  in  files"));
    EXPECT_EQ(format("test.cpu", {n(12)}), QStringLiteral("%"));
    EXPECT_EQ(format("test.brokenEverywhere", {n(1)}), QStringLiteral("Size  of k"));
    // A German-only text without specifiers fits any arguments.
    EXPECT_EQ(format("test.onlyGerman", {n(1)}), QStringLiteral("Nur auf Deutsch"));

    manager->setSelectedLanguage(QStringLiteral("en"));
    EXPECT_EQ(format("test.freed", {n(3), n(4)}), QStringLiteral("Freed  in  files"));
    EXPECT_EQ(L10n::englishTemplate(*manager, QStringLiteral("test.onlyGerman")), std::nullopt);
}

// A count picks the plural form of its text by the rules of the text's language; a table without the form
// gives its plain text, and a language without the key gives English in English's form.
TEST_F(LanguageFixture, CountsPickThePluralFormOfTheirLanguage)
{
    auto manager = makeManager();
    struct Case {
        const char* language;
        const char* key;
        L10n::Args args;
        const char* expected;
    };
    const auto n = [](qint64 v) { return L10n::Arg(v); };
    const Case cases[] = {
        {"en", "test.files", {n(1)}, "1 file"},
        {"en", "test.files", {n(0)}, "0 files"},
        {"en", "test.files", {n(2)}, "2 files"},
        {"en", "test.files", {n(11)}, "11 files"},
        {"en", "test.filesIn", {L10n::Arg(QStringLiteral("Downloads")), n(1)}, "1 file in Downloads"},
        {"en", "test.filesIn", {L10n::Arg(QStringLiteral("Downloads")), n(3)}, "3 files in Downloads"},
        {"en", "test.onlyOther", {n(1)}, "1 items"},  // no form of its own: the plain text
        {"en", "test.freed", {L10n::Arg(QStringLiteral("2 GB")), n(1)}, "Freed 2 GB in 1 files"},
        {"fr", "test.files", {n(0)}, "0 fichier"},  // French: 0 and 1 take the singular
        {"fr", "test.files", {n(1)}, "1 fichier"},
        {"fr", "test.files", {n(2)}, "2 fichiers"},
        {"fr", "test.files", {n(1'000'000)}, "1000000 de fichiers"},
        {"fr", "test.filesIn", {L10n::Arg(QStringLiteral("Downloads")), n(1)}, "1 file in Downloads"},
        {"de", "test.files", {n(1)}, "1 file"},  // no German table for it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.key + " -> " + c.expected);
        manager->setSelectedLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(L10n::format(*manager, QString::fromLatin1(c.key), c.args), QString::fromUtf8(c.expected));
    }
    // No arguments: the plain text.
    EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.files")), QStringLiteral("%lld files"));

    EXPECT_EQ(L10n::pluralCategory(QStringLiteral("en"), 1), QStringLiteral("one"));
    EXPECT_EQ(L10n::pluralCategory(QStringLiteral("cs"), 3), QStringLiteral("few"));
    EXPECT_EQ(L10n::pluralCategory(QStringLiteral("ar"), 2), QStringLiteral("two"));
    EXPECT_EQ(L10n::pluralCategory(QStringLiteral("ja"), 1), QStringLiteral("other"));
}

TEST_F(LanguageFixture, WithoutEnglishTheTemplateItselfIsStripped)
{
    tc::test::TempDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("de.lproj")));
    ASSERT_TRUE(QFile::copy(kFixtureRoot + QStringLiteral("/de.lproj/Localizable.json"),
                            root.file(QStringLiteral("de.lproj/Localizable.json"))));
    auto manager = makeManager({QStringLiteral("en-US")}, root.path());
    EXPECT_EQ(manager->englishBundle(), nullptr);
    EXPECT_EQ(manager->mainBundle()->size(), 0);
    EXPECT_EQ(L10n::string(*manager, QStringLiteral("test.greeting")), QStringLiteral("test.greeting"));

    manager->setSelectedLanguage(QStringLiteral("de"));
    EXPECT_EQ(L10n::format(*manager, QStringLiteral("test.freed"), {L10n::Arg(QStringLiteral("x"))}),
              QStringLiteral(" Dateien:  freigegeben"));
}

TEST(LanguageShared, ReadsTheBuiltInTables)
{
    LanguageManager& shared = LanguageManager::shared();
    EXPECT_EQ(&shared, &LanguageManager::shared());
    EXPECT_NE(shared.englishBundle(), nullptr);  // the English table is built into the program
    EXPECT_EQ(L10n::string(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
    EXPECT_EQ(L10n::format(QStringLiteral("no.such.key"), {L10n::arg(1)}), QStringLiteral("no.such.key"));
}

// Only languages whose tables ship are offered for choosing.
TEST_F(LanguageFixture, AvailableLanguagesAreThoseWithTables)
{
    auto manager = makeManager();
    QStringList codes;
    for (const tc::OfferedLanguage& language : manager->availableLanguages()) codes << language.code;
    EXPECT_EQ(codes, (QStringList{"system", "en", "de", "fr", "he"}));  // not "xx": no offered language
    // The program's own: every table it ships, in the picker's order, and nothing else.
    QStringList shipped{QStringLiteral("system")};
    for (const tc::OfferedLanguage& language : LanguageManager::offeredLanguages())
        if (QDir(QStringLiteral(":/l10n/%1.lproj").arg(language.code)).exists()) shipped << language.code;
    codes.clear();
    for (const tc::OfferedLanguage& language : LanguageManager::shared().availableLanguages()) codes << language.code;
    EXPECT_EQ(codes, shipped);
    EXPECT_TRUE(codes.contains(QStringLiteral("en")));
    // Every language the picker lists has its table: all forty rows are offered.
    EXPECT_EQ(LanguageManager::offeredLanguages().size(), size_t(40));
    EXPECT_EQ(size_t(codes.size()), LanguageManager::offeredLanguages().size());
}

// A language written from right to left lays the window out from the right; "system" follows the table it reads.
TEST_F(LanguageFixture, RightToLeftLanguagesMirrorTheLayout)
{
    auto manager = makeManager();
    EXPECT_EQ(manager->layoutDirection(), Qt::LeftToRight);
    manager->setSelectedLanguage(QStringLiteral("he"));
    EXPECT_EQ(manager->layoutDirection(), Qt::RightToLeft);
    manager->setSelectedLanguage(QStringLiteral("de"));
    EXPECT_EQ(manager->layoutDirection(), Qt::LeftToRight);
    manager->setSelectedLanguage(QStringLiteral("ar"));  // no table: English, left to right
    EXPECT_EQ(manager->layoutDirection(), Qt::LeftToRight);
    auto hebrewSystem = makeManager({QStringLiteral("he-IL")});
    hebrewSystem->setSelectedLanguage(QStringLiteral("system"));
    EXPECT_EQ(hebrewSystem->layoutDirection(), Qt::RightToLeft);
}

TEST(LanguageOffered, HasFortyCodesSystemFirst)
{
    const auto& languages = LanguageManager::offeredLanguages();
    ASSERT_EQ(languages.size(), 40u);
    EXPECT_EQ(languages.front().code, QStringLiteral("system"));
    EXPECT_TRUE(languages.front().name.isEmpty());
    EXPECT_EQ(languages[1].code, QStringLiteral("en"));
    EXPECT_EQ(languages.back().name, QStringLiteral("Tiếng Việt"));
    EXPECT_TRUE(LanguageManager::isOfferedLanguageCode(QStringLiteral("zh-Hans")));
    EXPECT_FALSE(LanguageManager::isOfferedLanguageCode(QStringLiteral("system")));
    EXPECT_FALSE(LanguageManager::isOfferedLanguageCode(QStringLiteral("zh")));
}

}  // namespace
