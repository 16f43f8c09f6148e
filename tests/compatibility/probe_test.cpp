#include "compatibility/machine_probe.h"
#include "tests/telemetry/fixture_tree.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace tc {
namespace {

// The Mac's reads, answered from tables.
class FakeMacReads final : public MacSystemReads {
public:
    std::map<std::string, QByteArray> strings;  // sent with a terminating zero byte
    std::map<std::string, qint64> integers;     // stored in 4 bytes when `narrow` lists them
    std::set<std::string> narrow;
    qint64 active = 8;
    qint64 memory = 16 * 1073741824LL;
    OperatingSystemVersion version{14, 5, 1};
    std::optional<VMStatistics64> vm = VMStatistics64{1000, 2000, 3};
    quint64 pageSize = 16384;
    std::optional<FileSystemAttributes> fs = FileSystemAttributes{QJsonValue(5e11), QJsonValue(1e12)};
    std::map<QString, QJsonValue> registry;

    bool sysctlByName(const char* name, void* buffer, std::size_t* size) const override {
        if (auto it = strings.find(name); it != strings.end()) {
            const QByteArray value = it->second + '\0';
            if (!buffer) {
                *size = std::size_t(value.size());
                return true;
            }
            const std::size_t n = std::min(*size, std::size_t(value.size()));
            std::memcpy(buffer, value.constData(), n);
            *size = n;
            return true;
        }
        if (auto it = integers.find(name); it != integers.end()) {
            const std::size_t width = narrow.count(name) ? 4 : 8;
            if (!buffer) {
                *size = width;
                return true;
            }
            if (*size < width) return false;
            if (width == 4) {
                const qint32 v = qint32(it->second);
                std::memcpy(buffer, &v, 4);
            } else {
                std::memcpy(buffer, &it->second, 8);
            }
            *size = width;
            return true;
        }
        return false;
    }
    qint64 activeProcessorCount() const override { return active; }
    qint64 physicalMemory() const override { return memory; }
    OperatingSystemVersion operatingSystemVersion() const override { return version; }
    std::optional<VMStatistics64> hostVMStatistics64() const override { return vm; }
    quint64 kernelPageSize() const override { return pageSize; }
    std::optional<FileSystemAttributes> homeFileSystemAttributes() const override { return fs; }
    std::optional<QJsonValue> registryProperty(const QString& cls, const QString& prop) const override {
        auto it = registry.find(cls + "/" + prop);
        if (it == registry.end()) return std::nullopt;
        return it->second;
    }
};

TEST(MacProbe, IntelMac) {
    FakeMacReads reads;
    reads.strings["machdep.cpu.brand_string"] = "Intel(R) Core(TM) i9-9880H CPU @ 2.30GHz";
    const MachineProfile p = probeMachineProfile(reads);
    EXPECT_EQ(p.chipName, "Intel(R) Core(TM) i9-9880H CPU @ 2.30GHz");
    EXPECT_EQ(p.arch, MachineArch::intel);
    EXPECT_EQ(p.performanceCores, 8);
    EXPECT_EQ(p.totalCores, 8);
    EXPECT_EQ(p.efficiencyCores, 0);
    EXPECT_FALSE(p.gpuCores);
    EXPECT_FALSE(p.memoryBandwidthGBs);
    EXPECT_FALSE(p.hasProResHardware);
    EXPECT_TRUE(p.hasHardwareH265Decode);
    EXPECT_EQ(p.macOSVersion, "14.5");
    EXPECT_EQ(p.macOSMajor, 14);
    EXPECT_EQ(p.freeMemoryBytes, (1000 + 2000 + 3) * 16384LL);
    EXPECT_EQ(p.diskFreeBytes, 500000000000LL);
    EXPECT_EQ(p.diskTotalBytes, 1000000000000LL);
}

TEST(MacProbe, AppleSiliconWithLevelsGpuAndModelFallback) {
    FakeMacReads reads;
    reads.strings["hw.model"] = "MacBookPro18,1";  // no brand string
    reads.integers["hw.optional.arm64"] = 1;
    reads.narrow.insert("hw.optional.arm64");
    reads.integers["hw.perflevel0.logicalcpu"] = 8;
    reads.integers["hw.perflevel1.logicalcpu"] = 2;
    reads.narrow.insert("hw.perflevel1.logicalcpu");
    reads.active = 10;
    reads.registry["AGXAccelerator/gpu-core-count"] = 16;
    const MachineProfile p = probeMachineProfile(reads);
    EXPECT_EQ(p.chipName, "MacBookPro18,1");
    EXPECT_EQ(p.arch, MachineArch::appleSilicon);
    EXPECT_EQ(p.performanceCores, 8);
    EXPECT_EQ(p.efficiencyCores, 2);
    EXPECT_EQ(p.totalCores, 10);
    EXPECT_EQ(p.gpuCores, 16);
    EXPECT_EQ(p.memoryBandwidthGBs, 200);  // judged by the model identifier: it contains "pro"
    EXPECT_TRUE(p.hasProResHardware);
}

TEST(MacProbe, FailedReadsFallBack) {
    FakeMacReads reads;
    reads.integers["hw.optional.arm64"] = 0;
    reads.vm.reset();
    reads.fs = FileSystemAttributes{std::nullopt, QJsonValue("big")};
    reads.registry["AGXAccelerator/gpu-core-count"] = "many";
    const MachineProfile p = probeMachineProfile(reads);
    EXPECT_EQ(p.chipName, "Unknown");
    EXPECT_EQ(p.arch, MachineArch::intel);
    EXPECT_EQ(p.freeMemoryBytes, 0);
    EXPECT_EQ(p.diskFreeBytes, 0);
    EXPECT_EQ(p.diskTotalBytes, 0);
    EXPECT_FALSE(p.gpuCores);
    reads.fs.reset();
    EXPECT_EQ(probeMachineProfile(reads).diskTotalBytes, 0);
}

TEST(MacProbe, SysctlStringStopsAtTheFirstZeroByte) {
    FakeMacReads reads;
    reads.strings["a"] = QByteArray("abc\0def", 7);
    reads.strings["empty"] = QByteArray();
    EXPECT_EQ(readSysctlString(reads, "a"), "abc");
    EXPECT_EQ(readSysctlString(reads, "empty"), "");  // size 1 (the zero byte): an empty text
    EXPECT_FALSE(readSysctlString(reads, "missing"));
    EXPECT_FALSE(readSysctlInt64(reads, "missing"));
}

TEST(MemoryBandwidth, TableByChipName) {
    const std::pair<const char*, double> cases[] = {
        {"Apple M2 Max", 400}, {"Apple M3 Max", 410}, {"Apple M4 Max", 410}, {"Apple M4 Pro", 273},
        {"Apple M3 Pro", 150}, {"Apple M1 Pro", 200}, {"Apple M1 Ultra", 800}, {"Apple M4", 120},
        {"Apple M2", 100},     {"Apple M3", 100},     {"Apple M1", 68},
    };
    for (const auto& [chip, gbs] : cases) EXPECT_EQ(estimateMemoryBandwidthGBs(chip, true), gbs) << chip;
    EXPECT_FALSE(estimateMemoryBandwidthGBs("Apple M2 Max", false));
}

class LinuxProbeTest : public ::testing::Test {
protected:
    test::FixtureTree tree;
    LinuxProbeSources sources() const {
        LinuxProbeSources s;
        s.roots = LinuxRoots{tree.path("proc"), tree.path("sys"), tree.path("etc")};
        s.info.onlineCores = 12;
        s.machine = "x86_64";
        s.home = tree.path();
        return s;
    }
    void SetUp() override {
        tree.write("proc/meminfo", "MemTotal:       16384000 kB\nMemFree: 1000 kB\nMemAvailable:    8192000 kB\n");
        tree.write("proc/cpuinfo", "processor\t: 0\nmodel name\t: AMD Ryzen 7 5800X 8-Core Processor\n");
    }
};

TEST_F(LinuxProbeTest, DescribesAnIntelClassMachine) {
    const MachineProfile p = probeMachineProfile(sources());
    EXPECT_EQ(p.chipName, "AMD Ryzen 7 5800X 8-Core Processor");
    EXPECT_EQ(p.arch, MachineArch::intel);
    EXPECT_EQ(p.totalCores, 12);
    EXPECT_EQ(p.performanceCores, 12);
    EXPECT_EQ(p.efficiencyCores, 0);
    EXPECT_EQ(p.memoryBytes, 16384000LL * 1024);
    EXPECT_EQ(p.freeMemoryBytes, 8192000LL * 1024);
    EXPECT_GT(p.diskTotalBytes, 0);
    EXPECT_FALSE(p.gpuCores);
    EXPECT_FALSE(p.memoryBandwidthGBs);
    EXPECT_FALSE(p.hasProResHardware);
    EXPECT_EQ(p.macOSVersion, "0.0");
    EXPECT_EQ(p.macOSMajor, 0);
}

TEST_F(LinuxProbeTest, ArmMachinesAreAppleSiliconOnlyWithAnAppleDeviceTree) {
    tree.write("proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 48.00\n");  // no model name on ARM
    tree.write("sys/firmware/devicetree/base/model", QByteArray("Apple MacBook Pro (14-inch, M1 Max, 2021)") + '\0');
    tree.write("sys/firmware/devicetree/base/compatible", QByteArray("apple,j314c") + '\0' + "apple,arm-platform" + '\0');
    LinuxProbeSources s = sources();
    s.machine = "aarch64";
    MachineProfile p = probeMachineProfile(s);
    EXPECT_EQ(p.chipName, "Apple MacBook Pro (14-inch, M1 Max, 2021)");
    EXPECT_EQ(p.arch, MachineArch::appleSilicon);
    EXPECT_EQ(p.memoryBandwidthGBs, 400);
    EXPECT_TRUE(p.hasProResHardware);

    tree.write("sys/firmware/devicetree/base/compatible", QByteArray("raspberrypi,4-model-b") + '\0' + "brcm,bcm2711" + '\0');
    p = probeMachineProfile(s);
    EXPECT_EQ(p.arch, MachineArch::unknown);
    EXPECT_FALSE(p.memoryBandwidthGBs);
    EXPECT_FALSE(p.hasProResHardware);

    s.machine = "riscv64";
    EXPECT_EQ(probeMachineProfile(s).arch, MachineArch::unknown);
}

TEST_F(LinuxProbeTest, NothingReadableGivesDefaults) {
    QDir(tree.path("proc")).removeRecursively();
    LinuxProbeSources s = sources();
    s.home = tree.path("no/such/folder");
    const MachineProfile p = probeMachineProfile(s);
    EXPECT_EQ(p.chipName, "Unknown");
    EXPECT_EQ(p.memoryBytes, 0);
    EXPECT_EQ(p.diskFreeBytes, 0);
    EXPECT_EQ(p.diskTotalBytes, 0);
}

TEST(LinuxProbe, ThisMachineAnswers) {
    const MachineProfile p = probeMachineProfile();
    EXPECT_FALSE(p.chipName.isEmpty());
    EXPECT_GT(p.totalCores, 0);
    EXPECT_GT(p.memoryBytes, 0);
    EXPECT_EQ(p.macOSVersion, "0.0");
}

}  // namespace
}  // namespace tc
