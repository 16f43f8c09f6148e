#include "core/logger.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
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
