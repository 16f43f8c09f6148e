// The settings panes of the network and system categories, without widgets: the developer API's port text,
// status line, test result and assistant prompt; the compatibility settings' labels and stored values; the
// permissions pane's card, rows, summary and how-to rule; the database panes' texts.

#include "platform/defaults.h"
#include "ui/screens/settings/compatibility_settings_model.h"
#include "ui/screens/settings/database_panes_model.h"
#include "ui/screens/settings/developer_api_model.h"
#include "ui/screens/settings/permissions_pane_model.h"

#include "core/l10n.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tc {
namespace {

// ---- Developer API ----------------------------------------------------------------------------------------

TEST(DevAPIPaneModel, PortTextReadsOnlyASignAndDigits)
{
    struct Case {
        const char16_t* text;
        std::optional<qint64> value;
    };
    const Case cases[] = {
        {u"", std::nullopt},
        {u"80", 80},
        {u"+2000", 2000},
        {u"-5", -5},
        {u"00080", 80},
        {u"70000", 70000},
        {u" 80", std::nullopt},
        {u"80 ", std::nullopt},
        {u"8a0", std::nullopt},
        {u"+", std::nullopt},
        {u"-", std::nullopt},
        {u"+-1", std::nullopt},
        {u"1.5", std::nullopt},
        {u"1,024", std::nullopt},
        {u"\u0663", std::nullopt},        // a digit of another script
        {u"\uFF18\uFF10", std::nullopt},  // full-width digits
        {u"9223372036854775807", std::numeric_limits<qint64>::max()},
        {u"9223372036854775808", std::nullopt},
        {u"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {u"-9223372036854775809", std::nullopt},
        {u"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(devapi_pane::parsePortText(text), c.value) << text.toStdString();
    }
}

TEST(DevAPIPaneModel, PortsAreClampedToTheUnprivilegedRange)
{
    const std::pair<qint64, qint64> cases[] = {
        {80, 1024},
        {-5, 1024},
        {1023, 1024},
        {1024, 1024},
        {2000, 2000},
        {65535, 65535},
        {70000, 65535},
        {std::numeric_limits<qint64>::min(), 1024},
        {std::numeric_limits<qint64>::max(), 65535},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(devapi_pane::clampPort(in), out) << in;
}

TEST(DevAPIPaneModel, StatusLineTakesTheFirstRuleThatHolds)
{
    const QString base = QStringLiteral("http://127.0.0.1:19872");
    struct Case {
        std::optional<QString> error;
        bool running;
        bool enabled;
        QString text;
        StatusTint tint;
    };
    const Case cases[] = {
        {QStringLiteral("Address in use"), true, true, QStringLiteral("Error: Address in use"), StatusTint::error},
        {QStringLiteral("Invalid port 0"), false, false, QStringLiteral("Error: Invalid port 0"), StatusTint::error},
        {std::nullopt, true, true, QStringLiteral("Running at http://127.0.0.1:19872"), StatusTint::success},
        {std::nullopt, true, false, QStringLiteral("Running at http://127.0.0.1:19872"), StatusTint::success},
        {std::nullopt, false, true, QStringLiteral("Starting\u2026"), StatusTint::textSecondary},
        {std::nullopt, false, false, QStringLiteral("Stopped"), StatusTint::textSecondary},
    };
    for (const Case& c : cases) {
        const auto line = devapi_pane::statusLine(c.error, c.running, c.enabled, base);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.tint, c.tint) << c.text.toStdString();
    }
}

TEST(DevAPIPaneModel, TestResultShowsTheFirst200BytesDecodedWithReplacements)
{
    const QString dash = QStringLiteral(" \u2014 ");
    EXPECT_EQ(devapi_pane::testResultText(200, R"({"status":"ok"})"),
              QStringLiteral("HTTP 200") + dash + R"({"status":"ok"})");
    EXPECT_EQ(devapi_pane::testResultText(403, {}), QStringLiteral("HTTP 403") + dash);
    EXPECT_EQ(devapi_pane::testResultText(0, "x"), QStringLiteral("HTTP 0") + dash + "x");

    // 199 ASCII bytes and a two-byte character: the cut falls inside it.
    const QByteArray cutInside = QByteArray(199, 'a') + "\xC3\xA9" + "tail";
    const QString cut = devapi_pane::testResultText(200, cutInside);
    EXPECT_EQ(cut, QStringLiteral("HTTP 200") + dash + QString(199, u'a') + QChar(0xFFFD));

    // Exactly 200 bytes are kept; invalid sequences inside are replaced.
    const QByteArray longBody = QByteArray(300, 'b');
    EXPECT_EQ(devapi_pane::testResultText(200, longBody), QStringLiteral("HTTP 200") + dash + QString(200, u'b'));
    EXPECT_EQ(devapi_pane::testResultText(500, "a\xFF"
                                               "b"),
              QStringLiteral("HTTP 500") + dash + u'a' + QChar(0xFFFD) + u'b');

    EXPECT_EQ(devapi_pane::testFailureText(QStringLiteral("Connection refused")),
              QStringLiteral("Failed: Connection refused"));
}

TEST(DevAPIPaneModel, AssistantPromptIsSixAlignedLinesWithTheBaseAddress)
{
    const QString base = QStringLiteral("http://127.0.0.1:2000");
    const QString prompt = devapi_pane::assistantPrompt(base);
    const QStringList lines = prompt.split(u'\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_FALSE(prompt.endsWith(u'\n'));
    EXPECT_EQ(lines[0],
              QStringLiteral("Tesmir Control exposes a localhost HTTP API (its POST actions change files). "
                             "Discover endpoints from its OpenAPI spec at http://127.0.0.1:2000/openapi.json, "
                             "then GET the reports you need, e.g.:"));
    EXPECT_EQ(lines[1], QStringLiteral("  curl http://127.0.0.1:2000/v1/reports/storage     # disk usage breakdown"));
    EXPECT_EQ(lines[2], QStringLiteral("  curl http://127.0.0.1:2000/v1/reports/duplicates  # duplicate files"));
    EXPECT_EQ(lines[3], QStringLiteral("  curl http://127.0.0.1:2000/v1/reports/leftovers   # leftover app data"));
    EXPECT_EQ(lines[4], QStringLiteral("  curl http://127.0.0.1:2000/v1/reports/workflows   # developer caches"));
    EXPECT_EQ(lines[5], QStringLiteral("All responses are JSON. The server is loopback-only."));
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(lines[i].indexOf(u'#'), lines[1].indexOf(u'#')) << i;

    EXPECT_EQ(devapi_pane::openAPIAddress(base), QStringLiteral("http://127.0.0.1:2000/openapi.json"));
    EXPECT_EQ(devapi_pane::healthAddress(base), QStringLiteral("http://127.0.0.1:2000/v1/health"));
    const std::vector<QString> paths = {
        "/v1/health",           "/v1/reports", "/v1/reports/storage", "/v1/reports/duplicates", "/v1/reports/leftovers",
        "/v1/reports/workflows"};
    EXPECT_EQ(devapi_pane::endpointPaths(), paths);
}

// ---- Compatibility settings ---------------------------------------------------------------------------------

TEST(CompatSettingsModel, PercentageDropsTheFractionAndGuardsImpossibleFactors)
{
    const std::pair<double, const char16_t*> cases[] = {
        {0.7, u"70%"},
        {0.92, u"92%"},
        {0.5, u"50%"},
        {0.755, u"75%"},
        {2.0, u"200%"},
        {-0.3, u"-30%"},
        {std::numeric_limits<double>::quiet_NaN(), u"\u2014"},
        {std::numeric_limits<double>::infinity(), u"\u2014"},
        {-std::numeric_limits<double>::infinity(), u"\u2014"},
        {1e300, u"\u2014"},
        {9.3e16, u"\u2014"},  // × 100 no longer fits a 64-bit whole number
    };
    for (const auto& [factor, text] : cases)
        EXPECT_EQ(compat_settings::percentText(factor), QString::fromUtf16(text)) << factor;
}

TEST(CompatSettingsModel, ContextLabelsAndChoices)
{
    const std::pair<qint64, const char*> cases[] = {
        {2048, "2K"},     {4096, "4K"}, {8192, "8K"}, {16384, "16K"}, {32768, "32K"},
        {131072, "128K"}, {1024, "1K"}, {1536, "1K"}, {1023, "1023"}, {0, "0"},
    };
    for (const auto& [value, label] : cases)
        EXPECT_EQ(compat_settings::contextLabel(value), QString::fromLatin1(label)) << value;

    EXPECT_EQ(compat_settings::indexOf(compat_settings::durations(), 10), 1);
    EXPECT_EQ(compat_settings::indexOf(compat_settings::durations(), 7), -1);
    EXPECT_EQ(compat_settings::indexOf(compat_settings::contexts(), 131072), 5);
    const std::vector<QString> quants = {"Q4", "Q5", "Q6", "Q8", "FP16"};
    EXPECT_EQ(compat_settings::quantOptions(), quants);
    EXPECT_EQ(compat_settings::indexOf(compat_settings::quantOptions(), QStringLiteral("q4")), -1);
    EXPECT_TRUE(compat_settings::durationLabel(30).contains(QStringLiteral("30")));
}

TEST(CompatSettingsModel, ReadsStoredValuesAndDefaultsForMissingOrMistypedOnes)
{
    test::TempDir dir;
    UserDefaults defaults(dir.file(QStringLiteral("defaults.json")));
    const compat_settings::Values fresh = compat_settings::read(defaults);
    EXPECT_EQ(fresh, compat_settings::Values{});
    EXPECT_EQ(fresh.measureDuration, 10);
    EXPECT_EQ(fresh.wiredFactor, 0.7);
    EXPECT_EQ(fresh.quant, QStringLiteral("Q4"));
    EXPECT_EQ(fresh.context, 8192);

    defaults.setInt(QStringLiteral("compat.measureDurationSeconds"), 7);
    defaults.setDouble(QStringLiteral("compat.wiredMemoryFactor"), 0.95);
    defaults.setString(QStringLiteral("compat.defaultQuant"), QStringLiteral("FP16"));
    defaults.setInt(QStringLiteral("compat.defaultContext"), 131072);
    defaults.setBool(QStringLiteral("compat.allowAIFill"), true);
    defaults.setBool(QStringLiteral("compat.allowHuggingFace"), true);
    const compat_settings::Values stored = compat_settings::read(defaults);
    EXPECT_EQ(stored, (compat_settings::Values{7, 0.95, QStringLiteral("FP16"), 131072, true, true}));

    // A value of another type reads as missing: the default shows, the stored value stays.
    defaults.setString(QStringLiteral("compat.defaultContext"), QStringLiteral("large"));
    defaults.setString(QStringLiteral("compat.wiredMemoryFactor"), QStringLiteral("most"));
    const compat_settings::Values mistyped = compat_settings::read(defaults);
    EXPECT_EQ(mistyped.context, 8192);
    EXPECT_EQ(mistyped.wiredFactor, 0.7);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("compat.defaultContext")), QStringLiteral("large"));
}

// ---- Permissions ----------------------------------------------------------------------------------------------

AppPermission permission(const char* id, bool granted)
{
    AppPermission p;
    p.id = QString::fromLatin1(id);
    p.nameKey = QStringLiteral("name.") + p.id;
    p.descriptionKey = QStringLiteral("desc.") + p.id;
    p.isGranted = granted;
    return p;
}

TEST(PermissionsPaneModel, FullDiskAccessFollowsTheFirstFullDiskEntry)
{
    EXPECT_FALSE(permissions_pane::fullDiskAccessGranted({}));
    EXPECT_FALSE(permissions_pane::fullDiskAccessGranted({permission("downloads", true)}));
    EXPECT_TRUE(
        permissions_pane::fullDiskAccessGranted({permission("downloads", false), permission("full_disk", true)}));
    EXPECT_FALSE(
        permissions_pane::fullDiskAccessGranted({permission("full_disk", false), permission("full_disk", true)}));
    EXPECT_FALSE(permissions_pane::fullDiskAccessGranted({permission("Full_Disk", true)}));

    const auto granted = permissions_pane::fullDiskAccessCard(true);
    EXPECT_EQ(granted.badgeSymbol, QStringLiteral("checkmark.shield.fill"));
    EXPECT_EQ(granted.tint, StatusTint::success);
    EXPECT_EQ(granted.badgeOpacity, 0.2);
    EXPECT_EQ(granted.stateKey, QStringLiteral("settings.fullDiskAccessEnabled"));
    EXPECT_TRUE(granted.showsCheckmark);
    EXPECT_FALSE(granted.showsActions);
    const auto missing = permissions_pane::fullDiskAccessCard(false);
    EXPECT_EQ(missing.badgeSymbol, QStringLiteral("shield.fill"));
    EXPECT_EQ(missing.tint, StatusTint::textSecondary);
    EXPECT_EQ(missing.badgeOpacity, 0.1);
    EXPECT_EQ(missing.stateKey, QStringLiteral("settings.fullDiskAccessDisabled"));
    EXPECT_FALSE(missing.showsCheckmark);
    EXPECT_TRUE(missing.showsActions);
}

TEST(PermissionsPaneModel, HowToClosesWhenAccessTurnsGranted)
{
    struct Case {
        bool shown, wasGranted, isGranted, expected;
    };
    const Case cases[] = {
        {true, false, true, false},  // granted while the steps were open: they close
        {true, false, false, true},  // still not granted: they stay
        {false, false, false, false}, {false, false, true, false},
        {true, true, true, true},   // no change of access: the user's choice stays
        {true, true, false, true},  // access lost: the steps stay as they were
    };
    for (const Case& c : cases)
        EXPECT_EQ(permissions_pane::instructionsShown(c.shown, c.wasGranted, c.isGranted), c.expected)
            << c.shown << c.wasGranted << c.isGranted;
}

TEST(PermissionsPaneModel, FolderRowsAndSummaryLines)
{
    const std::vector<AppPermission> list = {permission("downloads", true), permission("library_caches", false),
                                             permission("full_disk", false), permission("developer", true)};
    const auto rows = permissions_pane::folderPermissions(list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, QStringLiteral("downloads"));
    EXPECT_EQ(rows[1].id, QStringLiteral("library_caches"));
    EXPECT_EQ(rows[2].id, QStringLiteral("developer"));

    const auto grantedRow = permissions_pane::folderRowState(true);
    EXPECT_EQ(grantedRow.symbol, QStringLiteral("checkmark.circle.fill"));
    EXPECT_FALSE(grantedRow.offersSelect);
    const auto openRow = permissions_pane::folderRowState(false);
    EXPECT_EQ(openRow.symbol, QStringLiteral("circle"));
    EXPECT_EQ(openRow.tint, StatusTint::textSecondary);
    EXPECT_TRUE(openRow.offersSelect);

    const auto lines = permissions_pane::summaryLines(list);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], (permissions_pane::SummaryLine{QStringLiteral("full_disk"), QStringLiteral("name.full_disk"),
                                                       QStringLiteral("xmark.circle"), QStringLiteral("status.notSet"),
                                                       StatusTint::textSecondary}));
    EXPECT_EQ(lines[0], (permissions_pane::SummaryLine{QStringLiteral("downloads"), QStringLiteral("name.downloads"),
                                                       QStringLiteral("checkmark.circle.fill"),
                                                       QStringLiteral("status.ok"), StatusTint::success}));
}

// ---- Database panes -------------------------------------------------------------------------------------------

TEST(DatabasePanesModel, TextsOfTheRows)
{
    EXPECT_EQ(database_panes::databaseTypeText(QStringLiteral("GeoLite2-ASN")), QStringLiteral("GeoLite2-ASN"));
    EXPECT_EQ(database_panes::databaseTypeText(QString()), QString());  // a type is shown exactly as held
    EXPECT_EQ(database_panes::databaseTypeText(std::nullopt),
              L10n::string(QStringLiteral("settings.geoDatabase.none")));
    const QString meta = database_panes::vendorMetaText(31245, QStringLiteral("2026-01-05 (imported)"));
    EXPECT_TRUE(meta.contains(QStringLiteral("31245"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(QStringLiteral("2026-01-05 (imported)"))) << meta.toStdString();
    EXPECT_TRUE(database_panes::rulesVersionText(QStringLiteral("\u2014")).contains(QStringLiteral("\u2014")));
}

}  // namespace
}  // namespace tc
