#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tc::test::isolateHome();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    QDir(tc::test::testHome()).removeRecursively();
    return rc;
}
