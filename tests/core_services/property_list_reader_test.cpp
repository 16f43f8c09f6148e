#include "core/property_list_reader.h"
#include "tests/support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace tc {
namespace {

using plist::Value;

// Builds binary property lists object by object (one-byte references, four-byte offsets), so tests can make
// damaged, cyclic and amplifying lists that no writer would produce.
class BinaryList {
public:
    int add(QByteArray object)
    {
        objects_.push_back(std::move(object));
        return static_cast<int>(objects_.size()) - 1;
    }

    static QByteArray ascii(const QByteArray& text) { return header(0x50, text.size()) + text; }
    static QByteArray utf16(const QString& text)
    {
        QByteArray out = header(0x60, text.size());
        for (QChar c : text) {
            out.append(static_cast<char>(c.unicode() >> 8));
            out.append(static_cast<char>(c.unicode() & 0xFF));
        }
        return out;
    }
    static QByteArray integer(quint8 v) { return QByteArray("\x10", 1) + static_cast<char>(v); }
    static QByteArray array(const std::vector<int>& refs)
    {
        QByteArray out = header(0xA0, static_cast<qsizetype>(refs.size()));
        for (int r : refs) out.append(static_cast<char>(r));
        return out;
    }
    static QByteArray dict(const std::vector<std::pair<int, int>>& pairs)
    {
        QByteArray out = header(0xD0, static_cast<qsizetype>(pairs.size()));
        for (const auto& p : pairs) out.append(static_cast<char>(p.first));
        for (const auto& p : pairs) out.append(static_cast<char>(p.second));
        return out;
    }

    QByteArray build(int top) const
    {
        QByteArray out("bplist00");
        std::vector<quint32> offsets;
        for (const QByteArray& o : objects_) {
            offsets.push_back(static_cast<quint32>(out.size()));
            out.append(o);
        }
        const auto tableOffset = static_cast<quint64>(out.size());
        for (quint32 off : offsets) appendBigEndian(out, off, 4);
        out.append(QByteArray(6, '\0'));
        out.append('\x04');  // offset width
        out.append('\x01');  // reference width
        appendBigEndian(out, objects_.size(), 8);
        appendBigEndian(out, static_cast<quint64>(top), 8);
        appendBigEndian(out, tableOffset, 8);
        return out;
    }

private:
    static void appendBigEndian(QByteArray& out, quint64 v, int width)
    {
        for (int i = width - 1; i >= 0; --i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    static QByteArray header(unsigned char kind, qsizetype n)
    {
        QByteArray out;
        if (n < 15) {
            out.append(static_cast<char>(kind | n));
        } else if (n < 256) {
            out.append(static_cast<char>(kind | 0x0F));
            out.append('\x10');
            out.append(static_cast<char>(n));
        } else {
            out.append(static_cast<char>(kind | 0x0F));
            out.append('\x11');
            appendBigEndian(out, static_cast<quint64>(n), 2);
        }
        return out;
    }

    std::vector<QByteArray> objects_;
};

QByteArray xmlList(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "</dict>\n</plist>\n";
}

TEST(PlistReaderArrays, XmlArraysOneLevelDeep)
{
    const auto dict = plist::parseTopDictionary(
        xmlList("<key>Args</key><array><string>/usr/bin/tool</string><string>--daemon</string></array>\n"
                "<key>Empty</key><array/>\n"
                "<key>Mixed</key><array><string>a</string><integer>1</integer></array>\n"
                "<key>NestedArray</key><array><string>a</string><array><string>b</string></array></array>\n"
                "<key>NestedDict</key><array><dict><key>k</key><string>v</string></dict></array>\n"
                "<key>After</key><string>still read</string>\n"));
    ASSERT_TRUE(dict);
    EXPECT_EQ(plist::stringArrayValue(*dict, "Args"), (QStringList{"/usr/bin/tool", "--daemon"}));
    EXPECT_EQ(plist::stringArrayValue(*dict, "Empty"), QStringList{});
    for (const char* key : {"Mixed", "NestedArray", "NestedDict"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(dict->count(key), 1u);
        EXPECT_EQ(dict->at(key).kind, Value::Kind::other);
        EXPECT_FALSE(plist::stringArrayValue(*dict, key));
    }
    EXPECT_FALSE(plist::stringValue(*dict, "Args"));  // an array has no text form
    EXPECT_FALSE(plist::stringArrayValue(*dict, "After"));
    EXPECT_EQ(plist::stringValue(*dict, "After"), QStringLiteral("still read"));

    // An array left open, or a string element holding markup, damages the whole list.
    EXPECT_FALSE(plist::parseTopDictionary(xmlList("<key>A</key><array><string>a</string>\n")));
    EXPECT_FALSE(plist::parseTopDictionary(xmlList("<key>A</key><array><string>a<b/></string></array>\n")));
}

TEST(PlistReaderArrays, BinaryArraysOneLevelDeepWithoutFollowingCycles)
{
    // Object numbers, in the order they are added below.
    enum { top, kArgs, kEmpty, kSelf, kBack, kMixed, tool, wide, one, args, empty, self, back, mixed };
    BinaryList b;
    b.add(BinaryList::dict({{kArgs, args}, {kEmpty, empty}, {kSelf, self}, {kBack, back}, {kMixed, mixed}}));
    b.add(BinaryList::ascii("Args"));
    b.add(BinaryList::ascii("Empty"));
    b.add(BinaryList::ascii("Self"));
    b.add(BinaryList::ascii("Back"));
    b.add(BinaryList::ascii("Mixed"));
    b.add(BinaryList::ascii("/usr/bin/tool"));
    b.add(BinaryList::utf16(QStringLiteral("--n\u00e4me")));
    b.add(BinaryList::integer(1));
    b.add(BinaryList::array({tool, wide, tool}));
    b.add(BinaryList::array({}));
    b.add(BinaryList::array({self}));       // holds itself
    b.add(BinaryList::array({tool, top}));  // points back at the top dictionary
    b.add(BinaryList::array({tool, one}));
    const QByteArray bytes = b.build(top);

    const auto dict = plist::parseTopDictionary(bytes);
    ASSERT_TRUE(dict);
    EXPECT_EQ(plist::stringArrayValue(*dict, "Args"),
              (QStringList{"/usr/bin/tool", QStringLiteral("--n\u00e4me"), "/usr/bin/tool"}));
    EXPECT_EQ(plist::stringArrayValue(*dict, "Empty"), QStringList{});
    for (const char* key : {"Self", "Back", "Mixed"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(dict->count(key), 1u);
        EXPECT_EQ(dict->at(key).kind, Value::Kind::other);
    }

    // Every truncation and single-byte corruption is refused or read within bounds (the sanitizers watch).
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        (void)plist::parseTopDictionary(bytes.left(n));
        for (unsigned char v : {0x00, 0x0F, 0x7F, 0xAF, 0xFF}) {
            QByteArray bad = bytes;
            bad[n] = static_cast<char>(v);
            (void)plist::parseTopDictionary(bad);
        }
    }
}

TEST(PlistReaderArrays, BinaryArrayWithDamagedElementsIsRefused)
{
    struct Case {
        const char* what;
        std::vector<int> elements;  // references inside the array (object 3 is the array itself)
        int claimedCount;           // -1: the real count
    } cases[] = {
        {"reference past the last object", {2, 9}, -1},
        {"reference past the last object after a non-string", {3, 9}, -1},
        {"count larger than the references present", {2}, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BinaryList b;
        b.add(BinaryList::dict({{1, 3}}));
        b.add(BinaryList::ascii("Args"));
        b.add(BinaryList::ascii("x"));
        QByteArray array = BinaryList::array(c.elements);
        if (c.claimedCount >= 0) {
            array[0] = static_cast<char>(0xAF);
            array.insert(1, QByteArray("\x10", 1) + static_cast<char>(c.claimedCount));
        }
        b.add(array);
        EXPECT_FALSE(plist::parseTopDictionary(b.build(0)));
    }
}

TEST(PlistReaderArrays, BinaryDecodingIsCapped)
{
    // One long string referenced over and over: a small file that would decode to far more text than it holds.
    const QByteArray longText(60000, 'x');
    auto listWithRefs = [&](int refs) {
        BinaryList b;
        b.add(BinaryList::dict({{1, 3}}));
        b.add(BinaryList::ascii("Args"));
        b.add(BinaryList::ascii(longText));
        b.add(BinaryList::array(std::vector<int>(static_cast<std::size_t>(refs), 2)));
        return b.build(0);
    };
    const QByteArray amplifying = listWithRefs(255);  // about 15 MB of text from a 60 kB file: still allowed
    EXPECT_LT(amplifying.size(), 70000);
    const auto within = plist::parseTopDictionary(amplifying);
    ASSERT_TRUE(within);
    const auto args = plist::stringArrayValue(*within, "Args");
    ASSERT_TRUE(args);
    EXPECT_EQ(args->size(), 255);
    EXPECT_EQ(args->first(), QString::fromLatin1(longText));

    BinaryList twice;  // the same array under two keys passes the cap
    twice.add(BinaryList::dict({{1, 3}, {4, 3}}));
    twice.add(BinaryList::ascii("Args"));
    twice.add(BinaryList::ascii(longText));
    twice.add(BinaryList::array(std::vector<int>(255, 2)));
    twice.add(BinaryList::ascii("More"));
    EXPECT_FALSE(plist::parseTopDictionary(twice.build(0)));
}

TEST(PlistReaderFiles, ReadsRegularFilesOnlyWithoutBlocking)
{
    test::TempDir dir;
    const QByteArray xml = xmlList("<key>ProgramArguments</key><array><string>/bin/x</string></array>\n");
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    write("good.plist", xml);
    const auto dict = plist::readTopDictionary(dir.file("good.plist"));
    ASSERT_TRUE(dict);
    EXPECT_EQ(plist::stringArrayValue(*dict, "ProgramArguments"), QStringList{"/bin/x"});

    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo.plist")).constData(), 0600), 0);
    EXPECT_FALSE(plist::readTopDictionary(dir.file("fifo.plist")));  // returns at once, no writer needed
    EXPECT_FALSE(plist::readTopDictionary(dir.path()));              // a folder
    EXPECT_FALSE(plist::readTopDictionary(dir.file("missing.plist")));

    QByteArray big = xml;
    big.append(QByteArray(4 * 1024 * 1024, ' '));  // trailing space keeps it a valid list, but too large
    write("big.plist", big);
    EXPECT_FALSE(plist::readTopDictionary(dir.file("big.plist")));
}

TEST(PlistReaderTest, ReadsXmlAndBinaryScalars)
{
    const auto xml = plist::readTopDictionary(TC_FIXTURES_DIR "/property_lists/meta.xml.plist");
    ASSERT_TRUE(xml);
    EXPECT_EQ(plist::stringValue(*xml, "Version"), QStringLiteral("5287"));
    EXPECT_EQ(plist::stringValue(*xml, "Other"), QStringLiteral("x"));

    const auto bin = plist::readTopDictionary(TC_FIXTURES_DIR "/property_lists/info.binary.plist");
    ASSERT_TRUE(bin);
    EXPECT_EQ(plist::stringValue(*bin, "CFBundleShortVersionString"), QStringLiteral("2.1"));
    EXPECT_EQ(plist::stringValue(*bin, "Real"), QStringLiteral("1.5"));
    EXPECT_EQ(plist::stringValue(*bin, "Long"), QStringLiteral("1099511627776"));
    EXPECT_EQ(plist::stringValue(*bin, "Flag"), QStringLiteral("1"));
    EXPECT_FALSE(plist::stringValue(*bin, "Nested"));
    EXPECT_FALSE(plist::stringValue(*bin, "Missing"));

    EXPECT_FALSE(plist::readTopDictionary(TC_FIXTURES_DIR "/property_lists/array_top.xml.plist"));
    EXPECT_FALSE(plist::readTopDictionary(TC_FIXTURES_DIR "/property_lists/missing.plist"));
}

TEST(PlistReaderTest, DamagedBinaryIsRefused)
{
    QFile f(TC_FIXTURES_DIR "/property_lists/info.binary.plist");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    ASSERT_TRUE(plist::parseTopDictionary(good));

    // Every truncation and every single-byte corruption must be refused or parsed without reading out of bounds.
    for (qsizetype n = 0; n < good.size(); ++n) {
        (void)plist::parseTopDictionary(good.left(n));
        for (unsigned char b : {0x00, 0x7F, 0xFF}) {
            QByteArray bad = good;
            bad[n] = static_cast<char>(b);
            (void)plist::parseTopDictionary(bad);
        }
    }
    QByteArray hugeCount = good;
    hugeCount.replace(hugeCount.size() - 24, 8, QByteArray(8, '\xFF'));  // object count
    EXPECT_FALSE(plist::parseTopDictionary(hugeCount));
}

}  // namespace
}  // namespace tc
