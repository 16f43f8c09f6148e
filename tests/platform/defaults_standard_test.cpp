#include "platform/defaults.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace tc {
namespace {

// The application's store belongs to the main thread even when a worker thread asks for it first: its changes
// are announced there, and its folder watcher runs on the main event loop.
TEST(DefaultsStandard, BelongsToTheMainThreadWhoeverAsksFirst)
{
    QDir().mkpath(test::testHome() + "/.config/TesmirControl");
    UserDefaults* standard = nullptr;
    std::thread worker([&] { standard = &UserDefaults::standard(); });
    worker.join();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->thread(), QCoreApplication::instance()->thread());

    QStringList changed;
    Qt::HANDLE announcedOn = nullptr;
    QObject::connect(standard, &UserDefaults::valueChanged, standard, [&](const QString& key) {
        changed << key;
        announcedOn = QThread::currentThreadId();
    });
    test::pumpFor(50);                             // lets the watcher start
    UserDefaults elsewhere(standard->filePath());  // as another process would write
    elsewhere.setInt("written.elsewhere", 1);
    EXPECT_TRUE(test::pumpUntil([&] { return changed.contains("written.elsewhere"); }, 5000));
    EXPECT_EQ(announcedOn, QThread::currentThreadId());
}

}  // namespace
}  // namespace tc
