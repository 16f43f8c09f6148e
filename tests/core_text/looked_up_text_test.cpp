// A looked-up text keeps its key and arguments: the screen reads it in the interface language, the log in English,
// whatever the interface language, with nested texts, plural forms and joined parts in the same language as the text
// around them.

#include "core/looked_up_text.h"
#include "tests/support/interface_language.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(LookedUpText, EnglishForTheLogAndTheInterfaceLanguageForTheScreen)
{
    const test::InterfaceLanguage german("de");
    const LookedUpText network("security.feature.networkProtection.name");
    const LookedUpText separator = LookedUpText::verbatim(QStringLiteral(" / "));
    const struct {
        const char* name;
        LookedUpText text;
        QString english;
        QString shown;
    } cases[] = {
        {"a key", network, QStringLiteral("Network Protection"), QStringLiteral("Netzwerkschutz")},
        {"a nested text in the same language",
         LookedUpText("security.issue.state", {LookedUpText::arg(network), LookedUpText::arg(QStringLiteral("x"))}),
         QStringLiteral("Network Protection is x"), QStringLiteral("Netzwerkschutz ist x")},
        {"the plural form of each language", LookedUpText("security.summary.attention", {LookedUpText::arg(1)}),
         QStringLiteral("1 security feature needs attention."),
         QStringLiteral("1 Sicherheitsfunktion erfordert Aufmerksamkeit.")},
        {"a verbatim text", LookedUpText::verbatim(QStringLiteral("ufw")), QStringLiteral("ufw"),
         QStringLiteral("ufw")},
        {"joined parts", LookedUpText::joined({LookedUpText::verbatim(QStringLiteral("ufw")), network}, separator),
         QStringLiteral("ufw / Network Protection"), QStringLiteral("ufw / Netzwerkschutz")},
        {"one part alone", LookedUpText::joined({network}, separator), QStringLiteral("Network Protection"),
         QStringLiteral("Netzwerkschutz")},
        {"no parts", LookedUpText::joined({}, separator), QString(), QString()},
        {"a key no table has", LookedUpText("no.such.key"), QStringLiteral("no.such.key"),
         QStringLiteral("no.such.key")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text.english(), c.english);
        EXPECT_EQ(c.text.shown(), c.shown);
    }
    EXPECT_TRUE(LookedUpText().isEmpty());
    EXPECT_TRUE(LookedUpText::joined({}, separator).isEmpty());
    EXPECT_FALSE(LookedUpText::verbatim(QString()).isEmpty());
}

TEST(LookedUpText, EqualWhenKeyArgumentsAndPartsAreEqual)
{
    const auto path = [](const char* p) {
        return LookedUpText("firewall.path.symbolicLink", {LookedUpText::arg(QString::fromLatin1(p))});
    };
    const auto untrusted = [](const LookedUpText& why) {
        return LookedUpText("firewall.activation.untrustedApp", {LookedUpText::arg(why)});
    };
    EXPECT_EQ(untrusted(path("/a")), untrusted(path("/a")));
    EXPECT_NE(untrusted(path("/a")), untrusted(path("/b")));
    EXPECT_NE(path("/a"), LookedUpText::verbatim(path("/a").english()));
    EXPECT_NE(LookedUpText("firewall.activation.programFailed", {LookedUpText::arg(1)}),
              LookedUpText("firewall.activation.programFailed", {LookedUpText::arg(1.0)}));
}

}  // namespace
}  // namespace tc
