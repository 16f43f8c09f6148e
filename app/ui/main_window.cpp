#include "app/ui/main_window.h"

#include "app/shell/app_mode.h"
#include "app/shell/detail_mapping.h"
#include "app/shell/updater.h"
#include "app/ui/detail_column.h"
#include "app/ui/screen_shell.h"
#include "app/ui/sidebar.h"
#include "core/l10n.h"
#include "core/language_manager.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "ui/design/style/appearance.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/onboarding/onboarding_view.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace tc {

MainWindow::MainWindow(ShellContext context, QWidget* parent) : QMainWindow(parent), context_(context)
{
    setObjectName(QStringLiteral("main"));
    setMinimumSize(900, 600);
    // The usual first size, cut down to the screen the window opens on (a small screen, or a language whose
    // texts make nothing wider, must not push the window past its edge).
    QSize first(1180, 760);
    if (const QScreen* s = screen()) first = first.boundedTo(s->availableGeometry().size());
    resize(first.expandedTo(minimumSize()));
    connect(context_.navigation, &NavigationCoordinator::selectionChanged, this, &MainWindow::onSelectionChanged);
    if (!context_.settingsEnvironment)
        ownShell_ = std::make_unique<ScreenShell>(ScreenShellParts{
            context_.navigation, context_.appearance, context_.loginItem, context_.updater, context_.appMode});
    connect(context_.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(kHasCompletedOnboardingKey)) buildContent();
    });
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, [this] {
        if (root_) root_->update();
    });
    rebuild();
}

MainWindow::~MainWindow() = default;

void MainWindow::rebuild()
{
    const QString language = context_.language ? context_.language->selectedLanguage() : QStringLiteral("system");
    rootIdentity_ = tc::rootIdentity(language);
    setWindowTitle(L10n::string(QStringLiteral("app.name")));
    buildMenus();
    buildContent();
}

void MainWindow::buildMenus()
{
    menuBar()->clear();
    QMenu* app = menuBar()->addMenu(L10n::string(QStringLiteral("app.name")));
    QAction* about = app->addAction(L10n::string(QStringLiteral("shell.menu.about")));
    connect(about, &QAction::triggered, this, [this] {
        QMessageBox::about(this, L10n::string(QStringLiteral("app.name")),
                           L10n::string(QStringLiteral("shell.about.text")));
    });
    QAction* check = app->addAction(L10n::string(QStringLiteral("shell.menu.checkForUpdates")));
    check->setObjectName(QStringLiteral("checkForUpdatesAction"));
    if (UpdateChecker* updater = context_.updater) {
        check->setEnabled(updater->canCheckForUpdates());
        connect(updater, &UpdateChecker::canCheckForUpdatesChanged, check, &QAction::setEnabled);
        connect(check, &QAction::triggered, updater, &UpdateChecker::checkForUpdates);
    } else {
        check->setEnabled(false);
    }
    app->addSeparator();
    // The settings from the keyboard, as the desktop's applications open theirs.
    QAction* settings = app->addAction(L10n::string(QStringLiteral("shell.menu.settings")));
    settings->setObjectName(QStringLiteral("settingsAction"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] { context_.navigation->navigate(SidebarItem::settings); });
    app->addSeparator();
    QAction* quit = app->addAction(L10n::string(QStringLiteral("shell.menu.quit")));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);

    // The platform's standard window commands, with Ctrl where the Command key would be.
    QMenu* file = menuBar()->addMenu(L10n::string(QStringLiteral("shell.menu.file")));
    QAction* close = file->addAction(L10n::string(QStringLiteral("shell.menu.closeWindow")));
    close->setObjectName(QStringLiteral("closeWindowAction"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, &QWidget::close);
    QMenu* window = menuBar()->addMenu(L10n::string(QStringLiteral("shell.menu.window")));
    QAction* minimize = window->addAction(L10n::string(QStringLiteral("shell.menu.minimize")));
    minimize->setObjectName(QStringLiteral("minimizeAction"));
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(minimize, &QAction::triggered, this, &QWidget::showMinimized);
}

void MainWindow::buildContent()
{
    if (root_) {
        root_->hide();
        root_->deleteLater();
    }
    onboarding_ = nullptr;
    sidebar_ = nullptr;
    detail_ = nullptr;
    settings_ = nullptr;
    root_ = new QWidget(this);
    root_->setObjectName(rootIdentity_);
    auto* layout = new QVBoxLayout(root_);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString language = context_.language ? context_.language->selectedLanguage() : QStringLiteral("system");

    const bool onboarded =
        context_.defaults->boolValue(QString::fromLatin1(kHasCompletedOnboardingKey)).value_or(false);
    const auto selection = context_.navigation->selection();
    showingSettings_ = onboarded && selection == SidebarItem::settings;
    if (!onboarded) {
        // The guide's snapshot reads and date writes leave the UI thread; its timetable runs on the clock.
        UserDefaults* defaults = context_.defaults;
        ScreenEnvironment env;
        env.defaults = defaults;
        env.writes = &SerialScreenWriter::shared();
        env.clock = &Clock::system();
        onboarding_ = new OnboardingView(
            env, [defaults] { defaults->setBool(QString::fromLatin1(kHasCompletedOnboardingKey), true); }, root_);
        layout->addWidget(onboarding_);
    } else if (showingSettings_) {
        ScreenEnvironment env;
        if (context_.settingsEnvironment) {
            env = context_.settingsEnvironment();
        } else {
            env.defaults = context_.defaults;
            env.shell = ownShell_->services();
        }
        SettingsInputs inputs = context_.settingsInputs;
        inputs.language = context_.language;
        inputs.onBack = [this] { goBackFromSettings(); };
        // The category another screen asked for is adopted by the settings window when it is shown.
        settings_ = new SettingsView(std::move(env), std::move(inputs), root_);
        layout->addWidget(settings_);
        // Escape leaves the settings as its back button does (a sheet or popup over it takes its own Escape).
        auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), settings_);
        back->setObjectName(QStringLiteral("settingsEscape"));
        back->setContext(Qt::WidgetWithChildrenShortcut);
        connect(back, &QShortcut::activated, this, [this] { goBackFromSettings(); });
        // The focus moves in with it (the column that held it is gone), so that Escape leads back at once, also
        // after Ctrl+,.
        settings_->setFocus(Qt::OtherFocusReason);
    } else {
        auto* splitter = new QSplitter(Qt::Horizontal, root_);
        splitter->setObjectName(QStringLiteral("mainSplit"));
        splitter->setChildrenCollapsible(false);
        splitter->setHandleWidth(1);
        sidebar_ = new SidebarColumn(*context_.navigation, *context_.appMode, language, splitter);
        sidebar_->setMinimumWidth(200);
        detail_ = new DetailColumn(*context_.navigation, language, splitter, context_.screens);
        splitter->addWidget(sidebar_);
        splitter->addWidget(detail_);
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({230, 950});
        layout->addWidget(splitter);
        feedColumns();
    }
    setCentralWidget(root_);
}

void MainWindow::feedColumns()
{
    // The connections live as long as the columns they feed.
    if (ScreenData* data = context_.screenData) {
        SidebarColumn* sidebar = sidebar_;
        const auto feed = [sidebar, data] { sidebar->setReports(data->reports()); };
        connect(data, &ScreenData::changed, sidebar, feed);
        feed();
    }
    if (ProfileManager* profiles = context_.profiles) {
        DetailColumn* detail = detail_;
        const auto feed = [detail, profiles] {
            const UserProfile profile = profiles->currentProfile();
            detail->setProfile({profile.id, profile.icon, profile.displayName()});
        };
        connect(profiles, &ProfileManager::currentProfileChanged, detail, feed);
        feed();
    }
}

void MainWindow::onSelectionChanged(std::optional<SidebarItem> previous, std::optional<SidebarItem> current)
{
    previousSelection_ = nextPreviousSelection(previousSelection_, previous, current);
    const bool wantSettings = current == SidebarItem::settings;
    if (wantSettings != showingSettings_ || (!sidebar_ && !settings_ && !onboarding_)) {
        // Leave the signal's stack before the widget that sent it is deleted.
        QMetaObject::invokeMethod(
            this, [this] { buildContent(); }, Qt::QueuedConnection);
        return;
    }
    if (detail_) detail_->refresh();
}

void MainWindow::goBackFromSettings() { context_.navigation->setSelection(previousSelection_); }

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    emit appeared();
}

}  // namespace tc
