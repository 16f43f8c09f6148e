// Every shipped string table against the English one: the same files, every English key, no key English lacks
// (plural forms of an English key aside), no empty text, and the same specifiers in each text, so that no
// translation can drop, add or retype an argument.
#include "core/l10n.h"
#include "core/language_manager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using tc::L10n;
using tc::LanguageManager;

const QStringList kPluralForms = {QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two"),
                                  QStringLiteral("few"), QStringLiteral("many")};

// A file of a table read as a JSON object; a problem when it is not one.
std::optional<QJsonObject> readTable(const QString& path, QStringList& problems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("%1: cannot be read").arg(path);
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        problems << QStringLiteral("%1: not a JSON object (%2)").arg(path, error.errorString());
        return std::nullopt;
    }
    return doc.object();
}

// The arguments a template uses and the kind each is read as, whatever order or form names them ("%@ %d" and
// "%2$d %1$@" use the same); none for a template that is not valid.
std::optional<std::set<std::pair<qint64, int>>> argumentsOf(const QString& tmpl)
{
    const auto specs = L10n::parseSpecifiers(tmpl);
    if (!specs) return std::nullopt;
    std::set<std::pair<qint64, int>> used;
    for (const L10n::Specifier& s : *specs) used.insert({s.index, int(s.kind)});
    return used;
}

// What is wrong with the table in `other` against the English one in `english` (both "<code>.lproj" folders),
// one line a problem, in a stable order.
QStringList checkTable(const QDir& english, const QDir& other)
{
    QStringList problems;
    const QStringList englishFiles = english.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    const QStringList otherFiles = other.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : otherFiles)
        if (!englishFiles.contains(name)) problems << QStringLiteral("%1: no such English file").arg(name);
    for (const QString& name : englishFiles) {
        if (!otherFiles.contains(name)) {
            problems << QStringLiteral("%1: missing").arg(name);
            continue;
        }
        const auto source = readTable(english.filePath(name), problems);
        const auto table = readTable(other.filePath(name), problems);
        if (!source || !table) continue;
        for (auto it = source->begin(); it != source->end(); ++it) {
            // English's own plural forms ("#one") are optional: a language without that form never reads them.
            if (it.key().contains(QLatin1Char('#'))) continue;
            if (!table->contains(it.key())) problems << QStringLiteral("%1: %2: missing").arg(name, it.key());
        }
        for (auto it = table->begin(); it != table->end(); ++it) {
            const QString key = it.key();
            const qsizetype hash = key.indexOf(QLatin1Char('#'));
            const QString base = hash < 0 ? key : key.left(hash);
            if (!source->contains(base) || (hash >= 0 && !kPluralForms.contains(key.mid(hash + 1)))) {
                problems << QStringLiteral("%1: %2: not an English key").arg(name, key);
                continue;
            }
            const QString text = it.value().toString();
            if (!it.value().isString() || text.trimmed().isEmpty()) {
                problems << QStringLiteral("%1: %2: empty or not a text").arg(name, key);
                continue;
            }
            const QString englishText = source->value(source->contains(key) ? key : base).toString();
            const auto expected = argumentsOf(englishText);
            const auto actual = argumentsOf(text);
            if (!actual) {
                problems << QStringLiteral("%1: %2: invalid specifier in \"%3\"").arg(name, key, text);
            } else if (expected && *expected != *actual) {
                problems << QStringLiteral("%1: %2: specifiers differ from \"%3\"").arg(name, key, englishText);
            }
        }
    }
    return problems;
}

TEST(StringTables, TheCheckNamesEveryKindOfFault)
{
    const QDir root(QStringLiteral(TC_FIXTURES_DIR "/l10n-check"));
    const QStringList problems = checkTable(QDir(root.filePath(QStringLiteral("en.lproj"))),
                                            QDir(root.filePath(QStringLiteral("xx.lproj"))));
    const QStringList expected = {
        QStringLiteral("extra.json: no such English file"),
        QStringLiteral("a.json: b.missing: missing"),
        QStringLiteral("a.json: b.count#lots: not an English key"),
        QStringLiteral("a.json: b.empty: empty or not a text"),
        QStringLiteral("a.json: b.invalid: invalid specifier in \"50 %\""),
        QStringLiteral("a.json: b.kind: specifiers differ from \"%lld files\""),
        QStringLiteral("a.json: b.lost: specifiers differ from \"%@ in %@\""),
        QStringLiteral("a.json: b.unknown: not an English key"),
        QStringLiteral("b.json: missing"),
        QStringLiteral("c.json: not a JSON object"),
    };
    QStringList got = problems;
    // The parser's own words after "not a JSON object" are Qt's, not ours.
    for (QString& line : got) {
        const qsizetype cut = line.indexOf(QLatin1String(" ("));
        if (line.contains(QLatin1String("not a JSON object")) && cut > 0) line.truncate(cut);
        line.remove(root.path() + QLatin1String("/xx.lproj/"));
    }
    std::sort(got.begin(), got.end());
    QStringList want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST(StringTables, EveryShippedTableHasEveryEnglishKeyWithItsSpecifiers)
{
    const QDir root(QStringLiteral(":/l10n"));
    const QDir english(root.filePath(QStringLiteral("en.lproj")));
    ASSERT_TRUE(english.exists());
    const QStringList folders = root.entryList({QStringLiteral("*.lproj")}, QDir::Dirs, QDir::Name);
    for (const QString& folder : folders) {
        if (folder == QLatin1String("en.lproj")) continue;
        const QString code = folder.chopped(6);
        EXPECT_TRUE(LanguageManager::isOfferedLanguageCode(code)) << folder.toStdString() << " is not offered";
        const QStringList problems = checkTable(english, QDir(root.filePath(folder)));
        EXPECT_TRUE(problems.isEmpty()) << folder.toStdString() << ":\n"
                                        << problems.mid(0, 40).join(QLatin1Char('\n')).toStdString()
                                        << (problems.size() > 40 ? "\n…" : "");
    }
}

}  // namespace
