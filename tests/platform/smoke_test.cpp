#include <gtest/gtest.h>
#include <QDir>
#include "tests/support/test_support.h"

TEST(TestSupport, HomeIsIsolated) { EXPECT_EQ(QDir::homePath(), tc::test::testHome()); }
