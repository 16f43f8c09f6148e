#include "storage/disk_usage/disk_category.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

struct PathCase {
    const char* path;
    std::optional<DiskCategory> expected;
};

TEST(DiskCategoryTest, CategoryForPathFollowsTheRulesInOrder) {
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
        {"/Users/Ann/Videos", std::nullopt},  // no folders beyond the fixed rules
    };
    for (const auto& c : cases) {
        EXPECT_EQ(categoryForPath(QString::fromUtf8(c.path), home), c.expected) << c.path;
    }
}

TEST(DiskCategoryTest, LowercasingIsUnicode) {
    EXPECT_EQ(categoryForPath(QStringLiteral("/HOME/ÄNN/Downloads/x"), QStringLiteral("/home/änn")),
              DiskCategory::downloads);
}

TEST(DiskCategoryTest, RawValuesArePresentationTableAndExact) {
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
