// Renders the settings window (every category, the restart banner, the notification banner with the
// companion lines, the firewall with rules and an error status) in both appearances when TC_SCREENSHOT_DIR
// names a folder (skipped otherwise). Run offscreen, inside a fresh network namespace.

#include "ui/screens/settings/settings_view.h"

#include "core/language_manager.h"
#include "ui/design/button.h"
#include "ui/design/style/appearance.h"
#include "ui/screens/settings/settings_general_panes.h"

#include "tests/ui_screens/screen_fixtures.h"
#include "tests/ui_settings/settings_fakes.h"

#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tc {
namespace {

FilterRule rule(FilterRule::Action action, std::optional<QString> app, std::optional<QString> host,
                std::optional<qint64> port)
{
    FilterRule r;
    r.id = QUuid::createUuid();
    r.action = action;
    r.appName = std::move(app);
    r.host = std::move(host);
    r.port = port;
    return r;
}

TEST(ScreenshotsTest, RenderSettingsWindow)
{
    const QString dir = qEnvironmentVariable("TC_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TC_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        DSAppearance::shared().setScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        test::ScreenWorld world;
        test::FakeSettingsNotifications notifications;
        test::FakeSettingsFirewall firewall;
        LanguageManager language(*world.defaults);
        SettingsInputs in;
        in.language = &language;
        in.notifications = &notifications;
        in.firewall = &firewall;
        in.version = QStringLiteral("0.1.0");
        in.onBack = [] {};
        const auto shoot = [&](SettingsView& view, const QString& name) {
            test::pumpFor(80);
            view.grab().save(QDir(dir).filePath(QStringLiteral("settings-") + name + suffix + QStringLiteral(".png")));
        };
        {
            SettingsView view(world.environment(), in);
            view.resize(1100, 900);
            view.show();
            for (SettingsCategory c : allSettingsCategories()) {
                view.select(c);
                shoot(view, rawValue(c));
            }
        }
        {
            // The restart banner after a change of language.
            setRestartOffered(language);
            SettingsView view(world.environment(), in);
            view.resize(1100, 900);
            view.show();
            shoot(view, QStringLiteral("general-restart"));
        }
        {
            notifications.authorized = false;
            notifications.storedToken = QStringLiteral("token");
            world.defaults->setString(QStringLiteral("notifications.routeMode"), QStringLiteral("both"));
            SettingsView view(world.environment(), in);
            view.resize(1100, 1000);
            view.show();
            view.select(SettingsCategory::notifications);
            qobject_cast<NotificationsPane*>(view.pane())->companionTestButton()->click();
            shoot(view, QStringLiteral("notifications-banner"));
        }
        {
            firewall.setStatus({FirewallStatus::Kind::error, QStringLiteral("The filter service is not installed.")});
            firewall.rules = {
                rule(FilterRule::Action::block, QStringLiteral("Browser"), QStringLiteral("ads.example.com"), {}),
                rule(FilterRule::Action::allow, {}, QStringLiteral("updates.example.org"), 443),
                rule(FilterRule::Action::block, {}, {}, 25)};
            SettingsView view(world.environment(), in);
            view.resize(1100, 900);
            view.show();
            view.select(SettingsCategory::firewall);
            shoot(view, QStringLiteral("firewall-rules-error"));
        }
    }
    DSAppearance::shared().setScheme(ColorScheme::light);
}

}  // namespace
}  // namespace tc
