#include "fake_firewalld.h"

#include "core/security/host_firewall.h"
#include "core/security/linux_security_checks.h"
#include "platform/clock.h"
#include "tests/support/manual_clock.h"
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"
#include "tests/telemetry/fixture_tree.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <future>

namespace tc {
namespace {

using S = FeatureState;
const QByteArray kGuid = "8be4df61-93ca-11d2-aa0d-00e098032b8c";

// Only the files under `root`: no bus, no filter.
HostFirewallReader filesOnly(const QString& root)
{
    HostFirewallReader::Sources s;
    s.root = root;
    return HostFirewallReader(s);
}

// The English of each looked-up text.
QStringList englishOf(const std::vector<LookedUpText>& texts)
{
    QStringList out;
    for (const LookedUpText& t : texts) out << t.english();
    return out;
}

// An EFI variable as efivarfs shows it: four attribute bytes, then the value.
QByteArray efiVariable(char value) { return QByteArray("\x06\x00\x00\x00", 4) + value; }

TEST(LinuxSecureBoot, ReadFromTheFirmwareVariables)
{
    struct Case {
        const char* name;
        std::function<void(const test::FixtureTree&)> setUp;
        S state;
        const char* note;
    };
    const Case cases[] = {
        {"no sysfs", [](const test::FixtureTree&) {}, S::unknown, "Unable to determine Secure Boot status"},
        {"legacy boot", [](const test::FixtureTree& t) { t.mkdir("sys/firmware/acpi"); }, S::inactive,
         "This computer started without UEFI, so Secure Boot is not in use"},
        {"on",
         [](const test::FixtureTree& t) { t.write("sys/firmware/efi/efivars/SecureBoot-" + kGuid, efiVariable(1)); },
         S::active, "Only signed boot loaders and kernels can start"},
        {"off",
         [](const test::FixtureTree& t) {
             t.write("sys/firmware/efi/efivars/SecureBoot-" + kGuid, efiVariable(0));
             t.write("sys/firmware/efi/efivars/SetupMode-" + kGuid, efiVariable(0));
         },
         S::inactive, "Secure Boot is off"},
        {"setup mode",
         [](const test::FixtureTree& t) {
             t.write("sys/firmware/efi/efivars/SecureBoot-" + kGuid, efiVariable(0));
             t.write("sys/firmware/efi/efivars/SetupMode-" + kGuid, efiVariable(1));
         },
         S::inactive, "Secure Boot is off: the firmware is in setup mode"},
        {"older sysfs form",
         [](const test::FixtureTree& t) { t.write("sys/firmware/efi/vars/SecureBoot-" + kGuid + "/data", "\x01"); },
         S::active, "Only signed boot loaders and kernels can start"},
        {"firmware without the variable",
         [](const test::FixtureTree& t) { t.write("sys/firmware/efi/efivars/BootOrder-" + kGuid, efiVariable(0)); },
         S::inactive, "The firmware does not offer Secure Boot"},
        {"variables not mounted", [](const test::FixtureTree& t) { t.mkdir("sys/firmware/efi/efivars"); }, S::unknown,
         "Unable to determine Secure Boot status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FixtureTree tree;
        c.setUp(tree);
        const LinuxSecurityReading r = readSecureBoot(tree.path());
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.note.english(), c.note);
        EXPECT_EQ(r.technicalName.english(), "Secure Boot");
    }
}

TEST(LinuxMandatoryAccessControl, SELinuxOrAppArmor)
{
    struct Case {
        const char* name;
        std::function<void(const test::FixtureTree&)> setUp;
        S state;
        const char* technicalName;
        const char* note;
    };
    const auto apparmorOn = [](const test::FixtureTree& t) {
        t.write("sys/module/apparmor/parameters/enabled", "Y\n");
    };
    const Case cases[] = {
        {"SELinux enforcing", [](const test::FixtureTree& t) { t.write("sys/fs/selinux/enforce", "1"); }, S::active,
         "SELinux", "SELinux enforces its policy"},
        {"SELinux permissive", [](const test::FixtureTree& t) { t.write("sys/fs/selinux/enforce", "0"); }, S::inactive,
         "SELinux", "SELinux is permissive: it logs what its policy would block but blocks nothing"},
        {"AppArmor off", [](const test::FixtureTree& t) { t.write("sys/module/apparmor/parameters/enabled", "N\n"); },
         S::inactive, "AppArmor", "AppArmor is turned off"},
        {"AppArmor profiles readable",
         [&](const test::FixtureTree& t) {
             apparmorOn(t);
             t.write("sys/kernel/security/apparmor/profiles",
                     "/usr/bin/man (enforce)\nnvidia_modprobe (enforce)\n/usr/sbin/cupsd (complain)\n");
         },
         S::active, "AppArmor", "AppArmor enforces 2 of 3 loaded profiles"},
        {"AppArmor complain only",
         [&](const test::FixtureTree& t) {
             apparmorOn(t);
             t.write("sys/kernel/security/apparmor/profiles", "/usr/sbin/cupsd (complain)\n");
         },
         S::inactive, "AppArmor", "AppArmor profiles are loaded in complain mode only: nothing is blocked"},
        {"AppArmor without profiles",
         [&](const test::FixtureTree& t) {
             apparmorOn(t);
             t.write("sys/kernel/security/apparmor/profiles", "");
         },
         S::inactive, "AppArmor", "AppArmor is on, but no profile is loaded"},
        {"AppArmor list needs root, profiles loaded at start-up",
         [&](const test::FixtureTree& t) {
             apparmorOn(t);
             t.symlink("etc/systemd/system/sysinit.target.wants/apparmor.service",
                       "/lib/systemd/system/apparmor.service");
         },
         S::active, "AppArmor", "AppArmor is on and loads its profiles at start-up"},
        {"AppArmor list needs root, nothing loads it", apparmorOn, S::unknown, "AppArmor",
         "AppArmor is on; which profiles are loaded needs administrator rights to read"},
        {"neither", [](const test::FixtureTree& t) { t.mkdir("sys/module/ext4"); }, S::inactive,
         "Mandatory access control", "No mandatory access control (AppArmor or SELinux) is in force"},
        {"no sysfs", [](const test::FixtureTree&) {}, S::unknown, "Mandatory access control",
         "Unable to determine app confinement status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FixtureTree tree;
        c.setUp(tree);
        const LinuxSecurityReading r = readMandatoryAccessControl(tree.path());
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.technicalName.english(), c.technicalName);
        EXPECT_EQ(r.note.english(), c.note);
    }
}

// A machine's block devices as sysfs shows them, and its mount table.
class DiskEncryptionTest : public ::testing::Test {
protected:
    test::FixtureTree tree;

    // A block device folder under /sys/devices/virtual/block (dm-*) or /sys/devices/pci/... (disks), reachable by
    // number under /sys/dev/block and by name under /sys/class/block.
    QString device(const QString& name, const QString& majorMinor, const QString& dmUuid = {},
                   const QStringList& slaves = {})
    {
        const QString dir =
            (name.startsWith("dm-") ? "sys/devices/virtual/block/" : "sys/devices/pci0000:00/block/") + name;
        tree.write(dir + "/dev", (majorMinor + "\n").toUtf8());
        if (!dmUuid.isEmpty()) tree.write(dir + "/dm/uuid", (dmUuid + "\n").toUtf8());
        tree.mkdir(dir + "/slaves");
        for (const QString& slave : slaves)
            tree.symlink(dir + "/slaves/" + slave, tree.path("sys/class/block/" + slave));
        tree.symlink("sys/dev/block/" + majorMinor, tree.path(dir));
        tree.symlink("sys/class/block/" + name, tree.path(dir));
        return dir;
    }
    void mounts(const QByteArray& text) { tree.write("proc/self/mountinfo", text); }
    LinuxSecurityReading read(const QString& home = "/home/ann") { return readDiskEncryption(tree.path(), home); }
};

TEST_F(DiskEncryptionTest, LvmOnLuksHoldingRootAndHomeIsEncrypted)
{
    device("vda", "254:0");
    device("vda2", "254:2");
    device("dm-0", "253:0", "CRYPT-LUKS2-0f1e2d3c-luks-0f1e2d3c", {"vda2"});
    device("dm-1", "253:1", "LVM-abcdef", {"dm-0"});
    mounts("27 1 253:1 / / rw,relatime shared:1 - ext4 /dev/mapper/vg-root rw\n"
           "21 27 0:20 / /proc rw,relatime shared:12 - proc proc rw\n");
    const LinuxSecurityReading r = read();
    EXPECT_EQ(r.state, S::active);
    EXPECT_EQ(r.note.english(), "The system disk, with the home folder, is encrypted");
    EXPECT_EQ(r.technicalName.english(), "dm-crypt");
}

TEST_F(DiskEncryptionTest, EachMountCountsAndUnknownDevicesStayUnknown)
{
    device("vda", "254:0");
    device("sda3", "8:3");
    device("nvme0n1p2", "259:2");
    device("dm-0", "253:0", "CRYPT-LUKS2-aaaa-cryptroot", {"nvme0n1p2"});
    device("dm-2", "253:2", "CRYPT-PLAIN-swap", {"sda3"});
    tree.mkdir("dev/mapper");
    tree.write("dev/dm-0", "");
    tree.symlink("dev/mapper/cryptroot", "../dm-0");
    struct Case {
        const char* name;
        QByteArray mountinfo;
        S state;
        const char* note;
    };
    const Case cases[] = {
        {"plain disk", "27 1 254:0 / / rw - ext4 /dev/vda rw\n", S::inactive, "Disk encryption is not enabled"},
        {"encrypted root, plain home",
         "27 1 253:0 / / rw - ext4 /dev/mapper/cryptroot rw\n"
         "40 27 8:3 / /home rw - ext4 /dev/sda3 rw\n",
         S::inactive, "The home folder is not on an encrypted disk"},
        {"both encrypted",
         "27 1 253:0 / / rw - ext4 /dev/mapper/cryptroot rw\n"
         "40 27 253:2 / /home rw - ext4 /dev/mapper/home rw\n",
         S::active, "The system and home file systems are on encrypted disks"},
        {"a mount on /home/annex does not hold /home/ann",
         "27 1 253:0 / / rw - ext4 /dev/mapper/cryptroot rw\n"
         "40 27 8:3 / /home/annex rw - ext4 /dev/sda3 rw\n",
         S::active, "The system disk, with the home folder, is encrypted"},
        {"btrfs by its device file", "27 1 0:31 /@ / rw - btrfs /dev/mapper/cryptroot rw\n", S::active,
         "The system disk, with the home folder, is encrypted"},
        {"eCryptfs home on a plain disk",
         "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
         "50 27 0:52 /home/.ecryptfs/ann/.Private /home/ann rw - ecryptfs "
         "/home/.ecryptfs/ann/.Private rw\n",
         S::inactive, "The home folder is encrypted, the system disk is not"},
        {"ZFS", "27 1 0:40 / / rw - zfs rpool/ROOT/debian rw\n", S::unknown, "Unable to determine encryption status"},
        {"no mount table", "", S::unknown, "Unable to determine encryption status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mounts(c.mountinfo);
        const LinuxSecurityReading r = read();
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.note.english(), c.note);
    }
}

TEST_F(DiskEncryptionTest, MountPointsWithSpacesAreUnescaped)
{
    device("vda", "254:0");
    device("dm-0", "253:0", "CRYPT-LUKS2-x", {"vda"});
    device("sdb1", "8:17");
    mounts("27 1 253:0 / / rw - ext4 /dev/dm-0 rw\n"
           "60 27 8:17 / /home/my\\040files rw - ext4 /dev/sdb1 rw\n");
    EXPECT_EQ(read("/home/my files").state, S::inactive);
    EXPECT_EQ(read("/home/my").state, S::active);
}

TEST(LinuxMalwareScanner, ClamAVSignaturesAndScanner)
{
    test::FixtureTree tree;
    ManualClock clock(QDateTime::fromSecsSinceEpoch(1710415989 + 3 * 86400, Qt::UTC));
    const LinuxSecurityChecks checks(clock, tree.path(), "/home/ann", filesOnly(tree.path()));

    // Nothing installed: both features are off, not unknown.
    for (const SecurityFeature& f : {checks.malwareProtection(), checks.threatRemoval()}) {
        EXPECT_EQ(f.state, S::inactive);
        EXPECT_EQ(f.stateText(), "Not installed");
        EXPECT_EQ(f.technicalNote.english(), "No malware scanner is installed");
        EXPECT_EQ(f.freshnessStatus, FreshnessStatus::unknown);
    }
    EXPECT_FALSE(readClamAVSignatures(tree.path()));

    QByteArray header = "ClamAV-VDB:14 Mar 2024 07-33 -0400:27213:2054011:90:0123456789abcdef:x:raynman:1710415989";
    header.append(QByteArray(512 - header.size(), ' '));
    tree.write("var/lib/clamav/daily.cld", header + QByteArray(4096, 'z'));
    tree.write("var/lib/clamav/main.cvd", "ClamAV-VDB:older");
    tree.write("usr/bin/freshclam", "");
    const auto signatures = readClamAVSignatures(tree.path());
    ASSERT_TRUE(signatures);
    EXPECT_EQ(signatures->version, "daily 27213");
    EXPECT_EQ(signatures->lastUpdate, QDateTime::fromSecsSinceEpoch(1710415989, Qt::UTC));

    const SecurityFeature malware = checks.malwareProtection();
    EXPECT_EQ(malware.state, S::active);
    EXPECT_FALSE(malware.stateText());
    EXPECT_EQ(malware.technicalName, "ClamAV");
    EXPECT_EQ(malware.version, "daily 27213");
    EXPECT_EQ(malware.freshnessStatus, FreshnessStatus::current);
    EXPECT_EQ(malware.technicalNote.english(), "ClamAV signatures, kept up to date by freshclam");
    // Signatures without a scanner to use them remove nothing.
    EXPECT_EQ(checks.threatRemoval().state, S::inactive);

    tree.write("usr/bin/clamscan", "");
    const SecurityFeature removal = checks.threatRemoval();
    EXPECT_EQ(removal.state, S::active);
    EXPECT_EQ(removal.technicalName, "ClamAV (clamscan)");
    clock.advance(std::chrono::hours(24 * 40));
    EXPECT_EQ(checks.threatRemoval().freshnessStatus, FreshnessStatus::older);

    // A header without a date: the file's modification time.
    tree.write("var/lib/clamav/daily.cld", "not a header");
    const auto undated = readClamAVSignatures(tree.path());
    ASSERT_TRUE(undated);
    EXPECT_TRUE(undated->version.isEmpty());
    EXPECT_TRUE(undated->lastUpdate);
}

class HostFirewallTest : public ::testing::Test {
protected:
    test::FixtureTree tree;
    HostFirewallReader::Sources sources(std::optional<bool> ownFilter = std::nullopt)
    {
        HostFirewallReader::Sources s;
        s.root = tree.path();
        s.ownFilter = [ownFilter] { return ownFilter; };
        return s;
    }
};

TEST_F(HostFirewallTest, FilesAndOurFilter)
{
    EXPECT_EQ(HostFirewallReader(sources()).read().state, S::inactive);
    EXPECT_EQ(HostFirewallReader(sources()).read().note.english(), "No firewall is set up");

    tree.write("etc/ufw/ufw.conf", "# /etc/ufw/ufw.conf\nENABLED=no\nLOGLEVEL=low\n");
    HostFirewallState s = HostFirewallReader(sources()).read();
    EXPECT_EQ(s.state, S::inactive);
    EXPECT_EQ(s.note.english(), "ufw is installed but turned off");

    tree.write("etc/ufw/ufw.conf", "ENABLED=\"yes\"\n");
    s = HostFirewallReader(sources(false)).read();
    EXPECT_EQ(s.state, S::active);
    EXPECT_EQ(s.note.english(), "ufw is enabled");
    EXPECT_EQ(englishOf(s.inForce), QStringList{"ufw"});

    tree.symlink("etc/systemd/system/sysinit.target.wants/nftables.service", "/lib/systemd/system/nftables.service");
    s = HostFirewallReader(sources(true)).read();
    EXPECT_EQ(englishOf(s.inForce), (QStringList{"TesmirControl filter", "ufw", "start-up rules"}));
    EXPECT_EQ(s.note.english(), "TesmirControl's filter applies your firewall rules; ufw is enabled; "
                                "nftables rules are loaded at start-up");

    QFile::remove(tree.path("etc/ufw/ufw.conf"));
    QFile::remove(tree.path("etc/systemd/system/sysinit.target.wants/nftables.service"));
    s = HostFirewallReader(sources(false)).read();
    EXPECT_EQ(s.state, S::inactive);
    EXPECT_EQ(s.note.english(), "TesmirControl's filter is installed but not running");
}

TEST_F(HostFirewallTest, UnreadableSourcesMakeItUnknownOnlyWhenNothingIsInForce)
{
    tree.write("etc/ufw/ufw.conf", "ENABLED=yes\n");
    QFile(tree.path("etc/ufw/ufw.conf")).setPermissions(QFileDevice::WriteOwner);
    HostFirewallState alone;
    HostFirewallState withFilter;
    const bool ran = test::runWithFileModesEnforced([&] {
        alone = HostFirewallReader(sources()).read();
        withFilter = HostFirewallReader(sources(true)).read();
    });
    if (!ran) GTEST_SKIP() << "file modes cannot be enforced here";
    EXPECT_EQ(alone.state, S::unknown);
    EXPECT_EQ(alone.note.english(), "Unable to determine firewall status");
    EXPECT_EQ(withFilter.state, S::active);
}

class FirewalldBusTest : public HostFirewallTest {
protected:
    test::PrivateBus bus;
    QDBusConnection service = bus.connect(QStringLiteral("tc-firewalld"));
    QDBusConnection client = bus.connect(QStringLiteral("tc-reader"));
    test::FakeFirewalld firewalld;

    void SetUp() override
    {
        ASSERT_TRUE(bus.ok());
        ASSERT_TRUE(client.isConnected());
    }
    void publish()
    {
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/fedoraproject/FirewallD1"), &firewalld,
                                           QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.fedoraproject.FirewallD1")));
    }
    // Reads on a worker while this thread answers for the fake daemon.
    HostFirewallState read()
    {
        HostFirewallReader::Sources s = sources();
        s.systemBus = client;
        auto pending = std::async(std::launch::async, [s] { return HostFirewallReader(s).read(); });
        EXPECT_TRUE(
            test::pumpUntil([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return pending.get();
    }
};

TEST_F(FirewalldBusTest, StateOverTheBus)
{
    // Not on the bus and not installed: nothing to say.
    EXPECT_EQ(read().note.english(), "No firewall is set up");
    // Installed but not running: off (and the question does not start it).
    tree.write("usr/sbin/firewalld", "");
    HostFirewallState s = read();
    EXPECT_EQ(s.state, S::inactive);
    EXPECT_EQ(s.note.english(), "firewalld is installed but not running");

    publish();
    s = read();
    EXPECT_EQ(s.state, S::active);
    EXPECT_EQ(s.note.english(), "firewalld is running");
    EXPECT_EQ(englishOf(s.inForce), QStringList{"firewalld"});

    firewalld.stateValue = "FAILED";
    s = read();
    EXPECT_EQ(s.state, S::inactive);
    EXPECT_EQ(s.note.english(), "firewalld is not running (state FAILED)");
}

TEST_F(HostFirewallTest, FirewalldInstalledWithoutABusIsUnknown)
{
    tree.write("usr/sbin/firewalld", "");
    HostFirewallReader::Sources s = sources();
    s.systemBus = QDBusConnection(QStringLiteral("tc-never-connected"));
    EXPECT_EQ(HostFirewallReader(s).read().state, S::unknown);
}

// Whole machines: every check answers from what a user can read.
TEST(LinuxSecurityChecksTest, ProtectedAndBareMachines)
{
    ManualClock clock(QDateTime::fromSecsSinceEpoch(1710415989, Qt::UTC));
    {
        test::FixtureTree tree;
        tree.write("sys/firmware/efi/efivars/SecureBoot-" + kGuid, efiVariable(1));
        tree.write("sys/module/apparmor/parameters/enabled", "Y");
        tree.write("sys/kernel/security/apparmor/profiles", "/usr/bin/man (enforce)\n");
        tree.write("sys/devices/virtual/block/dm-0/dm/uuid", "CRYPT-LUKS2-abc");
        tree.symlink("sys/dev/block/253:0", tree.path("sys/devices/virtual/block/dm-0"));
        tree.write("proc/self/mountinfo", "27 1 253:0 / / rw - ext4 /dev/dm-0 rw\n");
        tree.write("etc/ufw/ufw.conf", "ENABLED=yes\n");
        tree.write("var/lib/clamav/daily.cvd", "ClamAV-VDB:x:27000:1:90:m:s:b:1710415989");
        tree.write("usr/bin/clamscan", "");
        const LinuxSecurityChecks checks(clock, tree.path(), "/home/ann", filesOnly(tree.path()));
        const SecurityStatus status = checks.checkAll();
        ASSERT_EQ(status.features.size(), 6u);
        for (const SecurityFeature& f : status.features) EXPECT_EQ(f.state, S::active) << f.humanName.toStdString();
        EXPECT_EQ(status.overallStatus, SecurityOverallStatus::protected_);
    }
    {
        test::FixtureTree tree;
        tree.mkdir("sys/firmware/acpi");
        tree.mkdir("sys/module/ext4");
        tree.write("sys/devices/pci0000:00/block/vda/dev", "254:0");
        tree.symlink("sys/dev/block/254:0", tree.path("sys/devices/pci0000:00/block/vda"));
        tree.write("proc/self/mountinfo", "27 1 254:0 / / rw - ext4 /dev/vda rw\n");
        const LinuxSecurityChecks checks(clock, tree.path(), "/home/ann", filesOnly(tree.path()));
        const SecurityStatus status = checks.checkAll();
        ASSERT_EQ(status.features.size(), 6u);
        // A machine where everything is readable and nothing is on: no feature is unknown.
        for (const SecurityFeature& f : status.features) EXPECT_EQ(f.state, S::inactive) << f.humanName.toStdString();
        EXPECT_EQ(status.overallStatus, SecurityOverallStatus::atRisk);
        EXPECT_EQ(status.summaryText(), "Critical security features are disabled. This computer may be vulnerable.");
    }
}

TEST(LinuxSecurityChecksTest, NoFeatureDescribesTheMac)
{
    test::FixtureTree tree;
    ManualClock clock;
    const LinuxSecurityChecks checks(clock, tree.path(), "/home/ann", filesOnly(tree.path()));
    for (const SecurityFeature& f : checks.checkAll().features) {
        for (const QString& text : {f.humanName, f.humanDescription, f.technicalName, f.technicalNote.english()}) {
            EXPECT_FALSE(text.contains("Mac")) << text.toStdString();
            EXPECT_FALSE(text.contains("Apple")) << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace tc
