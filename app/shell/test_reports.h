#pragma once

// The plain-text reports the command-line test switches write into the home folder.

#include <QString>

#include <utility>
#include <vector>

namespace tc {

inline constexpr const char* kNotificationTestReport = "tesmir_notiftest.log";
inline constexpr const char* kAlertTestReport = "tesmir_alerttest.log";
inline constexpr const char* kDiskScanTestReport = "tesmir_diskscan.log";

// What the notification test found.
struct NotificationTestResult {
    bool granted = false;
    QString authStatus = QStringLiteral("unknown");
    QString alertSetting = QStringLiteral("n/a");
    QString notifCenterSetting = QStringLiteral("n/a");
    QString soundSetting = QStringLiteral("n/a");
    bool delivered = false;
    qint64 deliveredTotal = 0;
};

// The notification test's findings, one "name=value" line each (seven lines, each ended by a line feed).
QString formatNotificationReport(const NotificationTestResult& result);

// The alert test's one line: "alertFired=<bool> deliveredTotal=<n>" and a line feed.
QString formatAlertReport(bool alertFired, qint64 deliveredTotal);

// A size as "%.2f GB" of bytes / 2^30; a negative size counts as 0.
QString formatReportGigabytes(qint64 bytes);

struct DiskScanTestInput {
    qint64 scannedBytes = 0;
    qint64 volumeTotalBytes = 0;
    qint64 volumeFreeBytes = 0;
    std::vector<std::pair<QString, qint64>> categories;  // raw name, size; any order
    std::vector<std::pair<QString, qint64>> topFolders;  // path, size; report order
    std::vector<std::pair<QString, qint64>> topFiles;    // path, size; report order
};

// The disk-scan report: summary, categories largest first (stable for equal sizes), at most eight top
// folders and eight top files, every occurrence of `home` in a path shown as "~".
QString formatDiskScanReport(const DiskScanTestInput& input, const QString& home);

// Writes `text` as UTF-8 to `home`/`fileName`, whole and atomically. False when it could not be written.
bool writeHomeReport(const QString& home, const QString& fileName, const QString& text);

}  // namespace tc
