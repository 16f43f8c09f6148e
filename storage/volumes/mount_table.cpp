#include "storage/volumes/mount_table.h"

#include <QSet>

namespace tc {
namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }

std::optional<unsigned> parseUnsigned(const QByteArray& text)
{
    bool ok = false;
    const uint v = text.toUInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace

QString decodeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size() + 0 && isOctal(field.at(i + 1)) && isOctal(field.at(i + 2)) &&
            isOctal(field.at(i + 3))) {
            const int value = (field.at(i + 1) - '0') * 64 + (field.at(i + 2) - '0') * 8 + (field.at(i + 3) - '0');
            if (value <= 0xFF) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

QString decodeUdevName(const QByteArray& name)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        if (c == '\\' && i + 3 < name.size() && name.at(i + 1) == 'x' && hex(name.at(i + 2)) >= 0 &&
            hex(name.at(i + 3)) >= 0) {
            out.append(static_cast<char>(hex(name.at(i + 2)) * 16 + hex(name.at(i + 3))));
            i += 3;
            continue;
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

std::vector<MountEntry> parseMountInfo(const QByteArray& text)
{
    std::vector<MountEntry> entries;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        if (dash < 6 || dash + 2 >= fields.size()) continue;
        const QList<QByteArray> device = fields.at(2).split(':');
        if (device.size() != 2) continue;
        const auto major = parseUnsigned(device.at(0));
        const auto minor = parseUnsigned(device.at(1));
        if (!major || !minor) continue;
        MountEntry e;
        e.major = *major;
        e.minor = *minor;
        e.root = decodeMountField(fields.at(3));
        e.mountPoint = decodeMountField(fields.at(4));
        e.mountOptions = QString::fromUtf8(fields.at(5)).split(QLatin1Char(','), Qt::SkipEmptyParts);
        e.fsType = decodeMountField(fields.at(dash + 1));
        e.source = decodeMountField(fields.at(dash + 2));
        entries.push_back(std::move(e));
    }
    return entries;
}

bool isPseudoFileSystem(const QString& fsType)
{
    static const QSet<QString>& kPseudo = *new QSet<QString>{
        QStringLiteral("proc"),      QStringLiteral("sysfs"),       QStringLiteral("tmpfs"),
        QStringLiteral("devtmpfs"),  QStringLiteral("devpts"),      QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),   QStringLiteral("overlay"),     QStringLiteral("squashfs"),
        QStringLiteral("autofs"),    QStringLiteral("securityfs"),  QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),   QStringLiteral("configfs"),    QStringLiteral("fusectl"),
        QStringLiteral("mqueue"),    QStringLiteral("hugetlbfs"),   QStringLiteral("pstore"),
        QStringLiteral("bpf"),       QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"),
        QStringLiteral("ramfs"),     QStringLiteral("rpc_pipefs"),  QStringLiteral("nsfs"),
        QStringLiteral("selinuxfs"), QStringLiteral("devfs"),       QStringLiteral("rootfs"),
        QStringLiteral("ramfs"),     QStringLiteral("zram"),        QStringLiteral("nfsd"),
    };
    return kPseudo.contains(fsType);
}

bool isNetworkFileSystem(const QString& fsType)
{
    static const QSet<QString>& kNetwork =
        *new QSet<QString>{QStringLiteral("nfs"),  QStringLiteral("nfs4"), QStringLiteral("cifs"),
                           QStringLiteral("smb3"), QStringLiteral("ceph"), QStringLiteral("9p")};
    if (kNetwork.contains(fsType)) return true;
    if (fsType == QLatin1String("fuseblk")) return false;
    return fsType == QLatin1String("fuse") || fsType.startsWith(QLatin1String("fuse."));
}

bool isVolumeMountPath(const QString& path)
{
    return path == QLatin1String("/") || path.startsWith(QLatin1String("/media/")) ||
           path.startsWith(QLatin1String("/run/media/")) || path.startsWith(QLatin1String("/mnt/"));
}

}  // namespace tc
