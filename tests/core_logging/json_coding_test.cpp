#include "core/json_coding.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tc;

namespace {

enum class Shape { round, square };
constexpr std::array<json::EnumLabel<Shape>, 2> kShapes{{{Shape::round, "round"}, {Shape::square, "square"}}};

struct Part {
    QString name;
    qint64 size = 0;
    double ratio = 0;
    bool active = false;
    QDateTime made;
    QUuid id;
    Shape shape = Shape::round;
    std::optional<QString> note;
    std::optional<qint64> count;
    std::vector<QString> tags;

    QJsonObject toJson() const
    {
        return json::Writer()
            .set("name", name)
            .set("size", size)
            .set("ratio", ratio)
            .set("active", active)
            .set("made", made)
            .set("id", id)
            .setEnum("shape", kShapes, shape)
            .set("note", note)
            .set("count", count)
            .set("tags", tags)
            .object();
    }
    static std::optional<Part> fromJson(const QJsonObject& o)
    {
        json::Reader r(o);
        Part p{r.string("name"),
               r.int64("size"),
               r.number("ratio"),
               r.boolean("active"),
               r.date("made"),
               r.uuid("id"),
               r.enumeration("shape", kShapes),
               r.optString("note"),
               r.optInt64("count"),
               r.strings("tags")};
        return r.finish(std::move(p));
    }
};

struct Holder {
    Part part;
    std::vector<Part> parts;
    std::optional<Part> spare;

    QJsonObject toJson() const
    {
        return json::Writer().setRecord("part", part).setRecords("parts", parts).setRecord("spare", spare).object();
    }
    static std::optional<Holder> fromJson(const QJsonObject& o)
    {
        json::Reader r(o);
        Holder h{r.record<Part>("part"), r.records<Part>("parts"), r.optRecord<Part>("spare")};
        return r.finish(std::move(h));
    }
};

QDateTime utc(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); }

Part samplePart()
{
    Part p;
    p.name = QStringLiteral("disk/one");
    p.size = 9007199254740993LL;  // not representable as a double
    p.ratio = 0.25;
    p.active = true;
    p.made = utc("2025-01-31T17:05:09.789Z");
    p.id = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    p.shape = Shape::square;
    p.tags = {QStringLiteral("a"), QStringLiteral("b")};
    return p;
}

QJsonObject parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

}  // namespace

TEST(JsonCoding, RecordRoundTripsWithWholeSecondsUpperCaseIdsAndExactIntegers)
{
    const Part p = samplePart();
    const QJsonObject o = p.toJson();
    EXPECT_EQ(o.value("made").toString(), QStringLiteral("2025-01-31T17:05:09Z"));
    EXPECT_EQ(o.value("id").toString(), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_EQ(o.value("shape").toString(), QStringLiteral("square"));
    EXPECT_FALSE(o.contains("note"));  // absent optionals are left out, never null
    EXPECT_FALSE(o.contains("count"));

    const auto bytes = json::encode(o);
    ASSERT_TRUE(bytes);
    const auto back = Part::fromJson(QJsonDocument::fromJson(*bytes).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size, 9007199254740993LL);
    EXPECT_EQ(back->made, utc("2025-01-31T17:05:09Z"));
    EXPECT_EQ(back->id, p.id);
    EXPECT_EQ(back->shape, Shape::square);
    EXPECT_EQ(back->tags, p.tags);
    EXPECT_FALSE(back->note.has_value());
}

TEST(JsonCoding, StrictReadingRejectsTheWholeRecord)
{
    const QJsonObject good = samplePart().toJson();
    struct Case {
        const char* what;
        const char* key;
        QJsonValue value;  // Undefined removes the key
        bool readable;
    };
    const Case cases[] = {
        {"missing required", "name", QJsonValue(QJsonValue::Undefined), false},
        {"required null", "name", QJsonValue(QJsonValue::Null), false},
        {"string as number", "name", QJsonValue(3), false},
        {"int from fraction", "size", QJsonValue(1.5), false},
        {"int out of range", "size", QJsonValue(1e30), false},
        {"int from whole double", "size", QJsonValue(4.0), true},
        {"int as text", "size", QJsonValue(QStringLiteral("4")), false},
        {"double from integer", "ratio", QJsonValue(2), true},
        {"bool as number", "active", QJsonValue(1), false},
        {"date with fraction", "made", QJsonValue(QStringLiteral("2025-01-31T17:05:09.5Z")), false},
        {"date without zone", "made", QJsonValue(QStringLiteral("2025-01-31T17:05:09")), false},
        {"date with offset", "made", QJsonValue(QStringLiteral("2025-01-31T17:05:09+00:00")), false},
        {"uuid lower case", "id", QJsonValue(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")), true},
        {"uuid braces", "id", QJsonValue(QStringLiteral("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}")), false},
        {"uuid no hyphens", "id", QJsonValue(QStringLiteral("E621E1F8C36C495A93FC0C247A3E6E5F")), false},
        {"unknown enum label", "shape", QJsonValue(QStringLiteral("Square")), false},
        {"optional null", "note", QJsonValue(QJsonValue::Null), true},
        {"optional wrong type", "note", QJsonValue(5), false},
        {"optional int fraction", "count", QJsonValue(2.5), false},
        {"list with wrong element", "tags", QJsonValue(QJsonArray{QStringLiteral("a"), 1}), false},
        {"unknown member ignored", "extra", QJsonValue(QStringLiteral("x")), true},
    };
    for (const Case& c : cases) {
        QJsonObject o = good;
        if (c.value.isUndefined()) {
            o.remove(QLatin1String(c.key));
        } else {
            o.insert(QLatin1String(c.key), c.value);
        }
        EXPECT_EQ(Part::fromJson(o).has_value(), c.readable) << c.what;
    }
}

TEST(JsonCoding, ReaderNamesTheFirstFailedKey)
{
    QJsonObject o = samplePart().toJson();
    o.remove("size");
    o.insert("shape", QStringLiteral("oval"));
    json::Reader r(o);
    r.string("name");
    r.int64("size");
    r.enumeration("shape", kShapes);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.failedKey(), QStringLiteral("size"));
}

TEST(JsonCoding, NestedRecordsFailTheOuterRecord)
{
    Holder h{samplePart(), {samplePart(), samplePart()}, std::nullopt};
    const QJsonObject o = h.toJson();
    EXPECT_FALSE(o.contains("spare"));
    ASSERT_TRUE(Holder::fromJson(o));
    EXPECT_EQ(Holder::fromJson(o)->parts.size(), 2u);

    QJsonObject broken = o;
    QJsonArray parts = broken.value("parts").toArray();
    QJsonObject second = parts.at(1).toObject();
    second.insert("shape", QStringLiteral("triangle"));
    parts.replace(1, second);
    broken.insert("parts", parts);
    EXPECT_FALSE(Holder::fromJson(broken));

    QJsonObject spareWrongType = o;
    spareWrongType.insert("spare", QJsonArray{});
    EXPECT_FALSE(Holder::fromJson(spareWrongType));
}

TEST(JsonCoding, EncodeRefusesNonFiniteNumbersAnywhere)
{
    const double values[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double bad : values) {
        Part p = samplePart();
        p.ratio = bad;
        EXPECT_FALSE(json::encode(p.toJson())) << bad;
        Holder h{samplePart(), {samplePart(), p}, std::nullopt};
        EXPECT_FALSE(json::encode(h.toJson(), json::Layout::compact)) << bad;
        EXPECT_FALSE(json::encode(QJsonArray{QJsonArray{bad}}));
    }
    EXPECT_FALSE(json::encode(QJsonValue(3)));  // a scalar is no document
    EXPECT_TRUE(json::encode(QJsonArray{}));
}

TEST(JsonCoding, PrettyOutputHasSortedKeysOneMemberPerLine)
{
    QJsonObject o;
    o.insert("zeta", 1);
    o.insert("Alpha", 2);
    o.insert("beta", QJsonObject{{"y", 1}, {"x", 2}});
    const auto bytes = json::encode(o);
    ASSERT_TRUE(bytes);
    const QByteArray text = *bytes;
    EXPECT_LT(text.indexOf("\"Alpha\""), text.indexOf("\"beta\""));
    EXPECT_LT(text.indexOf("\"beta\""), text.indexOf("\"zeta\""));
    EXPECT_LT(text.indexOf("\"x\""), text.indexOf("\"y\""));
    EXPECT_EQ(text.count('\n'), 8) << text.constData();

    const auto compact = json::encode(o, json::Layout::compact);
    ASSERT_TRUE(compact);
    EXPECT_EQ(*compact, QByteArray(R"({"Alpha":2,"beta":{"x":2,"y":1},"zeta":1})"));
}

TEST(JsonCoding, DecodeAcceptsOnlyDocuments)
{
    EXPECT_TRUE(json::decode("[1,2]"));
    EXPECT_TRUE(json::decode("{\"a\":1}"));
    EXPECT_FALSE(json::decode("{\"a\":1"));
    EXPECT_FALSE(json::decode(""));
    EXPECT_FALSE(json::decode("not json"));
}

TEST(JsonCoding, MapsDecodeStrictly)
{
    const auto strings = [](const QJsonValue& v) { return json::toMap(v, json::toString); };
    EXPECT_TRUE(strings(parse(R"({"m":{"a":"1","b":""}})").value("m")));
    EXPECT_FALSE(strings(parse(R"({"m":{"a":1}})").value("m")));
    EXPECT_FALSE(strings(parse(R"({"m":["a"]})").value("m")));
}
