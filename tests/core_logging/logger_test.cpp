#include "core/logger.h"

#include "core/format.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <thread>

using namespace tc;

namespace {

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-03-01T14:05:09.250Z"), Qt::ISODateWithMs);

class LoggerTest : public ::testing::Test {
protected:
    test::TempDir tmp;
    ManualClock clock{kStart};
    QString logsFile = tmp.file(QStringLiteral("data/com.tesmir.control/logs.json"));

    std::unique_ptr<TesmirLogger> makeLogger() { return std::make_unique<TesmirLogger>(logsFile, clock); }

    QJsonArray fileEntries() const
    {
        QFile f(logsFile);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).array();
    }

    void writeFile(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(logsFile).absolutePath());
        QFile f(logsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static QJsonObject entryJson(const QDateTime& when, const QString& message, const QString& level = "INFO")
    {
        return QJsonObject{{"id", fmt::uuidString(QUuid::createUuid())},
                           {"timestamp", fmt::isoDate(when)},
                           {"level", level},
                           {"category", "DISK"},
                           {"message", message}};
    }

    static QStringList messages(const std::vector<LogEntry>& entries)
    {
        QStringList out;
        for (const LogEntry& e : entries) out << e.message;
        return out;
    }
};

}  // namespace

TEST_F(LoggerTest, StatsRightAfterCreationWithoutAFile)
{
    auto logger = makeLogger();
    const auto logs = logger->recentLogs(500);
    clock.advance(std::chrono::milliseconds(2500));
    const LogStats stats = logger->logStats();
    EXPECT_EQ(stats.totalLogs, 1);
    EXPECT_EQ(stats.errorCount, 0);
    EXPECT_EQ(stats.snapshotCount, 0);
    EXPECT_DOUBLE_EQ(stats.sessionDuration, 2.5);
    EXPECT_EQ(stats.levelBreakdown, (std::map<QString, qint64>{{"INFO", 1}}));
    EXPECT_EQ(stats.categoryBreakdown, (std::map<QString, qint64>{{"LIFECYCLE", 1}}));
    EXPECT_EQ(logger->sessionStartTime(), kStart);

    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].message, QStringLiteral("Tesmir Logger initialized"));
    EXPECT_FALSE(logs[0].metadata.has_value());
    EXPECT_EQ(logs[0].timestamp, kStart);
    EXPECT_FALSE(QFileInfo::exists(logsFile));  // only error levels write the file
}

TEST_F(LoggerTest, KeepsTheLast1000EntriesAnd100Errors)
{
    auto logger = makeLogger();
    for (int i = 0; i < 1000; ++i) logger->info(LogCategory::app, QStringLiteral("m%1").arg(i));
    auto logs = logger->recentLogs(5000);
    ASSERT_EQ(logs.size(), 1000u);  // the "initialized" entry went first
    EXPECT_EQ(logs.front().message, QStringLiteral("m0"));
    EXPECT_EQ(logs.back().message, QStringLiteral("m999"));

    for (int i = 0; i < 100; ++i) logger->error(LogCategory::error, QStringLiteral("e%1").arg(i));
    logger->log(LogLevel::critical, LogCategory::security, QStringLiteral("c100"), std::nullopt);
    const auto errors = logger->recentErrors(500);
    ASSERT_EQ(errors.size(), 100u);
    EXPECT_EQ(errors.front().message, QStringLiteral("e1"));
    EXPECT_EQ(errors.back().message, QStringLiteral("c100"));
    EXPECT_EQ(errors.back().level, LogLevel::critical);
    logs = logger->recentLogs(1000);
    EXPECT_EQ(logs.size(), 1000u);
    EXPECT_EQ(logs.back().message, QStringLiteral("c100"));

    const LogStats stats = logger->logStats();
    EXPECT_EQ(stats.totalLogs, 1000);
    EXPECT_EQ(stats.errorCount, 100);
    EXPECT_EQ(stats.levelBreakdown.at("CRITICAL"), 1);
    EXPECT_EQ(stats.levelBreakdown.at("ERROR"), 100);
    EXPECT_EQ(stats.levelBreakdown.at("INFO"), 899);
    EXPECT_EQ(stats.categoryBreakdown.count("DISK"), 0u);
}

TEST_F(LoggerTest, RecentReadsReturnTheNewestOldestFirst)
{
    auto logger = makeLogger();
    for (int i = 0; i < 29; ++i) logger->debug(LogCategory::cpu, QStringLiteral("d%1").arg(i));
    EXPECT_EQ(logger->recentLogs(500).size(), 30u);
    EXPECT_EQ(messages(logger->recentLogs(2)), (QStringList{"d27", "d28"}));
    EXPECT_TRUE(logger->recentLogs(0).empty());
    EXPECT_TRUE(logger->recentLogs(-3).empty());
    EXPECT_TRUE(logger->recentErrors(50).empty());
}

TEST_F(LoggerTest, OnlyErrorLevelsWriteTheLast200Entries)
{
    auto logger = makeLogger();
    for (int i = 0; i < 249; ++i) {
        const LogLevel level = i % 3 == 0 ? LogLevel::debug : (i % 3 == 1 ? LogLevel::info : LogLevel::warning);
        logger->log(level, LogCategory::memory, QStringLiteral("m%1").arg(i), std::nullopt);
    }
    ASSERT_EQ(logger->recentLogs(1000).size(), 250u);
    EXPECT_FALSE(QFileInfo::exists(logsFile));

    logger->error(LogCategory::disk, QStringLiteral("boom"));
    logger->recentLogs(1);  // waits for the queue
    QJsonArray entries = fileEntries();
    ASSERT_EQ(entries.size(), 200);
    EXPECT_EQ(entries.first().toObject().value("message").toString(), QStringLiteral("m50"));
    EXPECT_EQ(entries.last().toObject().value("message").toString(), QStringLiteral("boom"));
    EXPECT_EQ(entries.last().toObject().value("level").toString(), QStringLiteral("ERROR"));

    // CRITICAL writes too; the folder is private.
    logger->log(LogLevel::critical, LogCategory::app, QStringLiteral("fatal"), std::nullopt);
    logger->recentLogs(1);
    entries = fileEntries();
    EXPECT_EQ(entries.last().toObject().value("message").toString(), QStringLiteral("fatal"));
    EXPECT_EQ(modeOf(QFileInfo(logsFile).absolutePath()), 0700);
}

TEST_F(LoggerTest, FileFormAndMetadataRules)
{
    auto logger = makeLogger();
    logger->debug(LogCategory::navigation, QStringLiteral("no metadata"));
    logger->info(LogCategory::userAction, QStringLiteral("with metadata"), LogMetadata{{"k", "v"}});
    logger->error(LogCategory::permissions, QStringLiteral("plain error"));
    logger->error(LogCategory::permissions, QStringLiteral("Failed to resolve bookmark"),
                  ErrorInfo{QStringLiteral("BookmarkError"), QStringLiteral("The bookmark is stale.")},
                  LogMetadata{{"error_type", "caller"}, {"path", "/tmp/x"}});
    logger->recentLogs(1);

    const QJsonArray entries = fileEntries();
    ASSERT_EQ(entries.size(), 5);
    const QJsonObject noMeta = entries.at(1).toObject();
    EXPECT_FALSE(noMeta.contains("metadata"));
    EXPECT_EQ(noMeta.value("category").toString(), QStringLiteral("NAV"));
    EXPECT_EQ(noMeta.value("level").toString(), QStringLiteral("DEBUG"));
    EXPECT_EQ(entries.at(2).toObject().value("category").toString(), QStringLiteral("USER"));

    const QJsonObject plain = entries.at(3).toObject();
    ASSERT_TRUE(plain.value("metadata").isObject());
    EXPECT_TRUE(plain.value("metadata").toObject().isEmpty());

    const QJsonObject withError = entries.at(4).toObject();
    const QJsonObject md = withError.value("metadata").toObject();
    EXPECT_EQ(md.value("error_type").toString(), QStringLiteral("BookmarkError"));
    EXPECT_EQ(md.value("error_description").toString(), QStringLiteral("The bookmark is stale."));
    EXPECT_EQ(md.value("path").toString(), QStringLiteral("/tmp/x"));
    EXPECT_EQ(withError.value("timestamp").toString(), QStringLiteral("2026-03-01T14:05:09Z"));
    const QString id = withError.value("id").toString();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());

    // Compact: one line.
    QFile f(logsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains('\n'));
}

TEST_F(LoggerTest, EntriesSurviveARestartAtWholeSeconds)
{
    {
        auto logger = makeLogger();
        logger->info(LogCategory::scan, QStringLiteral("before"), LogMetadata{{"a", "b"}});
        logger->error(LogCategory::scan, QStringLiteral("failed"));
    }
    clock.advance(std::chrono::hours(1));
    auto logger = makeLogger();
    const auto logs = logger->recentLogs(500);
    // The loaded entries replace the "initialized" entry; "Loaded N persisted logs" follows them.
    ASSERT_EQ(messages(logs),
              (QStringList{"Tesmir Logger initialized", "before", "failed", "Loaded 3 persisted logs"}));
    EXPECT_EQ(logs[1].timestamp, kStart.addMSecs(-250));
    EXPECT_EQ(logs[1].metadata, (LogMetadata{{"a", "b"}}));
    EXPECT_EQ(logs[2].metadata, LogMetadata{});
    EXPECT_EQ(logs[3].level, LogLevel::info);
    EXPECT_EQ(logs[3].category, LogCategory::lifecycle);
    EXPECT_EQ(logger->recentErrors(50).size(), 0u);  // the error list is not filled from the file
}

TEST_F(LoggerTest, LoadKeepsOnlyTheLast24Hours)
{
    const QDateTime now = kStart;
    struct Case {
        const char* what;
        std::vector<qint64> agesSeconds;
        QStringList expected;
    };
    const Case cases[] = {
        {"all older", {90000, 86401, 86400}, {"Loaded 0 persisted logs"}},
        {"boundary", {86400, 86399, 10}, {"a1", "a2", "Loaded 2 persisted logs"}},
        {"empty file", {}, {"Loaded 0 persisted logs"}},
    };
    for (const Case& c : cases) {
        QJsonArray array;
        for (size_t i = 0; i < c.agesSeconds.size(); ++i) {
            array.append(entryJson(now.addSecs(-c.agesSeconds[i]), QStringLiteral("a%1").arg(i)));
        }
        writeFile(QJsonDocument(array).toJson());
        auto logger = makeLogger();
        EXPECT_EQ(messages(logger->recentLogs(500)), c.expected) << c.what;
    }
}

TEST_F(LoggerTest, UnreadableFileLoadsNothingAndIsSetAsideBeforeTheNextWrite)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QJsonArray badLabel{entryJson(kStart, "ok"), entryJson(kStart, "bad", "NOTICE")};
    QJsonArray badDate{QJsonObject{{"id", fmt::uuidString(QUuid::createUuid())},
                                   {"timestamp", "2026-03-01T14:05:09.5Z"},
                                   {"level", "INFO"},
                                   {"category", "APP"},
                                   {"message", "x"}}};
    const Case cases[] = {
        {"not json", QByteArray("[{\"id\": ")},
        {"unknown level", QJsonDocument(badLabel).toJson()},
        {"fractional date", QJsonDocument(badDate).toJson()},
        {"object instead of array", QByteArray("{}")},
    };
    qint64 offset = 0;
    for (const Case& c : cases) {
        QDir(QFileInfo(logsFile).absolutePath()).removeRecursively();
        writeFile(c.bytes);
        clock.setNow(kStart.addSecs(offset++));
        auto logger = makeLogger();
        EXPECT_EQ(messages(logger->recentLogs(500)), QStringList{"Tesmir Logger initialized"}) << c.what;

        logger->warning(LogCategory::app, QStringLiteral("not an error"));
        logger->recentLogs(1);
        QFile original(logsFile);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(original.readAll(), c.bytes) << c.what;  // untouched until an error-level entry
        original.close();

        logger->error(LogCategory::app, QStringLiteral("first error"));
        const auto logs = logger->recentLogs(500);
        ASSERT_EQ(logs.size(), 4u) << c.what;
        EXPECT_EQ(logs[2].message, QStringLiteral("Set aside unreadable logs.json"));
        EXPECT_EQ(logs[2].level, LogLevel::warning);
        EXPECT_EQ(logs[2].category, LogCategory::lifecycle);
        EXPECT_EQ(logs[3].message, QStringLiteral("first error"));

        const QString aside =
            logsFile + QStringLiteral(".unreadable-") + QString::number(clock.now().toSecsSinceEpoch());
        QFile moved(aside);
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(moved.readAll(), c.bytes) << c.what;
        EXPECT_EQ(fileEntries().size(), 4) << c.what;

        // Only once.
        logger->error(LogCategory::app, QStringLiteral("second error"));
        EXPECT_EQ(logger->recentLogs(500).size(), 5u) << c.what;
        EXPECT_EQ(fileEntries().size(), 5) << c.what;
    }
}

// Every write that fails is said, with its reason, in the log kept in memory.
TEST_F(LoggerTest, FailedWriteIsReported)
{
    const QString blocker = tmp.file("not-a-folder");
    QFile plain(blocker);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    TesmirLogger logger(blocker + "/logs.json", clock);
    logger.error(LogCategory::disk, QStringLiteral("first"));
    logger.error(LogCategory::disk, QStringLiteral("second"));
    QStringList messages;
    std::optional<LogEntry> warning;
    for (const LogEntry& e : logger.recentLogs(10)) {
        messages << e.message;
        if (e.message == QLatin1String("Could not write logs.json")) warning = e;
    }
    EXPECT_EQ(messages, QStringList({"Tesmir Logger initialized", "first", "Could not write logs.json", "second",
                                     "Could not write logs.json"}));
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->level, LogLevel::warning);
    ASSERT_TRUE(warning->metadata);
    EXPECT_EQ(warning->metadata->at("error"), "Not a directory");
    EXPECT_FALSE(QFileInfo::exists(blocker + "/logs.json"));
}

TEST_F(LoggerTest, AFifoADeviceOrAnOversizedFileIsNeverReadAndIsSetAside)
{
    enum class Kind { fifo, device, oversized };
    for (const Kind kind : {Kind::fifo, Kind::device, Kind::oversized}) {
        SCOPED_TRACE(static_cast<int>(kind));
        QDir(QFileInfo(logsFile).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(logsFile).absolutePath());
        const QByteArray native = QFile::encodeName(logsFile);
        if (kind == Kind::fifo) {
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
        }
        if (kind == Kind::device) {
            ASSERT_TRUE(QFile::link("/dev/zero", logsFile));
        }
        if (kind == Kind::oversized) {
            QFile f(logsFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[");
            ASSERT_TRUE(f.resize(TesmirLogger::maxFileBytes + 1));
        }
        clock.setNow(clock.now().addSecs(1));
        auto logger = makeLogger();
        EXPECT_EQ(messages(logger->recentLogs(500)), QStringList{"Tesmir Logger initialized"});
        logger->error(LogCategory::app, QStringLiteral("after"));
        EXPECT_EQ(logger->recentLogs(500).size(), 3u);
        EXPECT_EQ(fileEntries().size(), 3);  // the odd file went aside; a fresh logs.json was written
    }
}

TEST_F(LoggerTest, LongEntriesAreCutAndQueuedCapturesSurviveDestruction)
{
    auto logger = makeLogger();
    const QString huge(TesmirLogger::maxEntryTextLength * 4, 'x');
    logger->error(LogCategory::app, huge, ErrorInfo{"E", huge}, LogMetadata{{"k", huge}});
    const auto errors = logger->recentErrors(1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_LT(errors[0].message.size(), TesmirLogger::maxEntryTextLength + 100);
    for (const auto& [key, value] : *errors[0].metadata)
        EXPECT_LT(value.size(), TesmirLogger::maxEntryTextLength + 100);
    EXPECT_LT(QFileInfo(logsFile).size(), 4 * TesmirLogger::maxEntryTextLength);

    // Captures still queued when the logger goes record their entries through the queue.
    for (int i = 0; i < 200; ++i) logger->captureStateSnapshot({}, {}, {}, {}, {});
    logger.reset();
}

TEST_F(LoggerTest, WithoutAFileTheLogStaysInMemory)
{
    TesmirLogger logger(QString(), clock);
    logger.error(LogCategory::app, QStringLiteral("kept in memory"));
    EXPECT_EQ(logger.recentErrors(10).size(), 1u);
    EXPECT_TRUE(logger.logsFilePath().isEmpty());
    EXPECT_TRUE(QDir(tmp.path()).isEmpty());
}

TEST_F(LoggerTest, CallsFromSeveralThreadsAreAllRecorded)
{
    auto logger = makeLogger();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < 50; ++i) logger->info(LogCategory::app, QStringLiteral("t%1-%2").arg(t).arg(i));
        });
    }
    for (auto& th : threads) th.join();
    const auto logs = logger->recentLogs(1000);
    ASSERT_EQ(logs.size(), 201u);
    // Per thread, the order of the calls is kept.
    for (int t = 0; t < 4; ++t) {
        int next = 0;
        const QString prefix = QStringLiteral("t%1-").arg(t);
        for (const LogEntry& e : logs) {
            if (e.message.startsWith(prefix)) {
                EXPECT_EQ(e.message, prefix + QString::number(next++));
            }
        }
        EXPECT_EQ(next, 50);
    }
}

TEST(SharedLogger, UsesTheUsersLogsFile)
{
    EXPECT_EQ(TesmirLogger::shared().logsFilePath(), Paths::system().logsFile());
    EXPECT_TRUE(TesmirLogger::shared().logsFilePath().endsWith(QStringLiteral("/com.tesmir.control/logs.json")));
    EXPECT_EQ(&TesmirLogger::shared(), &TesmirLogger::shared());
}

TEST(LogRecords, EntryAndStatsRoundTrip)
{
    LogEntry e{QUuid::createUuid(),    kStart, LogLevel::critical, LogCategory::performance, QStringLiteral("m"),
               LogMetadata{{"k", "v"}}};
    const auto back = LogEntry::fromJson(e.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, e.id);
    EXPECT_EQ(back->level, LogLevel::critical);
    EXPECT_EQ(back->category, LogCategory::performance);
    EXPECT_EQ(e.toJson().value("category").toString(), QStringLiteral("PERF"));

    LogStats s;
    s.totalLogs = 3;
    s.sessionDuration = 1.5;
    s.levelBreakdown = {{"INFO", 3}};
    const auto stats = LogStats::fromJson(s.toJson());
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->levelBreakdown, s.levelBreakdown);
    EXPECT_TRUE(stats->categoryBreakdown.empty());
    EXPECT_TRUE(s.toJson().value("categoryBreakdown").isObject());
    QJsonObject missing = s.toJson();
    missing.remove("snapshotCount");
    EXPECT_FALSE(LogStats::fromJson(missing));
}
