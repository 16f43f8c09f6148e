#pragma once

// The settings window's panes for the network and system categories other than the firewall: each builds
// its section(s) from the services in the screen environment and keeps itself current. The window makes
// a new pane every time its category is chosen.

#include <QWidget>

namespace tc {

struct ScreenEnvironment;

QWidget* makeDeviceDatabasePane(ScreenEnvironment& env, QWidget* parent);
QWidget* makeLocationDatabasePane(ScreenEnvironment& env, QWidget* parent);
QWidget* makeCompatibilitySettingsPane(ScreenEnvironment& env, QWidget* parent);
QWidget* makePermissionsPane(ScreenEnvironment& env, QWidget* parent);
QWidget* makeDeveloperAPIPane(ScreenEnvironment& env, QWidget* parent);

}  // namespace tc
