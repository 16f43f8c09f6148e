#include "app/shell/appearance.h"

#include "core/l10n.h"
#include "platform/defaults.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tc {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
}  // namespace

QString rawValue(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::light: return QStringLiteral("light");
    case AppearanceMode::dark: return QStringLiteral("dark");
    case AppearanceMode::system: break;
    }
    return QStringLiteral("system");
}

std::optional<AppearanceMode> appearanceModeFromRaw(const QString& text)
{
    for (auto mode : allAppearanceModes()) {
        if (text == rawValue(mode)) return mode;
    }
    return std::nullopt;
}

const std::vector<AppearanceMode>& allAppearanceModes()
{
    static const std::vector<AppearanceMode> modes{AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark};
    return modes;
}

QString titleKey(AppearanceMode mode) { return QStringLiteral("appearance.") + rawValue(mode); }

QString detailKey(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::light: return QStringLiteral("appearance.alwaysLight");
    case AppearanceMode::dark: return QStringLiteral("appearance.alwaysDark");
    case AppearanceMode::system: break;
    }
    return QStringLiteral("appearance.followsSystem");
}

QString titleText(AppearanceMode mode) { return L10n::string(titleKey(mode)); }

QString detailText(AppearanceMode mode) { return L10n::string(detailKey(mode)); }

PortalSchemeSource::PortalSchemeSource(QObject* parent) : SystemSchemeSource(parent) {}

EffectiveScheme PortalSchemeSource::schemeFromPortalValue(const QVariant& value)
{
    QVariant v = value;
    // The portal's Read wraps the value in one or two variants.
    for (int depth = 0; depth < 4; ++depth) {
        if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
            v = v.value<QDBusVariant>().variant();
        else
            break;
    }
    bool ok = false;
    const uint number = v.toUInt(&ok);
    return ok && number == 1 ? EffectiveScheme::dark : EffectiveScheme::light;
}

void PortalSchemeSource::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("Read"));
    call << kAppearanceNamespace << kColorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariant> reply = *w;
        if (!reply.isError()) setScheme(schemeFromPortalValue(reply.value()));
        w->deleteLater();
    });
}

void PortalSchemeSource::onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
{
    if (ns == kAppearanceNamespace && key == kColorSchemeKey) setScheme(schemeFromPortalValue(value.variant()));
}

void PortalSchemeSource::setScheme(EffectiveScheme scheme)
{
    if (scheme == scheme_) return;
    scheme_ = scheme;
    emit schemeChanged();
}

AppearanceManager::AppearanceManager(UserDefaults& defaults, SystemSchemeSource& source, QObject* parent)
    : QObject(parent), defaults_(defaults), source_(source)
{
    const auto stored = defaults_.stringValue(QString::fromLatin1(kDefaultsKey));
    mode_ = appearanceModeFromRaw(stored.value_or(QStringLiteral("system"))).value_or(AppearanceMode::system);
    connect(&source_, &SystemSchemeSource::schemeChanged, this, [this] {
        if (mode_ == AppearanceMode::system) emit schemeApplied(effectiveScheme());
    });
    apply();
}

void AppearanceManager::setMode(AppearanceMode mode)
{
    const bool changed = mode != mode_;
    mode_ = mode;
    if (changed) emit modeChanged(mode_);
    defaults_.setString(QString::fromLatin1(kDefaultsKey), rawValue(mode_));
    apply();
}

void AppearanceManager::apply()
{
    switch (mode_) {
    case AppearanceMode::system: applied_.reset(); break;
    case AppearanceMode::light: applied_ = EffectiveScheme::light; break;
    case AppearanceMode::dark: applied_ = EffectiveScheme::dark; break;
    }
    ++applyCount_;
    emit schemeApplied(effectiveScheme());
}

EffectiveScheme AppearanceManager::effectiveScheme() const { return applied_.value_or(source_.scheme()); }

}  // namespace tc
