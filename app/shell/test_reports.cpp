#include "app/shell/test_reports.h"

#include "core/format.h"
#include "platform/paths.h"

#include <QDir>

#include <algorithm>

namespace tc {

namespace {
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// One line of a line-based report may not be split or forged by a name: control characters are written as
// escapes ("\n", "\t", "\r", "\xNN") and a backslash as "\\", so every name reads back unambiguously.
QString escapedName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7f)
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
}  // namespace

QString formatNotificationReport(const NotificationTestResult& r)
{
    QString out;
    out += QStringLiteral("granted=") + boolText(r.granted) + QLatin1Char('\n');
    out += QStringLiteral("authStatus=") + r.authStatus + QLatin1Char('\n');
    out += QStringLiteral("alertSetting=") + r.alertSetting + QLatin1Char('\n');
    out += QStringLiteral("notifCenterSetting=") + r.notifCenterSetting + QLatin1Char('\n');
    out += QStringLiteral("soundSetting=") + r.soundSetting + QLatin1Char('\n');
    out += QStringLiteral("delivered=") + boolText(r.delivered) + QLatin1Char('\n');
    out += QStringLiteral("deliveredTotal=") + QString::number(r.deliveredTotal) + QLatin1Char('\n');
    return out;
}

QString formatAlertReport(bool alertFired, qint64 deliveredTotal)
{
    return QStringLiteral("alertFired=") + boolText(alertFired) + QStringLiteral(" deliveredTotal=") +
           QString::number(deliveredTotal) + QLatin1Char('\n');
}

QString formatReportGigabytes(qint64 bytes)
{
    const double gb = double(std::max<qint64>(bytes, 0)) / 1073741824.0;
    return fmt::fixed(gb, 2) + QStringLiteral(" GB");
}

QString formatDiskScanReport(const DiskScanTestInput& in, const QString& home)
{
    const qint64 used = std::max<qint64>(in.volumeTotalBytes - in.volumeFreeBytes, 0);
    const qint64 systemOther = std::max<qint64>(used - in.scannedBytes, 0);
    const auto shown = [&](QString path) {
        if (!home.isEmpty()) path.replace(home, QStringLiteral("~"));
        return escapedName(path);
    };

    QString out;
    out += QStringLiteral("scanned=") + formatReportGigabytes(in.scannedBytes) + QStringLiteral(" used=") +
           formatReportGigabytes(used) + QStringLiteral(" systemOther=") + formatReportGigabytes(systemOther);
    out += QStringLiteral("\n\nCATEGORIES:\n");
    auto categories = in.categories;
    std::stable_sort(categories.begin(), categories.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [name, size] : categories)
        out += QStringLiteral("  ") + escapedName(name) + QStringLiteral(": ") + formatReportGigabytes(size) +
               QLatin1Char('\n');
    const auto list = [&](const char* heading, const std::vector<std::pair<QString, qint64>>& entries) {
        out += QStringLiteral("\n") + QString::fromLatin1(heading) + QLatin1Char('\n');
        const std::size_t n = std::min<std::size_t>(entries.size(), 8);
        for (std::size_t i = 0; i < n; ++i)
            out += QStringLiteral("  ") + formatReportGigabytes(entries[i].second) + QStringLiteral("  ") +
                   shown(entries[i].first) + QLatin1Char('\n');
    };
    list("TOP FOLDERS:", in.topFolders);
    list("TOP FILES:", in.topFiles);
    return out;
}

bool writeHomeReport(const QString& home, const QString& fileName, const QString& text)
{
    if (home.isEmpty() || !QDir(home).exists()) return false;
    return writeFileAtomically(QDir(home).filePath(fileName), text.toUtf8());
}

}  // namespace tc
