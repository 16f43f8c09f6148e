#include "core/logger.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <string_view>

namespace {

// TC_TEST_ONE_CPU=1 keeps the test program on the first processor it may use, so that code sizing its threads by
// the processors allowed (the measuring walks) runs in its one-thread form.
void keepToOneProcessorIfAsked()
{
    const char* asked = std::getenv("TC_TEST_ONE_CPU");
    if (!asked || std::string_view(asked) != "1") return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ::sched_setaffinity(0, sizeof one, &one);
        return;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    keepToOneProcessorIfAsked();
    tc::test::isolateHome();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // The shared logger writes logs.json below the temporary home from its own thread: let it finish before the
    // home goes, so no write is still under way (and failing) while the process exits.
    tc::TesmirLogger::shared().flush();
    QDir(tc::test::testHome()).removeRecursively();
    return rc;
}
