#include "diagnosis/profiles/user_profile.h"

#include "core/l10n.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <limits>

namespace tc {
namespace {

UserProfile withId(const QString& id) { return *UserProfile::builtIn(id); }

TEST(UserProfile, BuiltInsInOrderWithWriterProfile)
{
    const auto& all = UserProfile::builtInProfiles();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].id, "developer");
    EXPECT_EQ(all[1].id, "designer");
    EXPECT_EQ(all[2].id, "general");
    EXPECT_EQ(all[3].id, "writer");
    EXPECT_EQ(all[3].name, "Writer");
    for (const auto& p : all) {
        EXPECT_FALSE(p.isCustom);
        EXPECT_TRUE(p.expectedFreeSpaceGB && p.expectedStartupItemCount);
    }
    EXPECT_TRUE(all[0].expectedProcesses.contains("code"));
    EXPECT_EQ(UserProfile::general().expectedAppCount, 12);
    EXPECT_TRUE(UserProfile::customTemplate().isCustom);
    EXPECT_EQ(UserProfile::customTemplate().expectedStartupItemCount, 4);
}

TEST(UserProfile, DisplayRules)
{
    UserProfile custom = UserProfile::customTemplate();
    EXPECT_EQ(custom.displayName(), L10n::string("profile.custom.name"));

    custom.name = "General User";  // equals a built-in's English name: still shown as stored
    EXPECT_EQ(custom.displayName(), "General User");

    UserProfile builtIn = withId("developer");
    builtIn.name = "Changed";
    builtIn.description = "Changed too";
    EXPECT_EQ(builtIn.displayName(), L10n::string("profile.developer.name"));
    EXPECT_EQ(builtIn.displayDescription(), L10n::string("profile.developer.desc"));

    // A clone still named "Custom" has no text of its own id: the stored name is shown, not the key.
    UserProfile clone = UserProfile::customTemplate();
    clone.id = "custom-1F3A9C0D";
    EXPECT_EQ(clone.displayName(), "Custom");
    EXPECT_EQ(clone.displayDescription(), "Your personalized profile with custom thresholds");
}

TEST(UserProfile, DiskLevelBoundaries)
{
    const UserProfile general = withId("general");
    UserProfile noExpectation = general;
    noExpectation.expectedFreeSpaceGB.reset();
    struct Case {
        const UserProfile* profile;
        double gb, fraction;
        DomainStatus expected;
    } cases[] = {
        {&general, 9.8, 0.5, DomainStatus::red},
        {&general, 12, 0.5, DomainStatus::yellow},
        {&general, 40, 0.15, DomainStatus::yellow},
        {&general, 40, 0.5, DomainStatus::green},
        {&general, 9.9, 0.5, DomainStatus::yellow},
        {&general, 9.89, 0.5, DomainStatus::red},
        {&general, 100, 0.1, DomainStatus::yellow},
        {&general, 100, 0.2, DomainStatus::green},
        {&general, 100, 0.0999, DomainStatus::red},
        {&noExpectation, 9.95, 0.2, DomainStatus::yellow},
        {&noExpectation, 9.85, 0.2, DomainStatus::red},
        {&noExpectation, 15.0, 0.2, DomainStatus::green},
        {&general, std::nan(""), std::nan(""), DomainStatus::green},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.profile->diskLevel(c.gb, c.fraction), c.expected) << c.gb << " " << c.fraction;
    }
}

TEST(UserProfile, AppCountLevel)
{
    UserProfile p = withId("general");
    struct Case {
        qint64 expected, count;
        DomainStatus status;
    } cases[] = {
        {12, 12, DomainStatus::green},
        {12, 13, DomainStatus::yellow},
        {12, 18, DomainStatus::yellow},
        {12, 19, DomainStatus::red},
        {10, 15, DomainStatus::yellow},
        {10, 16, DomainStatus::red},
        {0, 1, DomainStatus::green},
        {0, 2, DomainStatus::red},
        {-5, 2, DomainStatus::red},
        {25, 37, DomainStatus::yellow},
        {25, 38, DomainStatus::red},
        // 1.5 x the maximum does not fit: the limit saturates instead of wrapping or failing.
        {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), DomainStatus::green},
    };
    for (const Case& c : cases) {
        p.expectedAppCount = c.expected;
        EXPECT_EQ(p.appCountLevel(c.count), c.status) << c.expected << " " << c.count;
    }
}

TEST(UserProfile, ExpectedProcessAndCacheNote)
{
    const UserProfile developer = withId("developer");
    EXPECT_TRUE(developer.isExpectedProcess("CODE"));
    EXPECT_TRUE(developer.isExpectedProcess("Visual Studio Code"));
    EXPECT_FALSE(developer.isExpectedProcess("Mail"));
    UserProfile caps = developer;
    caps.expectedProcesses = {"XCode"};
    EXPECT_TRUE(caps.isExpectedProcess("xcodebuild"));
    caps.expectedProcesses.clear();
    EXPECT_FALSE(caps.isExpectedProcess("anything"));
    EXPECT_TRUE(withId("designer").isExpectedProcess("org.inkscape.Inkscape"));

    EXPECT_FALSE(developer.cacheExceedsNote(50.0));
    const auto note = developer.cacheExceedsNote(62.34);
    ASSERT_TRUE(note);
    EXPECT_EQ(*note,
              L10n::format("profile.cacheExceeds",
                           {L10n::arg(QString("62.3")), L10n::arg(developer.displayName()), L10n::arg(QString("50"))}));
    EXPECT_TRUE(note->contains("62.3"));
}

TEST(UserProfile, JsonRoundTripAndStrictDecoding)
{
    const UserProfile developer = withId("developer");
    const auto back = UserProfile::fromJson(developer.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, developer);

    QJsonObject noOptional = developer.toJson();
    noOptional.remove("expectedFreeSpaceGB");
    noOptional.remove("expectedStartupItemCount");
    const auto decoded = UserProfile::fromJson(noOptional);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->expectedFreeSpaceGB);
    EXPECT_EQ(decoded->diskLevel(9.95, 0.5), DomainStatus::yellow);  // fixed 9.9 / 15.0 thresholds
    EXPECT_EQ(decoded->diskLevel(9.85, 0.5), DomainStatus::red);

    for (const char* key : {"id", "name", "description", "icon", "expectedCacheSizeGB", "expectedAppCount",
                            "ignoredFolders", "expectedProcesses", "normalMemoryUsagePercent", "isCustom"}) {
        QJsonObject o = developer.toJson();
        o.remove(key);
        EXPECT_FALSE(UserProfile::fromJson(o)) << key;
    }
    QJsonObject wrongType = developer.toJson();
    wrongType["expectedAppCount"] = "25";
    EXPECT_FALSE(UserProfile::fromJson(wrongType));
}

}  // namespace
}  // namespace tc
