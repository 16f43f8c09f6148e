#pragma once

// Facts about the running Linux system for the diagnostic bundle. Every reader answers a fallback ("" or 0) when its
// source cannot be read; none fails.

#include "core/diagnostics/diagnostic_bundle.h"
#include "core/processor_identity.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace tc {

struct SystemInfoFiles {
    QString osRelease = QStringLiteral("/etc/os-release");
    QString productName = QStringLiteral("/sys/class/dmi/id/product_name");
    QString procStat = QStringLiteral("/proc/stat");
    QString memInfo = QStringLiteral("/proc/meminfo");
    // Where the processor is read; none: this machine's, read once per process (thisProcessor()).
    std::optional<ProcessorSources> processor;
};

// The value of `key` ("NAME", "VERSION_ID", ...) in os-release text (quotes and backslash escapes removed); ""
// when missing.
QString parseOsReleaseValue(const QByteArray& text, const QString& key);
// PRETTY_NAME of os-release text; "" when missing.
QString parseOsReleasePrettyName(const QByteArray& text);
// 1 - MemAvailable / MemTotal of /proc/meminfo text, within 0..1; none without both values or with MemTotal 0.
std::optional<double> parseMemoryPressure(const QByteArray& text);

// OS version (PRETTY_NAME), kernel release, DMI product name (else the device tree's model of the machine), the
// processor's name (ProcessorIdentity::displayName), installed memory in whole GiB, locale name and time-zone id.
DiagnosticSystemInfo readSystemInfo(const SystemInfoFiles& files = {});
// The share of processor time spent busy (platform/cpu_times.h) over `interval` (blocks that long), as a fraction of
// 1; 0 when unreadable.
double readCpuUsage(const SystemInfoFiles& files = {},
                    std::chrono::milliseconds interval = std::chrono::milliseconds(250));
// Memory in use as a fraction; 0 when unreadable.
double readMemoryPressure(const SystemInfoFiles& files = {});

}  // namespace tc
