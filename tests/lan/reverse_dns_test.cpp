#include "lan/reverse_dns.h"
#include "lan_test_util.h"
#include "netns.h"
#include "platform/main_executor.h"

#include <gtest/gtest.h>

#include <QHash>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tc;

namespace {

// A lookup that answers from a table, optionally only after a gate opens, and counts its calls.
struct FakeLookup {
    QHash<QString, std::optional<QString>> answers;
    std::mutex m;
    std::condition_variable cv;
    bool gated = false;
    QHash<QString, int> calls;
    int running = 0;
    int maxRunning = 0;

    void open()
    {
        {
            std::lock_guard guard(m);
            gated = false;
        }
        cv.notify_all();
    }
    int callsOf(const QString& a)
    {
        std::lock_guard guard(m);
        return calls.value(a);
    }

    ReverseLookupFunction function()
    {
        return [this](const QString& address) -> std::optional<QString> {
            std::unique_lock guard(m);
            calls[address] += 1;
            maxRunning = std::max(maxRunning, ++running);
            cv.wait(guard, [this] { return !gated; });
            --running;
            return answers.value(address);
        };
    }
};

// resolveNames blocks its caller: the tests call it from a thread of their own, as the worker does.
void resolveOffMain(ReverseDNSResolver& resolver, const QStringList& addresses, int limit, double timeout)
{
    std::thread([&] { resolver.resolveNames(addresses, limit, timeout); }).join();
}

TEST(ReverseDNS, OutcomesAreCachedOnce)
{
    FakeLookup lookup;
    lookup.answers = {{QStringLiteral("10.0.0.1"), QStringLiteral("router.lan.")},
                      {QStringLiteral("10.0.0.2"), std::nullopt},
                      {QStringLiteral("10.0.0.3"), QStringLiteral("10.0.0.3")},
                      {QStringLiteral("10.0.0.4"), QString()},
                      {QStringLiteral("fe80::1"), QStringLiteral("host6")}};
    ReverseDNSResolver resolver(lookup.function());
    const QStringList all{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3"),
                          QStringLiteral("10.0.0.4"), QStringLiteral("fe80::1"),  QStringLiteral("10.0.0.1")};
    resolveOffMain(resolver, all, 12, 5.0);
    EXPECT_EQ(resolver.cachedName(QStringLiteral("10.0.0.1")), QStringLiteral("router.lan."));  // trailing dot kept
    EXPECT_EQ(resolver.cachedName(QStringLiteral("fe80::1")), QStringLiteral("host6"));
    for (const char* none : {"10.0.0.2", "10.0.0.3", "10.0.0.4"}) {
        EXPECT_TRUE(resolver.isResolved(QString::fromLatin1(none))) << none;
        EXPECT_EQ(resolver.cachedName(QString::fromLatin1(none)), std::nullopt) << none;
    }
    EXPECT_EQ(resolver.cachedName(QStringLiteral("10.9.9.9")), std::nullopt);
    EXPECT_FALSE(resolver.isResolved(QStringLiteral("10.9.9.9")));

    resolveOffMain(resolver, all, 12, 5.0);
    EXPECT_EQ(resolver.resolveName(QStringLiteral("10.0.0.2"), 5.0), std::nullopt);
    EXPECT_EQ(resolver.reverseLookup(QStringLiteral("10.0.0.1")), QStringLiteral("router.lan."));
    for (const QString& a : all) EXPECT_EQ(lookup.callsOf(a), 1) << a.toStdString();
    resolveOffMain(resolver, {}, 12, 5.0);
}

// A lookup that outlives its wait still lands in the cache, and is not started again meanwhile.
TEST(ReverseDNS, SlowLookupIsNotSubmittedTwice)
{
    FakeLookup lookup;
    lookup.gated = true;
    lookup.answers = {{QStringLiteral("10.0.0.7"), QStringLiteral("slow.lan")}};
    ReverseDNSResolver resolver(lookup.function());
    const QString slow = QStringLiteral("10.0.0.7");
    EXPECT_EQ(resolver.resolveName(slow, 0.05), std::nullopt);
    resolveOffMain(resolver, {slow, slow}, 12, 0.05);
    EXPECT_FALSE(resolver.isResolved(slow));
    ASSERT_TRUE(test::waitFor([&] { return lookup.callsOf(slow) == 1; }));
    lookup.open();
    ASSERT_TRUE(test::waitFor([&] { return resolver.isResolved(slow); }));
    EXPECT_EQ(resolver.cachedName(slow), QStringLiteral("slow.lan"));
    EXPECT_EQ(lookup.callsOf(slow), 1);
}

TEST(ReverseDNS, LookupThreadsAreBounded)
{
    FakeLookup lookup;
    lookup.gated = true;
    ReverseDNSResolver resolver(lookup.function(), 3);
    QStringList addresses;
    for (int i = 1; i <= 20; ++i) addresses.append(QStringLiteral("10.0.2.%1").arg(i));
    resolveOffMain(resolver, addresses, 12, 0.02);
    ASSERT_TRUE(test::waitFor([&] {
        std::lock_guard guard(lookup.m);
        return lookup.running == 3;
    }));
    lookup.open();
    ASSERT_TRUE(test::waitFor([&] {
        for (const QString& a : addresses)
            if (!resolver.isResolved(a)) return false;
        return true;
    }));
    EXPECT_EQ(lookup.maxRunning, 3);
}

// The main thread never waits for the resolver: a batch asked for there goes on in the background.
TEST(ReverseDNS, MainThreadCallerReturnsAtOnce)
{
    ASSERT_TRUE(MainExecutor::isMainThread());
    FakeLookup lookup;
    lookup.gated = true;
    lookup.answers = {{QStringLiteral("10.0.0.8"), QStringLiteral("later.lan")}};
    ReverseDNSResolver resolver(lookup.function());
    const auto before = std::chrono::steady_clock::now();
    resolver.resolveNames({QStringLiteral("10.0.0.8")}, 12, 120.0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(60));
    EXPECT_FALSE(resolver.isResolved(QStringLiteral("10.0.0.8")));
    lookup.open();
    ASSERT_TRUE(test::waitFor([&] { return resolver.isResolved(QStringLiteral("10.0.0.8")); }));
    EXPECT_EQ(resolver.cachedName(QStringLiteral("10.0.0.8")), QStringLiteral("later.lan"));
}

// The system resolver, only where no query can leave: a namespace with nothing but loopback.
TEST(ReverseDNSIsolated, SystemLookup)
{
    TC_RUN_ISOLATED();
    EXPECT_EQ(systemReverseLookup(QStringLiteral("printer.example")), std::nullopt);  // not numeric: no lookup
    EXPECT_EQ(systemReverseLookup(QString()), std::nullopt);
    ReverseDNSResolver resolver;
    resolveOffMain(resolver,
                   {QStringLiteral("127.0.0.1"), QStringLiteral("::1"), QStringLiteral("192.0.2.1"),
                    QStringLiteral("not-an-address")},
                   12, 5.0);
    for (const char* a : {"127.0.0.1", "::1", "not-an-address"})
        EXPECT_TRUE(resolver.isResolved(QString::fromLatin1(a))) << a;
    EXPECT_EQ(resolver.cachedName(QStringLiteral("not-an-address")), std::nullopt);
    if (const auto name = resolver.cachedName(QStringLiteral("127.0.0.1"))) {
        EXPECT_NE(*name, QStringLiteral("127.0.0.1"));
    }
}

}  // namespace
