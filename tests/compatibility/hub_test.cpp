#include "fake_hub.h"

#include "compatibility/hugging_face_provider.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_support.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tc {
namespace {

std::vector<LogEntry> logsWith(const TesmirLogger& logger, const QString& message)
{
    std::vector<LogEntry> out;
    for (const LogEntry& e : logger.recentLogs(1000)) {
        if (e.message == message) out.push_back(e);
    }
    return out;
}

class HubTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ManualClock clock;
    TesmirLogger logger{QString(), clock};
    UserDefaults defaults{dir.file("defaults.json")};
    test::FakeHub hub;
    HuggingFaceProvider provider{defaults, logger, hub.baseUrl(), std::chrono::milliseconds(400)};

    void SetUp() override { defaults.setBool(QString::fromLatin1(kAllowHuggingFaceKey), true); }

    HFListing fetch(std::optional<QString> search = std::nullopt, int limit = 60)
    {
        auto handle = spawn(provider.fetchListing(std::move(search), limit));
        EXPECT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 10000));
        return handle.result().value_or(HFListing{{}, true});
    }
    size_t warnings() const { return logsWith(logger, QStringLiteral("Hugging Face fetch failed")).size(); }
};

TEST_F(HubTest, ConsentOffSendsNothing)
{
    defaults.remove(QString::fromLatin1(kAllowHuggingFaceKey));
    const HFListing listing = fetch();
    EXPECT_TRUE(listing.models.empty());
    EXPECT_FALSE(listing.failed);
    test::pumpFor(50);
    EXPECT_TRUE(hub.requests.empty());
}

TEST_F(HubTest, ListsModelsDroppingUnsizedAndRepeatedEntries)
{
    hub.body = R"([
        {"id": "owner-a/Llama-3.1-8B-Instruct-GGUF", "downloads": 900, "likes": 3},
        {"id": "owner-b/llama-3.1-8b-instruct-gguf", "downloads": 800},
        {"id": "owner-c/nomic-embed-text-GGUF", "downloads": 700},
        {"id": "Qwen2.5-7B-Instruct-GGUF"},
        {"id": "owner-d/Llama-3.1-8.5B-Instruct-GGUF", "downloads": null},
        {"id": "//"}
    ])";
    const HFListing listing = fetch(std::nullopt, 5);
    EXPECT_FALSE(listing.failed);
    ASSERT_EQ(listing.models.size(), 3u);
    EXPECT_EQ(listing.models[0], (HFModel{"owner-a/Llama-3.1-8B-Instruct-GGUF", "Llama-3.1-8B-Instruct-GGUF", 8, 900}));
    EXPECT_EQ(listing.models[1], (HFModel{"Qwen2.5-7B-Instruct-GGUF", "Qwen2.5-7B-Instruct-GGUF", 7, 0}));
    EXPECT_EQ(listing.models[2].paramsBillions, 8.5);  // same whole count 8, other name: kept
    EXPECT_EQ(listing.models[2].downloads, 0);

    ASSERT_EQ(hub.requests.size(), 1u);
    EXPECT_TRUE(hub.requests[0].startsWith("GET "));
    EXPECT_EQ(hub.target(0), "/api/models?filter=gguf&sort=downloads&direction=-1&limit=5");
    EXPECT_EQ(hub.header(0, "Accept"), "application/json");
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(HubTest, SearchTextIsSentUntrimmedUnlessBlank)
{
    fetch(QStringLiteral(" \t "));
    fetch(QStringLiteral(" llama & co=1 "));
    ASSERT_EQ(hub.requests.size(), 2u);
    EXPECT_FALSE(hub.target(0).contains("search"));
    const QUrlQuery query(QUrl::fromEncoded("http://x" + hub.target(1)));
    EXPECT_EQ(query.queryItemValue("search", QUrl::FullyDecoded), " llama & co=1 ");
    EXPECT_EQ(query.queryItems().size(), 5);
}

TEST_F(HubTest, StatusOtherThan200FailsWithoutALogLine)
{
    for (int status : {404, 500, 503}) {
        hub.status = status;
        const HFListing listing = fetch();
        EXPECT_TRUE(listing.models.empty()) << status;
        EXPECT_TRUE(listing.failed) << status;
    }
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(HubTest, BadBodiesFailAndLogAWarning)
{
    const char* bodies[] = {"{}",
                            "not json",
                            R"([{"downloads": 5}])",
                            R"([{"id": 7}])",
                            R"([{"id": "a/x-7b", "downloads": "many"}])",
                            R"([{"id": "a/x-7b"}, 3])"};
    size_t expected = 0;
    for (const char* body : bodies) {
        hub.body = body;
        const HFListing listing = fetch();
        EXPECT_TRUE(listing.models.empty()) << body;
        EXPECT_TRUE(listing.failed) << body;
        EXPECT_EQ(warnings(), ++expected) << body;
    }
    const auto entries = logsWith(logger, QStringLiteral("Hugging Face fetch failed"));
    EXPECT_EQ(entries.back().level, LogLevel::warning);
    EXPECT_EQ(entries.back().category, LogCategory::network);
    ASSERT_TRUE(entries.back().metadata);
    EXPECT_FALSE(entries.back().metadata->at("error").isEmpty());
}

TEST_F(HubTest, TransportErrorsFailAndLogAWarning)
{
    hub.hang = true;  // the request times out
    HFListing listing = fetch();
    EXPECT_TRUE(listing.failed);
    EXPECT_EQ(warnings(), 1u);

    // Nothing listens on the port any more.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    HuggingFaceProvider refused(defaults, logger, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)),
                                std::chrono::milliseconds(2000));
    auto handle = spawn(refused.fetchModels(std::nullopt, 60));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }, 10000));
    EXPECT_TRUE(handle.result()->empty());
    EXPECT_EQ(warnings(), 2u);
}

TEST(HubProvider, ThePublicHubRequestAndTimeOut)
{
    test::TempDir dir;
    ManualClock clock;
    TesmirLogger logger{QString(), clock};
    UserDefaults defaults{dir.file("defaults.json")};
    HuggingFaceProvider provider(defaults, logger);
    EXPECT_EQ(provider.requestUrl(std::nullopt, 60).toString(QUrl::FullyEncoded),
              "https://huggingface.co/api/models?filter=gguf&sort=downloads&direction=-1&limit=60");
    EXPECT_EQ(HuggingFaceProvider::kTimeout, std::chrono::milliseconds(8000));
    // Consent is off by default: no request is made.
    auto handle = spawn(provider.fetchListing(QStringLiteral("llama"), 60));
    ASSERT_TRUE(test::pumpUntil([&] { return handle.isDone(); }));
    EXPECT_FALSE(handle.result()->failed);
}

TEST(HubProvider, ModelRecordCoding)
{
    const HFModel m{"a/b-7b", "b-7b", 7, 12};
    EXPECT_EQ(HFModel::fromJson(m.toJson()), m);
    QJsonObject o = m.toJson();
    o.remove("downloads");
    EXPECT_FALSE(HFModel::fromJson(o));
}

}  // namespace
}  // namespace tc
