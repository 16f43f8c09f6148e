#include "core/l10n.h"
#include "platform/defaults.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/screens/settings/settings_general_panes.h"
#include "ui/screens/settings/settings_section.h"
#include "ui/screens/common/screen_frame.h"

#include <QHBoxLayout>

namespace tc {

namespace {
constexpr const char* kAutomaticChecksKey = "updates.automaticChecks";
constexpr const char* kAutomaticDownloadsKey = "updates.automaticDownloads";
}  // namespace

UpdatesPane::UpdatesPane(const ScreenEnvironment& env, QWidget* parent) : QWidget(parent), env_(env)
{
    auto* column = makeColumn(0);
    setLayout(column);
    auto* section = new SettingsSection(QStringLiteral("settings.updates"), SettingsCardForm::rows, 0, false, {}, this);
    section->setObjectName(QStringLiteral("settingsUpdates"));
    column->addWidget(section);

    auto* automaticRow = makeRow(8, QMargins(16, 16, 16, 16));
    automaticRow->addWidget(makeLabelPair(QStringLiteral("settings.updates.automatic"),
                                          QStringLiteral("settings.updates.automaticDesc"), section),
                            1);
    automatic_ = new DSSwitch(
        true, [this](bool on) { setAutomatic(on); }, section);
    automatic_->setObjectName(QStringLiteral("automaticUpdatesSwitch"));
    automaticRow->addWidget(automatic_, 0, Qt::AlignVCenter);
    section->content()->addLayout(automaticRow);
    section->content()->addWidget(makeDivider(section));

    auto* checkRow = makeRow(8, QMargins(16, 16, 16, 16));
    checkRow->addWidget(makeLabelPair(QStringLiteral("settings.updates.checkNow"),
                                      QStringLiteral("settings.updates.checkNowDesc"), section),
                        1);
    if (UpdateControl* updates = env_.shell.updates) {
        check_ = new DSButton(
            L10n::string(QStringLiteral("settings.updates.checkNow")), std::nullopt, DSButtonVariant::ghost,
            DSButtonSize::sm,
            [updates] {
                if (updates->canCheckForUpdates()) updates->checkForUpdates();
            },
            section);
        check_->setObjectName(QStringLiteral("checkForUpdates"));
        checkRow->addWidget(check_, 0, Qt::AlignVCenter);
        connect(updates, &UpdateControl::changed, this, &UpdatesPane::fill);
    }
    section->content()->addLayout(checkRow);
    // A build without an update feed never checks: said in so many words, instead of a switch that reads "on"
    // and a greyed button.
    noFeed_ = makeText(L10n::string(QStringLiteral("settings.updates.noFeed")), DSFont::small(),
                       token(&DSColors::textSecondary), this);
    noFeed_->setObjectName(QStringLiteral("updatesNoFeed"));
    column->addSpacing(12);
    column->addWidget(noFeed_);
    if (env_.defaults)
        connect(env_.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == QLatin1String(kAutomaticChecksKey)) fill();
        });
    fill();
}

void UpdatesPane::fill()
{
    bool automatic = true;
    if (UpdateControl* updates = env_.shell.updates)
        automatic = updates->automaticChecks();
    else if (env_.defaults)
        automatic = env_.defaults->boolValue(QString::fromLatin1(kAutomaticChecksKey)).value_or(true);
    // Without a feed the switch shows what happens (nothing is checked) and cannot be turned; the stored choice
    // is kept for a build that has one.
    const bool feed = !env_.shell.updates || env_.shell.updates->hasFeed();
    automatic_->setOn(automatic && feed);
    automatic_->setEnabled(feed);
    noFeed_->setVisible(!feed);
    if (check_) {
        const bool can = env_.shell.updates->canCheckForUpdates();
        check_->setDisabledState(!can);
        check_->setToolTip(can ? QString() : L10n::string(QStringLiteral("shell.updates.unavailable")));
    }
}

void UpdatesPane::setAutomatic(bool on)
{
    // One switch governs both: automatic checks and automatic downloads (nothing is ever downloaded here,
    // the value is kept for the updater).
    if (UpdateControl* updates = env_.shell.updates) updates->setAutomaticChecks(on);
    UserDefaults* defaults = env_.defaults;
    if (!defaults) return;
    const bool viaUpdater = env_.shell.updates != nullptr;
    auto work = [defaults, on, viaUpdater] {
        if (!viaUpdater) defaults->setBool(QString::fromLatin1(kAutomaticChecksKey), on);
        defaults->setBool(QString::fromLatin1(kAutomaticDownloadsKey), on);
    };
    if (env_.writes)
        env_.writes->write(work);
    else
        work();
}

}  // namespace tc
