#include "platform/path_text.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(PathText, EveryByteStringComesBackThroughTextAndJson)
{
    const QByteArray rows[] = {
        "/home/u/plain name.txt",
        "/home/u/caf\xc3\xa9/\xf0\x9f\x98\x80",  // valid two- and four-byte sequences
        "/home/u/bad\xff\xfe",
        "/home/u/cut\xe2\x82",            // a sequence cut short
        "/home/u/over\xc0\xaf",           // an overlong "/"
        "/home/u/surrogate\xed\xa0\x80",  // a surrogate spelt in UTF-8
        "/home/u/high\xf4\x90\x80\x80",   // above U+10FFFF
        "\x80\xbf\xc3",                   // nothing but stray bytes
        "",
    };
    for (const QByteArray& bytes : rows) {
        const QString text = pathText(bytes);
        EXPECT_EQ(pathBytes(text), bytes) << bytes.toHex().constData();
        // A report keeps the text in JSON; reading it back gives the same bytes.
        const QByteArray json = QJsonDocument(QJsonObject{{"path", text}}).toJson(QJsonDocument::Compact);
        const QString reread = QJsonDocument::fromJson(json).object().value("path").toString();
        EXPECT_EQ(pathBytes(reread), bytes) << json.constData();
    }
}

TEST(PathText, ValidNamesAreTheirPlainTextAndOldReportsReadTheSame)
{
    const QByteArray valid("/home/u/caf\xc3\xa9/\xf0\x9f\x98\x80 x");
    EXPECT_EQ(pathText(valid), QString::fromUtf8(valid));
    // A path stored as plain text before escapes existed names the same bytes as before.
    const QString stored = QStringLiteral("/home/u/Dokumente/Übersicht – 2024.pdf");
    EXPECT_EQ(pathBytes(stored), QFile::encodeName(stored));
    EXPECT_EQ(pathBytes(stored), stored.toUtf8());
}

TEST(PathText, NamesThatDifferOnlyInUndecodableBytesStayApart)
{
    // Decoded with U+FFFD both would read "a\uFFFD", and a move by that text would reach a third file.
    EXPECT_NE(pathText(QByteArray("a\xff")), pathText(QByteArray("a\xfe")));
    EXPECT_NE(pathText(QByteArray("a\xff")), pathText(QByteArray("a\xef\xbf\xbd")));  // a real U+FFFD
    EXPECT_EQ(pathText(QByteArray("a\xef\xbf\xbd")), QString("a") + QChar(QChar::ReplacementCharacter));
}

TEST(PathText, TextThatNamesNoBytesGivesNoPath)
{
    for (const char16_t lone : {char16_t(0xD800), char16_t(0xDBFF), char16_t(0xDC00), char16_t(0xDC7F)})
        EXPECT_TRUE(pathBytes(QString("/a/") + QChar(lone) + "b").isEmpty()) << int(lone);
}

TEST(PathText, ShownTextMarksEscapedBytes)
{
    const QString text = pathText(QByteArray("/x/a\xff\xf0\x9f\x98\x80"));
    EXPECT_EQ(shownPath(text),
              QString("/x/a") + QChar(QChar::ReplacementCharacter) + QString::fromUtf8("\xf0\x9f\x98\x80"));
    EXPECT_EQ(shownPath("/plain"), "/plain");
}

}  // namespace
}  // namespace tc
