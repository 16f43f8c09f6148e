#include "platform/termination_signal.h"

#include "tests/support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>

namespace tc {
namespace {

// Each termination signal (a stopped service, Ctrl+C, a closed terminal) reaches the event loop as one call
// instead of ending the process; the dispositions before are back once the catcher is gone.
TEST(TerminationSignalTest, TermIntAndHupReachTheEventLoopAndAreRestoredAfter)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        struct sigaction before {};
        ASSERT_EQ(::sigaction(signal, nullptr, &before), 0);
        int calls = 0;
        {
            TerminationSignal terminate([&] { ++calls; });
            ASSERT_TRUE(terminate.isActive());
            ASSERT_EQ(::raise(signal), 0);
            ASSERT_TRUE(test::pumpUntil([&] { return calls > 0; }));
            EXPECT_EQ(calls, 1);
        }
        struct sigaction after {};
        ASSERT_EQ(::sigaction(signal, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

// A start that asked to ignore hang-ups (nohup) keeps ignoring them.
TEST(TerminationSignalTest, AnIgnoredHangUpStaysIgnored)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        TerminationSignal terminate([] {});
        ASSERT_TRUE(terminate.isActive());
        struct sigaction now {};
        ASSERT_EQ(::sigaction(SIGHUP, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
    }
    ::sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
}  // namespace tc
