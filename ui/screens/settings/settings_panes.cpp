#include "ui/screens/settings/settings_panes.h"

#include "ui/screens/settings/settings_section.h"

namespace tc {

namespace {

QWidget* emptyPane(const char* titleKey, QWidget* parent)
{
    return new SettingsSection(QString::fromLatin1(titleKey), SettingsCardForm::inset, 8, false, {}, parent);
}

}  // namespace

QWidget* makeDeviceDatabasePane(ScreenEnvironment&, QWidget* parent) { return emptyPane("settings.deviceDatabase", parent); }
QWidget* makeLocationDatabasePane(ScreenEnvironment&, QWidget* parent) { return emptyPane("settings.geoDatabase", parent); }
QWidget* makeCompatibilitySettingsPane(ScreenEnvironment&, QWidget* parent) { return emptyPane("compat.settings.title", parent); }
QWidget* makePermissionsPane(ScreenEnvironment&, QWidget* parent) { return emptyPane("settings.permissions", parent); }
QWidget* makeDeveloperAPIPane(ScreenEnvironment&, QWidget* parent) { return emptyPane("settings.developerAPIs", parent); }

}  // namespace tc
