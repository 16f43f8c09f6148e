#pragma once

// The user's light/dark choice: stored, applied to the whole application, and followed when it says
// "follow the system".

#include "ui/screens/contracts/shell_services.h"

#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

class UserDefaults;

// "system" / "light" / "dark".
QString rawValue(AppearanceMode mode);
// Exactly one of the three raw values; none for anything else.
std::optional<AppearanceMode> appearanceModeFromRaw(const QString& text);
const std::vector<AppearanceMode>& allAppearanceModes();
// "appearance.system" / "appearance.light" / "appearance.dark".
QString titleKey(AppearanceMode mode);
// "appearance.followsSystem" / "appearance.alwaysLight" / "appearance.alwaysDark".
QString detailKey(AppearanceMode mode);
QString titleText(AppearanceMode mode);
QString detailText(AppearanceMode mode);

// The desktop's light/dark preference.
class SystemSchemeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The preference as last known; light until something else is known.
    virtual EffectiveScheme scheme() const = 0;

signals:
    void schemeChanged();
};

// Reads "org.freedesktop.appearance" / "color-scheme" from the settings portal on the session bus
// (1 = dark, anything else light) without blocking, and follows its change signal. No bus or no portal:
// light.
class PortalSchemeSource : public SystemSchemeSource {
    Q_OBJECT
public:
    explicit PortalSchemeSource(QObject* parent = nullptr);
    EffectiveScheme scheme() const override { return scheme_; }
    // Starts the asynchronous read and subscribes to changes. Call once.
    void start();
    // The scheme a portal value means (the value may arrive wrapped in variants).
    static EffectiveScheme schemeFromPortalValue(const QVariant& value);

private slots:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    void setScheme(EffectiveScheme scheme);
    EffectiveScheme scheme_ = EffectiveScheme::light;
};

// Holds the choice, stores it under "appearanceMode" and applies it. Main thread only.
class AppearanceManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDefaultsKey = "appearanceMode";

    // Reads the stored choice (absent or unknown: system) and applies it at once. `defaults` and
    // `source` must outlive the manager.
    AppearanceManager(UserDefaults& defaults, SystemSchemeSource& source, QObject* parent = nullptr);

    AppearanceMode mode() const { return mode_; }
    // Stores the raw value and applies, also when the value is unchanged.
    void setMode(AppearanceMode mode);

    // Sets the application-wide appearance from the mode: a fixed scheme for light and dark, the
    // desktop's for system.
    void apply();

    // The appearance forced on the application: none while following the system.
    std::optional<EffectiveScheme> appliedAppearance() const { return applied_; }
    // The scheme in force now.
    EffectiveScheme effectiveScheme() const;
    // How many times apply() ran (for tests).
    int applyCount() const { return applyCount_; }

signals:
    void modeChanged(tc::AppearanceMode mode);
    // Emitted by every apply() and when the followed desktop preference changes.
    void schemeApplied(tc::EffectiveScheme scheme);

private:
    UserDefaults& defaults_;
    SystemSchemeSource& source_;
    AppearanceMode mode_ = AppearanceMode::system;
    std::optional<EffectiveScheme> applied_;
    int applyCount_ = 0;
};

}  // namespace tc
