#include "core/security/linux_security_checks.h"

#include "platform/path_text.h"
#include "core/small_file.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

namespace {

constexpr const char* kGlobalVariableGuid = "8be4df61-93ca-11d2-aa0d-00e098032b8c";

QString sysfsText(const QString& path)
{
    const auto bytes = readSmallRegularFile(path, 64 * 1024);
    return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
}

bool existsOrLink(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The first `count` bytes of a regular file (opened without blocking, refused unless regular); none when it cannot
// be read.
std::optional<QByteArray> readFilePrefix(const QString& path, qsizetype count)
{
    const int fd = ::open(pathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(count);
        qsizetype filled = 0;
        while (filled < count) {
            const ssize_t n = ::read(fd, bytes.data() + filled, size_t(count - filled));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            filled += n;
        }
        bytes.resize(filled);
        ::close(fd);
        return bytes;
    }
    ::close(fd);
    return std::nullopt;
}

// The value byte of an EFI variable file: efivarfs puts four attribute bytes before the data.
std::optional<int> efiVariableByte(const QString& efi, const QString& name)
{
    const QString file = efi + QStringLiteral("/efivars/") + name + u'-' + QLatin1String(kGlobalVariableGuid);
    if (const auto bytes = readFilePrefix(file, 5); bytes && bytes->size() == 5) return int(quint8(bytes->at(4)));
    const QString legacy =
        efi + QStringLiteral("/vars/") + name + u'-' + QLatin1String(kGlobalVariableGuid) + QStringLiteral("/data");
    if (const auto bytes = readFilePrefix(legacy, 1); bytes && bytes->size() == 1) return int(quint8(bytes->at(0)));
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------------
// Mounts and block devices.

struct Mount {
    QString majorMinor;
    QString mountPoint;
    QString fsType;
    QString source;
};

// A mountinfo field with its octal escapes ("\040" for a space) resolved.
QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

std::vector<Mount> readMounts(const QString& root)
{
    std::vector<Mount> mounts;
    const auto text = readSmallRegularFile(root + QStringLiteral("/proc/self/mountinfo"), 8 * kSmallFileCap);
    if (!text) return mounts;
    for (const QByteArray& line : text->split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        if (fields.size() < 6 || dash < 6 || dash + 2 >= fields.size()) continue;
        mounts.push_back({QString::fromLatin1(fields[2]), unescapeMountField(fields[4]),
                          QString::fromUtf8(fields[dash + 1]), unescapeMountField(fields[dash + 2])});
    }
    return mounts;
}

// The mount that holds `path`: the longest mount point that is `path` or one of its parent folders; of equal ones
// the last listed (mounted last, so on top).
const Mount* mountOf(const std::vector<Mount>& mounts, const QString& path)
{
    const Mount* best = nullptr;
    for (const Mount& m : mounts) {
        const bool holds =
            m.mountPoint == QLatin1String("/") || path == m.mountPoint || path.startsWith(m.mountPoint + u'/');
        if (holds && (!best || m.mountPoint.size() >= best->mountPoint.size())) best = &m;
    }
    return best;
}

// The sysfs folder of a mount's block device: by its device number, else (file systems with an anonymous number,
// such as btrfs) by the device file it was mounted from.
std::optional<QString> blockDeviceFolder(const QString& root, const Mount& mount)
{
    if (!mount.majorMinor.startsWith(QLatin1String("0:"))) {
        const QString byNumber =
            QFileInfo(root + QStringLiteral("/sys/dev/block/") + mount.majorMinor).canonicalFilePath();
        if (!byNumber.isEmpty()) return byNumber;
    }
    if (mount.source.startsWith(QLatin1String("/dev/"))) {
        const QString device = QFileInfo(root + mount.source).canonicalFilePath();
        if (!device.isEmpty()) {
            const QString folder = QFileInfo(root + QStringLiteral("/sys/class/block/") + QFileInfo(device).fileName())
                                       .canonicalFilePath();
            if (!folder.isEmpty()) return folder;
        }
    }
    return std::nullopt;
}

// Whether a block device sits on dm-crypt: it is a dm-crypt target itself, or every device it is built on is.
bool onDmCrypt(const QString& folder, int depth = 0)
{
    if (depth > 16) return false;
    if (sysfsText(folder + QStringLiteral("/dm/uuid")).startsWith(QLatin1String("CRYPT-"))) return true;
    const QDir slaves(folder + QStringLiteral("/slaves"));
    const QStringList names = slaves.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    if (names.isEmpty()) return false;
    for (const QString& name : names) {
        const QString slave = QFileInfo(slaves.filePath(name)).canonicalFilePath();
        if (slave.isEmpty() || !onDmCrypt(slave, depth + 1)) return false;
    }
    return true;
}

enum class Encryption { encrypted, plain, unknown };

Encryption encryptionOf(const QString& root, const Mount& mount)
{
    if (mount.fsType == QLatin1String("ecryptfs")) return Encryption::encrypted;
    const auto folder = blockDeviceFolder(root, mount);
    if (!folder) return Encryption::unknown;
    return onDmCrypt(*folder) ? Encryption::encrypted : Encryption::plain;
}

void applyReading(SecurityFeature& f, const LinuxSecurityReading& r)
{
    f.state = r.state;
    f.technicalNote = r.note;
    f.setTechnicalName(r.technicalName);
    f.freshnessStatus = r.state == FeatureState::active ? FreshnessStatus::current : FreshnessStatus::unknown;
}

const char* const kScanners[] = {"/usr/sbin/clamd", "/usr/bin/clamdscan", "/usr/bin/clamscan"};

// A proper name, shown as it is in every language.
LookedUpText properName(const QString& name) { return LookedUpText::verbatim(name); }

// What the malware checks show when there is no scanner.
void noScanner(SecurityFeature& f)
{
    f.state = FeatureState::inactive;
    f.setTechnicalName(LookedUpText("security.technicalName.malwareScanner"));
    f.technicalNote = LookedUpText("security.note.scanner.none");
    f.notInstalled = true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

LinuxSecurityReading readSecureBoot(const QString& root)
{
    const LookedUpText name = properName(QStringLiteral("Secure Boot"));
    if (!existsOrLink(root + QStringLiteral("/sys/firmware"))) {
        return {FeatureState::unknown, LookedUpText("security.note.secureBoot.unknown"), name};
    }
    const QString efi = root + QStringLiteral("/sys/firmware/efi");
    if (!existsOrLink(efi)) {
        return {FeatureState::inactive, LookedUpText("security.note.secureBoot.noUefi"), name};
    }
    if (const auto secureBoot = efiVariableByte(efi, QStringLiteral("SecureBoot"))) {
        if (*secureBoot == 1) return {FeatureState::active, LookedUpText("security.note.secureBoot.on"), name};
        if (efiVariableByte(efi, QStringLiteral("SetupMode")) == 1)
            return {FeatureState::inactive, LookedUpText("security.note.secureBoot.setupMode"), name};
        return {FeatureState::inactive, LookedUpText("security.note.secureBoot.off"), name};
    }
    const QString variable = QStringLiteral("/SecureBoot-") + QLatin1String(kGlobalVariableGuid);
    const bool variablesListed =
        !QDir(efi + QStringLiteral("/efivars"))
             .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
             .isEmpty() ||
        !QDir(efi + QStringLiteral("/vars")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
    if (variablesListed && !existsOrLink(efi + QStringLiteral("/efivars") + variable) &&
        !existsOrLink(efi + QStringLiteral("/vars") + variable)) {
        return {FeatureState::inactive, LookedUpText("security.note.secureBoot.notOffered"), name};
    }
    return {FeatureState::unknown, LookedUpText("security.note.secureBoot.unknown"), name};
}

LinuxSecurityReading readMandatoryAccessControl(const QString& root)
{
    const QString enforce = root + QStringLiteral("/sys/fs/selinux/enforce");
    if (existsOrLink(enforce)) {
        const QString value = sysfsText(enforce);
        const LookedUpText name = properName(QStringLiteral("SELinux"));
        if (value == QLatin1String("1"))
            return {FeatureState::active, LookedUpText("security.note.selinux.enforcing"), name};
        if (value == QLatin1String("0"))
            return {FeatureState::inactive, LookedUpText("security.note.selinux.permissive"), name};
        return {FeatureState::unknown, LookedUpText("security.note.selinux.unknown"), name};
    }
    const QString enabled = root + QStringLiteral("/sys/module/apparmor/parameters/enabled");
    if (existsOrLink(enabled)) {
        const LookedUpText name = properName(QStringLiteral("AppArmor"));
        const QString value = sysfsText(enabled);
        if (value == QLatin1String("N"))
            return {FeatureState::inactive, LookedUpText("security.note.apparmor.off"), name};
        if (value != QLatin1String("Y"))
            return {FeatureState::unknown, LookedUpText("security.note.apparmor.unknown"), name};
        if (const auto list = readSmallRegularFile(root + QStringLiteral("/sys/kernel/security/apparmor/profiles"),
                                                   8 * kSmallFileCap)) {
            qint64 total = 0;
            qint64 enforced = 0;
            for (const QByteArray& line : list->split('\n')) {
                if (line.trimmed().isEmpty()) continue;
                ++total;
                if (line.trimmed().endsWith("(enforce)")) ++enforced;
            }
            if (enforced > 0)
                return {FeatureState::active,
                        LookedUpText("security.note.apparmor.enforces",
                                     {LookedUpText::arg(enforced), LookedUpText::arg(total)}),
                        name};
            if (total > 0) return {FeatureState::inactive, LookedUpText("security.note.apparmor.complainOnly"), name};
            return {FeatureState::inactive, LookedUpText("security.note.apparmor.noProfile"), name};
        }
        for (const char* target : {"sysinit.target.wants", "multi-user.target.wants"}) {
            if (existsOrLink(root + QStringLiteral("/etc/systemd/system/") + QLatin1String(target) +
                             QStringLiteral("/apparmor.service"))) {
                return {FeatureState::active, LookedUpText("security.note.apparmor.loadsAtStart"), name};
            }
        }
        return {FeatureState::unknown, LookedUpText("security.note.apparmor.needsAdmin"), name};
    }
    if (existsOrLink(root + QStringLiteral("/sys/module"))) {
        return {FeatureState::inactive, LookedUpText("security.note.confinement.none"),
                LookedUpText("security.technicalName.accessControl")};
    }
    return {FeatureState::unknown, LookedUpText("security.note.confinement.unknown"),
            LookedUpText("security.technicalName.accessControl")};
}

LinuxSecurityReading readDiskEncryption(const QString& root, const QString& home)
{
    const LookedUpText name = properName(QStringLiteral("dm-crypt"));
    const LookedUpText unknownNote("security.note.encryption.unknown");
    const std::vector<Mount> mounts = readMounts(root);
    const Mount* system = mountOf(mounts, QStringLiteral("/"));
    if (!system) return {FeatureState::unknown, unknownNote, name};
    const Mount* homeMount = home.isEmpty() ? system : mountOf(mounts, home);
    if (!homeMount) homeMount = system;
    const Encryption systemState = encryptionOf(root, *system);
    const bool separateHome = homeMount != system;
    const Encryption homeState = separateHome ? encryptionOf(root, *homeMount) : systemState;
    if (systemState == Encryption::encrypted && homeState == Encryption::encrypted) {
        return {FeatureState::active,
                separateHome ? LookedUpText("security.note.encryption.separate")
                             : LookedUpText("security.note.encryption.together"),
                name};
    }
    if (systemState == Encryption::plain && homeState == Encryption::plain)
        return {FeatureState::inactive, LookedUpText("security.note.encryption.none"), name};
    if (systemState == Encryption::plain && homeState == Encryption::encrypted)
        return {FeatureState::inactive, LookedUpText("security.note.encryption.homeOnly"), name};
    if (systemState == Encryption::encrypted && homeState == Encryption::plain)
        return {FeatureState::inactive, LookedUpText("security.note.encryption.homeNot"), name};
    return {FeatureState::unknown, unknownNote, name};
}

std::optional<MalwareSignatures> readClamAVSignatures(const QString& root)
{
    const QString folder = root + QStringLiteral("/var/lib/clamav/");
    for (const char* base : {"daily", "main"}) {
        for (const char* ext : {".cld", ".cvd"}) {
            const QString file = folder + QLatin1String(base) + QLatin1String(ext);
            const QFileInfo info(file);
            if (!info.isFile()) continue;
            MalwareSignatures s;
            s.updater = existsOrLink(root + QStringLiteral("/usr/bin/freshclam"));
            // "ClamAV-VDB:<build time, "14 Mar 2024 07-33
            // -0400">:<version>:<signatures>:<level>:<md5>:<signature>:<builder>:<seconds>"
            const QString header = QString::fromLatin1(readFilePrefix(file, 512).value_or(QByteArray())).trimmed();
            const QStringList fields = header.split(u':');
            if (fields.size() > 2 && fields[0] == QLatin1String("ClamAV-VDB")) {
                s.version = QLatin1String(base) + u' ' + fields[2].trimmed();
                bool ok = false;
                const qint64 seconds = fields.size() > 8 ? fields[8].trimmed().toLongLong(&ok) : 0;
                if (ok && seconds > 0) s.lastUpdate = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
            }
            if (!s.lastUpdate) {
                const QDateTime modified = info.lastModified().toUTC();
                if (modified.isValid()) s.lastUpdate = modified;
            }
            return s;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------------

LinuxSecurityChecks::LinuxSecurityChecks(const Clock& clock, QString root, QString home, HostFirewallReader firewall)
    : SecurityChecking(clock), root_(std::move(root)), home_(std::move(home)), firewall_(std::move(firewall))
{}

SecurityFeature LinuxSecurityChecks::malwareProtection() const
{
    SecurityFeature f = SecurityFeature::described(
        "Malware Protection", "Signatures that let a scanner recognise known malware",
        SecurityCategory::malwareProtection, "shield.fill", SecurityCheck::malwareProtection);
    const auto signatures = readClamAVSignatures(root_);
    if (!signatures) {
        noScanner(f);
        return f;
    }
    f.state = FeatureState::active;
    f.setTechnicalName(properName(QStringLiteral("ClamAV")));
    if (!signatures->version.isEmpty()) f.version = signatures->version;
    f.lastUpdateDate = signatures->lastUpdate;
    f.freshnessStatus = freshnessForLastUpdate(signatures->lastUpdate, clock_.now());
    f.technicalNote = signatures->updater ? LookedUpText("security.note.signatures.updated")
                                          : LookedUpText("security.note.signatures.noUpdater");
    return f;
}

SecurityFeature LinuxSecurityChecks::threatRemoval() const
{
    SecurityFeature f = SecurityFeature::described("Threat Removal", "Scans files and removes known malware it finds",
                                                   SecurityCategory::malwareProtection, "trash.slash.fill",
                                                   SecurityCheck::threatRemoval);
    QString scanner;
    for (const char* path : kScanners) {
        if (QFileInfo(root_ + QLatin1String(path)).isFile()) {
            scanner = QFileInfo(QLatin1String(path)).fileName();
            break;
        }
    }
    const auto signatures = readClamAVSignatures(root_);
    if (scanner.isEmpty()) {
        noScanner(f);
        return f;
    }
    f.setTechnicalName(LookedUpText::verbatim(QStringLiteral("ClamAV (") + scanner + u')'));
    if (!signatures) {
        f.state = FeatureState::inactive;
        f.technicalNote = LookedUpText("security.note.scanner.noSignatures");
        return f;
    }
    f.state = FeatureState::active;
    if (!signatures->version.isEmpty()) f.version = signatures->version;
    f.lastUpdateDate = signatures->lastUpdate;
    f.freshnessStatus = freshnessForLastUpdate(signatures->lastUpdate, clock_.now());
    f.technicalNote = scanner == QLatin1String("clamd") ? LookedUpText("security.note.scanner.daemon")
                                                        : LookedUpText("security.note.scanner.onRequest");
    return f;
}

SecurityFeature LinuxSecurityChecks::appVerification() const
{
    SecurityFeature f = SecurityFeature::described(
        "App Verification", "Confines programs to what their security profiles allow",
        SecurityCategory::malwareProtection, "checkmark.seal.fill", SecurityCheck::appVerification);
    applyReading(f, readMandatoryAccessControl(root_));
    return f;
}

SecurityFeature LinuxSecurityChecks::diskEncryption() const
{
    SecurityFeature f =
        SecurityFeature::described("Disk Encryption", "Encrypts the system and home file systems on disk",
                                   SecurityCategory::systemProtection, "lock.fill", SecurityCheck::diskEncryption);
    applyReading(f, readDiskEncryption(root_, home_));
    return f;
}

SecurityFeature LinuxSecurityChecks::networkProtection() const
{
    SecurityFeature f =
        SecurityFeature::described("Network Protection", "Controls which network connections are allowed",
                                   SecurityCategory::systemProtection, "flame.fill", SecurityCheck::networkProtection);
    const HostFirewallState firewall = firewall_.read();
    f.state = firewall.state;
    f.technicalNote = firewall.note;
    f.setTechnicalName(firewall.inForce.empty()
                           ? LookedUpText("security.technicalName.firewall")
                           : LookedUpText::joined(firewall.inForce, LookedUpText("security.firewall.listSeparator")));
    f.freshnessStatus = f.isActive() ? FreshnessStatus::current : FreshnessStatus::unknown;
    return f;
}

SecurityFeature LinuxSecurityChecks::systemProtection() const
{
    SecurityFeature f =
        SecurityFeature::described("System Protection", "Lets only signed boot loaders and kernels start",
                                   SecurityCategory::systemProtection, "cpu.fill", SecurityCheck::systemProtection);
    applyReading(f, readSecureBoot(root_));
    return f;
}

}  // namespace tc
