#pragma once

// The machine probe: what this machine is (chip, architecture, cores, memory, home volume, system version), and
// how much memory a local language model may use on it.
//
// probeMachineProfile() describes this Linux machine. Nothing here reports an error or logs: each failed read falls
// back to its default. No state is kept; every call reads again.

#include "compatibility/compat_records.h"
#include "compatibility/gpu_memory.h"
#include "compatibility/video_decode.h"
#include "telemetry/linux/linux_system.h"

#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <optional>

namespace tc {

class UserDefaults;

// The settings key of the share of memory a model may use on Apple silicon.
inline constexpr const char* kWiredMemoryFactorKey = "compat.wiredMemoryFactor";

// ---------------------------------------------------------------------------------------------------------------
// This Linux machine.

struct LinuxProbeSources {
    LinuxRoots roots;
    LinuxSystemInfo info;
    QString machine;  // uname's machine field ("x86_64", "aarch64", ...)
    QString home;     // the folder whose file system counts as the home volume
    // os-release is read from <etc>/os-release, else from this file.
    QString usrLibOsRelease = QStringLiteral("/usr/lib/os-release");
    // The PCI names database that names graphics devices; without it they are named by their ids.
    QString pciIds = QStringLiteral("/usr/share/misc/pci.ids");
    // The device folder whose dri/renderD* nodes are asked about video decoding, and how a node is asked.
    QString dev = QStringLiteral("/dev");
    RenderNodeQuery renderNodeQuery = vaapiDecodesHevcMain;
    // How much memory of its own a PCI graphics device has where its driver exposes no figure in sysfs.
    GPUMemoryQuery gpuMemoryQuery = vulkanGPUMemory;

    // This machine: /proc, /sys, sysconf, uname and the home folder.
    static LinuxProbeSources system();
};

// chipName: the processor's name (processorOf(roots)); on Apple silicon the device-tree model of the machine, which
// names its chip. arch: the kernel's machine field (x86_64, aarch64), an aarch64 machine whose device-tree
// "compatible" starts with "apple," is appleSilicon, anything else unknown. Cores: hybridCoreCounts where the processor has two kinds of cores, else the
// online count (performance) and 0 (efficiency: not hybrid). Memory: MemTotal and MemAvailable. Disk: statvfs of the
// home folder. System: platform Linux, systemName from os-release, kernelVersion from <proc>/sys/kernel/osrelease;
// macOSVersion "0.0" and macOSMajor 0 (there is no macOS). GPUs: the DRM devices (linuxGraphicsDevices); no core
// count. H.265 decoding: hardwareHevcDecode of the render nodes (absent when the system cannot tell). Bandwidth and
// ProRes follow the same rules as on the Mac (Apple silicon only).
MachineProfile probeMachineProfile(const LinuxProbeSources& sources);

// The cores of a hybrid processor: performance cores = the CPUs listed in <sys>/devices/cpu_core/cpus, efficiency
// cores = those of <sys>/devices/cpu_atom/cpus (kernel CPU lists such as "0-7,16"); none when either list is missing,
// empty or malformed (the processor is not hybrid).
struct HybridCores {
    qint64 performance = 0;
    qint64 efficiency = 0;
};
std::optional<HybridCores> hybridCoreCounts(const LinuxRoots& roots);

// The number of CPUs in a kernel CPU list ("0-3,8,10-11" is 7); none when it is empty or malformed.
std::optional<qint64> cpuListCount(const QString& list);

// PRETTY_NAME of os-release, else NAME and VERSION_ID, else "Linux".
QString linuxSystemName(const LinuxProbeSources& sources);

// The graphics devices under <sys>/class/drm: one per card<N> device (a device reached by two cards counts once),
// in card order. A PCI device is named from the PCI names database (the bracketed short names of vendor and
// device where it has them), else "GPU <vendor>:<device>"; a device without PCI ids by its driver. Firmware
// frame buffers are not graphics devices. Memory: the driver's own memory size (amdgpu's mem_info_vram_total)
// where it exposes one, else what gpuMemoryQuery answers for the device's PCI ids (own memory, or shared with the
// system); where nothing answers, memoryUnknown.
std::vector<GPUDevice> linuxGraphicsDevices(const LinuxProbeSources& sources);

// This machine (LinuxProbeSources::system()). Safe from any thread.
MachineProfile probeMachineProfile();

// ---------------------------------------------------------------------------------------------------------------
// Derived figures.

// Memory bandwidth in GB/s estimated from the chip name (Apple silicon only; none otherwise).
std::optional<double> estimateMemoryBandwidthGBs(const QString& chipName, bool isAppleSilicon);

// GB a model may occupy: on Apple silicon memory x factor, where the factor is the setting when it is above 0.1
// and at most 1.0, else 0.7; otherwise (intel, unknown) memory - 3, at least 0. `factorSetting` is the stored
// value of compat.wiredMemoryFactor (none when unset or not a number).
double usableModelMemoryGB(const MachineProfile& machine, std::optional<double> factorSetting);
// The same with the setting read from `defaults` now.
double usableModelMemoryGB(const MachineProfile& machine, const UserDefaults& defaults);
// The same with UserDefaults::standard().
double usableModelMemoryGB(const MachineProfile& machine);

// Bytes as GB of 2^30 bytes.
inline double bytesToGB(qint64 bytes) { return static_cast<double>(bytes) / 1073741824.0; }

}  // namespace tc
