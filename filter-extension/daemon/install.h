#pragma once

// Installing and removing the filter service (run as root through pkexec by the application).
//
// --install --for-uid <uid> --app-binary <path>: copies this program to /usr/local/libexec (root, 0755), writes
// the systemd unit and /etc/tesmircontrol-filter.conf (the served uid and the application binary), creates
// /var/lib/TesmirControl (owned by the uid, 0755) and enables and starts the service.
// --deactivate: disables and stops the service.
// Each prints one line saying why on standard error and exits non-zero when it fails.

#include <QString>

#include <optional>
#include <sys/types.h>

namespace tc::filter {

inline constexpr const char* kInstalledProgram = "/usr/local/libexec/tesmircontrol-filter";
inline constexpr const char* kUnitName = "tesmircontrol-filter.service";
inline constexpr const char* kUnitPath = "/etc/systemd/system/tesmircontrol-filter.service";
inline constexpr const char* kConfigPath = "/etc/tesmircontrol-filter.conf";
inline constexpr const char* kRulesFolder = "/var/lib/TesmirControl";
inline constexpr const char* kRulesFile = "/var/lib/TesmirControl/firewall-rules.json";
inline constexpr const char* kControlSocket = "/run/tesmircontrol-filter/control.sock";

struct ServiceConfig {
    uid_t servedUid = 0;
    QString appBinary;
};

QString unitText();
QString configText(const ServiceConfig& config);
// The configuration from the file's text; none when it does not read (uid and an absolute path needed).
std::optional<ServiceConfig> parseConfig(const QByteArray& text);
// Reads the configuration file, trusted only when root owns it and nobody else may write it.
std::optional<ServiceConfig> readConfigFile(const QString& path, QString* problem);

int runInstall(uid_t uid, const QString& appBinary);
int runDeactivate();

}  // namespace tc::filter
