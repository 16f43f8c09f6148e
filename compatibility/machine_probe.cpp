#include "compatibility/machine_probe.h"

#include "core/diagnostics/system_info.h"
#include "core/format.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "telemetry/linux/disk_collector.h"
#include "telemetry/linux/memory_collector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <vector>

#include <sys/utsname.h>

namespace tc {

namespace {

constexpr double kDefaultWiredFactor = 0.7;

bool hasProRes(const QString& chipName, bool appleSilicon)
{
    if (!appleSilicon) return false;
    const QString lower = chipName.toLower();
    return lower.contains(QLatin1String("pro")) || lower.contains(QLatin1String("max")) ||
           lower.contains(QLatin1String("ultra"));
}

// The text of a device-tree property: its first NUL-terminated string, trimmed; none when missing or empty.
std::optional<QString> deviceTreeString(const LinuxRoots& roots, const QString& property)
{
    const auto bytes =
        readSmallRegularFile(roots.sys + QStringLiteral("/firmware/devicetree/base/") + property, 64 * 1024);
    if (!bytes) return std::nullopt;
    const qsizetype nul = bytes->indexOf('\0');
    const QString text = QString::fromUtf8(nul >= 0 ? bytes->left(nul) : *bytes).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

QString readTrimmedText(const QString& path)
{
    const auto bytes = readSmallRegularFile(path, 64 * 1024);
    return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
}

// A "0x1002" id file as four lower-case hex digits; empty when missing or malformed.
QString pciIdText(const QString& path)
{
    QString text = readTrimmedText(path).toLower();
    if (text.startsWith(QLatin1String("0x"))) text = text.mid(2);
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok || value > 0xffff) return {};
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

// The bracketed short name of a PCI names entry ("Advanced Micro Devices, Inc. [AMD/ATI]" gives "AMD/ATI"), else
// the whole name.
QString shortPciName(const QString& name)
{
    const qsizetype open = name.lastIndexOf(u'[');
    const qsizetype close = name.lastIndexOf(u']');
    if (open >= 0 && close > open + 1) return name.mid(open + 1, close - open - 1).trimmed();
    return name.trimmed();
}

// Vendor and device names of the PCI names database; none when the file or the vendor is missing. The file is
// read line by line and at most 32 MiB of it.
std::optional<QString> pciDeviceName(const QString& database, const QString& vendor, const QString& device)
{
    QFile file(database);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    constexpr qint64 kLimit = 32ll << 20;
    std::optional<QString> vendorName;
    while (!file.atEnd() && file.pos() < kLimit) {
        const QByteArray raw = file.readLine(4096);
        if (raw.isEmpty() || raw.startsWith('#')) continue;
        const QString line = QString::fromUtf8(raw).remove(u'\n');
        if (!line.startsWith(u'\t')) {
            if (vendorName) break;                            // the vendor's devices have ended
            if (line.startsWith(QLatin1String("C "))) break;  // the class list follows the vendors
            if (line.left(4).toLower() == vendor) vendorName = shortPciName(line.mid(4));
            continue;
        }
        if (!vendorName || line.startsWith(QLatin1String("\t\t"))) continue;
        if (line.mid(1, 4).toLower() == device) return *vendorName + u' ' + shortPciName(line.mid(5));
    }
    return vendorName;  // the vendor alone when the device is not listed
}

}  // namespace

QString linuxSystemName(const LinuxProbeSources& sources)
{
    std::optional<QByteArray> text = readSmallRegularFile(sources.roots.etc + QStringLiteral("/os-release"), 64 * 1024);
    if (!text) text = readSmallRegularFile(sources.usrLibOsRelease, 64 * 1024);
    if (text) {
        const QString pretty = parseOsReleaseValue(*text, QStringLiteral("PRETTY_NAME")).trimmed();
        if (!pretty.isEmpty()) return pretty;
        const QString name = (parseOsReleaseValue(*text, QStringLiteral("NAME")) + u' ' +
                              parseOsReleaseValue(*text, QStringLiteral("VERSION_ID")))
                                 .trimmed();
        if (!name.isEmpty()) return name;
    }
    return QStringLiteral("Linux");
}

std::vector<GPUDevice> linuxGraphicsDevices(const LinuxProbeSources& sources)
{
    const QString drm = sources.roots.sys + QStringLiteral("/class/drm");
    static const QRegularExpression& card = *new QRegularExpression(QStringLiteral("^card(\\d+)$"));
    std::vector<std::pair<qint64, QString>> cards;
    for (const QString& name : QDir(drm).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const auto m = card.match(name);
        if (m.hasMatch()) cards.emplace_back(m.captured(1).toLongLong(), name);
    }
    std::stable_sort(cards.begin(), cards.end());
    std::vector<GPUDevice> gpus;
    std::vector<QString> seen;
    for (const auto& [number, name] : cards) {
        const QString device = drm + u'/' + name + QStringLiteral("/device");
        const QString identity = QFileInfo(device).canonicalFilePath();
        if (identity.isEmpty() || std::find(seen.begin(), seen.end(), identity) != seen.end()) continue;
        seen.push_back(identity);
        const QString driverLink = readLinkTarget(device + QStringLiteral("/driver")).value_or(QString());
        const QString driver = QFileInfo(driverLink).fileName();
        if (driver == QLatin1String("simple-framebuffer") || driver == QLatin1String("simpledrm") ||
            driver == QLatin1String("efi-framebuffer")) {
            continue;
        }
        GPUDevice gpu;
        const QString vendor = pciIdText(device + QStringLiteral("/vendor"));
        const QString product = pciIdText(device + QStringLiteral("/device"));
        if (!vendor.isEmpty() && !product.isEmpty()) {
            gpu.name = pciDeviceName(sources.pciIds, vendor, product)
                           .value_or(QStringLiteral("GPU ") + vendor + u':' + product);
        } else if (!driver.isEmpty()) {
            gpu.name = driver;
        } else {
            continue;
        }
        bool ok = false;
        const qint64 vram = readTrimmedText(device + QStringLiteral("/mem_info_vram_total")).toLongLong(&ok);
        if (ok && vram > 0) {
            gpu.memoryBytes = vram;
        } else {
            GPUMemoryAnswer answer;
            if (!vendor.isEmpty() && !product.isEmpty() && sources.gpuMemoryQuery)
                answer = sources.gpuMemoryQuery(vendor.toUInt(nullptr, 16), product.toUInt(nullptr, 16));
            if (answer.kind == GPUMemoryAnswer::Kind::own && answer.bytes > 0)
                gpu.memoryBytes = answer.bytes;
            else if (answer.kind != GPUMemoryAnswer::Kind::shared)
                gpu.memoryUnknown = true;
        }
        gpus.push_back(std::move(gpu));
    }
    return gpus;
}

LinuxProbeSources LinuxProbeSources::system()
{
    LinuxProbeSources s;
    s.info = LinuxSystemInfo::current();
    struct utsname names {};
    if (::uname(&names) == 0) s.machine = QString::fromLatin1(names.machine);
    s.home = Paths::system().home();
    return s;
}

MachineProfile probeMachineProfile(const LinuxProbeSources& sources)
{
    MachineProfile p;
    if (sources.machine == QLatin1String("x86_64")) {
        p.arch = MachineArch::x86_64;
    } else if (sources.machine == QLatin1String("aarch64")) {
        p.arch = deviceTreeString(sources.roots, QStringLiteral("compatible"))
                         .value_or(QString())
                         .startsWith(QLatin1String("apple,"))
                     ? MachineArch::appleSilicon
                     : MachineArch::aarch64;
    } else {
        p.arch = MachineArch::unknown;
    }
    const bool appleSilicon = p.arch == MachineArch::appleSilicon;
    // The Apple-silicon rules (bandwidth, ProRes) read the chip from the machine's model ("Apple MacBook Pro (14-inch,
    // M1 Pro, 2021)"); everywhere else the processor names itself.
    const std::optional<QString> machineModel = deviceTreeString(sources.roots, QStringLiteral("model"));
    p.chipName = appleSilicon && machineModel ? *machineModel : processorOf(sources.roots).displayName();

    p.totalCores = sources.info.onlineCores;
    p.performanceCores = sources.info.onlineCores;
    p.efficiencyCores = 0;
    if (const auto hybrid = hybridCoreCounts(sources.roots)) {
        p.performanceCores = hybrid->performance;
        p.efficiencyCores = hybrid->efficiency;
    }
    if (const auto meminfo = readMeminfo(sources.roots)) {
        if (auto it = meminfo->find(QStringLiteral("MemTotal")); it != meminfo->end()) p.memoryBytes = it->second;
        if (auto it = meminfo->find(QStringLiteral("MemAvailable")); it != meminfo->end())
            p.freeMemoryBytes = it->second;
    }
    if (!sources.home.isEmpty()) {
        if (const auto volume = readVolumeSpace(sources.home)) {
            p.diskFreeBytes = volume->availableBytes;
            p.diskTotalBytes = volume->totalBytes;
        }
    }
    p.macOSVersion = QStringLiteral("0.0");
    p.macOSMajor = 0;
    p.platform = SoftwarePlatform::linuxOS;
    p.systemName = linuxSystemName(sources);
    if (const QString kernel = readTrimmedText(sources.roots.proc + QStringLiteral("/sys/kernel/osrelease"));
        !kernel.isEmpty()) {
        p.kernelVersion = kernel;
    }
    p.gpus = linuxGraphicsDevices(sources);
    p.memoryBandwidthGBs = estimateMemoryBandwidthGBs(p.chipName, appleSilicon);
    p.hasProResHardware = hasProRes(p.chipName, appleSilicon);
    p.gpuCores = std::nullopt;
    p.hasHardwareH265Decode = hardwareHevcDecode(sources.dev, sources.renderNodeQuery);
    return p;
}

MachineProfile probeMachineProfile() { return probeMachineProfile(LinuxProbeSources::system()); }

std::optional<qint64> cpuListCount(const QString& list)
{
    const QString text = list.trimmed();
    if (text.isEmpty()) return std::nullopt;
    qint64 count = 0;
    for (const QString& piece : text.split(u',')) {
        const QStringList ends = piece.split(u'-');
        if (ends.size() > 2) return std::nullopt;
        bool okFirst = false;
        bool okLast = false;
        const qint64 first = ends.front().toLongLong(&okFirst);
        const qint64 last = ends.back().toLongLong(&okLast);
        if (!okFirst || !okLast || first < 0 || last < first || last - first > 1'000'000) return std::nullopt;
        count += last - first + 1;
    }
    return count;
}

std::optional<HybridCores> hybridCoreCounts(const LinuxRoots& roots)
{
    const auto core = cpuListCount(readTrimmedText(roots.sys + QStringLiteral("/devices/cpu_core/cpus")));
    const auto atom = cpuListCount(readTrimmedText(roots.sys + QStringLiteral("/devices/cpu_atom/cpus")));
    if (!core || !atom) return std::nullopt;
    return HybridCores{*core, *atom};
}

std::optional<double> estimateMemoryBandwidthGBs(const QString& chipName, bool isAppleSilicon)
{
    if (!isAppleSilicon) return std::nullopt;
    const QString name = chipName.toLower();
    auto has = [&name](const char* part) { return name.contains(QLatin1String(part)); };
    if (has("ultra")) return 800;
    if (has("max")) {
        if (has("m3")) return 410;
        if (has("m4")) return 410;
        return 400;
    }
    if (has("pro")) {
        if (has("m4")) return 273;
        if (has("m3")) return 150;
        return 200;
    }
    if (has("m4")) return 120;
    if (has("m2")) return 100;
    if (has("m3")) return 100;
    return 68;
}

double usableModelMemoryGB(const MachineProfile& machine, std::optional<double> factorSetting)
{
    const double memory = bytesToGB(machine.memoryBytes);
    if (machine.arch == MachineArch::appleSilicon) {
        const double stored = factorSetting.value_or(0);
        const double factor = (stored > 0.1 && stored <= 1.0) ? stored : kDefaultWiredFactor;
        return memory * factor;
    }
    const double usable = memory - 3;
    return usable < 0 ? 0 : usable;
}

double usableModelMemoryGB(const MachineProfile& machine, const UserDefaults& defaults)
{
    return usableModelMemoryGB(machine, defaults.doubleValue(QString::fromLatin1(kWiredMemoryFactorKey)));
}

double usableModelMemoryGB(const MachineProfile& machine)
{
    return usableModelMemoryGB(machine, UserDefaults::standard());
}

}  // namespace tc
