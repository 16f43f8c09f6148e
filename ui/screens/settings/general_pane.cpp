#include "core/l10n.h"
#include "core/language_manager.h"
#include "platform/defaults.h"
#include "ui/design/confirmation.h"
#include "ui/design/controls.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/settings/settings_general_panes.h"
#include "ui/screens/settings/settings_section.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

namespace tc {

namespace {
constexpr const char* kRestartOfferedProperty = "tc.settings.restartOffered";
}  // namespace

bool restartOffered(const LanguageManager& language) { return language.property(kRestartOfferedProperty).toBool(); }

void setRestartOffered(LanguageManager& language) { language.setProperty(kRestartOfferedProperty, true); }

QWidget* makeLabelPair(const QString& titleKey, const QString& lineKey, QWidget* parent)
{
    auto* pair = new QWidget(parent);
    auto* column = makeColumn(2);
    pair->setLayout(column);
    column->addWidget(makeText(L10n::string(titleKey), DSFont::bodyMedium(), token(&DSColors::textPrimary), pair));
    column->addWidget(makeText(L10n::string(lineKey), DSFont::small(), token(&DSColors::textSecondary), pair));
    return pair;
}

GeneralPane::GeneralPane(const ScreenEnvironment& env, LanguageManager* language, QWidget* parent)
    : QWidget(parent), env_(env), language_(language)
{
    auto* column = makeColumn(24);
    setLayout(column);

    // Appearance.
    if (AppearanceSetting* appearance = env_.shell.appearance) {
        auto* section =
            new SettingsSection(QStringLiteral("settings.appearance"), SettingsCardForm::inset, 8, false, {}, this);
        section->setObjectName(QStringLiteral("settingsAppearance"));
        QStringList labels;
        for (AppearanceMode mode : appearanceModes()) labels << L10n::string(appearanceTitleKey(mode));
        appearance_ = new DSSegmentedControl(
            labels, 0,
            [appearance](int index) {
                if (index >= 0 && index < int(appearanceModes().size()))
                    appearance->setMode(appearanceModes()[std::size_t(index)]);
            },
            section);
        appearance_->setAccessibleName(L10n::string(QStringLiteral("settings.appearance")));
        auto* pickerRow = makeRow(0);
        pickerRow->addWidget(appearance_);
        pickerRow->addStretch(1);
        section->content()->addLayout(pickerRow);
        appearanceDetail_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), section);
        section->content()->addWidget(appearanceDetail_);
        column->addWidget(section);
        connect(appearance, &AppearanceSetting::changed, this, &GeneralPane::fill);
    }

    // Startup.
    if (LoginItemSetting* login = env_.shell.loginItem) {
        // The pane is made each time the category is shown: the entry may have changed outside meanwhile.
        login->refresh();
        auto* section =
            new SettingsSection(QStringLiteral("settings.startup"), SettingsCardForm::inset, 8, false, {}, this);
        section->setObjectName(QStringLiteral("settingsStartup"));
        auto* row = makeRow(8);
        row->addWidget(makeText(L10n::string(QStringLiteral("settings.launchAtLogin")), DSFont::bodyMedium(),
                                token(&DSColors::textPrimary), section, 1),
                       1);
        login_ = new DSSwitch(
            login->isEnabled(), [login](bool on) { login->setEnabled(on); }, section);
        login_->setObjectName(QStringLiteral("launchAtLoginSwitch"));
        row->addWidget(login_);
        section->content()->addLayout(row);
        section->content()->addWidget(makeText(L10n::string(QStringLiteral("settings.launchAtLogin.desc")),
                                               DSFont::small(), token(&DSColors::textSecondary), section));
        column->addWidget(section);
        connect(login, &LoginItemSetting::changed, this, &GeneralPane::fill);
    }

    // Language, with the restart banner between the card and the description.
    if (language_) {
        auto* section = new SettingsSection(QStringLiteral("settings.language"), SettingsCardForm::inset, 8, false,
                                            QStringLiteral("settings.languageDesc"), this);
        section->setObjectName(QStringLiteral("settingsLanguage"));
        languagePicker_ = new QComboBox(section);
        languagePicker_->setObjectName(QStringLiteral("languagePicker"));
        languagePicker_->setAccessibleName(L10n::string(QStringLiteral("settings.language")));
        const auto entries = languagePickerEntries(*language_);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            languagePicker_->addItem(entries[i].name, entries[i].code);
            if (i == 0) languagePicker_->insertSeparator(1);
        }
        languagePicker_->setMaxVisibleItems(16);
        auto* pickerRow = makeRow(0);
        pickerRow->addWidget(languagePicker_);
        pickerRow->addStretch(1);
        section->content()->addLayout(pickerRow);
        LanguageManager* manager = language_;
        connect(languagePicker_, &QComboBox::activated, this, [this, manager](int index) {
            const QString code = languagePicker_->itemData(index).toString();
            if (code.isEmpty() || code == manager->selectedLanguage()) return;
            setRestartOffered(*manager);
            if (banner_) banner_->show();
            manager->setSelectedLanguage(code);
        });

        banner_ = new ScreenBox(
            [](const DSColors& c, bool) {
                QColor fill = c.warning();
                fill.setAlphaF(0.1);
                QColor line = c.warning();
                line.setAlphaF(0.3);
                return std::optional<FrameSpec>(frame(fill, line, 6));
            },
            section);
        banner_->setObjectName(QStringLiteral("restartBanner"));
        auto* bannerRow = makeRow(12, QMargins(12, 12, 12, 12));
        banner_->setLayout(bannerRow);
        bannerRow->addWidget(new DSSymbol(QStringLiteral("info.circle.fill"), 14, token(&DSColors::warning), banner_));
        bannerRow->addWidget(makeText(L10n::string(QStringLiteral("settings.language.restart")), DSFont::caption(),
                                      token(&DSColors::textPrimary), banner_),
                             1);
        auto* restartButton = new ScreenBox({}, banner_);
        restartButton->setObjectName(QStringLiteral("restartNow"));
        restartButton->setCursor(Qt::PointingHandCursor);
        auto* buttonRow = makeRow(0);
        restartButton->setLayout(buttonRow);
        buttonRow->addWidget(makeText(L10n::string(QStringLiteral("common.restartNow")), DSFont::caption(),
                                      token(&DSColors::warning), restartButton, 1));
        restartButton->setOnClick([this] { restart(); });
        bannerRow->addWidget(restartButton);
        if (auto* sectionColumn = qobject_cast<QVBoxLayout*>(section->layout()))
            sectionColumn->insertWidget(2, banner_);
        banner_->setVisible(restartOffered(*manager));
        column->addWidget(section);
        // A change made elsewhere while the pane is shown offers the restart too.
        connect(manager, &LanguageManager::languageChanged, this, [this, manager] {
            if (!isVisible()) return;
            setRestartOffered(*manager);
            banner_->show();
        });
    }
    fill();
}

void GeneralPane::fill()
{
    if (AppearanceSetting* appearance = env_.shell.appearance) {
        const AppearanceMode mode = appearance->mode();
        for (std::size_t i = 0; i < appearanceModes().size(); ++i)
            if (appearanceModes()[i] == mode) appearance_->setCurrentIndex(int(i));
        appearanceDetail_->setText(L10n::string(appearanceDetailKey(mode)));
    }
    if (LoginItemSetting* login = env_.shell.loginItem) login_->setOn(login->isEnabled());
    if (language_) {
        const int index = languagePicker_->findData(language_->selectedLanguage());
        languagePicker_->setCurrentIndex(index >= 0 ? index : 0);
    }
}

void GeneralPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fill();
}

void GeneralPane::restart()
{
    RelaunchControl* relaunch = env_.shell.relaunch;
    if (relaunch && relaunch->relaunch()) return;
    auto* box =
        new QMessageBox(QMessageBox::Warning, L10n::string(QStringLiteral("shell.relaunch.failedTitle")),
                        L10n::string(QStringLiteral("shell.relaunch.failedMessage")), QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("relaunchFailed"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    showTextsAsPlain(box);
    box->open();
}

}  // namespace tc
