#include "storage/disk_usage/disk_category.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

struct PathCase {
    const char* path;
    std::optional<DiskCategory> expected;
};

TEST(DiskCategoryTest, CategoryForPathFollowsTheRulesInOrder)
{
    const QString home = QStringLiteral("/users/ann");
    const PathCase cases[] = {
        {"/Applications/Editor.app", DiskCategory::apps},
        {"/Applications", DiskCategory::apps},
        {"/ApplicationsData", std::nullopt},
        {"/Users/Ann/Applications/Tool", DiskCategory::apps},
        {"/users/ann/Downloads/x.photoslibrary", DiskCategory::photos},
        {"/Users/Ann/Pictures/Photos Library", DiskCategory::photos},
        {"/Users/Ann/Documents/app/node_modules", DiskCategory::documents},
        {"/Users/Ann/Desktop/notes", DiskCategory::documents},
        {"/Users/Ann/Downloads/big.iso", DiskCategory::downloads},
        {"/Users/Ann/Library/Caches/pip", DiskCategory::developer},
        {"/Users/Ann/Library/Mail", DiskCategory::mail},
        {"/Users/Ann/Library/Preferences", DiskCategory::system},
        {"/Users/Ann/Musicals", DiskCategory::media},
        {"/Users/Ann/Movies/clip.mov", DiskCategory::media},
        {"/Users/Ann", std::nullopt},
        {"/Users/Ann/Projects", std::nullopt},
        {"/Library/Caches", DiskCategory::developer},
        {"/Library/Fonts", DiskCategory::system},
        {"/System/Library", DiskCategory::system},
        {"/private/var", DiskCategory::system},
        {"/.Trashes", DiskCategory::trash},
        {"/Users/Ann/.Trash/old", DiskCategory::trash},
        {"/Volumes/Disk/.Trashes", std::nullopt},
        {"/Users/Ann/code/venv", std::nullopt},
        {"/Users/Ann/code/venv/lib", DiskCategory::developer},
        {"/Users/Ann/code/.venv", DiskCategory::developer},
        {"/Users/Ann/.cache/huggingface", DiskCategory::developer},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(categoryForPath(QString::fromUtf8(c.path), home), c.expected) << c.path;
    }
}

// A Linux home sorts into the same categories: Videos with the media, the freedesktop Trash (the home's and every
// volume's) as the Trash, ~/.config and ~/.local where ~/Library goes, Flatpak's user installations as apps.
TEST(DiskCategoryTest, LinuxHomeFoldersTakeTheirMacOSCounterpartsCategories)
{
    const QString home = QStringLiteral("/home/ann");
    const PathCase cases[] = {
        {"/home/ann/Videos", DiskCategory::media},
        {"/home/ann/Videos/holiday.mkv", DiskCategory::media},
        {"/home/ann/VideosOld", std::nullopt},  // whole names only
        {"/home/ann/.local/share/Trash", DiskCategory::trash},
        {"/home/ann/.local/share/Trash/files/old/node_modules", DiskCategory::trash},  // before the markers
        {"/home/ann/.local/share/Trash2", DiskCategory::system},
        {"/media/ann/USB/.Trash-1000", DiskCategory::trash},
        {"/media/ann/USB/.Trash-1000/files/a", DiskCategory::trash},
        {"/mnt/data/.Trash/1000/files", DiskCategory::trash},
        {"/mnt/data/.Trash-x", std::nullopt},
        {"/mnt/data/.Trash/keep", std::nullopt},
        {"/home/ann/.config", DiskCategory::system},
        {"/home/ann/.config/gimp", DiskCategory::system},
        {"/home/ann/.local", DiskCategory::system},
        {"/home/ann/.local/share/gnome-shell", DiskCategory::system},
        {"/home/ann/.localized", std::nullopt},
        {"/home/ann/.local/share/flatpak/app/org.gimp.GIMP", DiskCategory::apps},
        {"/home/ann/.cache", DiskCategory::developer},  // like ~/Library/Caches
        {"/home/ann/.cache/thumbnails", DiskCategory::developer},
        {"/home/ann/.config/Code/node_modules", DiskCategory::developer},  // the markers come first
        // Installed applications and the system outside the home folder.
        {"/usr", DiskCategory::system},
        {"/usr/lib/x86_64-linux-gnu", DiskCategory::system},
        {"/usr/share/fonts", DiskCategory::system},
        {"/usr/local/bin", DiskCategory::apps},
        {"/usr/localtime", DiskCategory::system},
        {"/opt/google/chrome", DiskCategory::apps},
        {"/optional", std::nullopt},
        {"/var/lib/flatpak/app/org.inkscape.Inkscape", DiskCategory::apps},
        {"/var/lib/flatpak/runtime", DiskCategory::apps},
        {"/var/lib/snapd/snaps/firefox_4793.snap", DiskCategory::apps},
        {"/snap/firefox/current", DiskCategory::apps},
        {"/var/lib/apt", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(categoryForPath(QString::fromUtf8(c.path), home), c.expected) << c.path;
    }
}

TEST(DiskCategoryTest, TheListsNeverOfferTheTrashOrTheSettingsFoldersAsAWhole)
{
    const QString home = QStringLiteral("/home/ann");
    const struct {
        const char* path;
        bool offered;
    } cases[] = {
        {"/home/ann/.local/share/Trash", false},
        {"/home/ann/.local/share/Trash/files/big.iso", false},
        {"/media/ann/USB/.Trash-1000/files/video.mp4", false},
        {"/home/ann/.local", false},
        {"/home/ann/.local/", false},
        {"/home/ann/.local/share", false},
        {"/home/ann/.local/state", false},
        {"/home/ann/.config", false},
        {"/home/ann/.cache", false},
        {"/home/ann/Library", false},
        {"/home/ann", false},
        {"/home", false},
        {"/", false},
        {"/home/ann/.cache/pip", true},
        {"/home/ann/.local/share/Steam", true},
        {"/home/ann/.config/Code/CachedData", true},
        {"/home/ann/Videos/holiday.mkv", true},
        {"/home/ann/Downloads/big.iso", true},
        {"/usr/lib/x86_64-linux-gnu/libLLVM-14.so.1", false},  // installed by a package system
        {"/usr/local/bin/tool", false},
        {"/opt/google/chrome", false},
        {"/var/lib/flatpak/runtime/org.gnome.Platform", false},
        {"/var/lib/snapd/snaps/core22_1033.snap", false},
        {"/snap/firefox", false},
    };
    for (const auto& c : cases) EXPECT_EQ(mayOfferForTrash(QString::fromUtf8(c.path), home), c.offered) << c.path;
}

TEST(DiskCategoryTest, LowercasingIsUnicode)
{
    EXPECT_EQ(categoryForPath(QStringLiteral("/HOME/ÄNN/Downloads/x"), QStringLiteral("/home/änn")),
              DiskCategory::downloads);
}

TEST(DiskCategoryTest, RawValuesArePresentationTableAndExact)
{
    for (DiskCategory c : kAllDiskCategories) EXPECT_EQ(diskCategoryFromRaw(rawValue(c)), c);
    EXPECT_EQ(diskCategoryFromRaw(QStringLiteral("Apps")), std::nullopt);
    EXPECT_EQ(diskCategoryIcon(DiskCategory::other), QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(diskCategoryColor(DiskCategory::developer), QStringLiteral("FF7043"));
    EXPECT_EQ(diskCategorySafety(DiskCategory::trash), DiskCategorySafety::safe);
    EXPECT_EQ(diskCategorySafety(DiskCategory::apps), DiskCategorySafety::system);
    EXPECT_EQ(diskCategoryNameKey(DiskCategory::mail), QStringLiteral("storage.cat.mail"));
    EXPECT_EQ(diskSafetyLabelKey(DiskCategorySafety::userReview), QStringLiteral("storage.safety.userReview"));
    EXPECT_EQ(developerPathMarkers().size(), 25u);
}

}  // namespace
}  // namespace tc
