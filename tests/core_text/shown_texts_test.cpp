// The texts this application shows on Linux never state a fact of another operating system: no "Mac", "macOS",
// "Finder", "~/Library", "System Settings" or "Full Disk Access". A text may keep such words only with a reason
// below; an entry whose text no longer needs it fails, so the list only shrinks.

#include "tests/core_text/source_literals.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

const QRegularExpression& macOSFact()
{
    static const QRegularExpression re(
        QStringLiteral(R"(\bMac\b|macOS|\bFinder\b|~/Library|System Settings|System Preferences|Full Disk Access)"));
    return re;
}

// Keys of the English tables that keep such a word, and why.
const std::map<QString, const char*>& allowedKeys()
{
    static const std::map<QString, const char*> keys{
        {"network.firewall.settingsPath",
         "the hint under the Mac firewall's details, hidden for a Linux host firewall"},
        {"onboarding.openSystemSettings", "shown only where file access is a separate permission; Linux has none"},
    };
    return keys;
}

// Texts written in the code that keep such a word: the file and a piece of the text, and why.
struct AllowedLiteral {
    const char* file;
    const char* text;
    const char* reason;
};

const std::vector<AllowedLiteral>& allowedLiterals()
{
    static const std::vector<AllowedLiteral> literals{
        {"core/privacy/tcc_database_reader.cpp", "Full Disk Access", "reworded by the Linux checks (privacy)"},
        {"core/privacy/permission_grants.cpp", "Full Disk Access", "reworded by the Linux checks (privacy)"},
        {"compatibility/compat_records.cpp", "macOS ",
         "the name of a machine profile recorded without a system name, as profiles made on a Mac are stored"},
        {"compatibility/app_verdict.cpp", "macOS ", "reworded by the Linux checks (compatibility)"},
        {"compatibility/software_catalog.cpp", "macOS 1",
         "the macOS versions a program's publisher requires, judged by the Linux checks (compatibility)"},
        {"network/firewall/network_filter_manager.cpp", "macOS should now show",
         "a log line of the filter's activation, reworded with the firewall's Linux activation"},
        {"network/firewall/network_filter_manager.cpp", "allow in System Settings",
         "a log line of the filter's activation, reworded with the firewall's Linux activation"},
        {"storage/growth/growth_sources.cpp", "~/Library/",
         "where the growth sources are on macOS: nothing is found there on Linux, so no row shows them; their "
         "Linux places belong with the other storage places"},
    };
    return literals;
}

TEST(ShownTexts, EnglishTablesStateNoFactOfAnotherSystem)
{
    const QDir tables(QStringLiteral(":/l10n/en.lproj"));
    const QStringList files = tables.entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    std::map<QString, QString> texts;
    for (const QString& name : files) {
        QFile file(tables.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.begin(); it != object.end(); ++it) texts.emplace(it.key(), it.value().toString());
    }
    for (const auto& [key, text] : texts) {
        const bool allowed = allowedKeys().count(key) > 0;
        if (!allowed) {
            EXPECT_FALSE(macOSFact().match(text).hasMatch()) << key.toStdString() << ": " << text.toStdString();
        }
    }
    for (const auto& [key, reason] : allowedKeys()) {
        const auto it = texts.find(key);
        EXPECT_TRUE(it != texts.end() && macOSFact().match(it->second).hasMatch())
            << key.toStdString() << " (" << reason << ") no longer needs its place on the list";
    }
}

// Texts of the code: every string literal with a blank in it (labels, messages, descriptions; keys and
// identifiers have none) or a home-relative path, outside comments, in the folders the application is built from.
TEST(ShownTexts, TextsInTheCodeStateNoFactOfAnotherSystem)
{
    std::map<std::pair<QString, QString>, bool> used;
    for (const AllowedLiteral& a : allowedLiterals())
        used[{QString::fromLatin1(a.file), QString::fromUtf8(a.text)}] = false;
    const int scanned = tc::test::forEachProgramSource([&](const QString& relative, const QString& source) {
        tc::test::forEachLiteralIn(source, [&](int lineNumber, const QString& text) {
            if (!text.contains(QLatin1Char(' ')) && !text.contains(QLatin1String("~/Library"))) return;
            if (!macOSFact().match(text).hasMatch()) return;
            bool allowed = false;
            for (auto& [entry, seen] : used) {
                if (entry.first == relative && text.contains(entry.second)) {
                    seen = true;
                    allowed = true;
                }
            }
            EXPECT_TRUE(allowed) << relative.toStdString() << ':' << lineNumber << ": " << text.toStdString();
        });
    });
    EXPECT_GT(scanned, 100);
    for (const auto& [entry, seen] : used)
        EXPECT_TRUE(seen) << entry.first.toStdString() << " \"" << entry.second.toStdString()
                          << "\" no longer needs its place on the list";
}

}  // namespace
