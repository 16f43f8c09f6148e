#include "platform/set_aside.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace tc {
namespace {

QByteArray slurp(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Whatever sits at a set-aside name already (an earlier file set aside, a link, a folder) stays as it is: the file
// goes to the next free name.
TEST(SetAside, NeverReplacesWhatIsThere)
{
    constexpr qint64 now = 1767225600;
    struct Case {
        const char* name;
        std::function<void(const QString& path)> occupy;  // fills some of the names first
        const char* expectedSuffix;
    };
    const Case cases[] = {
        {"nothing there", [](const QString&) {}, ".bad-1767225600"},
        {"an earlier file of the same second",
         [](const QString& p) { put(setAsideName(p, "bad", now, 1), "earlier"); }, ".bad-1767225600-2"},
        {"three earlier files",
         [](const QString& p) {
             for (int n = 1; n <= 3; ++n) put(setAsideName(p, "bad", now, n), "earlier");
         },
         ".bad-1767225600-4"},
        {"a dangling link", [](const QString& p) { QFile::link("/nonexistent", setAsideName(p, "bad", now, 1)); },
         ".bad-1767225600-2"},
        {"a folder", [](const QString& p) { QDir().mkpath(setAsideName(p, "bad", now, 1)); }, ".bad-1767225600-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool copy : {false, true}) {
            test::TempDir tmp;
            const QString path = tmp.file("stored.json");
            put(path, "damaged");
            c.occupy(path);
            const QStringList before = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
            const QString aside = copy ? copyAside(path, "damaged", "bad", now) : moveAside(path, "bad", now);
            EXPECT_EQ(aside, path + c.expectedSuffix);
            EXPECT_EQ(slurp(aside), "damaged");
            EXPECT_EQ(QFileInfo::exists(path), copy);
            for (const QString& name : before) {
                if (name == "stored.json") continue;
                const QFileInfo info(tmp.file(name));
                if (info.isSymLink()) EXPECT_EQ(info.symLinkTarget(), "/nonexistent");
                else if (info.isFile()) EXPECT_EQ(slurp(info.filePath()), "earlier");
                else EXPECT_TRUE(info.isDir());
            }
        }
    }
    // A folder is set aside whole; a missing file is not set aside.
    test::TempDir tmp;
    QDir().mkpath(tmp.file("folder.json/inner"));
    EXPECT_EQ(moveAside(tmp.file("folder.json"), "folder", now), tmp.file("folder.json.folder-1767225600"));
    EXPECT_TRUE(QFileInfo(tmp.file("folder.json.folder-1767225600/inner")).isDir());
    EXPECT_EQ(moveAside(tmp.file("missing.json"), "bad", now), QString());
}

}  // namespace
}  // namespace tc
