#include "core/l10n.h"
#include "monitoring/notifications/notification_route.h"
#include "platform/defaults.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/design/primitives.h"
#include "ui/design/security_section.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/menubar/monitoring_settings_view.h"
#include "ui/screens/settings/settings_general_panes.h"
#include "ui/screens/settings/settings_section.h"
#include "ui/screens/settings/settings_view.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tc {

namespace {

constexpr const char* kDeviceAlertsKey = "notifications.enableDeviceAlerts";
constexpr const char* kDestinationAlertsKey = "notifications.enableDestinationAlerts";
constexpr const char* kPortKey = "notifications.pellostraPort";
constexpr const char* kNotificationSettingsURL = "x-apple.systempreferences:com.apple.Notifications-Settings.extension";
constexpr qint64 kDefaultCompanionPort = 19878;

void writeDefault(const ScreenEnvironment& env, std::function<void(UserDefaults&)> change)
{
    UserDefaults* defaults = env.defaults;
    if (!defaults) return;
    auto work = [defaults, change = std::move(change)] { change(*defaults); };
    if (env.writes)
        env.writes->write(work);
    else
        work();
}

QString storedRoute(const ScreenEnvironment& env)
{
    if (!env.defaults) return QStringLiteral("apple");
    return env.defaults->stringValue(QString::fromLatin1(kRouteModeKey)).value_or(QStringLiteral("apple"));
}

}  // namespace

NotificationsPane::NotificationsPane(const ScreenEnvironment& env, const SettingsInputs& inputs, SettingsState& state,
                                     std::function<void()> refreshAuthorization, QWidget* parent)
    : QWidget(parent), env_(env), notifications_(inputs.notifications), state_(state),
      refreshAuthorization_(std::move(refreshAuthorization))
{
    auto* column = makeColumn(24);
    setLayout(column);

    // 1. Permission banner.
    banner_ = new ScreenBox(
        [](const DSColors& c, bool) {
            QColor fill = c.warning();
            fill.setAlphaF(0.12);
            return std::optional<FrameSpec>(frame(fill, std::nullopt, 8));
        },
        this);
    banner_->setObjectName(QStringLiteral("notificationPermissionBanner"));
    auto* bannerRow = makeRow(8, QMargins(16, 16, 16, 16));
    banner_->setLayout(bannerRow);
    bannerRow->addWidget(new DSSymbol(QStringLiteral("bell.slash.fill"), 14, token(&DSColors::warning), banner_), 0,
                         Qt::AlignVCenter);
    bannerRow->addWidget(makeLabelPair(QStringLiteral("notifications.permissionTitle"),
                                       QStringLiteral("notifications.permissionDesc"), banner_),
                         1);
    auto* recheck = new ScreenBox({}, banner_);
    recheck->setObjectName(QStringLiteral("notificationRecheck"));
    recheck->setCursor(Qt::PointingHandCursor);
    recheck->setToolTip(L10n::string(QStringLiteral("notifications.recheck")));
    auto* recheckRow = makeRow(0);
    recheck->setLayout(recheckRow);
    recheckRow->addWidget(new DSSymbol(QStringLiteral("arrow.clockwise"), 13, token(&DSColors::primary), recheck));
    recheck->setOnClick([this] { refreshAuthorization_(); });
    bannerRow->addWidget(recheck, 0, Qt::AlignVCenter);
    DSUrlOpening* opener = env_.urlOpener ? env_.urlOpener : &DSUrlOpening::standard();
    const QString settingsURL = QString::fromLatin1(kNotificationSettingsURL);
    auto* openSettings = new DSButton(
        L10n::string(QStringLiteral("notifications.openSystemSettings")), std::nullopt, DSButtonVariant::outline,
        DSButtonSize::sm, [opener, settingsURL] { opener->open(settingsURL); }, banner_);
    openSettings->setObjectName(QStringLiteral("notificationOpenSettings"));
    if (const auto reason = opener->unavailableReason(settingsURL)) {
        openSettings->setDisabledState(true);
        openSettings->setToolTip(*reason);
    }
    bannerRow->addWidget(openSettings, 0, Qt::AlignVCenter);
    column->addWidget(banner_);

    // 2. The notifications section.
    auto* section =
        new SettingsSection(QStringLiteral("settings.notifications"), SettingsCardForm::rows, 0, false, {}, this);
    section->setObjectName(QStringLiteral("settingsNotifications"));
    const auto alertRow = [this, section](const char* titleKey, const char* key) {
        auto* row = makeRow(8, QMargins(16, 16, 16, 16));
        row->addWidget(makeLabelPair(QString::fromLatin1(titleKey),
                                     QString::fromLatin1(titleKey) + QStringLiteral("Desc"), section),
                       1);
        auto* toggle = new DSSwitch(
            false, [this, key](bool on) { setAlert(key, on); }, section);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        section->content()->addLayout(row);
        section->content()->addWidget(makeDivider(section));
        return toggle;
    };
    devices_ = alertRow("settings.notifications.devices", kDeviceAlertsKey);
    devices_->setObjectName(QStringLiteral("deviceAlertsSwitch"));
    destinations_ = alertRow("settings.notifications.destinations", kDestinationAlertsKey);
    destinations_->setObjectName(QStringLiteral("destinationAlertsSwitch"));

    auto* routeBlock = makeColumn(8, QMargins(16, 16, 16, 16));
    routeBlock->addWidget(makeLabelPair(QStringLiteral("settings.notifications.route"),
                                        QStringLiteral("settings.notifications.routeDesc"), section));
    QStringList routeLabels;
    for (const QString& value : routeValues())
        routeLabels << L10n::string(QStringLiteral("settings.notifications.route.") + value);
    route_ = new DSSegmentedControl(
        routeLabels, 0,
        [this](int index) {
            if (index < 0 || index >= int(routeValues().size())) return;
            const QString value = routeValues()[std::size_t(index)];
            writeDefault(env_, [value](UserDefaults& d) { d.setString(QString::fromLatin1(kRouteModeKey), value); });
            const bool wasShown = companion_->isVisibleTo(this);
            companion_->setVisible(companionLinesVisible(value));
            if (!wasShown && companion_->isVisibleTo(this) && notifications_) {
                QPointer<NotificationsPane> guard(this);
                notifications_->readToken([guard](std::optional<QString> token) {
                    if (guard && !guard->tokenWriting_) guard->token_->setText(token.value_or(QString()));
                    if (guard) guard->companionTest_->setDisabledState(guard->token_->text().isEmpty());
                });
            }
        },
        section);
    route_->setObjectName(QStringLiteral("routePicker"));
    auto* routeRow = makeRow(0);
    routeRow->addWidget(route_);
    routeRow->addStretch(1);
    routeBlock->addLayout(routeRow);

    companion_ = new QWidget(section);
    companion_->setObjectName(QStringLiteral("companionLines"));
    auto* lines = makeColumn(8);
    companion_->setLayout(lines);
    auto* portRow = makeRow(8);
    portRow->addWidget(makeText(L10n::string(QStringLiteral("settings.notifications.pellostraPort")), DSFont::small(),
                                token(&DSColors::textSecondary), companion_, 1));
    port_ = new QLineEdit(companion_);
    port_->setObjectName(QStringLiteral("companionPort"));
    port_->setPlaceholderText(QStringLiteral("19878"));
    port_->setFixedWidth(90);
    connect(port_, &QLineEdit::editingFinished, this, [this] {
        if (const auto port = parseCompanionPort(port_->text())) {
            const qint64 value = *port;
            writeDefault(env_, [value](UserDefaults& d) { d.setInt(QString::fromLatin1(kPortKey), value); });
        }
    });
    portRow->addWidget(port_);
    portRow->addStretch(1);
    lines->addLayout(portRow);
    token_ = new QLineEdit(companion_);
    token_->setObjectName(QStringLiteral("companionToken"));
    token_->setEchoMode(QLineEdit::Password);
    token_->setPlaceholderText(L10n::string(QStringLiteral("settings.notifications.pellostraToken")));
    connect(token_, &QLineEdit::textEdited, this, &NotificationsPane::tokenEdited);
    lines->addWidget(token_);
    tokenError_ = makeText(L10n::string(QStringLiteral("settings.notifications.tokenNotSaved")), DSFont::small(),
                           token(&DSColors::error), companion_);
    tokenError_->setObjectName(QStringLiteral("companionTokenError"));
    tokenError_->hide();
    lines->addWidget(tokenError_);
    auto* testRow = makeRow(8);
    companionTest_ = new DSButton(
        L10n::string(QStringLiteral("settings.notifications.sendTest")), std::nullopt, DSButtonVariant::outline,
        DSButtonSize::sm,
        [this] {
            if (token_->text().isEmpty()) return;
            if (notifications_)
                notifications_->sendCompanion(L10n::string(QStringLiteral("settings.notifications.testTitle")),
                                              L10n::string(QStringLiteral("settings.notifications.testBody")));
            state_.setPellostraTestState(L10n::string(QStringLiteral("settings.notifications.testSent")));
            fill();
        },
        companion_);
    companionTest_->setObjectName(QStringLiteral("companionTest"));
    testRow->addWidget(companionTest_);
    testState_ = makeText({}, DSFont::small(), token(&DSColors::success), companion_, 1);
    testState_->setObjectName(QStringLiteral("companionTestState"));
    testRow->addWidget(testState_);
    testRow->addStretch(1);
    lines->addLayout(testRow);
    routeBlock->addWidget(companion_);
    section->content()->addLayout(routeBlock);
    column->addWidget(section);

    // 3. The metric alerts.
    if (inputs.monitoring) {
        static const std::vector<MonitorTab> groups{MonitorTab::performance, MonitorTab::storage, MonitorTab::network};
        auto* alerts = new MetricAlertsView(*inputs.monitoring, groups, this);
        alerts->setObjectName(QStringLiteral("settingsMetricAlerts"));
        column->addWidget(alerts);
    }

    // 4. The test card.
    auto* card = new ScreenBox(
        [](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 8)); }, this);
    card->setObjectName(QStringLiteral("notificationTestCard"));
    auto* cardRow = makeRow(12, QMargins(16, 16, 16, 16));
    card->setLayout(cardRow);
    cardRow->addWidget(
        makeLabelPair(QStringLiteral("notifications.test"), QStringLiteral("notifications.testDesc"), card), 1);
    auto* send = new DSButton(
        L10n::string(QStringLiteral("notifications.testSend")), std::nullopt, DSButtonVariant::secondary,
        DSButtonSize::md, [this] { sendLocalTest(); }, card);
    send->setObjectName(QStringLiteral("notificationTestSend"));
    cardRow->addWidget(send, 0, Qt::AlignVCenter);
    column->addWidget(card);

    connect(&state_, &SettingsState::notifAuthorizedChanged, this, &NotificationsPane::fill);
    if (env_.defaults)
        connect(env_.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == QLatin1String(kDeviceAlertsKey) || key == QLatin1String(kDestinationAlertsKey) ||
                key == QLatin1String(kRouteModeKey) || key == QLatin1String(kPortKey))
                fill();
        });
    fill();
    if (companionLinesVisible(storedRoute(env_)) && notifications_) {
        QPointer<NotificationsPane> guard(this);
        notifications_->readToken([guard](std::optional<QString> token) {
            if (!guard || guard->tokenWriting_) return;
            guard->token_->setText(token.value_or(QString()));
            guard->fill();
        });
    }
}

void NotificationsPane::fill()
{
    banner_->setVisible(!state_.notifAuthorized());
    UserDefaults* d = env_.defaults;
    devices_->setOn(d && d->boolValue(QString::fromLatin1(kDeviceAlertsKey)).value_or(false));
    destinations_->setOn(d && d->boolValue(QString::fromLatin1(kDestinationAlertsKey)).value_or(false));
    const QString route = storedRoute(env_);
    route_->setCurrentIndex(routeIndex(route).value_or(-1));
    companion_->setVisible(companionLinesVisible(route));
    if (!port_->hasFocus()) {
        const qint64 port =
            d ? d->intValue(QString::fromLatin1(kPortKey)).value_or(kDefaultCompanionPort) : kDefaultCompanionPort;
        port_->setText(companionPortText(port));
    }
    companionTest_->setDisabledState(token_->text().isEmpty());
    testState_->setText(state_.pellostraTestState());
    testState_->setVisible(!state_.pellostraTestState().isEmpty());
}

void NotificationsPane::askAuthorization(std::function<void()> then)
{
    if (!notifications_) {
        if (then) then();
        return;
    }
    QPointer<NotificationsPane> guard(this);
    notifications_->requestAuthorization([guard, then = std::move(then)] {
        if (!guard) return;
        guard->refreshAuthorization_();
        if (then) then();
    });
}

void NotificationsPane::setAlert(const char* key, bool on)
{
    writeDefault(env_, [key, on](UserDefaults& d) { d.setBool(QString::fromLatin1(key), on); });
    if (on) askAuthorization({});
}

void NotificationsPane::tokenEdited(const QString& text)
{
    companionTest_->setDisabledState(text.isEmpty());
    tokenPending_ = text;
    if (!tokenWriting_) writeNextToken();
}

void NotificationsPane::writeNextToken()
{
    if (!tokenPending_ || !notifications_) {
        tokenWriting_ = false;
        return;
    }
    const QString text = *tokenPending_;
    tokenPending_.reset();
    tokenWriting_ = true;
    QPointer<NotificationsPane> guard(this);
    notifications_->writeToken(text, [guard](bool ok) {
        if (!guard) return;
        // Only the newest text's outcome is shown; a newer one still waiting overwrites the item anyway.
        if (!guard->tokenPending_) guard->tokenError_->setVisible(!ok);
        guard->writeNextToken();
    });
}

void NotificationsPane::sendLocalTest()
{
    QPointer<NotificationsPane> guard(this);
    askAuthorization([guard] {
        if (!guard || !guard->notifications_) return;
        const QString title = L10n::string(QStringLiteral("app.name"));
        const QString body = L10n::string(QStringLiteral("notifications.testBody"));
        const NotificationRoute route =
            guard->env_.defaults ? currentNotificationRoute(*guard->env_.defaults) : NotificationRoute::apple;
        if (includesLocal(route)) guard->notifications_->post(title, body, testNotificationIdentifier());
        if (includesCompanion(route)) guard->notifications_->sendCompanion(title, body);
    });
}

}  // namespace tc
