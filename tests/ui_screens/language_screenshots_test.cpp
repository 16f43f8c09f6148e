// The overview, storage, network, privacy and settings screens at the smallest window in Arabic, Japanese and
// German, laid out as the program lays them out in that language: no text cut, and in Arabic the page is the mirror
// image of itself laid out left to right. With TC_SCREENSHOT_DIR set each is also written there as
// language-<code>-<screen>.png (run offscreen, inside a fresh network namespace).

#include "core/l10n.h"
#include "core/language_manager.h"
#include "tests/support/interface_language.h"
#include "tests/support/screenshots.h"
#include "tests/support/text_fit.h"
#include "tests/ui_screens/language_screens.h"
#include "tests/ui_settings/settings_fakes.h"
#include "ui/screens/settings/settings_view.h"

#include <QGuiApplication>
#include <QScopeGuard>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tc {
namespace {

struct ShotScreen {
    const char* name;
    QSize size;
    std::function<void(const std::function<void(QWidget&)>& check)> run;
};

std::vector<ShotScreen> shotScreens()
{
    std::vector<ShotScreen> screens;
    for (const test::ScreenCase& s : test::kLanguageScreens) screens.push_back({s.name, test::kSmallestPage, s.run});
    // The settings window at its smallest.
    screens.push_back({"settings", QSize(900, 600 - 40), [](const auto& check) {
                           test::ScreenWorld world;
                           test::FakeSettingsNotifications notifications;
                           test::FakeSettingsFirewall firewall;
                           SettingsInputs in;
                           in.language = &LanguageManager::shared();
                           in.notifications = &notifications;
                           in.firewall = &firewall;
                           SettingsView view(world.environment(), in);
                           check(view);
                       }});
    return screens;
}

struct LanguageShot {
    const char* language;
    ShotScreen screen;
};

void PrintTo(const LanguageShot& c, std::ostream* os) { *os << c.language << " " << c.screen.name; }

std::vector<LanguageShot> languageShots()
{
    std::vector<LanguageShot> shots;
    for (const char* language : {"ar", "ja", "de"})
        for (const ShotScreen& screen : shotScreens()) shots.push_back({language, screen});
    return shots;
}

// Where each shown widget of a page sits, in the page's coordinates, in the order the page made them.
struct Placed {
    QString what;
    QRect rect;
};

struct Drawn {
    QImage shot;
    std::vector<Placed> placed;
    std::vector<QString> cut;
};

// The screen drawn in `direction` (as the program sets it for the whole application).
Drawn drawScreen(const ShotScreen& screen, Qt::LayoutDirection direction)
{
    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(direction);
    const auto restore = qScopeGuard([&] { QGuiApplication::setLayoutDirection(before); });
    Drawn drawn;
    screen.run([&](QWidget& page) {
        page.resize(screen.size);
        page.show();
        test::pumpFor(300);
        EXPECT_EQ(page.layoutDirection(), direction);
        EXPECT_EQ(page.width(), screen.size.width()) << "the page is wider than the smallest window leaves";
        drawn.cut = test::cutTexts(&page, screen.size.width());
        for (QWidget* w : page.findChildren<QWidget*>())
            if (w->isVisibleTo(&page))
                drawn.placed.push_back({QStringLiteral("%1 %2 in %3 %4")
                                            .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
                                                 QLatin1String(w->parentWidget()->metaObject()->className()),
                                                 w->parentWidget()->objectName()),
                                        QRect(w->mapTo(&page, QPoint(0, 0)), w->size())});
        drawn.shot = page.grab().toImage();
    });
    return drawn;
}

class LanguageScreenshots : public ::testing::TestWithParam<LanguageShot> {};

TEST_P(LanguageScreenshots, TheSmallestWindowInTheLanguage)
{
    const test::InterfaceLanguage chosen(GetParam().language);
    const LanguageManager& language = LanguageManager::shared();
    ASSERT_NE(L10n::string(QStringLiteral("storage.title")), QStringLiteral("Storage")) << "no table";

    const ShotScreen& screen = GetParam().screen;
    const Drawn drawn = drawScreen(screen, language.layoutDirection());
    for (const QString& c : drawn.cut) ADD_FAILURE() << c.toStdString();
    if (language.layoutDirection() == Qt::RightToLeft) {
        // Every widget sits where its left-to-right place is, mirrored across the page.
        const Drawn leftToRight = drawScreen(screen, Qt::LeftToRight);
        ASSERT_EQ(drawn.placed.size(), leftToRight.placed.size()) << "the two directions show different widgets";
        int misplaced = 0;
        for (std::size_t i = 0; i < drawn.placed.size(); ++i) {
            const QRect l = leftToRight.placed[i].rect, r = drawn.placed[i].rect;
            const QRect mirrored(screen.size.width() - l.x() - l.width(), l.y(), l.width(), l.height());
            if (std::abs(r.x() - mirrored.x()) <= 1 && r.size() == mirrored.size() && r.y() == mirrored.y()) continue;
            if (++misplaced <= 10)
                ADD_FAILURE() << drawn.placed[i].what.toStdString() << " at " << r.x() << "," << r.y() << " "
                              << r.width() << "x" << r.height() << ", left to right at " << l.x() << "," << l.y();
        }
        EXPECT_EQ(misplaced, 0) << "widgets not mirrored";
    }
    if (const QString dir = screenshotFolder(); !dir.isEmpty())
        drawn.shot.save(QDir(dir).filePath(
            QStringLiteral("language-%1-%2.png").arg(QLatin1String(GetParam().language), QLatin1String(screen.name))));
}

INSTANTIATE_TEST_SUITE_P(Screens, LanguageScreenshots, ::testing::ValuesIn(languageShots()),
                         [](const ::testing::TestParamInfo<LanguageShot>& info) {
                             return std::string(info.param.language) + "_" + info.param.screen.name;
                         });

}  // namespace
}  // namespace tc
