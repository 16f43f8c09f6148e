#include "fake_support_server.h"

#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "reporting/auth_client.h"
#include "reporting/backend_auth_manager.h"
#include "reporting/mailto.h"
#include "reporting/support_email_service.h"
#include "reporting/support_settings.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace tc;
using test::FakeSupportServer;

namespace {

QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

struct MemoryLog {
    ManualClock clock{utc("2025-01-01T00:00:00Z")};
    TesmirLogger logger{QString(), clock};

    std::vector<LogEntry> all() const
    {
        logger.flush();
        return logger.recentLogs(TesmirLogger::maxLogs);
    }
    std::vector<LogEntry> lines(const QString& message) const
    {
        std::vector<LogEntry> found;
        for (const LogEntry& e : all())
            if (e.message == message) found.push_back(e);
        return found;
    }
    QString meta(const QString& message, const QString& key) const
    {
        const auto found = lines(message);
        if (found.empty() || !found.back().metadata) return QStringLiteral("<none>");
        const auto it = found.back().metadata->find(key);
        return it == found.back().metadata->end() ? QStringLiteral("<none>") : it->second;
    }
    // True when no message or metadata value holds `text`.
    bool nowhere(const QString& text) const
    {
        for (const LogEntry& e : all()) {
            if (e.message.contains(text)) return false;
            if (e.metadata)
                for (const auto& [k, v] : *e.metadata)
                    if (v.contains(text)) return false;
        }
        return true;
    }
};

// ---------------------------------------------------------------------------------------------------------------
// Endpoints: https anywhere, plain http only to this machine.

TEST(SupportSettingsTest, AcceptsHttpsAndLoopbackHttpOnly)
{
    struct Case {
        const char* url;
        bool service;
        bool support;
    } cases[] = {
        {"https://support.example/sendSupportEmail", true, true},
        {"https://support.example/api/sendSupportEmail", true, true},
        {"https://support.example/other", true, false},
        {"http://127.0.0.1:8080/sendSupportEmail", true, true},
        {"http://[::1]:8080/sendSupportEmail", true, true},
        {"http://localhost/sendSupportEmail", true, true},
        {"http://support.example/sendSupportEmail", false, false},
        {"http://10.0.0.1/sendSupportEmail", false, false},
        {"ftp://support.example/sendSupportEmail", false, false},
        {"https://user:pw@support.example/sendSupportEmail", false, false},
        {"https://support.example/sendSupportEmail?x=1", false, false},
        {"/sendSupportEmail", false, false},
        {"https:///sendSupportEmail", false, false},
    };
    for (const Case& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(isAcceptableServiceUrl(url), c.service) << c.url;
        EXPECT_EQ(isAcceptableSupportEndpoint(url), c.support) << c.url;
    }
}

TEST(SupportSettingsTest, UnsetOrRejectedEndpointsLeaveTheBackendUnconfigured)
{
    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.json"));
    MemoryLog log;
    EXPECT_FALSE(SupportSettings::fromDefaults(defaults, log.logger).isConfigured());

    defaults.setString(SupportSettings::endpointKey, QStringLiteral("https://support.example/sendSupportEmail"));
    defaults.setString(SupportSettings::authEndpointKey, QStringLiteral("https://auth.example"));
    defaults.setString(SupportSettings::fallbackAddressKey, QStringLiteral(" help@support.example "));
    const SupportSettings ok = SupportSettings::fromDefaults(defaults, log.logger);
    EXPECT_TRUE(ok.isConfigured());
    EXPECT_EQ(ok.fallbackAddress, QStringLiteral("help@support.example"));

    defaults.setString(SupportSettings::authEndpointKey, QStringLiteral("http://auth.example/secret-path"));
    const SupportSettings plain = SupportSettings::fromDefaults(defaults, log.logger);
    EXPECT_FALSE(plain.isConfigured());
    ASSERT_EQ(log.lines(QStringLiteral("Support endpoint rejected; reports fall back to e-mail")).size(), 1u);
    EXPECT_TRUE(log.nowhere(QStringLiteral("secret-path")));
}

// ---------------------------------------------------------------------------------------------------------------
// mailto: every item encoded on its own.

TEST(MailtoTest, EncodesEveryReservedCharacterAndLineBreak)
{
    struct Case {
        QString in;
        const char* out;
    } cases[] = {
        {QStringLiteral("plain"), "plain"},
        {QStringLiteral("a b"), "a%20b"},
        {QStringLiteral("&=?#+%"), "%26%3D%3F%23%2B%25"},
        {QStringLiteral("line1\nline2"), "line1%0D%0Aline2"},
        {QStringLiteral("crlf\r\nlone\r"), "crlf%0D%0Alone%0D%0A"},
        {QStringLiteral("[Bug] Tesmir v1.2"), "%5BBug%5D%20Tesmir%20v1.2"},
        {QString::fromUtf8("é📎"), "%C3%A9%F0%9F%93%8E"},
        {QStringLiteral("safe-._~"), "safe-._~"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(percentEncodeMailtoItem(c.in), QString::fromLatin1(c.out)) << c.in.toStdString();
}

TEST(MailtoTest, TextTypedByTheUserNeverAddsAHeader)
{
    const auto url = buildMailtoUrl(QStringLiteral("help@support.example"),
                                    {{QStringLiteral("subject"), QStringLiteral("[Bug] x")},
                                     {QStringLiteral("body"), QStringLiteral("Broken&cc=evil@x.example&bcc=y")}});
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url->path(), QStringLiteral("help@support.example"));
    const QString query = url->query(QUrl::FullyEncoded);
    EXPECT_EQ(query, QStringLiteral("subject=%5BBug%5D%20x&body=Broken%26cc%3Devil%40x.example%26bcc%3Dy"));
    EXPECT_EQ(query.count(QLatin1Char('&')), 1);

    const auto noRecipient = buildMailtoUrl(QString(), {{QStringLiteral("subject"), QStringLiteral("s")}});
    ASSERT_TRUE(noRecipient);
    EXPECT_EQ(noRecipient->toString(QUrl::FullyEncoded), QStringLiteral("mailto:?subject=s"));
}

// ---------------------------------------------------------------------------------------------------------------
// Backend sign-in over a scripted client.

class FakeAuthClient : public AuthClient {
public:
    std::optional<AuthUser> user;
    std::optional<QString> signInError;
    std::optional<QString> tokenError;
    IdTokenResult next{QStringLiteral("tok-SECRET-1"), utc("2025-01-01T01:00:00Z")};
    bool configured = true;
    int signIns = 0;
    int tokenRequests = 0;
    std::vector<bool> forceFlags;

    std::optional<AuthUser> currentUser() const override { return user; }
    void signInAnonymously(std::function<void(AuthResult<AuthUser>)> done) override
    {
        ++signIns;
        if (signInError) return done(AuthError{*signInError});
        user = AuthUser{QStringLiteral("u1"), QStringLiteral("refresh-SECRET")};
        done(*user);
    }
    void idTokenResult(const AuthUser&, bool force, std::function<void(AuthResult<IdTokenResult>)> done) override
    {
        ++tokenRequests;
        forceFlags.push_back(force);
        if (tokenError) return done(AuthError{*tokenError});
        done(next);
    }
    bool hasDefaultConfiguration() const override { return configured; }
};

class BackendAuthTest : public ::testing::Test {
protected:
    MemoryLog log;
    FakeAuthClient client;
    BackendAuthManager manager{client, log.clock, log.logger};

    std::optional<QString> token()
    {
        std::optional<std::optional<QString>> got;
        manager.idToken([&](std::optional<QString> t) { got = t; });
        EXPECT_TRUE(test::pumpUntil([&] { return got.has_value(); }));
        return got.value_or(std::nullopt);
    }
};

TEST_F(BackendAuthTest, SignsInOnlyWithoutACurrentUserThenFetchesTheToken)
{
    EXPECT_EQ(token(), QStringLiteral("tok-SECRET-1"));
    EXPECT_EQ(client.signIns, 1);
    EXPECT_EQ(client.tokenRequests, 1);
    EXPECT_EQ(client.forceFlags, std::vector<bool>{false});
    EXPECT_EQ(log.lines(QStringLiteral("No current user, signing in anonymously...")).size(), 1u);
    EXPECT_EQ(log.lines(QStringLiteral("Signed in anonymously")).size(), 1u);
    EXPECT_EQ(log.meta(QStringLiteral("Got ID token"), QStringLiteral("expiresIn")), QStringLiteral("3600s"));
    EXPECT_EQ(manager.tokenExpiration(), utc("2025-01-01T01:00:00Z"));

    // A later fetch with the user kept: no new sign-in.
    log.clock.setNow(utc("2025-01-01T00:56:00Z"));
    client.next = IdTokenResult{QStringLiteral("tok-SECRET-2"), utc("2025-01-01T02:00:00Z")};
    EXPECT_EQ(token(), QStringLiteral("tok-SECRET-2"));
    EXPECT_EQ(client.signIns, 1);
    EXPECT_EQ(log.lines(QStringLiteral("Using existing user")).size(), 1u);
    EXPECT_TRUE(log.nowhere(QStringLiteral("SECRET")));
}

TEST_F(BackendAuthTest, ReusesTheCachedTokenOnlyWhileItsExpiryIsMoreThan300SecondsAway)
{
    struct Case {
        qint64 secondsLeft;
        bool reused;
    } cases[] = {{301, true}, {300, false}, {299, false}, {-10, false}};
    for (const Case& c : cases) {
        client.next = IdTokenResult{QStringLiteral("tok-SECRET-1"), utc("2025-01-01T01:00:00Z")};
        log.clock.setNow(utc("2025-01-01T00:00:00Z"));
        ASSERT_TRUE(token());  // fills the cache
        const int before = client.tokenRequests;
        log.clock.setNow(utc("2025-01-01T01:00:00Z").addSecs(-c.secondsLeft));
        EXPECT_TRUE(token());
        EXPECT_EQ(client.tokenRequests - before, c.reused ? 0 : 1) << c.secondsLeft;
    }
    log.clock.setNow(utc("2025-01-01T00:00:00Z").addMSecs(500));
    ASSERT_TRUE(token());
    EXPECT_EQ(log.meta(QStringLiteral("Using cached token"), QStringLiteral("expiresIn")), QStringLiteral("3599s"));
}

TEST_F(BackendAuthTest, FailuresAnswerNoTokenAndKeepTheEarlierCache)
{
    ASSERT_TRUE(token());
    log.clock.setNow(utc("2025-01-01T00:59:00Z"));  // stale
    client.user.reset();
    client.signInError = QStringLiteral("offline");
    EXPECT_EQ(token(), std::nullopt);
    EXPECT_EQ(log.meta(QStringLiteral("Anonymous sign in failed"), QStringLiteral("error")), QStringLiteral("offline"));
    EXPECT_EQ(manager.cachedToken(), QStringLiteral("tok-SECRET-1"));
    EXPECT_EQ(manager.tokenExpiration(), utc("2025-01-01T01:00:00Z"));

    client.signInError.reset();
    client.tokenError = QStringLiteral("revoked");
    EXPECT_EQ(token(), std::nullopt);
    EXPECT_EQ(log.meta(QStringLiteral("Failed to get ID token"), QStringLiteral("error")), QStringLiteral("revoked"));
    EXPECT_EQ(manager.cachedToken(), QStringLiteral("tok-SECRET-1"));
}

// ---------------------------------------------------------------------------------------------------------------
// The HTTP sign-in client against the fake server.

TEST(HttpAuthClientTest, SignsInAnonymouslyAndExchangesTheRefreshCredential)
{
    FakeSupportServer server;
    server.script("/auth/anonymous", {{200, R"({"userId":"u7","refreshToken":"r-SECRET"})"}});
    server.script("/auth/token", {{200, R"({"idToken":"id-SECRET","expiresAt":1735693200})"}});
    SupportSettings settings;
    settings.endpoint = server.url(QStringLiteral("/sendSupportEmail"));
    settings.authEndpoint = server.url(QStringLiteral("/"));
    HttpAuthClient client(settings, nullptr, 2000);
    MemoryLog log;
    BackendAuthManager manager(client, log.clock, log.logger);
    EXPECT_TRUE(manager.isConfigured());

    std::optional<std::optional<QString>> got;
    manager.idToken([&](std::optional<QString> t) { got = t; });
    ASSERT_TRUE(test::pumpUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, QStringLiteral("id-SECRET"));
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(server.requests[0].method, "POST");
    EXPECT_EQ(server.requests[0].path, "/auth/anonymous");
    EXPECT_EQ(server.requests[1].path, "/auth/token");
    EXPECT_EQ(
        QJsonDocument::fromJson(server.requests[1].body).object().value(QStringLiteral("refreshToken")).toString(),
        QStringLiteral("r-SECRET"));
    EXPECT_EQ(manager.tokenExpiration(), utc("2025-01-01T01:00:00Z"));
    EXPECT_TRUE(log.nowhere(QStringLiteral("SECRET")));
}

TEST(HttpAuthClientTest, ErrorStatusesAndUnreadableBodiesAreErrors)
{
    struct Case {
        int status;
        QByteArray body;
    } cases[] = {
        {401, R"({"userId":"u","refreshToken":"r"})"}, {500, "{}"}, {200, "<html>"}, {200, R"({"userId":"u"})"}};
    for (const Case& c : cases) {
        FakeSupportServer server;
        server.script("/auth/anonymous", {{c.status, c.body}});
        SupportSettings settings;
        settings.endpoint = server.url(QStringLiteral("/sendSupportEmail"));
        settings.authEndpoint = server.url(QString());
        HttpAuthClient client(settings, nullptr, 2000);
        std::optional<AuthResult<AuthUser>> got;
        client.signInAnonymously([&](AuthResult<AuthUser> r) { got = r; });
        ASSERT_TRUE(test::pumpUntil([&] { return got.has_value(); }));
        EXPECT_TRUE(std::holds_alternative<AuthError>(*got)) << c.status << " " << c.body.toStdString();
        EXPECT_FALSE(client.currentUser());
    }
}

TEST(HttpAuthClientTest, UnconfiguredClientAnswersAnErrorWithoutTraffic)
{
    HttpAuthClient client(SupportSettings{}, nullptr, 2000);
    EXPECT_FALSE(client.hasDefaultConfiguration());
    std::optional<AuthResult<AuthUser>> got;
    client.signInAnonymously([&](AuthResult<AuthUser> r) { got = r; });
    ASSERT_TRUE(got);
    EXPECT_TRUE(std::holds_alternative<AuthError>(*got));
}

// ---------------------------------------------------------------------------------------------------------------
// The support e-mail service against the fake server.

class FakeTokenSource : public IdTokenSource {
public:
    std::optional<QString> token = QStringLiteral("id-SECRET-token");
    bool configured = true;
    int requests = 0;
    void idToken(std::function<void(std::optional<QString>)> done) override
    {
        ++requests;
        done(token);
    }
    bool isConfigured() const override { return configured; }
};

class SupportEmailServiceTest : public ::testing::Test {
protected:
    MemoryLog log;
    FakeSupportServer server;
    FakeTokenSource tokens;
    std::unique_ptr<SupportEmailService> service = make(2000);

    std::unique_ptr<SupportEmailService> make(int timeoutMs)
    {
        return std::make_unique<SupportEmailService>(server.url(QStringLiteral("/sendSupportEmail")), tokens, log.clock,
                                                     log.logger, timeoutMs);
    }
    SendEmailResult send(std::optional<QString> diagnostics = std::nullopt, int waitMs = 5000)
    {
        std::optional<SendEmailResult> got;
        service->send(QStringLiteral("Ana"), QStringLiteral("ana@gmail.com"), QStringLiteral("[Bug] Tesmir v1.2"),
                      QStringLiteral("Type: Bug"), diagnostics, [&](SendEmailResult r) { got = r; });
        EXPECT_TRUE(test::pumpUntil([&] { return got.has_value(); }, waitMs));
        return got.value_or(SendEmailError{SendEmailError::Kind::encodingError, QStringLiteral("no answer"), 0});
    }
    void reply(int status, const QByteArray& body) { server.script("/sendSupportEmail", {{status, body}}); }
};

TEST_F(SupportEmailServiceTest, PostsTheReportWithTheBearerTokenAsCompactJson)
{
    reply(200, R"({"success":true,"emailId":"e-1"})");
    const SendEmailResult result = send(QStringLiteral("{\"a\": 1}"));
    ASSERT_TRUE(std::holds_alternative<SendEmailResponse>(result));
    ASSERT_EQ(server.requests.size(), 1u);
    const auto& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/sendSupportEmail");
    EXPECT_EQ(r.headers.at("authorization"), "Bearer id-SECRET-token");
    EXPECT_EQ(r.headers.at("content-type"), "application/json");
    EXPECT_FALSE(r.body.contains('\n'));
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body.value(QStringLiteral("name")).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(body.value(QStringLiteral("email")).toString(), QStringLiteral("ana@gmail.com"));
    EXPECT_EQ(body.value(QStringLiteral("reason")).toString(), QStringLiteral("[Bug] Tesmir v1.2"));
    EXPECT_EQ(body.value(QStringLiteral("message")).toString(), QStringLiteral("Type: Bug"));
    EXPECT_EQ(body.value(QStringLiteral("platform")).toString(), QStringLiteral("linux"));
    EXPECT_EQ(body.value(QStringLiteral("appIdentifier")).toString(), QStringLiteral("com.morvavandel.TesmirControl"));
    EXPECT_EQ(body.value(QStringLiteral("diagnosticInfo")).toString(), QStringLiteral("{\"a\": 1}"));
    EXPECT_EQ(log.meta(QStringLiteral("Sending support email via web service"), QStringLiteral("hasDiagnostics")),
              QStringLiteral("true"));
    EXPECT_EQ(log.meta(QStringLiteral("Got auth token"), QStringLiteral("length")), QStringLiteral("15"));
    EXPECT_EQ(log.meta(QStringLiteral("Support email sent successfully"), QStringLiteral("emailId")),
              QStringLiteral("e-1"));
    EXPECT_TRUE(log.nowhere(QStringLiteral("SECRET")));
}

TEST_F(SupportEmailServiceTest, WithoutDiagnosticsTheMemberIsLeftOut)
{
    reply(200, R"({"success":true})");
    send();
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_FALSE(QJsonDocument::fromJson(server.requests[0].body).object().contains(QStringLiteral("diagnosticInfo")));
    EXPECT_EQ(log.meta(QStringLiteral("Sending support email via web service"), QStringLiteral("hasDiagnostics")),
              QStringLiteral("false"));
    EXPECT_EQ(log.meta(QStringLiteral("Support email sent successfully"), QStringLiteral("emailId")),
              QStringLiteral("unknown"));
}

TEST_F(SupportEmailServiceTest, MapsEveryReplyToSuccessOrOneError)
{
    using K = SendEmailError::Kind;
    struct Case {
        int status;
        QByteArray body;
        std::optional<SendEmailError> error;  // none: success
        const char* description;
        bool cooldown;
    } cases[] = {
        {200, R"({"success":true})", std::nullopt, "", true},
        // A 200 that says it failed is a server error, not a delivery, and starts no cooldown.
        {200, R"({"success":false,"message":"Mailbox full"})", SendEmailError{K::serverError, "Mailbox full", 0},
         "Server error: Mailbox full", false},
        {200, R"({"success":false,"error":"quota"})", SendEmailError{K::serverError, "quota", 0}, "Server error: quota",
         false},
        {200, R"({"success":false})", SendEmailError{K::serverError, "Unknown error", 0}, "Server error: Unknown error",
         false},
        {200, R"({"emailId":"x"})", SendEmailError{K::invalidResponse, {}, 0}, "Invalid response from server.", false},
        {429, R"({"success":false,"retryAfter":120})", SendEmailError{K::rateLimited, {}, 120},
         "Too many requests. Please wait 120 seconds.", false},
        {429, R"({"success":false})", SendEmailError{K::rateLimited, {}, 60},
         "Too many requests. Please wait 60 seconds.", false},
        {429, "<html>slow down</html>", SendEmailError{K::rateLimited, {}, 60},
         "Too many requests. Please wait 60 seconds.", false},
        {401, R"({"success":false})", SendEmailError{K::notAuthenticated, {}, 0},
         "Not authenticated. Please try again.", false},
        {500, R"({"success":false,"message":"m","error":"e"})", SendEmailError{K::serverError, "m", 0},
         "Server error: m", false},
        {500, R"({"success":false})", SendEmailError{K::serverError, "Unknown error", 0}, "Server error: Unknown error",
         false},
        {500, "Internal Server Error", SendEmailError{K::serverError, "HTTP 500", 0}, "Server error: HTTP 500", false},
        {201, R"({"success":true,"message":"created"})", SendEmailError{K::serverError, "created", 0},
         "Server error: created", false},
        {204, "", SendEmailError{K::serverError, "HTTP 204", 0}, "Server error: HTTP 204", false},
    };
    for (const Case& c : cases) {
        service = make(2000);
        reply(c.status, c.body);
        const SendEmailResult result = send();
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body.toStdString());
        if (!c.error) {
            EXPECT_TRUE(std::holds_alternative<SendEmailResponse>(result));
        } else {
            ASSERT_TRUE(std::holds_alternative<SendEmailError>(result));
            EXPECT_EQ(std::get<SendEmailError>(result), *c.error);
            EXPECT_EQ(std::get<SendEmailError>(result).description(), QString::fromLatin1(c.description));
        }
        EXPECT_EQ(service->remainingCooldownSeconds() > 0, c.cooldown);
    }
    // The reply body itself never reaches the log, only its length.
    EXPECT_TRUE(log.nowhere(QStringLiteral("slow down")));
    EXPECT_TRUE(log.nowhere(QStringLiteral("Internal Server Error")));
    EXPECT_EQ(log.meta(QStringLiteral("Response body"), QStringLiteral("body")), QStringLiteral("<none>"));
    EXPECT_EQ(log.meta(QStringLiteral("Response body"), QStringLiteral("length")), QStringLiteral("0"));
    EXPECT_EQ(log.meta(QStringLiteral("Support email server error"), QStringLiteral("statusCode")),
              QStringLiteral("201"));
}

TEST_F(SupportEmailServiceTest, TheCooldownRunsOnTheMonotonicClock)
{
    reply(200, R"({"success":true})");
    EXPECT_EQ(service->remainingCooldownSeconds(), 0);
    ASSERT_TRUE(std::holds_alternative<SendEmailResponse>(send()));
    EXPECT_EQ(service->remainingCooldownSeconds(), 300);

    log.clock.advance(std::chrono::milliseconds(120'400));
    EXPECT_EQ(service->remainingCooldownSeconds(), 179);
    // Setting the wall clock back changes nothing.
    log.clock.setNow(utc("2024-01-01T00:00:00Z"));
    EXPECT_EQ(service->remainingCooldownSeconds(), 179);

    log.clock.advance(std::chrono::milliseconds(179'100));  // 299.5 s after the delivery
    const SendEmailResult refused = send();
    ASSERT_TRUE(std::holds_alternative<SendEmailError>(refused));
    EXPECT_EQ(std::get<SendEmailError>(refused), (SendEmailError{SendEmailError::Kind::rateLimited, {}, 0}));
    EXPECT_EQ(std::get<SendEmailError>(refused).description(),
              QStringLiteral("Too many requests. Please wait 0 seconds."));
    EXPECT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(tokens.requests, 1);
    EXPECT_EQ(
        log.meta(QStringLiteral("Support email rate limited by client cooldown"), QStringLiteral("remainingSeconds")),
        QStringLiteral("0"));

    log.clock.advance(std::chrono::milliseconds(500));  // 300 s
    EXPECT_TRUE(std::holds_alternative<SendEmailResponse>(send()));
    EXPECT_EQ(server.requests.size(), 2u);
}

TEST_F(SupportEmailServiceTest, NoTokenOrNoEndpointIsNotAuthenticatedWithoutTraffic)
{
    tokens.token.reset();
    const SendEmailResult result = send();
    ASSERT_TRUE(std::holds_alternative<SendEmailError>(result));
    EXPECT_EQ(std::get<SendEmailError>(result).kind, SendEmailError::Kind::notAuthenticated);
    EXPECT_EQ(log.lines(QStringLiteral("Failed to get auth token for support email")).size(), 1u);

    tokens.token = QStringLiteral("x");
    service = std::make_unique<SupportEmailService>(std::nullopt, tokens, log.clock, log.logger, 2000);
    const SendEmailResult unconfigured = send();
    ASSERT_TRUE(std::holds_alternative<SendEmailError>(unconfigured));
    EXPECT_EQ(std::get<SendEmailError>(unconfigured).kind, SendEmailError::Kind::notAuthenticated);
    EXPECT_TRUE(server.requests.empty());
}

TEST_F(SupportEmailServiceTest, TransportFailuresAreNetworkErrorsAndNonHttpIsInvalid)
{
    // A server that never answers, with a short time-out.
    server.script("/sendSupportEmail", {{200, {}, true, QByteArray()}});
    service = make(300);
    const SendEmailResult timedOut = send();
    ASSERT_TRUE(std::holds_alternative<SendEmailError>(timedOut));
    EXPECT_EQ(std::get<SendEmailError>(timedOut).kind, SendEmailError::Kind::networkError);
    EXPECT_TRUE(std::get<SendEmailError>(timedOut).description().startsWith(QStringLiteral("Network error: ")));
    EXPECT_EQ(log.lines(QStringLiteral("Support email network error")).size(), 1u);

    // Nothing listening.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    service = std::make_unique<SupportEmailService>(
        QUrl(QStringLiteral("http://127.0.0.1:%1/sendSupportEmail").arg(closedPort)), tokens, log.clock, log.logger,
        2000);
    const SendEmailResult refused = send();
    ASSERT_TRUE(std::holds_alternative<SendEmailError>(refused));
    EXPECT_EQ(std::get<SendEmailError>(refused).kind, SendEmailError::Kind::networkError);

    // Something that does not speak HTTP.
    server.script("/sendSupportEmail", {{0, {}, false, QByteArrayLiteral("SSH-2.0-nope\r\n\r\n")}});
    service = make(2000);
    const SendEmailResult garbage = send();
    ASSERT_TRUE(std::holds_alternative<SendEmailError>(garbage));
    EXPECT_EQ(std::get<SendEmailError>(garbage).kind, SendEmailError::Kind::invalidResponse)
        << std::get<SendEmailError>(garbage).description().toStdString();
}

}  // namespace
