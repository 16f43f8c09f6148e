#include "platform/process.h"
#include "tests/process/off_main.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

const QString kAwkward[] = {
    QString(),
    QStringLiteral("plain"),
    QStringLiteral("two words"),
    QStringLiteral("it's"),
    QStringLiteral("'"),
    QStringLiteral("''"),
    QStringLiteral("'leading and trailing'"),
    QStringLiteral("$(touch /tmp/should-never-exist)"),
    QStringLiteral("`id`"),
    QStringLiteral("$HOME ${PATH}"),
    QStringLiteral("line one\nline two\n"),
    QStringLiteral("a;b|c&d>e<f"),
    QStringLiteral("*?[a-z]~"),
    QStringLiteral("\"double\" \\back\\slash"),
    QStringLiteral("-n"),
    QStringLiteral("tab\there"),
    QString::fromUtf8("caf\u00e9 \u65e5\u672c"),
};

TEST(ShellQuote, WrapsInSingleQuotesAndEscapesEmbeddedOnes)
{
    EXPECT_EQ(shellQuote(QString()), QStringLiteral("''"));
    EXPECT_EQ(shellQuote(QStringLiteral("plain")), QStringLiteral("'plain'"));
    EXPECT_EQ(shellQuote(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
    EXPECT_EQ(shellQuote(QStringLiteral("'")), QStringLiteral("''\\'''"));
    EXPECT_EQ(shellQuote(QStringLiteral("$(x)`y`\n")), QStringLiteral("'$(x)`y`\n'"));
}

// The shell must see each quoted text as exactly one word holding exactly that text.
TEST(ShellQuote, ShellReadsEveryTextBackUnchanged)
{
    QString line = QStringLiteral("printf '%s\\0'");
    for (const QString& text : kAwkward) line += QLatin1Char(' ') + shellQuote(text);
    const auto result = test::offMain([&] { return ShellCommandRunner::runDetailed(line, 5); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, 0);
    EXPECT_EQ(result->stderrText, QString());
    QStringList words = result->stdoutText.split(QChar(0));
    ASSERT_FALSE(words.isEmpty());
    EXPECT_EQ(words.takeLast(), QString());  // after the last terminator
    ASSERT_EQ(words.size(), qsizetype(std::size(kAwkward)));
    for (size_t i = 0; i < std::size(kAwkward); ++i) EXPECT_EQ(words[qsizetype(i)], kAwkward[i]) << "row " << i;
}

}  // namespace
}  // namespace tc
