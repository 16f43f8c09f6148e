// The texts of jobs, pre-flight warnings, receipts and the reasons an item stayed are looked up in the string tables
// where they are made: the program's code hands no literal to those places, and the English sentences of the Trash
// (TrashMove::reason(), RestoreResult::reason(), trashRefusalText(), restoreRefusalText()) serve only the log and the
// developer API. A text written in the code there would read English in every language. The security details and
// the firewall filter's activation errors are looked-up texts (core/looked_up_text.h): each of their keys is named in
// the code, and a verbatim text there is a name, never a sentence.

#include "tests/core_text/source_literals.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <utility>

namespace {

// A literal as it starts: a quoted text or one of Qt's wrappers around one.
const QString kLiteral =
    QStringLiteral(R"((?:QStringLiteral\(|QString::fromUtf8\(|QString::fromLatin1\(|QLatin1String\(|"))");

struct Sink {
    const char* name;
    QRegularExpression pattern;
};

// The places a shown text is handed to: a job's title (the JobCenter's and the cleanup sessions' ways to start one),
// a job's status line, a pre-flight warning, and the fields of receipts and outcomes that hold a title or a reason.
const std::vector<Sink>& sinks()
{
    static const std::vector<Sink> all{
        {"a job's title",
         QRegularExpression(QStringLiteral(R"((?:beginExternalJob|refuseStart|runTrashJob|run(?:Receipt|Bool|String|)"
                                           R"(DiskUsage|DuplicateScan|GrowthScan)Job(?:<[^>(]*>)?|\brun<[^>(]*>)\(\s*)"
                                           R"((?:JobKind::\w+|jobs|[\w>.-]+)\s*,\s*)") +
                            kLiteral)},
        {"a job's status line",
         QRegularExpression(QStringLiteral(R"((?:\.report|\bprogress)\([^;{}]*?,\s*)") + kLiteral)},
        {"a pre-flight warning", QRegularExpression(QStringLiteral(R"(\bwarnings\s*<<\s*)") + kLiteral)},
        {"a title or a reason",
         QRegularExpression(
             QStringLiteral(R"(\b(?:actionTitle|reason|firstReason|folderProblem|busyError|jobTitle)\s*=\s*)") +
             kLiteral)},
        {"a verbatim text", QRegularExpression(QStringLiteral(R"(\bLookedUpText::verbatim\(\s*)") + kLiteral)},
        {"an English sentence of the Trash",
         QRegularExpression(
             QStringLiteral(R"(\b(?:move|result|m|r)\.reason\(\)|\btrashRefusalText\(|\brestoreRefusalText\()"))},
    };
    return all;
}

// Where such a text stays on purpose: the file, the sink, a piece of what matched, and why.
const std::vector<tc::test::AllowedText>& allowed()
{
    static const std::vector<tc::test::AllowedText> all{
        {"platform/trash.cpp", "an English sentence of the Trash", "trashRefusalText(",
         "the English sentences themselves, for the log and the developer API"},
        {"platform/trash.h", "an English sentence of the Trash", "trashRefusalText(", "their declaration"},
        {"platform/trash_restore.cpp", "an English sentence of the Trash", "restoreRefusalText(",
         "the English sentences themselves, for the log"},
        {"platform/trash_restore.h", "an English sentence of the Trash", "restoreRefusalText(", "their declaration"},
        {"core/trash_texts.cpp", "an English sentence of the Trash", "move.reason()",
         "the English form a mover logs beside the shown one"},
        {"devapi/devapi_actions.cpp", "an English sentence of the Trash", "move.reason()",
         "the developer API's cleanup report: its documented \"reason\" field stays English"},
        {"ui/screens/storage/storage_breakdown_model.cpp", "an English sentence of the Trash", "move.reason()",
         "the English description of an error record; the screen shows storage.trashFailed.<type> instead"},
        {"monitoring/config/monitor_config.cpp", "a title or a reason", "item is not an object",
         "a decoding error of the stored monitoring settings, for the log"},
        {"core/security/host_firewall.cpp", "a verbatim text", "\"firewalld\"", "a program's name"},
        {"core/security/host_firewall.cpp", "a verbatim text", "\"ufw\"", "a program's name"},
        {"core/security/linux_security_checks.cpp", "a verbatim text", "\"ClamAV (\"",
         "the scanner's name with its program's"},
        {"network/firewall/filter_channel.cpp", "a verbatim text", "\"memfd_create: %1\"",
         "a system call's name with the system's text of its error"},
    };
    return all;
}

}  // namespace

TEST(LookedUpTexts, NoLiteralReachesAJobAWarningOrAReason)
{
    tc::test::AllowList allowList(allowed());
    const int scanned = tc::test::forEachProgramSource([&](const QString& relative, const QString& source) {
        const QString code = tc::test::withoutComments(source);
        for (const Sink& sink : sinks()) {
            for (auto it = sink.pattern.globalMatch(code); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString context = code.mid(m.capturedStart(), m.capturedLength() + 60);
                const int line = int(code.left(m.capturedStart()).count(u'\n')) + 1;
                EXPECT_TRUE(allowList.allows(relative, sink.name, context))
                    << relative.toStdString() << ':' << line << ": " << sink.name
                    << " written in the code: " << context.simplified().toStdString();
            }
        }
    });
    EXPECT_GT(scanned, 100);
    allowList.expectEveryEntryUsed();
}

// The scan itself: each kind of place is seen through the forms the code writes it in, and a looked-up text passes.
TEST(LookedUpTexts, TheScanSeesEachKindOfPlace)
{
    const struct {
        const char* code;
        bool flagged;
    } cases[] = {
        {"jobs->beginExternalJob(JobKind::cleanup, QStringLiteral(\"Moving \") + name, {});", true},
        {"auto run = jobs->runDuplicateScanJob<DuplicateScanResult>(\n    JobKind::duplicates, QStringLiteral(\"On \") "
         "+ v, std::move(body));",
         true},
        {"ScanSessionBase::runTrashJob(jobs, QStringLiteral(\"Moving leftovers\"), std::move(work));", true},
        {"co_await jobs->run<bool>(JobKind::diskScan, title, std::move(body));", false},
        {"progress(double(done) / double(std::max(total, 1)), QStringLiteral(\"Checked \") + n);", true},
        {"progress.report(0.6, L10n::string(QStringLiteral(\"jobs.detail.parsing\")));", false},
        {"p.warnings << QStringLiteral(\"This will move \") + n;", true},
        {"item.reason = QStringLiteral(\"Nothing was recorded\");", true},
        {"item.reason = shownReason(result);", false},
        {"if (!move) error = move.reason();", true},
        {"out.firstReason = trashRefusalText(TrashRefusal::changed);", true},
        {"f.technicalNote = LookedUpText::verbatim(QStringLiteral(\"Secure Boot is off\"));", true},
        {"f.technicalNote = LookedUpText(\"security.note.secureBoot.off\");", false},
    };
    for (const auto& c : cases) {
        const QString code = tc::test::withoutComments(QString::fromUtf8(c.code));
        bool flagged = false;
        for (const Sink& sink : sinks()) flagged = flagged || sink.pattern.match(code).hasMatch();
        EXPECT_EQ(flagged, c.flagged) << c.code;
    }
}

// Every key of the security details' table is named whole in the code: none is left without a place that shows it,
// and none is put together from pieces a search would not find.
TEST(LookedUpTexts, EveryKeyOfTheSecurityDetailsIsNamedInTheCode)
{
    QFile file(tc::test::sourceRoot() + QStringLiteral("/core/l10n/en.lproj/security_details.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    ASSERT_FALSE(table.isEmpty());
    QSet<QString> literals;
    tc::test::forEachProgramSource([&](const QString&, const QString& source) {
        tc::test::forEachLiteralIn(source, [&](int, const QString& literal) { literals.insert(literal); });
    });
    for (auto it = table.begin(); it != table.end(); ++it)
        EXPECT_TRUE(literals.contains(it.key())) << it.key().toStdString() << " is named nowhere in the code";
}
