// The texts the screens, the windows and the records below them show are looked up in the string tables: a text
// written in the code there reads English in every language. The scan below finds the kinds of place such a text
// was once written in:
//
//   - in the screens and the windows (ui/, app/): a label's, a tooltip's, an accessible name's or a chart axis's
//     text handed to its setter, a word a text function returns ("Good", "Autostart Entry"), and the name of a
//     file dialog's filter ("Applications (*.desktop)");
//   - in the records the lower layers hand to the screen: why a value is missing (unavailableReason), the
//     temperatures' sentence (detail), and the message of a firewall rule change or a location database import.
//
// A literal there stays only with a reason below; an entry that no longer matches fails, so the list only shrinks.
// A name (a font's, a program's, a technology's) or a symbol is not prose: a literal counts as prose when, its file
// patterns ("*.csv") and escapes left out, it holds a word of two lower-case letters.

#include "tests/core_text/source_literals.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <utility>

// Its own namespace: the test programs are compiled in batches, where the file-local names of the other scans are seen.
namespace shown_literals_scan {

// A literal as it starts: a quoted text or one of Qt's wrappers around one; captures the quoted text.
const QString kLiteral = QStringLiteral(
    R"re((?:QStringLiteral\(|QString::fromUtf8\(|QString::fromLatin1\(|QLatin1String\()?"((?:[^"\\\n]|\\.)*)")re");

bool isProse(const QString& literal);
bool namesAFilter(const QString& literal);

struct Sink {
    const char* name;
    QStringList folders;                               // the folders whose code the sink is looked for in
    QRegularExpression pattern;                        // captures the literal's text as its last group
    bool (*counts)(const QString& literal) = isProse;  // whether a literal found there is one to report
};

const QStringList kScreens{QStringLiteral("ui"), QStringLiteral("app")};
const QStringList kRecords{QStringLiteral("telemetry"),  QStringLiteral("diagnosis"), QStringLiteral("network"),
                           QStringLiteral("monitoring"), QStringLiteral("lan"),       QStringLiteral("compatibility")};

const std::vector<Sink>& sinks()
{
    static const std::vector<Sink> all{
        {"a widget's text", kScreens,
         QRegularExpression(
             QStringLiteral(
                 R"((?:\b(?:setText|setTitleText|setToolTip|setPlaceholderText|setAccessibleName|)"
                 R"(setAccessibleDescription|setWindowTitle|setStatusTip|setLabelText|addAction|)"
                 R"(addMenu|makeText|showMessage)\(\s*|\bnew (?:QBarSet|QAction|QMenu|QLabel|DSText)\(\s*))") +
             kLiteral)},
        {"a word a text function returns", kScreens,
         QRegularExpression(
             QStringLiteral(R"(\breturn\s+(?:QStringLiteral\(|QString::fromUtf8\(|QString::fromLatin1\(|)"
                            R"re(QLatin1String\()?"([A-Z][a-z](?:[^"\\\n]|\\.)*)")re"))},
        // Every literal, read from the start of the line, so that no match starts at a closing quote.
        {"a file dialog's filter", kScreens, QRegularExpression(kLiteral), namesAFilter},
        {"a record's reason", kRecords,
         QRegularExpression(
             QStringLiteral(R"(\b(?:unavailableReason|unavailableReasons\.\w+|detail|interpretation)\s*=\s*)") +
             kLiteral)},
        {"a rule change's or an import's message", kRecords,
         QRegularExpression(
             QStringLiteral(
                 R"((?:\b(?:RuleSaveResult|GeoImportError)\s*\{|\{\s*RuleSaveResult::Status::\w+)[^;{}]*?,\s*)") +
             kLiteral)},
    };
    return all;
}

// Where such a literal stays on purpose: the file, the sink, a piece of the literal, and why.
const std::vector<tc::test::AllowedText>& allowed()
{
    static const std::vector<tc::test::AllowedText> all{
        {"ui/design/style/tokens.cpp", "a word a text function returns", "Inter", "a font's name"},
        {"ui/design/style/tokens.cpp", "a word a text function returns", "DejaVu Sans Mono", "a font's name"},
        {"ui/screens/privacy/privacy_model.cpp", "a word a text function returns", "Privacy",
         "the anchor of a settings address, never shown"},
        {"telemetry/smc/smc_thermal_monitor.cpp", "a record's reason", "No temperature sensors found.",
         "the sensor chip's reading of another system: no screen shows a thermal record's reason"},
    };
    return all;
}

// Whether a literal's text is prose: a word of two lower-case letters once file patterns and escapes are left out,
// and not a key of the string tables ("privacy.closeSheet").
bool isProse(const QString& literal)
{
    static const QRegularExpression patterns(QStringLiteral(R"(\*\.?\w*|\\u[0-9A-Fa-f]{4}|\\U[0-9A-Fa-f]{8}|\\.)"));
    static const QRegularExpression word(QStringLiteral("[a-z]{2}"));
    static const QRegularExpression key(QStringLiteral(R"(^[a-z]\w*(?:\.[\w#]+)+$)"));
    if (key.match(literal).hasMatch()) return false;
    QString text = literal;
    text.remove(patterns);
    return word.match(text).hasMatch();
}

// Whether a literal names a file dialog's filter in words ("All files (*)"); a technical name ("CSV (*.csv)") is no
// word of the language.
bool namesAFilter(const QString& literal)
{
    static const QRegularExpression named(QStringLiteral(R"(\b[A-Za-z]*[a-z]{2}[A-Za-z ]*\s\(\*)"));
    return named.match(literal).hasMatch();
}

// Each prose literal the sink finds in `code`: its line and its text.
std::vector<std::pair<int, QString>> findings(const Sink& sink, const QString& code)
{
    std::vector<std::pair<int, QString>> out;
    for (auto it = sink.pattern.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString literal = m.captured(m.lastCapturedIndex());
        if (!sink.counts(literal)) continue;
        out.emplace_back(int(code.left(m.capturedStart()).count(u'\n')) + 1, literal);
    }
    return out;
}

bool inFolders(const QString& relative, const QStringList& folders)
{
    for (const QString& folder : folders)
        if (relative.startsWith(folder + u'/')) return true;
    return false;
}

}  // namespace shown_literals_scan

namespace scan = shown_literals_scan;

TEST(ShownLiterals, NoProseIsWrittenWhereTheScreenShowsIt)
{
    tc::test::AllowList allowList(scan::allowed());
    const int scanned = tc::test::forEachProgramSource([&](const QString& relative, const QString& source) {
        const QString code = tc::test::withoutComments(source);
        for (const scan::Sink& sink : scan::sinks()) {
            if (!scan::inFolders(relative, sink.folders)) continue;
            for (const auto& [line, literal] : scan::findings(sink, code))
                EXPECT_TRUE(allowList.allows(relative, sink.name, literal))
                    << relative.toStdString() << ':' << line << ": " << sink.name << " written in the code: \""
                    << literal.toStdString() << '"';
        }
    });
    EXPECT_GT(scanned, 100);
    allowList.expectEveryEntryUsed();
}

// The scan itself: each kind of place is seen in the forms the code writes it in; a looked-up text, a name, a
// symbol and a file pattern pass.
TEST(ShownLiterals, TheScanSeesEachKindOfPlace)
{
    const struct {
        const char* code;
        const char* folder;
        bool flagged;
    } cases[] = {
        {"close->setAccessibleName(QStringLiteral(\"Close\"));", "ui", true},
        {"close->setAccessibleName(l10n(\"privacy.closeSheet\"));", "ui", false},
        {"x->setTitleText(QStringLiteral(\"Hour\"));", "ui", true},
        {"auto* set = new QBarSet(QStringLiteral(\"Bytes\"));", "ui", true},
        {"label->setToolTip(\"Shows the rules\");", "app", true},
        {"makeText(QStringLiteral(\"by Morva Vandel\"), DSFont::system(10), c, parent, 1);", "ui", true},
        {"makeText(QStringLiteral(\"IPv6\"), DSFont::bodyMedium(), c, parent);", "ui", false},
        {"new DSText(QStringLiteral(\"\\u2022\"), DSFont::small(), c, card);", "ui", false},
        {"port_->setPlaceholderText(QStringLiteral(\"19872\"));", "ui", false},
        {"    case StartupItem::StartupSource::loginItem: return QStringLiteral(\"Autostart Entry\");", "ui", true},
        {"    if (percent >= 80) return QStringLiteral(\"Good\");", "ui", true},
        {"    if (percent >= 80) return t(\"battery.condition.good\");", "ui", false},
        {"    return QStringLiteral(\"RAM\");", "ui", false},
        {"    return QStringLiteral(\"memorychip\");", "ui", false},
        {"new QFileDialog(this, title, dir, QStringLiteral(\"Applications (*.desktop)\"));", "ui", true},
        {"QString f() { return QStringLiteral(\"CSV (*.csv);;Text (*.txt);;All files (*)\"); }", "ui", true},
        {"dialog->setNameFilters({QStringLiteral(\"CSV (*.csv)\")});", "ui", false},
        {"    disk.unavailableReason = QStringLiteral(\"Home volume size unavailable.\");", "telemetry", true},
        {"    m.unavailableReasons.swapUsed = QStringLiteral(\"Swap usage unavailable.\");", "telemetry", true},
        {"    case 0: e.detail = QStringLiteral(\"All temperatures within normal range.\"); break;", "telemetry", true},
        {"    e.detail = LookedUpText(\"telemetry.thermal.normal\");", "telemetry", false},
        {"    return {RuleSaveResult::Status::failed, QStringLiteral(\"The rules could not be encoded.\")};", "network",
         true},
        {"    return RuleSaveResult{RuleSaveResult::Status::refused,\n        QStringLiteral(\"The change was not made.\")};",
         "network", true},
        {"    return GeoImportError{std::nullopt, QStringLiteral(\"The Geo folder cannot be made.\")};", "network",
         true},
        {"    return GeoImportError{std::nullopt, LookedUpText(\"geo.error.folderNotMade\")};", "network", false},
        // A sink of the screens is not looked for below them, where the log's and the reports' words are written.
        {"    case Kind::x: return QStringLiteral(\"Not Found\");", "devapi", false},
    };
    for (const auto& c : cases) {
        const QString code = tc::test::withoutComments(QString::fromUtf8(c.code));
        const QString file = QString::fromLatin1(c.folder) + QStringLiteral("/planted.cpp");
        bool flagged = false;
        for (const scan::Sink& sink : scan::sinks())
            flagged = flagged || (scan::inFolders(file, sink.folders) && !scan::findings(sink, code).empty());
        EXPECT_EQ(flagged, c.flagged) << c.code;
    }
}
