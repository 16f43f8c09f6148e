#include "core/stored_files.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

constexpr qint64 kNow = 1767225600;

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small database with a few pages of rows.
bool makeDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
    ok = ok && sqlite3_exec(db,
                            "CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                            "INSERT INTO t SELECT printf('key-%08d', i), i FROM n;",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Every kind of stored file against every kind of damage: a damaged file is renamed aside with its reason (its
// content kept), a sound one is left alone, and a second look finds nothing more (each is told once).
TEST(StoredFilesTest, DamagedFilesOfEveryKindAreSetAsideWithTheirReason)
{
    struct Kind {
        const char* name;
        StoredFile::Kind kind;
        qint64 maxBytes;
        QByteArray sound;  // empty: a database made by makeDatabase
    };
    const Kind kinds[] = {
        {"storage.json", StoredFile::Kind::json, 32 << 20, "{\"items\": [1, 2, 3]}\n"},
        {"logs.json", StoredFile::Kind::json, 16 << 20, "[{\"message\": \"x\"}]"},
        {"network_history.sqlite", StoredFile::Kind::sqlite, 512 << 20, {}},
    };
    struct Damage {
        const char* name;
        std::function<bool(const QString& path, const Kind& kind)> make;
        const char* tag;     // empty: not damage
        const char* reason;  // the start of the reason
    };
    const Damage damages[] = {
        {"sound",
         [](const QString& path, const Kind& kind) {
             return kind.sound.isEmpty() ? makeDatabase(path) : writeBytes(path, kind.sound);
         },
         "", ""},
        {"missing", [](const QString&, const Kind&) { return true; }, "", ""},
        {"not what it should be", [](const QString& path, const Kind&) { return writeBytes(path, "<html>oops"); },
         nullptr, nullptr},
        {"a FIFO",
         [](const QString& path, const Kind&) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "not-a-file", "it is not a regular file"},
        {"1 GB",
         [](const QString& path, const Kind&) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.resize(1LL << 30);  // sparse: takes no room
         },
         "too-large", "it is larger than"},
        {"a folder", [](const QString& path, const Kind&) { return QDir().mkpath(path); }, "folder", "it is a folder"},
        {"a link", [](const QString& path, const Kind&) { return QFile::link(QStringLiteral("/dev/zero"), path); },
         "link", "it is a symbolic link"},
        {"cut short",
         [](const QString& path, const Kind& kind) {
             if (!kind.sound.isEmpty()) return writeBytes(path, kind.sound.left(kind.sound.size() / 2));
             if (!makeDatabase(path)) return false;
             // Overwrite the middle of the file: pages of the table's tree become garbage.
             QFile file(path);
             if (!file.open(QIODevice::ReadWrite) || file.size() < 16384) return false;
             file.seek(file.size() / 2);
             return file.write(QByteArray(8192, '\x5a')) == 8192;
         },
         nullptr, nullptr},
    };
    for (const Kind& kind : kinds) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(kind.name) + ": " + damage.name);
            test::TempDir dir;
            const QString path = dir.file(QString::fromUtf8(kind.name));
            ASSERT_TRUE(damage.make(path, kind));
            const bool isJson = kind.kind == StoredFile::Kind::json;
            // The content damage depends on the kind.
            const QString tag = damage.tag ? QString::fromUtf8(damage.tag) : isJson ? "not-json" : "damaged-sqlite";
            const QString reason = damage.reason ? QString::fromUtf8(damage.reason)
                                   : isJson      ? "it is not JSON ("
                                                 : "it is a damaged SQLite database (";
            struct stat before {};
            const bool regular = ::lstat(QFile::encodeName(path).constData(), &before) == 0 && S_ISREG(before.st_mode);
            const QByteArray content = regular && before.st_size < (1 << 20) ? readBytes(path) : QByteArray();

            const StoredFile file{path, kind.kind, kind.maxBytes};
            const auto found = setAsideDamagedFiles({file}, kNow);
            if (tag.isEmpty()) {
                EXPECT_TRUE(found.empty()) << found.front().reason.toStdString();
                EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                          QString::fromUtf8(damage.name) == "missing" ? 0 : 1);
                continue;
            }
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].path, path);
            EXPECT_TRUE(found[0].reason.startsWith(reason)) << found[0].reason.toStdString();
            EXPECT_EQ(found[0].aside, path + "." + tag + "-" + QString::number(kNow));
            EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink()) << "moved away, not left in place";
            EXPECT_TRUE(QFileInfo::exists(found[0].aside) || QFileInfo(found[0].aside).isSymLink());
            if (!content.isEmpty()) {
                EXPECT_EQ(readBytes(found[0].aside), content) << "kept as it was";
            }
            EXPECT_TRUE(setAsideDamagedFiles({file}, kNow).empty()) << "told once";
        }
    }
}

TEST(StoredFilesTest, AnEarlierFileSetAsideIsNeverReplaced)
{
    test::TempDir dir;
    const QString path = dir.file("growth.json");
    const StoredFile file{path, StoredFile::Kind::json, 1 << 20};
    ASSERT_TRUE(writeBytes(path, "first"));
    ASSERT_EQ(setAsideDamagedFiles({file}, kNow).front().aside, path + ".not-json-" + QString::number(kNow));
    ASSERT_TRUE(writeBytes(path, "second"));
    EXPECT_EQ(setAsideDamagedFiles({file}, kNow).front().aside, path + ".not-json-" + QString::number(kNow) + "-2");
    EXPECT_EQ(readBytes(path + ".not-json-" + QString::number(kNow)), QByteArray("first"));
}

TEST(StoredFilesTest, AFolderIsListedByItsOwnNamesOnly)
{
    test::TempDir dir;
    for (const char* name : {"b.json", "a.json", ".a.json.tmp-x1Y2z3", "notes.txt", "c.json.not-json-1"})
        ASSERT_TRUE(writeBytes(dir.file(name), "{}"));
    QStringList names;
    for (const StoredFile& f : storedFilesIn(dir.path(), ".json", StoredFile::Kind::json, 1))
        names << QFileInfo(f.path).fileName();
    EXPECT_EQ(names, QStringList({"a.json", "b.json"}));
    ASSERT_TRUE(QFile::link(dir.path(), dir.file("link")));
    EXPECT_TRUE(storedFilesIn(dir.file("link"), ".json", StoredFile::Kind::json, 1).empty());
}

}  // namespace
}  // namespace tc
