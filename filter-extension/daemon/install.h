#pragma once

// Installing and removing the filter service (run as root through pkexec by the application).
//
// --install --for-uid <uid> --app-binary <path>: checks the uid (a number, not root's) and the application (an
// absolute path without control characters of a regular file) before anything is written; runs only as the
// packaged program (<prefix>/libexec/tesmircontrol-filter, a path only root may change) for an application only
// root may change (the installed /usr/bin/tesmircontrol); then writes the systemd unit (running the packaged
// program) and /etc/tesmircontrol-filter.conf (the served uid and the application binary), makes
// /var/lib/TesmirControl root's (0755; only the filter writes the rules file, 0644; a folder and file an earlier
// install gave the user are taken back) and enables and starts the service. Nothing is copied: a program or
// application that anyone but root could change is refused.
// --deactivate: disables and stops the service.
// Each prints one line saying why on standard error and exits non-zero when it fails.

#include <QString>

#include <optional>
#include <sys/types.h>

namespace tc::filter {

// The packaged program, below the prefix the build was configured with (filter-extension/CMakeLists.txt).
inline constexpr const char* kInstalledProgram = TC_FILTER_INSTALLED_PROGRAM;
inline constexpr const char* kUnitName = "tesmircontrol-filter.service";
inline constexpr const char* kUnitPath = "/etc/systemd/system/tesmircontrol-filter.service";
inline constexpr const char* kConfigPath = "/etc/tesmircontrol-filter.conf";
inline constexpr const char* kRulesFolder = "/var/lib/TesmirControl";
inline constexpr const char* kRulesFile = "/var/lib/TesmirControl/firewall-rules.json";
inline constexpr const char* kControlSocket = "/run/tesmircontrol-filter/control.sock";

struct ServiceConfig {
    uid_t servedUid = 0;
    QString appBinary;
    bool operator==(const ServiceConfig&) const = default;
};

QString unitText();
QString configText(const ServiceConfig& config);
// A uid as the options and the configuration write it: decimal digits only, below 4294967295 (no sign, no
// blanks).
std::optional<uid_t> parseUid(const QByteArray& text);
// Why the configuration may not be used (empty when it may): the application path must be absolute, valid text
// and free of control characters. `install`: also what --install asks: a uid not root's, and a path naming a
// regular file now.
QString configProblem(const ServiceConfig& config, bool install);
// The configuration from the file's text, read strictly: the lines "uid=<uid>" and "app-binary=<path>" once
// each, besides empty lines and lines starting with "#"; anything else, or a configuration configProblem
// refuses, gives none.
std::optional<ServiceConfig> parseConfig(const QByteArray& text);
// Reads the configuration file (at most 4 KiB), trusted only when root owns it and nobody else may write it.
std::optional<ServiceConfig> readConfigFile(const QString& path, QString* problem);

// Makes `folder` the rules folder only root may write: created (0755) when absent; else taken back from an
// earlier install (owner root, 0755), with the rules file found there rewritten as a file of root's (0644) through
// a rename, so that no descriptor or link the user kept reaches the new file (a link in its place is removed).
// Empty on success, else why not.
QString takeRulesFolder(const QString& folder);

// Why --install may not go on (empty when it may): `self` (this program's path) must be `installedProgram` and
// only root may change either it or `appBinary` (platform/root_owned_path.h).
QString installProblem(const QString& self, const QString& installedProgram, const QString& appBinary);

int runInstall(uid_t uid, const QString& appBinary);
int runDeactivate();

}  // namespace tc::filter
