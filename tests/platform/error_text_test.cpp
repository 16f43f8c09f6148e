#include "platform/defaults_file.h"
#include "platform/error_text.h"
#include "tests/support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <string>

namespace tc {
namespace {

// Switches the process to another message language for one test.
class GermanMessages {
public:
    GermanMessages()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current ? current : "C";
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
    }
    ~GermanMessages() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

TEST(ErrorText, ReasonsReadTheSameInEveryLocale)
{
    GermanMessages german;
    if (!german.active()) GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(errnoDescription(ENOTDIR), "Not a directory");
    EXPECT_EQ(errnoDescription(-12345), "Unknown error -12345");

    test::TempDir dir;
    QFile plain(dir.file("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const auto loaded = defaults_file::load(dir.file("plain/defaults.json"));
    EXPECT_EQ(loaded.state, defaults_file::LoadState::failed);
    EXPECT_EQ(loaded.error, "Not a directory");
}

}  // namespace
}  // namespace tc
