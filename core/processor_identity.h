#pragma once

// The machine's own processor as the kernel describes it: its maker and model name from /proc/cpuinfo ("vendor_id"
// and "model name" on x86, "CPU implementer" and "CPU part" on ARM, "uarch" on RISC-V), and the machine's model from
// the device tree where there is one. ARM cores are named from util-linux's table of implementers and parts (lscpu);
// without it, by their part number. Every screen, report and bundle that names the processor takes it from here.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tc {

struct ProcessorIdentity {
    QString maker;  // "AMD", "Intel", "ARM", "sifive"; empty when the kernel does not say
    QString model;  // "AMD Ryzen 7 5800X 8-Core Processor", "Cortex-A72", "part 0xd08"; empty when unknown
    // The device tree's model of the machine ("Raspberry Pi 4 Model B Rev 1.4"); empty without a device tree.
    QString machine;

    // The name shown wherever the processor is named: the model, led by the maker when the model does not already
    // name it ("ARM Cortex-A72"); else the maker's processor; else the machine's model; else "Unknown processor".
    QString displayName() const;

    friend bool operator==(const ProcessorIdentity&, const ProcessorIdentity&) = default;
};

// What an ARM processor's cpuinfo names, before the table is asked.
struct ArmCoreIds {
    QString implementer;  // "0x41"
    QStringList parts;    // distinct "CPU part" values in order ("0xd03", "0xd08")
};

// The processor that cpuinfo text describes, without the device tree and without the ARM table: on x86 the maker
// from "vendor_id" (GenuineIntel is "Intel", AuthenticAMD "AMD", other vendors as written) and the first
// "model name" without its trademark signs; on ARM (a "CPU implementer" line) the maker "ARM" and the model "part"
// and the part numbers joined by " / "; on RISC-V the "uarch" line ("sifive,u74-mc": maker "sifive", model
// "u74-mc"), else the model "RISC-V"; otherwise the first "model name", "cpu model" or "Processor" line.
ProcessorIdentity parseCpuInfo(const QByteArray& cpuinfo);

// The implementer and parts of ARM cpuinfo text; none when it has no "CPU implementer" line.
std::optional<ArmCoreIds> armCoreIds(const QByteArray& cpuinfo);

// Maker and model of `lscpu -J` output: the first "Vendor ID" and every distinct "Model name" (cores of several
// kinds) joined by " / "; none without a model name. Model names lscpu could not look up ("-") count as none.
std::optional<ProcessorIdentity> parseLscpuJson(const QByteArray& json);

struct ProcessorSources {
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
    // The ARM table: this program is started with an argument list ("-J", and "--sysroot" with `lscpuSysroot` when
    // that is set, for a tree other than the running system), 5 s at most; empty: no table.
    QString lscpu = QStringLiteral("/usr/bin/lscpu");
    QString lscpuSysroot;
};

// The processor of the machine below `sources`: parseCpuInfo of <proc>/cpuinfo, the ARM cores named through lscpu
// where it knows them, and the machine's model from <sys>/firmware/devicetree/base/model. Off the main thread only
// when lscpu may be started (an ARM cpuinfo).
ProcessorIdentity readProcessorIdentity(const ProcessorSources& sources = {});

// This machine's processor, read once per process (off the main thread on first use; safe from any thread).
const ProcessorIdentity& thisProcessor();

}  // namespace tc
