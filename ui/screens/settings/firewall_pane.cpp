#include "core/l10n.h"
#include "network/firewall/network_filter_manager.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/design/primitives.h"
#include "ui/design/security_section.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/settings/settings_general_panes.h"
#include "ui/screens/settings/settings_section.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tc {

namespace {

// Seconds since 2001-01-01T00:00:00Z, the rules file's dates.
double referenceSecondsNow()
{
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return double(QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
}

class RuleRow : public QWidget {
public:
    RuleRow(std::function<void(const QUuid&)> onDelete, QWidget* parent) : QWidget(parent)
    {
        auto* row = makeRow(4);
        setLayout(row);
        action_ = makeText({}, DSFont::small(), token(&DSColors::error), this, 1);
        summary_ = makeText({}, DSFont::small(), token(&DSColors::textPrimary), this, 1);
        auto* trash = new ScreenBox({}, this);
        trash->setObjectName(QStringLiteral("deleteRule"));
        trash->setCursor(Qt::PointingHandCursor);
        auto* trashRow = makeRow(0);
        trash->setLayout(trashRow);
        trashRow->addWidget(new DSSymbol(QStringLiteral("trash"), 12, token(&DSColors::error), trash));
        trash->setOnClick([this, onDelete = std::move(onDelete)] { onDelete(id_); });
        row->addWidget(action_);
        row->addWidget(summary_, 1);
        row->addWidget(trash);
    }
    void fill(const FilterRule& rule)
    {
        id_ = rule.id;
        const bool block = rule.action == FilterRule::Action::block;
        action_->setText(L10n::string(block ? QStringLiteral("settings.firewall.block")
                                            : QStringLiteral("settings.firewall.allow")));
        action_->setColorRole(block ? token(&DSColors::error) : token(&DSColors::success));
        summary_->setText(rule.summary());
    }

private:
    QUuid id_;
    DSText* action_;
    DSText* summary_;
};

}  // namespace

FirewallPane::FirewallPane(const ScreenEnvironment& env, SettingsFirewall* firewall, QWidget* parent)
    : QWidget(parent), env_(env), firewall_(firewall)
{
    auto* column = makeColumn(12);
    setLayout(column);
    auto* section = new SettingsSection(QStringLiteral("settings.firewall"), SettingsCardForm::rows, 0, false,
                                        QStringLiteral("settings.firewall.desc"), this);
    section->setObjectName(QStringLiteral("settingsFirewall"));
    column->addWidget(section);

    // 1. The extension.
    auto* extensionRow = makeRow(8, QMargins(16, 16, 16, 16));
    auto* pair = new QWidget(section);
    auto* pairColumn = makeColumn(2);
    pair->setLayout(pairColumn);
    pairColumn->addWidget(makeText(L10n::string(QStringLiteral("settings.firewall.status")), DSFont::bodyMedium(),
                                   token(&DSColors::textPrimary), pair));
    status_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), pair);
    status_->setObjectName(QStringLiteral("firewallStatusLine"));
    pairColumn->addWidget(status_);
    extensionRow->addWidget(pair, 1);
    DSUrlOpening* opener = env_.urlOpener ? env_.urlOpener : &DSUrlOpening::standard();
    approve_ = new DSButton(
        L10n::string(QStringLiteral("settings.firewall.approve")), std::nullopt, DSButtonVariant::primary,
        DSButtonSize::sm,
        [this] {
            if (firewall_) firewall_->openSecuritySettings();
        },
        section);
    approve_->setObjectName(QStringLiteral("firewallApprove"));
    if (const auto reason =
            opener->unavailableReason(QString::fromLatin1(NetworkFilterManager::kSecuritySettingsURL))) {
        approve_->setDisabledState(true);
        approve_->setToolTip(*reason);
    }
    extensionRow->addWidget(approve_, 0, Qt::AlignVCenter);
    extension_ = new DSSwitch(
        false,
        [this](bool on) {
            if (!firewall_) return;
            if (on)
                firewall_->enable();
            else
                firewall_->disable();
            fillStatus();
        },
        section);
    extension_->setObjectName(QStringLiteral("firewallSwitch"));
    extensionRow->addWidget(extension_, 0, Qt::AlignVCenter);
    section->content()->addLayout(extensionRow);
    section->content()->addWidget(makeDivider(section));

    // 2. Interactive mode.
    auto* interactiveRow = makeRow(8, QMargins(16, 16, 16, 16));
    interactiveRow->addWidget(makeLabelPair(QStringLiteral("settings.firewall.interactive"),
                                            QStringLiteral("settings.firewall.interactiveDesc"), section),
                              1);
    const bool interactiveOn =
        env_.defaults &&
        env_.defaults->boolValue(QString::fromLatin1(NetworkFilterManager::kInteractiveKey)).value_or(false);
    interactive_ = new DSSwitch(
        interactiveOn,
        [this](bool on) {
            if (firewall_) firewall_->setInteractive(on);
        },
        section);
    interactive_->setObjectName(QStringLiteral("firewallInteractiveSwitch"));
    interactiveRow->addWidget(interactive_, 0, Qt::AlignVCenter);
    section->content()->addLayout(interactiveRow);
    // A registration the user did not confirm at the password prompt: said under the switch, which stays on.
    interactiveRefusal_ = makeText({}, DSFont::small(), token(&DSColors::warning), section, 0);
    interactiveRefusal_->setObjectName(QStringLiteral("firewallInteractiveRefused"));
    interactiveRefusal_->setContentsMargins(16, 0, 16, 12);
    interactiveRefusal_->hide();
    section->content()->addWidget(interactiveRefusal_);
    section->content()->addWidget(makeDivider(section));

    // 3. The rules and the add form.
    auto* rulesBox = new QWidget(section);
    rulesColumn_ = makeColumn(8, QMargins(16, 16, 16, 16));
    rulesBox->setLayout(rulesColumn_);
    rulesColumn_->addWidget(makeText(L10n::string(QStringLiteral("settings.firewall.rules")), DSFont::bodyMedium(),
                                     token(&DSColors::textPrimary), rulesBox));
    noRules_ = makeText(L10n::string(QStringLiteral("settings.firewall.noRules")), DSFont::small(),
                        token(&DSColors::textSecondary), rulesBox);
    noRules_->setObjectName(QStringLiteral("firewallNoRules"));
    rulesColumn_->addWidget(noRules_);
    ruleRows_ = std::make_unique<KeyedRows<QUuid>>(rulesColumn_, 2);

    auto* form = makeRow(8);
    action_ = new QComboBox(rulesBox);
    action_->setObjectName(QStringLiteral("ruleAction"));
    action_->addItem(L10n::string(QStringLiteral("settings.firewall.block")), int(FilterRule::Action::block));
    action_->addItem(L10n::string(QStringLiteral("settings.firewall.allow")), int(FilterRule::Action::allow));
    action_->setFixedWidth(110);
    form->addWidget(action_);
    const auto field = [rulesBox, this](const char* placeholder, const char* name) {
        auto* edit = new QLineEdit(rulesBox);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(L10n::string(QString::fromLatin1(placeholder)));
        connect(edit, &QLineEdit::textChanged, this, &FirewallPane::updateAddEnabled);
        return edit;
    };
    app_ = field("settings.firewall.appPlaceholder", "ruleApp");
    app_->setFixedWidth(130);
    host_ = field("settings.firewall.hostPlaceholder", "ruleHost");
    port_ = field("settings.firewall.portPlaceholder", "rulePort");
    port_->setFixedWidth(80);
    form->addWidget(app_);
    form->addWidget(host_, 1);
    form->addWidget(port_);
    add_ = new DSButton(
        L10n::string(QStringLiteral("settings.firewall.add")), std::nullopt, DSButtonVariant::outline, DSButtonSize::sm,
        [this] { addRule(); }, rulesBox);
    add_->setObjectName(QStringLiteral("ruleAdd"));
    form->addWidget(add_);
    rulesColumn_->addLayout(form);
    error_ = makeText({}, DSFont::small(), token(&DSColors::error), rulesBox);
    error_->setObjectName(QStringLiteral("firewallSaveError"));
    error_->hide();
    rulesColumn_->addWidget(error_);
    section->content()->addWidget(rulesBox);

    if (firewall_) connect(firewall_, &SettingsFirewall::statusChanged, this, &FirewallPane::fillStatus);
    if (env_.defaults)
        connect(env_.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == QLatin1String(NetworkFilterManager::kInteractiveKey))
                interactive_->setOn(env_.defaults->boolValue(QString::fromLatin1(NetworkFilterManager::kInteractiveKey))
                                        .value_or(false));
        });
    fillStatus();
    updateAddEnabled();
    showRules({});
    // The list is read afresh every time the pane is made (each time the category is chosen).
    reload();
}

void FirewallPane::fillStatus()
{
    const FirewallStatus status = firewall_ ? firewall_->status() : FirewallStatus{};
    const FirewallStatusLine line = firewallStatusLine(status);
    status_->setText(line.text);
    status_->setColorRole(line.warning ? token(&DSColors::warning) : token(&DSColors::textSecondary));
    extension_->setOn(firewallSwitchOn(status));
    extension_->setEnabled(firewall_ != nullptr);
    approve_->setVisible(firewallShowsApprove(status));
    const QString refusal = firewallInteractiveLine(firewall_ ? firewall_->interactiveRefusal() : QString());
    interactiveRefusal_->setText(refusal);
    interactiveRefusal_->setVisible(!refusal.isEmpty());
}

void FirewallPane::updateAddEnabled()
{
    const RuleForm form{FilterRule::Action(action_->currentData().toInt()), app_->text(), host_->text(), port_->text()};
    add_->setDisabledState(!firewall_ || !canAdd(form));
}

void FirewallPane::reload()
{
    if (!firewall_) return;
    const quint64 generation = ++loadGeneration_;
    QPointer<FirewallPane> guard(this);
    firewall_->loadRules([guard, generation](std::vector<FilterRule> rules) {
        if (guard && generation == guard->loadGeneration_) guard->showRules(rules);
    });
}

void FirewallPane::showRules(const std::vector<FilterRule>& rules)
{
    noRules_->setVisible(rules.empty());
    ruleRows_->sync(
        rules, [](const FilterRule& r) { return r.id; },
        [this](const FilterRule&) -> QWidget* {
            return new RuleRow([this](const QUuid& id) { deleteRule(id); }, noRules_->parentWidget());
        },
        [](QWidget* w, const FilterRule& r, std::size_t) { static_cast<RuleRow*>(w)->fill(r); });
    shown_.clear();
    for (const FilterRule& r : rules) shown_.push_back(r.id);
}

void FirewallPane::showSaveResult(const RuleSaveResult& result)
{
    if (result.ok()) {
        error_->hide();
        return;
    }
    QString text = L10n::string(result.status == RuleSaveResult::Status::notInstalled
                                    ? QStringLiteral("settings.firewall.notInstalled")
                                    : QStringLiteral("settings.firewall.saveFailed"));
    if (!result.message.isEmpty() && result.status != RuleSaveResult::Status::notInstalled)
        text += QStringLiteral(" ") + result.message.shown();
    error_->setText(text);
    error_->show();
}

void FirewallPane::addRule()
{
    if (!firewall_) return;
    const RuleForm form{FilterRule::Action(action_->currentData().toInt()), app_->text(), host_->text(), port_->text()};
    const std::optional<FilterRule> rule = buildRule(form, referenceSecondsNow());
    if (!rule) return;
    QPointer<FirewallPane> guard(this);
    firewall_->addRule(*rule, [guard](RuleSaveResult result) {
        if (!guard) return;
        guard->showSaveResult(result);
        if (result.ok()) {
            guard->app_->clear();
            guard->host_->clear();
            guard->port_->clear();
        }
        guard->reload();
    });
}

void FirewallPane::deleteRule(const QUuid& id)
{
    if (!firewall_) return;
    QPointer<FirewallPane> guard(this);
    firewall_->removeRule(id, [guard](RuleSaveResult result) {
        if (!guard) return;
        guard->showSaveResult(result);
        guard->reload();
    });
}

}  // namespace tc
