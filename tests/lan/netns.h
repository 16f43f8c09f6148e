#pragma once

// Tests that use the real network facilities (TCP connects, resolver) run only inside a network
// namespace of their own with nothing but loopback, so no traffic can leave the machine.
//
// inIsolatedNetwork() is true when this process sees no interface except "lo". Otherwise
// runIsolated(filter) runs this test binary again, for the one test `filter`, under `unshare -rn`
// (a new user and network namespace), where the test brings loopback up itself.

#include <QString>

namespace tc::test {

bool inIsolatedNetwork();

// Brings "lo" up; only works (and is only called) inside the test's own namespace.
bool bringLoopbackUp();

enum class IsolatedRun { passed, failed, unavailable };

// Runs the named test (gtest filter) of this binary under `unshare -rn`; unavailable when namespaces
// cannot be made here.
IsolatedRun runIsolated(const QString& gtestFilter);

}  // namespace tc::test

// In a test body: runs the rest of the body only inside an isolated namespace, re-running this very test
// there when needed.
#define TC_RUN_ISOLATED()                                                                                              \
    do {                                                                                                               \
        if (!::tc::test::inIsolatedNetwork()) {                                                                        \
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();                                \
            const auto run = ::tc::test::runIsolated(QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + \
                                                     QString::fromLatin1(info->name()));                               \
            if (run == ::tc::test::IsolatedRun::unavailable)                                                           \
                GTEST_SKIP() << "no network namespace available here (unshare -rn failed); not run";                   \
            EXPECT_EQ(run, ::tc::test::IsolatedRun::passed) << "the run inside the namespace failed";                  \
            return;                                                                                                    \
        }                                                                                                              \
        ASSERT_TRUE(::tc::test::bringLoopbackUp());                                                                    \
    } while (0)
