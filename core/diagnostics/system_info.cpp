#include "core/diagnostics/system_info.h"

#include "platform/cpu_times.h"

#include <QFile>
#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <thread>
#include <sys/utsname.h>
#include <unistd.h>

namespace tc {

namespace {

constexpr qint64 kMaxSmallFile = 1 << 20;

QByteArray readSmall(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(kMaxSmallFile);  // /proc and /sys files report size 0, so read up to the cap
}

// The value of an os-release assignment: double or single quotes removed, backslash escapes resolved.
QString unquote(const QString& raw)
{
    QString v = raw.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
        v = v.mid(1, v.size() - 2);
    }
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\\' && i + 1 < v.size()) ++i;
        out.append(v[i]);
    }
    return out;
}

std::optional<qint64> memInfoKiB(const QByteArray& text, const char* key)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(key)) continue;
        const QByteArray rest = line.mid(qsizetype(qstrlen(key))).trimmed();
        const QList<QByteArray> words = rest.split(' ');
        bool ok = false;
        const qint64 v = words.value(0).toLongLong(&ok);
        if (ok && v >= 0) return v;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

QString parseOsReleaseValue(const QByteArray& text, const QString& key)
{
    const QString prefix = key + u'=';
    for (const QByteArray& line : text.split('\n')) {
        const QString s = QString::fromUtf8(line).trimmed();
        if (s.startsWith(prefix)) return unquote(s.mid(prefix.size()));
    }
    return {};
}

QString parseOsReleasePrettyName(const QByteArray& text)
{
    return parseOsReleaseValue(text, QStringLiteral("PRETTY_NAME"));
}

std::optional<double> parseMemoryPressure(const QByteArray& text)
{
    const auto total = memInfoKiB(text, "MemTotal:");
    const auto available = memInfoKiB(text, "MemAvailable:");
    if (!total || !available || *total <= 0) return std::nullopt;
    const double p = 1.0 - static_cast<double>(*available) / static_cast<double>(*total);
    return std::clamp(p, 0.0, 1.0);
}

DiagnosticSystemInfo readSystemInfo(const SystemInfoFiles& files)
{
    DiagnosticSystemInfo info;
    info.macOSVersion = parseOsReleasePrettyName(readSmall(files.osRelease));
    utsname names{};
    if (::uname(&names) == 0) info.macOSBuild = QString::fromUtf8(names.release);
    const ProcessorIdentity processor = files.processor ? readProcessorIdentity(*files.processor) : thisProcessor();
    info.hardwareModel = QString::fromUtf8(readSmall(files.productName)).trimmed();
    if (info.hardwareModel.isEmpty()) info.hardwareModel = processor.machine;
    if (info.hardwareModel.isEmpty()) info.hardwareModel = QString::fromUtf8(names.machine);
    if (info.hardwareModel.isEmpty()) info.hardwareModel = QStringLiteral("Not reported by this system");
    info.cpuType = processor.displayName();
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0 && pages <= std::numeric_limits<qint64>::max() / pageSize) {
        info.ramGB = (qint64(pages) * qint64(pageSize)) >> 30;
    }
    info.locale = QLocale().name();
    info.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return info;
}

double readCpuUsage(const SystemInfoFiles& files, std::chrono::milliseconds interval)
{
    const auto before = readCpuTimes(files.procStat);
    if (!before) return 0;
    std::this_thread::sleep_for(interval);
    const auto after = readCpuTimes(files.procStat);
    const auto percent = after ? busyPercentBetween(*before, *after) : std::nullopt;
    return percent ? *percent / 100.0 : 0;
}

double readMemoryPressure(const SystemInfoFiles& files)
{
    return parseMemoryPressure(readSmall(files.memInfo)).value_or(0.0);
}

}  // namespace tc
