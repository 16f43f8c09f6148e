#include "core/reports.h"

#include "core/logger.h"

#include "platform/paths.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

using namespace tc;

namespace {

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void touch(const QString& path, const QByteArray& bytes = "{}")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class ReportsFolderTest : public ::testing::Test {
protected:
    test::TempDir tmp;
    ReportsFolder folder{tmp.file(QStringLiteral("TesmirControl/reports"))};
};

}  // namespace

TEST_F(ReportsFolderTest, FileNameReplacesEverySlash)
{
    const QString path = folder.fileURL(QStringLiteral("volume-/dev/disk1"));
    EXPECT_EQ(path, folder.directory() + QStringLiteral("/volume-_dev_disk1.json"));
    EXPECT_EQ(folder.fileURL(QStringLiteral("telemetry")), folder.directory() + QStringLiteral("/telemetry.json"));

    ASSERT_TRUE(folder.write(path, QJsonObject{{"ok", true}}));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder.directory()).absoluteFilePath());
}

TEST_F(ReportsFolderTest, WriteCreatesAPrivateFolderAndReadsBack)
{
    const QString path = folder.fileURL(QStringLiteral("storage"));
    ASSERT_TRUE(folder.write(path, QJsonObject{{"b", 1}, {"a", QJsonArray{1.5, QStringLiteral("x")}}}));
    EXPECT_EQ(modeOf(folder.directory()), 0700);
    const QByteArray text = readAll(path);
    EXPECT_LT(text.indexOf("\"a\""), text.indexOf("\"b\""));
    EXPECT_TRUE(text.contains('\n'));

    const auto doc = folder.read(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->object().value("b").toInt(), 1);
}

TEST_F(ReportsFolderTest, FailedEncodeWritesNothingAndKeepsTheOldFile)
{
    const QString path = folder.fileURL(QStringLiteral("growth"));
    EXPECT_FALSE(folder.write(path, QJsonObject{{"rate", std::nan("")}}));
    EXPECT_FALSE(QFileInfo::exists(path));

    ASSERT_TRUE(folder.write(path, QJsonObject{{"rate", 2.0}}));
    const QByteArray before = readAll(path);
    EXPECT_FALSE(folder.write(path, QJsonObject{{"rate", HUGE_VAL}}));
    EXPECT_FALSE(folder.write(path, QJsonArray{QJsonObject{{"deep", QJsonArray{-HUGE_VAL}}}}));
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(folder.directory()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temp file left
}

TEST_F(ReportsFolderTest, RemovedFolderIsRecreatedByTheNextWrite)
{
    const QString path = folder.fileURL(QStringLiteral("network"));
    ASSERT_TRUE(folder.write(path, QJsonObject{{"n", 1}}));
    ASSERT_TRUE(QDir(folder.directory()).removeRecursively());
    EXPECT_TRUE(folder.write(path, QJsonObject{{"n", 2}}));
    ASSERT_TRUE(folder.read(path));
    EXPECT_EQ(folder.read(path)->object().value("n").toInt(), 2);
}

TEST_F(ReportsFolderTest, MissingOrUndecodableFilesReadAsNoReport)
{
    ASSERT_TRUE(folder.ensureExists());
    EXPECT_FALSE(folder.read(folder.fileURL(QStringLiteral("absent"))));
    const QString broken = folder.fileURL(QStringLiteral("broken"));
    touch(broken, "{\"a\": ");
    EXPECT_FALSE(folder.read(broken));
    EXPECT_FALSE(folder.read(folder.directory()));  // a folder is not a report
}

TEST(ReportsFolderPlaces, AFolderWithoutABaseKeepsNothingOnDisk)
{
    for (const QString& dir : {QString(), QStringLiteral("TesmirControl/reports")}) {
        const ReportsFolder none(dir);
        ASSERT_TRUE(none.fileURL(QStringLiteral("telemetry")).isEmpty()) << dir.toStdString();
        EXPECT_FALSE(none.write(none.fileURL(QStringLiteral("telemetry")), QJsonObject{{"a", 1}}));
    }
}

TEST_F(ReportsFolderTest, AFolderThatIsALinkIsNeitherChangedNorWrittenThrough)
{
    const QString other = tmp.file(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    ::chmod(QFile::encodeName(other).constData(), 0755);
    ASSERT_TRUE(QDir().mkpath(tmp.file(QStringLiteral("TesmirControl"))));
    ASSERT_TRUE(QFile::link(other, folder.directory()));
    EXPECT_FALSE(folder.write(folder.fileURL(QStringLiteral("telemetry")), QJsonObject{{"a", 1}}));
    EXPECT_EQ(modeOf(other), 0755);
    const auto errors = TesmirLogger::shared().recentErrors(1);  // the failure is logged with its reason
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Report write failed");
    EXPECT_TRUE(errors[0].metadata->at("reason").contains(folder.directory()))
        << errors[0].metadata->at("reason").toStdString();
    EXPECT_TRUE(QDir(other).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(ReportsFolderTest, AFifoOrDeviceReadsAsNoReportWithoutWaiting)
{
    ASSERT_TRUE(folder.ensureExists());
    const QString fifo = folder.fileURL(QStringLiteral("panel-telemetry"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(folder.read(fifo));
    EXPECT_FALSE(folder.read(QStringLiteral("/dev/zero")));
}

TEST_F(ReportsFolderTest, PruneVolumeReports)
{
    ASSERT_TRUE(folder.ensureExists());
    const QString files[] = {
        "volume-A.json",    "volume-dup-A.json", "volume-B.json",     "volume-dup-X.json",
        "volumes.json",     "volume-C.JSON",     "volume-D.json.bak", "storage.json",
        "volume-dup-.json", "volume-.json",      "volume-a.b.json",   ".json",
        "volume-E",         "volume-dup-B.json",
    };
    for (const QString& f : files) touch(folder.directory() + QLatin1Char('/') + f);
    QDir(folder.directory()).mkdir(QStringLiteral("volume-Z.json"));  // a folder is never removed

    folder.pruneVolumeReports({QStringLiteral("A"), QStringLiteral("dup-X"), QStringLiteral("a.b")});

    const std::set<QString> remaining = [&] {
        const QStringList names =
            QDir(folder.directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        return std::set<QString>(names.begin(), names.end());
    }();
    const std::set<QString> expected = {
        "volume-A.json",   "volume-dup-A.json",  // A kept, duplicate report too
        "volumes.json",    "storage.json",       // not per-volume reports
        "volume-C.JSON",   "volume-D.json.bak",  // extension must be exactly "json"
        "volume-a.b.json",                       // id "a.b" kept
        ".json",           "volume-E",           // no "json" extension
        "volume-Z.json",                         // folders stay
        // deleted: volume-B, volume-dup-B, volume-dup-X (keep holds "dup-X", not "X"), volume-dup-, volume-
    };
    EXPECT_EQ(remaining, expected);

    folder.pruneVolumeReports({});
    EXPECT_FALSE(QFileInfo::exists(folder.fileURL(QStringLiteral("volume-A"))));
    EXPECT_FALSE(QFileInfo::exists(folder.fileURL(QStringLiteral("volume-dup-A"))));
    EXPECT_TRUE(QFileInfo::exists(folder.fileURL(QStringLiteral("volumes"))));
}

TEST_F(ReportsFolderTest, PruneOfAMissingFolderDoesNothing)
{
    folder.pruneVolumeReports({});
    EXPECT_FALSE(QFileInfo::exists(folder.directory()));
}

TEST(SystemReportsFolder, LivesInTheDataHomeAndExists)
{
    EXPECT_EQ(reportsDirectory(), Paths::system().dataHome() + QStringLiteral("/TesmirControl/reports"));
    EXPECT_TRUE(QFileInfo(reportsDirectory()).isDir());
    EXPECT_EQ(reportFileURL(QStringLiteral("a/b")), reportsDirectory() + QStringLiteral("/a_b.json"));

    struct Sample {
        qint64 n = 0;
        QJsonObject toJson() const { return QJsonObject{{"n", n}}; }
        static std::optional<Sample> fromJson(const QJsonObject& o)
        {
            if (!o.value("n").isDouble()) return std::nullopt;
            return Sample{o.value("n").toInteger()};
        }
    };
    const QString path = reportFileURL(QStringLiteral("system-sample"));
    ASSERT_TRUE(writeRecord(ReportsFolder::system(), path, Sample{7}));
    const auto back = readRecord<Sample>(ReportsFolder::system(), path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->n, 7);
    ASSERT_TRUE(readReport(path));
    QFile::remove(path);
    EXPECT_FALSE(readReport(path));
}
