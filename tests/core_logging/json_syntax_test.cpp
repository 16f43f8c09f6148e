#include "core/json_syntax.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tc::json {
namespace {

// The check agrees with the full decoder on what is one JSON object or array, whatever the pieces it is fed in.
TEST(JsonSyntaxTest, AgreesWithTheDecoderInAnyPieces)
{
    const QByteArray valid[] = {
        "{}",
        "[]",
        " \t\r\n{ \"a\" : [1, -0, 0.5, -1.25e+10, 3E-2, true, false, null, \"x\", {}, []] }\n",
        "[\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\uD83D\\uDE00\"]",
        "{\"caf\xC3\xA9\":\"\xE2\x82\xAC \xF0\x9F\x98\x80\"}",
        "[[[[[[[[[[1]]]]]]]]]]",
    };
    const QByteArray invalid[] = {
        "",
        "   ",
        "1",                       // a scalar at the top
        "\"text\"",                //
        "{",                       // cut short
        "{\"a\":",                 //
        "[1,]",                    // trailing comma
        "{\"a\":1,}",              //
        "{,}",                     //
        "{\"a\" 1}",               // no colon
        "{1:2}",                   // a key that is not a string
        "[01]",                    // leading zero
        "[1.]",                    //
        "[.5]",                    //
        "[1e]",                    //
        "[-]",                     //
        "[+1]",                    //
        "[tru]",                   //
        "[nul1]",                  //
        "[\"a\nb\"]",              // a raw control character in a string
        "[\"\\x\"]",               // an unknown escape
        "[\"\\u12G4\"]",           //
        "[\"\xC3\"]",              // UTF-8 cut short
        "[\"\xC0\xAF\"]",          // overlong
        "[\"\xED\xA0\x80\"]",      // a surrogate
        "[\"\xF4\x90\x80\x80\"]",  // above U+10FFFF
        "[\"\xFF\"]",              //
        "{}{}",                    // two values
        "[] x",                    //
        "[1 2]",                   //
        "[}",                      // mismatched closer
        QByteArray("[1]\0", 4),
    };
    for (const QByteArray& text : valid) {
        ASSERT_FALSE(QJsonDocument::fromJson(text).isNull()) << text.constData();
        for (const int piece : {1, 2, 3, 7, 1000}) {
            SyntaxCheck check;
            for (qsizetype i = 0; i < text.size(); i += piece)
                check.feed(text.constData() + i, std::size_t(std::min<qsizetype>(piece, text.size() - i)));
            EXPECT_EQ(check.finish(), std::nullopt) << text.constData() << " in pieces of " << piece;
        }
    }
    for (const QByteArray& text : invalid) {
        EXPECT_TRUE(syntaxProblem(text).has_value()) << text.constData();
        for (const int piece : {1, 3}) {
            SyntaxCheck check;
            for (qsizetype i = 0; i < text.size(); i += piece)
                check.feed(text.constData() + i, std::size_t(std::min<qsizetype>(piece, text.size() - i)));
            EXPECT_TRUE(check.finish().has_value()) << text.constData() << " in pieces of " << piece;
        }
    }
}

TEST(JsonSyntaxTest, ProblemsSayWhereAndNestingIsBounded)
{
    EXPECT_EQ(syntaxProblem("{ not json"), QStringLiteral("unexpected byte 0x6e at offset 2"));
    EXPECT_EQ(syntaxProblem(""), QStringLiteral("the file is empty"));
    EXPECT_EQ(syntaxProblem("[\"abc"), QStringLiteral("the text ends inside a string"));
    EXPECT_EQ(syntaxProblem("42"), QStringLiteral("the text is not a JSON object or array"));
    const QByteArray deep = QByteArray(SyntaxCheck::kMaxDepth, '[') + QByteArray(SyntaxCheck::kMaxDepth, ']');
    EXPECT_EQ(syntaxProblem(deep), std::nullopt);
    const QByteArray deeper = "[" + deep + "]";
    EXPECT_EQ(syntaxProblem(deeper), QStringLiteral("nested deeper than 512 levels"));
}

}  // namespace
}  // namespace tc::json
