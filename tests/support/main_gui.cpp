#include "core/logger.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    tc::test::isolateHome();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // The shared logger writes logs.json below the temporary home from its own thread: let it finish before the
    // home goes, so no write is still under way (and failing) while the process exits.
    tc::TesmirLogger::shared().flush();
    QDir(tc::test::testHome()).removeRecursively();
    return rc;
}
