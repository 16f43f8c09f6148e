#include "platform/defaults.h"
#include "platform/defaults_codec.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <future>
#include <limits>
#include <sys/stat.h>
#include <thread>

namespace tc {
namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeRaw(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct FileId {
    ino_t inode = 0;
    qint64 mtimeNs = 0;
    bool operator==(const FileId&) const = default;
};
FileId fileId(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

QStringList sideFiles(const QString& defaultsPath)
{
    return QDir(defaultsPath + ".d").entryList(QDir::Files | QDir::Hidden);
}

class DefaultsTest : public ::testing::Test {
protected:
    test::TempDir tmp;
    QString path = tmp.file("conf/defaults.json");
    QStringList problems;

    std::unique_ptr<UserDefaults> make()
    {
        auto d = std::make_unique<UserDefaults>(path);
        d->setProblemReporter([this](const QString& p) { problems << p; });
        return d;
    }
};

// Collects valueChanged emissions of one object.
struct ChangeLog {
    QStringList keys;
    explicit ChangeLog(UserDefaults& d)
    {
        QObject::connect(&d, &UserDefaults::valueChanged, [this](const QString& k) { keys << k; });
    }
};

TEST_F(DefaultsTest, EveryTypeSurvivesAFreshRead)
{
    const qint64 big = (qint64(1) << 62) + 1;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1738343109123, QTimeZone::utc());
    const QDateTime early = QDateTime::fromMSecsSinceEpoch(-86400000LL * 365 * 40 + 7, QTimeZone::utc());
    QByteArray binary;
    for (int i = 0; i < 256; ++i) binary.append(char(i));
    const QJsonArray array{1, "two", QJsonObject{{"three", 3.5}}};
    const QJsonObject object{{"a", true}, {"b", QJsonArray{}}};
    const QJsonObject lookalike{{"$date", 5}};
    {
        auto d = make();
        d->setBool("bool", true);
        d->setBool("false", false);
        d->setInt("big", big);
        d->setInt("min", std::numeric_limits<qint64>::min());
        d->setInt("max", std::numeric_limits<qint64>::max());
        d->setDouble("one", 1.0);
        d->setDouble("tenth", 0.1);
        d->setDouble("huge", 1e300);
        d->setDouble("tiny", 5e-324);
        d->setDouble("twoTo62", 4611686018427387904.0);
        d->setString("string", QString::fromUtf8("Grüße \"quoted\" ✓"));
        d->setString("empty", "");
        d->setData("bytes", binary);
        d->setData("noBytes", QByteArray());
        d->setDate("date", date);
        d->setDate("early", early);
        d->setArray("array", array);
        d->setObject("object", object);
        d->setObject("lookalike", lookalike);
    }
    auto d = make();
    EXPECT_EQ(d->boolValue("bool"), true);
    EXPECT_EQ(d->boolValue("false"), false);
    EXPECT_EQ(d->intValue("big"), big);
    EXPECT_EQ(d->intValue("min"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(d->intValue("max"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(d->doubleValue("one"), 1.0);
    EXPECT_EQ(d->intValue("one"), std::nullopt) << "1.0 stays a double";
    EXPECT_EQ(d->doubleValue("tenth"), 0.1);
    EXPECT_EQ(d->doubleValue("huge"), 1e300);
    EXPECT_EQ(d->doubleValue("tiny"), 5e-324);
    EXPECT_EQ(d->doubleValue("twoTo62"), 4611686018427387904.0);
    EXPECT_EQ(d->intValue("twoTo62"), std::nullopt);
    EXPECT_EQ(d->stringValue("string"), QString::fromUtf8("Grüße \"quoted\" ✓"));
    EXPECT_EQ(d->stringValue("empty"), QString());
    EXPECT_EQ(d->dataValue("bytes"), binary);
    EXPECT_EQ(d->dataValue("noBytes"), QByteArray());
    EXPECT_EQ(d->dateValue("date"), date);
    EXPECT_EQ(d->dateValue("early"), early);
    EXPECT_EQ(d->dateValue("date")->timeSpec(), Qt::UTC);
    EXPECT_EQ(d->arrayValue("array"), array);
    EXPECT_EQ(d->objectValue("object"), object);
    EXPECT_EQ(d->objectValue("lookalike"), lookalike) << "an object is never mistaken for a tagged value";
    EXPECT_EQ(d->dateValue("lookalike"), std::nullopt);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();

    // The stored forms are the documented ones.
    const QJsonObject file = QJsonDocument::fromJson(readFile(path)).object();
    EXPECT_EQ(file.value("big").toInteger(), big);
    EXPECT_EQ(file.value("one"), QJsonObject({{"$double", 1}}));
    EXPECT_EQ(file.value("bytes").toObject().value("$base64").toString(), QString::fromLatin1(binary.toBase64()));
    EXPECT_EQ(file.value("date").toObject().value("$date").toDouble(), (1738343109123 - 978307200000) / 1000.0);
}

TEST_F(DefaultsTest, MissingKeysAndWrongTypesReadAsAbsent)
{
    auto d = make();
    d->setString("s", "text");
    d->setInt("i", 3);
    d->setDouble("d", 2.5);
    d->setBool("b", true);
    d->setDate("t", QDateTime::currentDateTimeUtc());
    d->setData("x", "bytes");
    d->setArray("a", QJsonArray{1});

    for (const char* key : {"missing", "s", "i", "d", "b", "t", "x", "a"}) {
        SCOPED_TRACE(key);
        const QString k = key;
        EXPECT_EQ(d->boolValue(k).has_value(), k == "b");
        EXPECT_EQ(d->intValue(k).has_value(), k == "i");
        EXPECT_EQ(d->doubleValue(k).has_value(), k == "i" || k == "d") << "integers read as doubles too";
        EXPECT_EQ(d->stringValue(k).has_value(), k == "s");
        EXPECT_EQ(d->dateValue(k).has_value(), k == "t");
        EXPECT_EQ(d->dataValue(k).has_value(), k == "x");
        EXPECT_EQ(d->arrayValue(k).has_value(), k == "a");
        EXPECT_EQ(d->objectValue(k).has_value(), false);
        EXPECT_EQ(d->contains(k), k != "missing");
    }
    EXPECT_TRUE(d->rawValue("missing").isUndefined());
    EXPECT_EQ(d->boolValue("missing").value_or(true), true);
}

TEST_F(DefaultsTest, HandWrittenAndDamagedValues)
{
    writeRaw(path, R"({"half": 0.5, "whole": 7, "badBase64": {"$base64": "!!"}, "badDate": {"$date": "x"},
        "farDate": {"$date": 1e300}, "badDouble": {"$double": "1"}, "nul": null, "other": {"$unknown": 1}})");
    auto d = make();
    EXPECT_EQ(d->doubleValue("half"), 0.5);
    EXPECT_EQ(d->intValue("half"), std::nullopt);
    EXPECT_EQ(d->intValue("whole"), 7);
    EXPECT_EQ(d->dataValue("badBase64"), std::nullopt);
    EXPECT_EQ(d->dateValue("badDate"), std::nullopt);
    EXPECT_EQ(d->dateValue("farDate"), std::nullopt);
    EXPECT_EQ(d->doubleValue("badDouble"), std::nullopt);
    EXPECT_TRUE(d->contains("nul"));
    EXPECT_TRUE(d->rawValue("nul").isNull());
    EXPECT_EQ(d->objectValue("other"), QJsonObject({{"$unknown", 1}}));
}

TEST_F(DefaultsTest, RefusedValuesKeepTheOldOne)
{
    auto d = make();
    d->setDouble("d", 1.5);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) d->setDouble("d", bad);
    d->setDate("t", QDateTime());
    EXPECT_EQ(d->doubleValue("d"), 1.5);
    EXPECT_FALSE(d->contains("t"));
    EXPECT_EQ(problems.size(), 3);
}

TEST_F(DefaultsTest, OwnWritesSignalOnlyRealChanges)
{
    auto d = make();
    ChangeLog log(*d);
    d->setInt("n", qint64(1) << 62);
    d->setInt("n", (qint64(1) << 62) + 1);  // differs only beyond double precision
    const FileId before = fileId(path);
    d->setInt("n", (qint64(1) << 62) + 1);  // same value: no write, no signal
    EXPECT_EQ(fileId(path), before);
    d->setDouble("n", double((qint64(1) << 62) + 1));  // same number as a double: a change of type
    d->remove("n");
    d->remove("n");
    d->setRaw("r", QJsonValue(QJsonValue::Null));
    d->setRaw("r", QJsonValue(QJsonValue::Undefined));
    EXPECT_EQ(log.keys, QStringList({"n", "n", "n", "n", "r", "r"}));
    EXPECT_FALSE(d->contains("r"));
}

TEST_F(DefaultsTest, TwoInstancesSeeEachOthersWrites)
{
    auto a = make();
    auto b = make();
    ChangeLog logB(*b);
    a->setString("k", "from a");
    EXPECT_EQ(b->stringValue("k"), "from a") << "the read notices the replaced file";
    ASSERT_TRUE(test::pumpUntil([&] { return logB.keys.contains("k"); }));

    // b's write re-reads the file under the lock, so a's other keys survive.
    a->setInt("onlyA", 1);
    b->setInt("onlyB", 2);
    auto c = make();
    EXPECT_EQ(c->intValue("onlyA"), 1);
    EXPECT_EQ(c->intValue("onlyB"), 2);
    EXPECT_EQ(c->stringValue("k"), "from a");

    // Without any read, the folder watcher announces another writer's change.
    ChangeLog logA(*a);
    b->setBool("flag", true);
    EXPECT_TRUE(test::pumpUntil([&] { return logA.keys.contains("flag"); }));
    b->remove("k");
    EXPECT_TRUE(test::pumpUntil([&] { return logA.keys.contains("k"); }));
    EXPECT_EQ(logA.keys.count("flag"), 1) << logA.keys.join(',').toStdString();
    EXPECT_FALSE(a->contains("k"));
}

TEST_F(DefaultsTest, ExplicitReloadPicksUpReplacedFile)
{
    auto d = make();
    d->setInt("n", 1);
    ChangeLog log(*d);
    writeRaw(path + ".new", R"({"n": 1, "m": 2})");
    ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
    d->reload();
    EXPECT_EQ(log.keys, QStringList{"m"});
    EXPECT_EQ(d->intValue("m"), 2);
}

TEST_F(DefaultsTest, UnreadableFileIsSetAsideBeforeItIsReplaced)
{
    for (const QByteArray& bad : {QByteArray("{not json"), QByteArray("[1, 2]"), QByteArray("")}) {
        SCOPED_TRACE(bad.toStdString());
        QDir(tmp.file("conf")).removeRecursively();
        problems.clear();
        writeRaw(path, bad);
        auto d = make();
        EXPECT_FALSE(d->contains("k"));
        EXPECT_EQ(problems.size(), 1) << "reported once on reading";
        d->remove("absent");  // changes nothing, so the file stays
        EXPECT_EQ(readFile(path), bad);

        d->setString("k", "v");
        const QStringList aside = QDir(tmp.file("conf")).entryList({"defaults.json.unreadable-*"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readFile(tmp.file("conf/" + aside[0])), bad);
        EXPECT_EQ(QJsonDocument::fromJson(readFile(path)).object(), QJsonObject({{"k", "v"}}));
        ASSERT_EQ(problems.size(), 2);
        EXPECT_TRUE(problems[1].startsWith("Set aside unreadable defaults.json as defaults.json.unreadable-"));
        EXPECT_EQ(d->stringValue("k"), "v");
    }
}

TEST_F(DefaultsTest, FailedWritesAreReportedAndChangeNothing)
{
    // The folder cannot be made: a file stands in its place.
    writeRaw(tmp.file("conf"), "a file");
    {
        auto d = make();
        d->setInt("n", 1);
        EXPECT_FALSE(d->contains("n"));
        ASSERT_FALSE(problems.isEmpty());
        EXPECT_TRUE(problems.last().startsWith("Could not store \"n\"")) << problems.last().toStdString();
    }
    // defaults.json cannot be read (a folder): reported once, and no write replaces it.
    QFile::remove(tmp.file("conf"));
    ASSERT_TRUE(QDir().mkpath(path));
    problems.clear();
    auto d = make();
    EXPECT_FALSE(d->contains("n"));
    EXPECT_FALSE(d->contains("m"));
    EXPECT_EQ(problems.size(), 1) << problems.join("\n---").toStdString();
    d->setInt("n", 1);
    EXPECT_EQ(problems.size(), 2);
    EXPECT_TRUE(QFileInfo(path).isDir());

    auto empty = std::make_unique<UserDefaults>(QString());
    empty->setProblemReporter([this](const QString& p) { problems << p; });
    empty->setBool("b", true);
    EXPECT_FALSE(empty->contains("b"));
    EXPECT_EQ(problems.size(), 3);
}

TEST_F(DefaultsTest, LargeDataLivesInASideFile)
{
    const QByteArray large(defaults_codec::kInlineDataLimit + 1, 'x');
    QByteArray history(300 * 1024, '\0');
    for (int i = 0; i < history.size(); ++i) history[i] = char(i * 7);
    auto d = make();
    d->setData("inline", QByteArray(defaults_codec::kInlineDataLimit, 'y'));
    EXPECT_TRUE(sideFiles(path).isEmpty()) << "exactly 64 KiB stays inline";
    d->remove("inline");

    d->setData("history", history);
    EXPECT_LT(QFileInfo(path).size(), 1024);
    ASSERT_EQ(sideFiles(path).size(), 1);
    const QString side = path + ".d/" + sideFiles(path)[0];
    const FileId sideId = fileId(side);
    EXPECT_EQ(make()->dataValue("history"), history);

    d->setBool("small", true);
    d->setInt("another", 5);
    EXPECT_EQ(fileId(side), sideId) << "a small write never rewrites the side file";
    EXPECT_EQ(d->dataValue("history"), history);

    d->setData("history", large);  // replaced: the old side file goes
    ASSERT_EQ(sideFiles(path).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(side));
    EXPECT_EQ(make()->dataValue("history"), large);

    d->setData("history", "small now");
    EXPECT_TRUE(sideFiles(path).isEmpty());
    EXPECT_EQ(make()->dataValue("history"), "small now");

    d->setData("history", history);
    d->remove("history");
    EXPECT_TRUE(sideFiles(path).isEmpty());
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST_F(DefaultsTest, SideFilesStayInTheirFolder)
{
    const QByteArray bytes(70 * 1024, 'z');
    auto d = make();
    const QStringList keys = {"../../escape", "a/b", ".", "..", "", QString(1000, 'k'), QString::fromUtf8("ключ/..")};
    for (const QString& key : keys) {
        SCOPED_TRACE(key.left(40).toStdString());
        d->setData(key, bytes);
        EXPECT_EQ(make()->dataValue(key), bytes);
    }
    const QStringList names = sideFiles(path);
    EXPECT_EQ(names.size(), keys.size());
    for (const QString& n : names) {
        EXPECT_FALSE(n.contains('/'));
        EXPECT_FALSE(n.startsWith('.'));
        EXPECT_LT(n.size(), 255);
    }
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"conf"});

    // A reference that names another file is not followed.
    const QString other = sideFiles(path)[0];
    for (const QString& name : {QString("../defaults.json"), other, QString("v-x.0123456789abcdef.bin/..")}) {
        QJsonObject ref{{"name", name}, {"size", 70 * 1024}};
        d->setRaw("forged", QJsonObject{{"$datafile", ref}});
        EXPECT_EQ(d->dataValue("forged"), std::nullopt) << name.toStdString();
    }
}

TEST_F(DefaultsTest, ASideFolderThatIsALinkIsNeverSweptNorWritten)
{
    // Someone else's folder, holding names the sweep would take for ours.
    const QString victim = tmp.file("victim");
    writeRaw(victim + "/photo.bin", "precious");
    writeRaw(victim + "/.notes.tmp-1", "precious too");
    QDir().mkpath(tmp.file("conf"));
    ASSERT_TRUE(QFile::link(victim, path + ".d"));
    auto d = make();
    d->setInt("small", 1);
    d->setInt("small", 2);
    d->setData("large", QByteArray(70 * 1024, 'x'));
    EXPECT_EQ(readFile(victim + "/photo.bin"), "precious");
    EXPECT_EQ(readFile(victim + "/.notes.tmp-1"), "precious too");
    EXPECT_EQ(QDir(victim).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(make()->intValue("small"), 2);
    EXPECT_EQ(make()->dataValue("large"), std::nullopt);
    EXPECT_TRUE(problems.filter("symbolic link").size() >= 2) << problems.join('\n').toStdString();
}

TEST_F(DefaultsTest, AFifoInPlaceOfTheFileNeverHangs)
{
    QDir().mkpath(tmp.file("conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    auto d = make();
    EXPECT_EQ(d->intValue("k"), std::nullopt);
    d->setInt("k", 1);
    EXPECT_TRUE(problems.filter("not a regular file").size() >= 1) << problems.join('\n').toStdString();
}

// A FIFO in place of a side file: the value reads as missing at once. Were the open to wait for a writer, the test
// opens the FIFO for writing after a long wait to free the reader, and fails.
TEST_F(DefaultsTest, AFifoInPlaceOfASideFileNeverHangs)
{
    make()->setData("large", QByteArray(70 * 1024, 'x'));
    ASSERT_EQ(sideFiles(path).size(), 1);
    const QByteArray side = QFile::encodeName(path + ".d/" + sideFiles(path)[0]);
    ASSERT_EQ(::unlink(side.constData()), 0);
    ASSERT_EQ(::mkfifo(side.constData(), 0600), 0);
    auto read = std::async(std::launch::async, [this] { return UserDefaults(path).dataValue("large"); });
    const bool ended = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A reader stuck in the open is let go by a writer that opens and closes, as often as it opens again.
    while (read.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int writer = ::open(side.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    EXPECT_TRUE(ended) << "reading the value waited for a writer of the FIFO";
    EXPECT_EQ(read.get(), std::nullopt);
}

TEST_F(DefaultsTest, AnOversizedFileIsMovedAsideUnreadAndValuesAreCapped)
{
    QDir().mkpath(tmp.file("conf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"big\": \"");
        ASSERT_TRUE(f.resize(17 * 1024 * 1024));  // sparse: nothing this large is ever held in memory
    }
    auto d = make();
    EXPECT_EQ(d->stringValue("big"), std::nullopt);
    EXPECT_TRUE(problems.filter("larger than 16 MiB").size() == 1) << problems.join('\n').toStdString();
    d->setInt("k", 7);
    EXPECT_EQ(make()->intValue("k"), 7);
    EXPECT_LT(QFileInfo(path).size(), 1024);
    const QStringList aside = QDir(tmp.file("conf")).entryList({"defaults.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(tmp.file("conf/" + aside[0])).size(), 17 * 1024 * 1024);

    problems.clear();
    d->setString("huge", QString(UserDefaults::kMaxValueBytes, 'x'));
    d->setData("huge", QByteArray(UserDefaults::kMaxValueBytes + 1, 'x'));
    EXPECT_EQ(make()->contains("huge"), false);
    EXPECT_EQ(problems.filter("larger than 8 MiB").size(), 2) << problems.join('\n').toStdString();
    d->setData("fits", QByteArray(1024 * 1024, 'x'));
    EXPECT_EQ(make()->dataValue("fits")->size(), 1024 * 1024);
}

TEST_F(DefaultsTest, ReadsAndWritesFromManyThreads)
{
    auto a = make();
    auto b = make();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            UserDefaults& d = (t % 2) ? *a : *b;
            for (int i = 0; i < 15; ++i) {
                d.setInt(QStringLiteral("t%1.%2").arg(t).arg(i), i);
                (void)d.intValue(QStringLiteral("t%1.%2").arg((t + 1) % 4).arg(i));
            }
        });
    }
    for (auto& th : threads) th.join();
    auto c = make();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 15; ++i) EXPECT_EQ(c->intValue(QStringLiteral("t%1.%2").arg(t).arg(i)), i);
    }
    // Writes from other threads are announced on the object's thread.
    ChangeLog log(*a);
    std::thread([&] { a->setBool("fromThread", true); }).join();
    EXPECT_TRUE(log.keys.isEmpty());
    EXPECT_TRUE(test::pumpUntil([&] { return log.keys.contains("fromThread"); }));
}

TEST(DefaultsCodec, SideFileNames)
{
    using namespace defaults_codec;
    const QString name = newSideFileName("a/b");
    EXPECT_TRUE(isSideFileNameFor("a/b", name));
    EXPECT_FALSE(isSideFileNameFor("a/c", name));
    EXPECT_NE(sideFileBase("a/b"), sideFileBase("a%2Fb")) << "encoding is one-to-one";
    EXPECT_NE(sideFileBase(QString(500, 'a')), sideFileBase(QString(501, 'a')));
    EXPECT_FALSE(isSideFileNameFor("k", sideFileBase("k") + ".0123456789abcdef.bin.tmp"));
    EXPECT_FALSE(isSideFileNameFor("k", sideFileBase("k") + ".0123456789ABCDEF.bin"));
}

TEST(DefaultsStandard, UsesTheDefaultsFileOfThisProcess)
{
    EXPECT_EQ(UserDefaults::standard().filePath(), test::testHome() + "/.config/TesmirControl/defaults.json");
    EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::standard());
}

}  // namespace
}  // namespace tc
