#include "devapi/devapi_request.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tc {
namespace {

using namespace DevAPIRequest;

TEST(DevAPIRequestTest, RequestLineCases)
{
    struct Case {
        const char* text;
        const char* method;
        const char* path;
        const char* query;
    };
    const Case cases[] = {
        {"GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n", "GET", "/v1/health", ""},
        {"GET /v1/reports?x=1 HTTP/1.1\r\n\r\n", "GET", "/v1/reports", "x=1"},
        {"GET /a?b?c HTTP/1.1\r\n\r\n", "GET", "/a", "b?c"},
        {"GET /a? HTTP/1.1\r\n\r\n", "GET", "/a", ""},
        {"get /v1/health HTTP/1.1\r\n\r\n", "get", "/v1/health", ""},  // case kept; the router refuses it
        {"GET  /x   HTTP/1.1\r\n\r\n", "GET", "/x", ""},               // runs of spaces are one separator
        {"GET\t/x HTTP/1.1\r\n\r\n", "GET\t/x", "HTTP/1.1", ""},       // a tab does not separate
        {"GET\t/x\r\n\r\n", "GET", "/", ""},                           // so this is one piece
        {"GET\r\n\r\n", "GET", "/", ""},                               // only a method
        {"\r\n\r\n", "GET", "/", ""},                                  // nothing at all
        {"\r\n\r\nPOST /v1/actions/refresh HTTP/1.1\r\n\r\n", "POST", "/v1/actions/refresh", ""},  // leading blanks
        {"GET /lone\nLF HTTP/1.1\r\n", "GET", "/lone\nLF", ""},  // a lone LF is no line break
        {"GET /x", "GET", "/x", ""},                             // no line end at all (half-closed)
    };
    for (const Case& c : cases) {
        const RequestLine line = parseRequest(QString::fromUtf8(c.text));
        EXPECT_EQ(line.method, QString::fromUtf8(c.method)) << c.text;
        EXPECT_EQ(line.path, QString::fromUtf8(c.path)) << c.text;
        EXPECT_EQ(line.query, QString::fromUtf8(c.query)) << c.text;
    }
}

TEST(DevAPIRequestTest, AdmitsOnlyLoopbackHostAndOrigin)
{
    struct Case {
        const char* headers;
        int status;  // 0: admitted
        const char* error;
    };
    const Case cases[] = {
        {"Host: 127.0.0.1:19872", 0, ""},
        {"host:   localhost:19872  ", 0, ""},
        {"HOST: LocalHost:19872", 0, ""},
        {"Host: 127.0.0.1:19872\r\nOrigin: http://127.0.0.1:19872", 0, ""},
        {"Host: 127.0.0.1:19872\r\norigin:  http://localhost:19872 ", 0, ""},
        {"Host: localhost:19872\r\nOrigin: HTTP://LocalHost:19872", 0, ""},
        // Any other origin, loopback ones included (another user may serve a page there).
        {"Host: 127.0.0.1:19872\r\nOrigin: http://localhost:3000", 403, "Origin not allowed"},
        {"Host: 127.0.0.1:19872\r\nOrigin: http://127.0.0.1", 403, "Origin not allowed"},
        {"Host: 127.0.0.1:19872\r\nOrigin: https://127.0.0.1:19872", 403, "Origin not allowed"},
        {"Host: 127.0.0.1:19872\r\norigin: http://[::1]:19872", 403, "Origin not allowed"},
        {"Host: 127.0.0.1:19872\r\nOrigin: http://127.0.0.2:19872", 403, "Origin not allowed"},
        {"Host: 127.0.0.1:19872\r\nOrigin: http://127.0.0.1:198720", 403, "Origin not allowed"},
        {"Host: 127.0.0.1:19872\r\nOrigin: http://127.0.0.1:19872\r\nOrigin: http://127.0.0.1:19872", 403,
         "Origin not allowed"},
        {"", 403, "Host not allowed"},
        {"Host: 127.0.0.1:19873", 403, "Host not allowed"},
        {"Host: 127.0.0.1", 403, "Host not allowed"},
        {"Host: evil.example:19872", 403, "Host not allowed"},
        {"Host: localhost.evil.example:19872", 403, "Host not allowed"},
        {"Host: 127.0.0.1:19872\r\nHost: 127.0.0.1:19872", 403, "Host not allowed"},
        {"Host: 127.0.0.1:19872\r\nOrigin: null", 403, "Origin not allowed"},
        {"Host: 127.0.0.1:19872\r\nOrigin: http://evil.example", 403, "Origin not allowed"},
        {"Host: 127.0.0.1:19872\r\nOrigin: http://localhost.evil.example", 403, "Origin not allowed"},
        {"Host: 127.0.0.1:19872\r\nOrigin: http://127.0.0.1:80/path", 403, "Origin not allowed"},
        {"Host: 127.0.0.1:19872\r\nOrigin: file://localhost", 403, "Origin not allowed"},
        {"Host: 127.0.0.1:19872\r\nOrigin: http://localhost:", 403, "Origin not allowed"},
    };
    for (const Case& c : cases) {
        const QString text =
            QStringLiteral("GET /v1/health HTTP/1.1\r\n") + QString::fromUtf8(c.headers) + QStringLiteral("\r\n\r\n");
        const auto refusal = admit(text, 19872);
        if (c.status == 0) {
            EXPECT_FALSE(refusal.has_value()) << c.headers;
            // The own origin is what the answer allows to read it (none without an Origin).
            const QString origin = admitRequest(text, 19872).origin;
            EXPECT_EQ(origin.isEmpty(), !QByteArray(c.headers).toLower().contains("origin")) << c.headers;
            if (!origin.isEmpty()) {
                EXPECT_TRUE(isOwnOrigin(origin, 19872));
            }
            continue;
        }
        ASSERT_TRUE(refusal.has_value()) << c.headers;
        EXPECT_EQ(refusal->status, c.status);
        EXPECT_TRUE(refusal->body.contains(c.error)) << refusal->body.toStdString();
        EXPECT_EQ(refusal->statusText, QStringLiteral("Forbidden"));
    }
    // Only the header block counts: a Host line in the body does not.
    EXPECT_TRUE(admit(QStringLiteral("GET / HTTP/1.1\r\n\r\nHost: 127.0.0.1:19872"), 19872).has_value());
}

TEST(DevAPIRequestTest, ControlBytesInTheTargetAreRefused)
{
    struct Case {
        QString path;
        QString query;
        bool refused;
    };
    const Case cases[] = {
        {QStringLiteral("/v1/reports/storage"), {}, false},
        {QStringLiteral("/v1/compatibility/DaVinci%20Resolve"), QStringLiteral("name=C%2B%2B&x=%7E"), false},
        {QStringLiteral("/v1/reports/volumes/x%"), QStringLiteral("a=%2"), false},  // not an escape at all
        {QStringLiteral("/v1/reports/volumes/x") + QChar(u'\0'), {}, true},
        {QStringLiteral("/v1/reports/volumes/x%00"), {}, true},
        {QStringLiteral("/v1/reports/volumes/x%0A"), {}, true},
        {QStringLiteral("/v1/reports/volumes/x%1f"), {}, true},
        {QStringLiteral("/v1/reports/volumes/x%7f"), {}, true},
        {QStringLiteral("/v1/health"), QStringLiteral("x=\t"), true},
        {QStringLiteral("/v1/health"), QStringLiteral("x=%0d%0a"), true},
        {QStringLiteral("/a") + QChar(0x7f), {}, true},
    };
    for (const Case& c : cases) {
        const auto refusal = targetRefusal({QStringLiteral("GET"), c.path, c.query});
        EXPECT_EQ(refusal.has_value(), c.refused) << c.path.toStdString() << "?" << c.query.toStdString();
        if (refusal) {
            EXPECT_EQ(refusal->status, 400);
        }
    }
}

TEST(DevAPIRequestTest, QueryDecodingAndValues)
{
    const auto q =
        parseQuery(QStringLiteral("name=C%2B%2B&a=1&&=v&b&x=%zz+1&name2=a+b&dup=1&dup=2&eq=a=b&u=%E2%82%AC&bad=%FF"));
    EXPECT_EQ(q.at(QStringLiteral("name")), QStringLiteral("C++"));
    EXPECT_EQ(q.at(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(q.at(QStringLiteral("v")), QString());
    EXPECT_EQ(q.at(QStringLiteral("b")), QString());
    EXPECT_EQ(q.at(QStringLiteral("x")), QStringLiteral("%zz+1"));  // malformed: exactly as sent
    EXPECT_EQ(q.at(QStringLiteral("name2")), QStringLiteral("a b"));
    EXPECT_EQ(q.at(QStringLiteral("dup")), QStringLiteral("2"));
    EXPECT_EQ(q.at(QStringLiteral("eq")), QStringLiteral("a=b"));
    EXPECT_EQ(q.at(QStringLiteral("u")), QString::fromUtf8("\xE2\x82\xAC"));
    EXPECT_EQ(q.at(QStringLiteral("bad")), QStringLiteral("%FF"));  // not UTF-8: as sent
    EXPECT_EQ(q.size(), 10u);

    EXPECT_EQ(percentDecode(QStringLiteral("DaVinci%20Resolve")), QStringLiteral("DaVinci Resolve"));
    EXPECT_FALSE(percentDecode(QStringLiteral("abc%2")).has_value());
    EXPECT_FALSE(percentDecode(QStringLiteral("%C3%28")).has_value());

    EXPECT_EQ(parseDouble(QStringLiteral("16")), 16.0);
    EXPECT_EQ(parseDouble(QStringLiteral("-1.5e2")), -150.0);
    EXPECT_EQ(parseDouble(QStringLiteral("0x10")), 16.0);
    EXPECT_TRUE(std::isinf(*parseDouble(QStringLiteral("inf"))));
    for (const char* bad : {"", " 1", "1 ", "1,5", "abc", "1e"})
        EXPECT_FALSE(parseDouble(QString::fromUtf8(bad))) << bad;

    EXPECT_EQ(parseInt64(QStringLiteral("+42")), 42);
    EXPECT_EQ(parseInt64(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(parseInt64(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    for (const char* bad : {"", "+", "9223372036854775808", "1.0", " 1", "0x1"}) {
        EXPECT_FALSE(parseInt64(QString::fromUtf8(bad))) << bad;
    }

    EXPECT_EQ(parseFlag(QStringLiteral("YES")), true);
    EXPECT_EQ(parseFlag(QStringLiteral("0")), false);
    EXPECT_EQ(parseFlag(QStringLiteral("maybe")), std::nullopt);
    EXPECT_EQ(parseFlag(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tc
