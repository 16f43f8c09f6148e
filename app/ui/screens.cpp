#include "app/ui/screens.h"

#include "app/shell/app_mode.h"
#include "app/shell/appearance.h"
#include "app/shell/login_item.h"
#include "app/shell/updater.h"
#include "core/l10n.h"
#include "ui/design/button.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tc {

namespace {
QString screenSymbol(DetailScreen screen, std::optional<SidebarItem> selection)
{
    if (screen == DetailScreen::dashboard)
        return symbolName(SidebarItem::overview);
    if (screen == DetailScreen::storageHub)
        return symbolName(SidebarItem::storage);
    return selection ? symbolName(*selection) : symbolName(SidebarItem::overview);
}

QString screenTitle(DetailScreen screen, std::optional<SidebarItem> selection)
{
    if (screen == DetailScreen::dashboard)
        return title(SidebarItem::overview);
    if (screen == DetailScreen::storageHub)
        return title(SidebarItem::storage);
    return selection ? title(*selection) : title(SidebarItem::overview);
}
}  // namespace

QWidget* makeDetailScreen(DetailScreen screen, std::optional<SidebarItem> selection, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("detailScreen"));
    auto* layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    auto* state = new DSEmptyState(screenSymbol(screen, selection), screenTitle(screen, selection),
                                   L10n::string(QStringLiteral("shell.placeholder.message")), holder);
    state->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(state);
    layout->addStretch(1);
    return holder;
}

SettingsScreen::SettingsScreen(SettingsServices services, const QString& language, std::function<void()> onBack,
                               QWidget* parent)
    : QWidget(parent), identity_(settingsIdentity(language))
{
    setObjectName(identity_);
    if (services.navigation) {
        category_ = services.navigation->settingsCategory().value_or(SettingsCategory::general);
        services.navigation->setSettingsCategory(std::nullopt);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(16);

    auto* top = new QHBoxLayout();
    auto* back = new DSButton(L10n::string(QStringLiteral("shell.settings.back")), std::nullopt,
                              DSButtonVariant::ghost, DSButtonSize::sm, std::move(onBack), this);
    back->setObjectName(QStringLiteral("settingsBack"));
    top->addWidget(back);
    top->addStretch(1);
    layout->addLayout(top);

    if (category_ == SettingsCategory::monitoring && services.monitoringPage) {
        layout->addWidget(services.monitoringPage(this), 1);
        return;
    }
    auto* state = new DSEmptyState(symbolName(SidebarItem::settings), title(SidebarItem::settings),
                                   L10n::string(QStringLiteral("shell.placeholder.message")), this);
    state->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(state);

    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(12);
    const auto label = [this](const char* key) {
        auto* text = new DSText(L10n::string(QString::fromLatin1(key)), DSFont::bodyMedium(),
                                token(&DSColors::textSecondary), this);
        text->setMaxLines(1);
        return text;
    };
    if (AppearanceManager* appearance = services.appearance) {
        appearance_ = new QComboBox(this);
        appearance_->setObjectName(QStringLiteral("appearanceChoice"));
        for (auto mode : allAppearanceModes()) {
            appearance_->addItem(titleText(mode), rawValue(mode));
            appearance_->setItemData(appearance_->count() - 1, detailText(mode), Qt::ToolTipRole);
        }
        appearance_->setCurrentIndex(int(appearance->mode()));
        connect(appearance_, &QComboBox::activated, this, [appearance](int index) {
            if (index >= 0 && index < int(allAppearanceModes().size()))
                appearance->setMode(allAppearanceModes()[std::size_t(index)]);
        });
        form->addRow(label("shell.settings.appearance"), appearance_);
    }
    if (AppModeManager* appMode = services.appMode) {
        menuBar_ = new QCheckBox(L10n::string(QStringLiteral("monitor.menuBarMode.desc")), this);
        menuBar_->setObjectName(QStringLiteral("menuBarSwitch"));
        menuBar_->setChecked(appMode->mode() == AppMode::menuBar);
        menuBar_->setEnabled(appMode->trayAvailable());
        if (!appMode->trayAvailable())
            menuBar_->setToolTip(L10n::string(QStringLiteral("shell.menuBarMode.unavailable")));
        connect(menuBar_, &QCheckBox::toggled, this, [appMode](bool on) {
            appMode->setMode(on ? AppMode::menuBar : AppMode::window);
        });
        connect(appMode, &AppModeManager::modeChanged, menuBar_, [this](AppMode mode) {
            const QSignalBlocker block(menuBar_);
            menuBar_->setChecked(mode == AppMode::menuBar);
        });
        form->addRow(label("shell.settings.mode"), menuBar_);
    }
    if (LoginItemManager* login = services.loginItem) {
        login_ = new QCheckBox(L10n::string(QStringLiteral("shell.settings.launchAtLogin")), this);
        login_->setObjectName(QStringLiteral("loginSwitch"));
        login_->setChecked(login->isEnabled());
        connect(login_, &QCheckBox::toggled, this, [login](bool on) { login->setEnabled(on); });
        connect(login, &LoginItemManager::isEnabledChanged, login_, [this](bool on) {
            const QSignalBlocker block(login_);
            login_->setChecked(on);
        });
        form->addRow(label("shell.settings.startup"), login_);
    }
    if (UpdateChecker* updater = services.updater) {
        checkNow_ = new QPushButton(L10n::string(QStringLiteral("settings.updates.checkNow")), this);
        checkNow_->setObjectName(QStringLiteral("checkNow"));
        checkNow_->setEnabled(updater->canCheckForUpdates());
        if (!updater->feedUrl())
            checkNow_->setToolTip(L10n::string(QStringLiteral("shell.updates.unavailable")));
        connect(updater, &UpdateChecker::canCheckForUpdatesChanged, checkNow_, &QPushButton::setEnabled);
        connect(checkNow_, &QPushButton::clicked, updater, &UpdateChecker::checkForUpdates);
        form->addRow(label("shell.settings.updates"), checkNow_);
    }
    auto* formHolder = new QHBoxLayout();
    formHolder->addStretch(1);
    formHolder->addLayout(form);
    formHolder->addStretch(1);
    layout->addLayout(formHolder);
    layout->addStretch(1);
}

}  // namespace tc
