// The processor's own name from the kernel's description of it, for every kind of processor the program may run on.

#include "core/diagnostics/diagnostic_bundle.h"
#include "core/diagnostics/system_info.h"
#include "core/processor_identity.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <future>

namespace tc {
namespace {

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(TC_FIXTURES_DIR "/processor/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A tree with proc/cpuinfo, the CPU lists lscpu wants and, when given, the device tree's model.
struct MachineTree {
    explicit MachineTree(const QByteArray& cpuinfo, const QByteArray& deviceTreeModel = {})
    {
        write(dir.file(QStringLiteral("proc/cpuinfo")), cpuinfo);
        for (const char* list : {"possible", "present", "online"})
            write(dir.file(QStringLiteral("sys/devices/system/cpu/") + QLatin1String(list)), "0-1\n");
        if (!deviceTreeModel.isEmpty())
            write(dir.file(QStringLiteral("sys/firmware/devicetree/base/model")), deviceTreeModel);
    }
    ProcessorSources sources(bool withTable = true) const
    {
        ProcessorSources s;
        s.proc = dir.file(QStringLiteral("proc"));
        s.sys = dir.file(QStringLiteral("sys"));
        s.lscpuSysroot = dir.path();
        if (!withTable) s.lscpu.clear();
        return s;
    }
    test::TempDir dir;
};

TEST(ProcessorIdentity, NamesEveryKindOfProcessorFromCpuinfo)
{
    struct Case {
        const char* file;
        const char* maker;
        const char* shown;
    };
    const Case cases[] = {
        {"amd-ryzen.cpuinfo", "AMD", "AMD Ryzen 7 7840U w/ Radeon 780M Graphics"},
        {"intel-core.cpuinfo", "Intel", "11th Gen Intel Core i7-1165G7 @ 2.80GHz"},
        {"arm64-cortex-a72.cpuinfo", "ARM", "ARM part 0xd08"},  // without util-linux's table
        {"riscv-u74.cpuinfo", "sifive", "sifive u74-mc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ProcessorIdentity p = parseCpuInfo(fixture(c.file));
        EXPECT_EQ(p.maker, QString::fromLatin1(c.maker));
        EXPECT_EQ(p.displayName(), QString::fromLatin1(c.shown));
        const MachineTree tree(fixture(c.file));
        EXPECT_EQ(readProcessorIdentity(tree.sources(false)).displayName(), QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(parseCpuInfo("processor\t: 0\nisa\t: rv64imac\n").displayName(), "RISC-V");
    EXPECT_EQ(parseCpuInfo("processor\t: 0\nvendor_id\t: HygonGenuine\nmodel name\t: C86 3250\n").displayName(),
              "Hygon C86 3250");
    EXPECT_EQ(parseCpuInfo("vendor_id\t: AuthenticAMD\n").displayName(), "AMD processor");
    EXPECT_EQ(parseCpuInfo("").displayName(), "Unknown processor");
    EXPECT_EQ(parseCpuInfo("CPU implementer\t: 0x41\nCPU part\t: 0xd03\n\nCPU implementer\t: 0x41\nCPU part\t: 0xd08\n")
                  .displayName(),
              "ARM part 0xd03 / 0xd08");
}

TEST(ProcessorIdentity, ArmCoresAreNamedByUtilLinuxsTableAndTheMachineByItsDeviceTree)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/lscpu"))) GTEST_SKIP() << "lscpu (util-linux) is not installed";
    const MachineTree tree(fixture("arm64-cortex-a72.cpuinfo"), QByteArray("Raspberry Pi 4 Model B Rev 1.4\0", 31));
    // lscpu is started, which the program does only off the main thread.
    const auto offMain = [](const ProcessorSources& s) {
        return std::async(std::launch::async, [s] { return readProcessorIdentity(s); }).get();
    };
    const ProcessorIdentity p = offMain(tree.sources());
    EXPECT_EQ(p.maker, "ARM");
    EXPECT_EQ(p.model, "Cortex-A72");
    EXPECT_EQ(p.displayName(), "ARM Cortex-A72");
    EXPECT_EQ(p.machine, "Raspberry Pi 4 Model B Rev 1.4");

    // A board whose processor says nothing is shown by its model.
    const MachineTree bare(QByteArray("processor\t: 0\n"), QByteArray("Acme Board\0", 11));
    EXPECT_EQ(offMain(bare.sources()).displayName(), "Acme Board");
}

TEST(ProcessorIdentity, LscpuOutputOfOneOrSeveralKindsOfCores)
{
    const auto one = parseLscpuJson(R"({"lscpu": [{"field": "Vendor ID:", "data": "ARM"},
        {"field": "Model name:", "data": "Cortex-A72"}]})");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->displayName(), "ARM Cortex-A72");
    // Newer versions nest the models under the vendor; a core the table does not know reads "-".
    const auto two = parseLscpuJson(R"({"lscpu": [{"field": "Vendor ID:", "data": "Qualcomm", "children": [
        {"field": "Model name:", "data": "Kryo-4XX-Silver"}, {"field": "Model name:", "data": "-"},
        {"field": "Model name:", "data": "Kryo-4XX-Gold"}]}]})");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->displayName(), "Qualcomm Kryo-4XX-Silver / Kryo-4XX-Gold");
    EXPECT_FALSE(parseLscpuJson(R"({"lscpu": [{"field": "Model name:", "data": "-"}]})"));
    EXPECT_FALSE(parseLscpuJson("not json"));
}

// The diagnostic bundle and its text name the processor, not a family: an AMD machine is not "Intel".
TEST(ProcessorIdentity, DiagnosticBundleNamesTheProcessor)
{
    const MachineTree amd(fixture("amd-ryzen.cpuinfo"));
    SystemInfoFiles files;
    files.productName = amd.dir.file(QStringLiteral("missing"));
    files.processor = amd.sources(false);
    EXPECT_EQ(readSystemInfo(files).cpuType, "AMD Ryzen 7 7840U w/ Radeon 780M Graphics");

    // Without a DMI product name the machine is the device tree's model.
    const MachineTree arm(fixture("arm64-cortex-a72.cpuinfo"), QByteArray("Raspberry Pi 4 Model B Rev 1.4\0", 31));
    files.processor = arm.sources(false);
    const DiagnosticSystemInfo info = readSystemInfo(files);
    EXPECT_EQ(info.cpuType, "ARM part 0xd08");
    EXPECT_EQ(info.hardwareModel, "Raspberry Pi 4 Model B Rev 1.4");

    DiagnosticBundle bundle;
    bundle.cpuType = readSystemInfo(SystemInfoFiles{.processor = amd.sources(false)}).cpuType;
    EXPECT_TRUE(bundle.textReport().contains(QStringLiteral("CPU: AMD Ryzen 7 7840U w/ Radeon 780M Graphics")));
}

}  // namespace
}  // namespace tc
