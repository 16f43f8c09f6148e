#include "compatibility/machine_probe.h"
#include "tests/telemetry/fixture_tree.h"

#include <QDir>
#include <QMap>

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <map>
#include <set>
#include <string>

namespace tc {
namespace {

TEST(MemoryBandwidth, TableByChipName)
{
    const std::pair<const char*, double> cases[] = {
        {"Apple M2 Max", 400}, {"Apple M3 Max", 410}, {"Apple M4 Max", 410},   {"Apple M4 Pro", 273},
        {"Apple M3 Pro", 150}, {"Apple M1 Pro", 200}, {"Apple M1 Ultra", 800}, {"Apple M4", 120},
        {"Apple M2", 100},     {"Apple M3", 100},     {"Apple M1", 68},
    };
    for (const auto& [chip, gbs] : cases) EXPECT_EQ(estimateMemoryBandwidthGBs(chip, true), gbs) << chip;
    EXPECT_FALSE(estimateMemoryBandwidthGBs("Apple M2 Max", false));
}

class LinuxProbeTest : public ::testing::Test {
protected:
    test::FixtureTree tree;
    QMap<QString, std::optional<bool>> answers;  // the VA-API answer of each render node
    LinuxProbeSources sources() const
    {
        LinuxProbeSources s;
        s.roots = LinuxRoots{tree.path("proc"), tree.path("sys"), tree.path("etc")};
        s.info.onlineCores = 12;
        s.machine = "x86_64";
        s.home = tree.path();
        s.usrLibOsRelease = tree.path("usr/lib/os-release");
        s.pciIds = tree.path("usr/share/misc/pci.ids");
        s.dev = tree.path("dev");
        s.renderNodeQuery = [this](const QString& node) { return answers.value(node); };
        s.gpuMemoryQuery = [](quint32, quint32) { return GPUMemoryAnswer{}; };  // never the machine's drivers
        return s;
    }
    void SetUp() override
    {
        tree.write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                     "VERSION_ID=\"12\"\n");
        tree.write("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
        tree.write("proc/meminfo", "MemTotal:       16384000 kB\nMemFree: 1000 kB\nMemAvailable:    8192000 kB\n");
        tree.write("proc/cpuinfo",
                   "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 5800X 8-Core Processor\n");
    }
};

TEST_F(LinuxProbeTest, DescribesAnX86Machine)
{
    const MachineProfile p = probeMachineProfile(sources());
    EXPECT_EQ(p.chipName, "AMD Ryzen 7 5800X 8-Core Processor");
    EXPECT_EQ(p.arch, MachineArch::x86_64);  // the kernel's machine field, not a maker's name
    EXPECT_EQ(rawValue(p.arch), "x86_64");
    EXPECT_EQ(p.totalCores, 12);
    EXPECT_EQ(p.performanceCores, 12);
    EXPECT_EQ(p.efficiencyCores, 0);
    EXPECT_EQ(p.memoryBytes, 16384000LL * 1024);
    EXPECT_EQ(p.freeMemoryBytes, 8192000LL * 1024);
    EXPECT_GT(p.diskTotalBytes, 0);
    EXPECT_FALSE(p.gpuCores);
    EXPECT_FALSE(p.memoryBandwidthGBs);
    EXPECT_FALSE(p.hasProResHardware);
    EXPECT_FALSE(p.hasHardwareH265Decode);  // no render node: the system cannot tell
    EXPECT_EQ(p.macOSVersion, "0.0");
    EXPECT_EQ(p.macOSMajor, 0);
    EXPECT_EQ(p.platform, SoftwarePlatform::linuxOS);
    EXPECT_EQ(p.systemName, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(p.kernelVersion, "6.1.0-18-amd64");
    EXPECT_EQ(p.systemDisplayName(), "Debian GNU/Linux 12 (bookworm)");
}

TEST_F(LinuxProbeTest, SystemNameFallsBackThroughOsReleaseFields)
{
    struct Case {
        const char* etc;  // nullptr: no <etc>/os-release
        const char* usrLib;
        const char* name;
    };
    const Case cases[] = {
        {"NAME=\"Fedora Linux\"\nVERSION_ID=40\n", nullptr, "Fedora Linux 40"},
        {"ID=arch\nNAME='Arch Linux'\n", nullptr, "Arch Linux"},
        {"ID=x\n", nullptr, "Linux"},
        {nullptr, "PRETTY_NAME=\"Ubuntu 24.04 LTS\"\n", "Ubuntu 24.04 LTS"},
        {nullptr, nullptr, "Linux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(tree.path("etc/os-release"));
        QFile::remove(tree.path("usr/lib/os-release"));
        if (c.etc) tree.write("etc/os-release", c.etc);
        if (c.usrLib) tree.write("usr/lib/os-release", c.usrLib);
        EXPECT_EQ(linuxSystemName(sources()), c.name);
    }
}

TEST_F(LinuxProbeTest, GraphicsDevicesFromDrmNamedByThePciDatabase)
{
    tree.write("usr/share/misc/pci.ids", "# comment\n"
                                         "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                                         "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
                                         "\t\t1002 0e3a  Radeon RX 6900 XT\n"
                                         "8086  Intel Corporation\n"
                                         "\t4680  AlderLake-S GT1\n"
                                         "10de  NVIDIA Corporation\n"
                                         "C 03  Display controller\n");
    auto pciCard = [&](const char* device, const char* vendor, const char* id, const char* driver) {
        const QString dir = QStringLiteral("sys/devices/pci0000:00/") + device;
        tree.write(dir + "/vendor", QByteArray(vendor) + "\n");
        tree.write(dir + "/device", QByteArray(id) + "\n");
        tree.mkdir(QStringLiteral("sys/bus/pci/drivers/") + driver);
        tree.symlink(dir + "/driver", tree.path(QStringLiteral("sys/bus/pci/drivers/") + driver));
        return dir;
    };
    const QString amd = pciCard("0000:03:00.0", "0x1002", "0x73bf", "amdgpu");
    tree.write(amd + "/mem_info_vram_total", "17163091968\n");
    const QString intel = pciCard("0000:00:02.0", "0x8086", "0x4680", "i915");
    const QString nvidia = pciCard("0000:01:00.0", "0x10de", "0x2484", "nvidia");
    const QString unknownVendor = pciCard("0000:04:00.0", "0x1af4", "0x1050", "virtio-pci");
    // As sysfs lays it out: /sys/class/drm/<name> -> <device>/drm/<name>, whose "device" leads back to the device.
    auto drm = [&](const char* name, const QString& device) {
        const QString node = device + "/drm/" + name;
        tree.symlink(node + "/device", tree.path(device));
        tree.symlink(QStringLiteral("sys/class/drm/") + name, tree.path(node));
    };
    drm("card0", intel);
    drm("card1", amd);
    drm("card2", nvidia);
    drm("card10", unknownVendor);
    drm("card3", amd);                                        // the same device again
    drm("card1-DP-1", amd);                                   // a connector, not a card
    tree.write("sys/class/drm/renderD128/dev", "226:128\n");  // a render node, not a card
    tree.mkdir("sys/bus/platform/drivers/simple-framebuffer");
    tree.symlink("sys/devices/platform/simple-framebuffer.0/driver",
                 tree.path("sys/bus/platform/drivers/simple-framebuffer"));
    drm("card4", "sys/devices/platform/simple-framebuffer.0");
    tree.mkdir("sys/bus/platform/drivers/asahi");
    tree.symlink("sys/devices/platform/gpu/driver", tree.path("sys/bus/platform/drivers/asahi"));
    drm("card5", "sys/devices/platform/gpu");

    LinuxProbeSources s = sources();
    // Drivers without a sysfs figure are asked through their PCI ids (as the Vulkan loader would answer): the
    // integrated Intel device shares the system's memory, the NVIDIA one has 8 GiB of its own, the virtual one is
    // known to nobody; amdgpu's own figure is never asked.
    std::vector<std::pair<quint32, quint32>> asked;
    s.gpuMemoryQuery = [&asked](quint32 vendor, quint32 device) -> GPUMemoryAnswer {
        asked.emplace_back(vendor, device);
        if (vendor == 0x8086) return {GPUMemoryAnswer::Kind::shared, 0};
        if (vendor == 0x10de && device == 0x2484) return {GPUMemoryAnswer::Kind::own, 8 * 1073741824LL};
        return {};
    };
    const std::vector<GPUDevice> expected{
        {"Intel Corporation AlderLake-S GT1", std::nullopt},
        {"AMD/ATI Radeon RX 6800/6800 XT / 6900 XT", 17163091968},
        {"NVIDIA Corporation", 8 * 1073741824LL},  // a device the database does not list: the vendor alone
        {"asahi", std::nullopt, true},             // no PCI ids: the driver names it; nothing tells its memory
        {"GPU 1af4:1050", std::nullopt, true},     // a vendor the database does not list: the ids
    };
    EXPECT_EQ(linuxGraphicsDevices(s), expected);
    EXPECT_EQ(asked, (std::vector<std::pair<quint32, quint32>>{{0x8086, 0x4680}, {0x10de, 0x2484}, {0x1af4, 0x1050}}));
    EXPECT_EQ(probeMachineProfile(s).gpus, expected);
    EXPECT_FALSE(probeMachineProfile(s).gpuCores);

    s.pciIds = tree.path("no/pci.ids");
    EXPECT_EQ(linuxGraphicsDevices(s).front().name, "GPU 8086:4680");
}

TEST_F(LinuxProbeTest, ArmMachinesAreAppleSiliconOnlyWithAnAppleDeviceTree)
{
    tree.write("proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 48.00\n");  // no model name on ARM
    tree.write("sys/firmware/devicetree/base/model", QByteArray("Apple MacBook Pro (14-inch, M1 Max, 2021)") + '\0');
    tree.write("sys/firmware/devicetree/base/compatible",
               QByteArray("apple,j314c") + '\0' + "apple,arm-platform" + '\0');
    LinuxProbeSources s = sources();
    s.machine = "aarch64";
    MachineProfile p = probeMachineProfile(s);
    EXPECT_EQ(p.chipName, "Apple MacBook Pro (14-inch, M1 Max, 2021)");
    EXPECT_EQ(p.arch, MachineArch::appleSilicon);
    EXPECT_EQ(p.memoryBandwidthGBs, 400);
    EXPECT_TRUE(p.hasProResHardware);

    tree.write("sys/firmware/devicetree/base/compatible",
               QByteArray("raspberrypi,4-model-b") + '\0' + "brcm,bcm2711" + '\0');
    p = probeMachineProfile(s);
    EXPECT_EQ(p.arch, MachineArch::aarch64);
    EXPECT_FALSE(p.memoryBandwidthGBs);
    EXPECT_FALSE(p.hasProResHardware);

    s.machine = "riscv64";
    EXPECT_EQ(probeMachineProfile(s).arch, MachineArch::unknown);
}

TEST_F(LinuxProbeTest, NothingReadableGivesDefaults)
{
    QDir(tree.path("proc")).removeRecursively();
    LinuxProbeSources s = sources();
    s.home = tree.path("no/such/folder");
    const MachineProfile p = probeMachineProfile(s);
    EXPECT_EQ(p.chipName, "Unknown processor");
    EXPECT_EQ(p.memoryBytes, 0);
    EXPECT_EQ(p.diskFreeBytes, 0);
    EXPECT_EQ(p.diskTotalBytes, 0);
}

// Hybrid processors list their two kinds of cores under /sys/devices: the atom cores are the efficiency cores.
TEST_F(LinuxProbeTest, HybridCoresFromTheKernelsCoreLists)
{
    LinuxProbeSources s = sources();
    s.info.onlineCores = 16;
    tree.write("sys/devices/cpu_core/cpus", "0-7\n");
    tree.write("sys/devices/cpu_atom/cpus", "8-11,12-15\n");
    MachineProfile p = probeMachineProfile(s);
    EXPECT_EQ(p.performanceCores, 8);
    EXPECT_EQ(p.efficiencyCores, 8);
    EXPECT_EQ(p.totalCores, 16);

    // One list missing or unreadable: not hybrid.
    tree.write("sys/devices/cpu_atom/cpus", "eight\n");
    p = probeMachineProfile(s);
    EXPECT_EQ(p.performanceCores, 16);
    EXPECT_EQ(p.efficiencyCores, 0);
    QFile::remove(tree.path("sys/devices/cpu_atom/cpus"));
    EXPECT_EQ(probeMachineProfile(s).efficiencyCores, 0);

    const std::pair<const char*, std::optional<qint64>> lists[] = {
        {"0-3,8,10-11", 7},    {"5", 1},
        {"0-15\n", 16},        {"", std::nullopt},
        {"3-1", std::nullopt}, {"1-2-3", std::nullopt},
        {"a-b", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto& [list, count] : lists) EXPECT_EQ(cpuListCount(QString::fromLatin1(list)), count) << list;
}

// H.265 decoding is "present" only where a render node's driver says so; where the system cannot tell, unknown.
TEST_F(LinuxProbeTest, HardwareH265DecodingOnlyWhereADriverSaysSo)
{
    using Answer = std::optional<bool>;
    struct Case {
        const char* name;
        std::vector<Answer> nodes;  // renderD128, renderD129, ...
        Answer expected;
    };
    const Case cases[] = {
        {"no render node", {}, std::nullopt},
        {"a node that decodes it", {true}, true},
        {"every node answers no", {false, false}, false},
        {"one node cannot tell", {false, std::nullopt}, std::nullopt},
        {"one node decodes it, another cannot tell", {std::nullopt, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(tree.path("dev")).removeRecursively();
        answers.clear();
        tree.mkdir("dev/dri");
        tree.write("dev/dri/card0", "");  // not a render node
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            const QString node = QStringLiteral("dev/dri/renderD%1").arg(128 + i);
            tree.write(node, "");
            answers.insert(tree.path(node), c.nodes[i]);
        }
        EXPECT_EQ(probeMachineProfile(sources()).hasHardwareH265Decode, c.expected);
    }
    // The VA-API query refuses what is not a character device, and a node that is missing.
    tree.write("dev/dri/renderD200", "");
    EXPECT_FALSE(vaapiDecodesHevcMain(tree.path("dev/dri/renderD200")));
    EXPECT_FALSE(vaapiDecodesHevcMain(tree.path("dev/dri/renderD201")));
}

// On ARM the processor is named from its cores (util-linux's table when lscpu is there), not from the board.
TEST_F(LinuxProbeTest, ArmProcessorIsNamedByItsCores)
{
    tree.write("proc/cpuinfo", "processor\t: 0\nCPU implementer\t: 0x41\nCPU part\t: 0xd08\n");
    for (const char* list : {"possible", "present", "online"})
        tree.write(QStringLiteral("sys/devices/system/cpu/") + QLatin1String(list), "0\n");
    tree.write("sys/firmware/devicetree/base/model", QByteArray("Raspberry Pi 4 Model B Rev 1.4") + '\0');
    LinuxProbeSources s = sources();
    s.machine = "aarch64";
    // lscpu is started, which the program does only off the main thread.
    const QString chip = std::async(std::launch::async, [&s] { return probeMachineProfile(s).chipName; }).get();
    if (QFile::exists(QStringLiteral("/usr/bin/lscpu")))
        EXPECT_EQ(chip, "ARM Cortex-A72");
    else
        EXPECT_EQ(chip, "ARM part 0xd08");
}

TEST(LinuxProbe, ThisMachineAnswers)
{
    const MachineProfile p = probeMachineProfile();
    EXPECT_FALSE(p.chipName.isEmpty());
    EXPECT_GT(p.totalCores, 0);
    EXPECT_GT(p.memoryBytes, 0);
    EXPECT_EQ(p.macOSVersion, "0.0");
    EXPECT_EQ(p.platform, SoftwarePlatform::linuxOS);
    EXPECT_TRUE(p.systemName);
    EXPECT_TRUE(p.kernelVersion);
}

}  // namespace
}  // namespace tc
