#pragma once

#include "compatibility/compat_records.h"
#include "core/l10n.h"

#include <QString>

#include <initializer_list>

namespace tc::test {

// The English text of a key filled with string arguments, as the verdict builders make it.
inline QString l10n(const char* key, std::initializer_list<QString> args = {})
{
    L10n::Args list;
    for (const QString& a : args) list.push_back(L10n::arg(a));
    return L10n::format(QString::fromLatin1(key), list);
}

constexpr qint64 kGiB = 1073741824;

// A machine for verdict tests.
inline MachineProfile machine(MachineArch arch, qint64 memoryGB, const QString& chip = QStringLiteral("Apple M2"),
                              std::optional<qint64> gpuCores = std::nullopt, qint64 major = 14, qint64 diskFreeGB = 100)
{
    MachineProfile m;
    m.chipName = chip;
    m.arch = arch;
    m.performanceCores = 8;
    m.totalCores = 8;
    m.gpuCores = gpuCores;
    m.memoryBytes = memoryGB * kGiB;
    m.freeMemoryBytes = memoryGB * kGiB / 2;
    m.diskFreeBytes = diskFreeGB * kGiB;
    m.diskTotalBytes = 1000 * kGiB;
    m.macOSVersion = QString::number(major) + QStringLiteral(".5");
    m.macOSMajor = major;
    if (arch == MachineArch::appleSilicon) m.memoryBandwidthGBs = 100;
    return m;
}

}  // namespace tc::test
