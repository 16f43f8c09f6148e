#include "filter-extension/daemon/unified_cgroup.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tc::filter {

namespace {

// Undoes mountinfo's octal escapes ("\040" for a space, ...).
QByteArray unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (const char d : digits) ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out += char(digits.toInt(nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString mountErrorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

std::optional<QByteArray> unifiedCgroupMountPoint(const QByteArray& mountinfo)
{
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf(QByteArray("-"));
        if (separator < 6 || separator + 1 >= fields.size()) continue;
        if (fields[separator + 1] != "cgroup2" || fields[3] != "/") continue;
        return unescapeMountField(fields[4]);
    }
    return std::nullopt;
}

std::optional<UnifiedCgroupRoot> openUnifiedCgroupRoot(const QByteArray& mountinfo, const QByteArray& scratchParent,
                                                       QString* error)
{
    if (const std::optional<QByteArray> point = unifiedCgroupMountPoint(mountinfo)) {
        const int fd = ::open(point->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) return UnifiedCgroupRoot{fd, QString::fromLocal8Bit(*point), false};
        *error = QStringLiteral("cannot open %1: %2").arg(QString::fromLocal8Bit(*point), mountErrorText());
        return std::nullopt;
    }
    QByteArray folder = scratchParent + "/cgroup2-XXXXXX";
    if (!mkdtemp(folder.data())) {
        *error = QStringLiteral("no unified cgroup hierarchy is mounted, and no folder for one under %1: %2")
                     .arg(QString::fromLocal8Bit(scratchParent), mountErrorText());
        return std::nullopt;
    }
    std::optional<UnifiedCgroupRoot> root;
    if (mount("cgroup2", folder.constData(), "cgroup2", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        *error =
            QStringLiteral("no unified cgroup hierarchy is mounted, and mounting one failed: %1").arg(mountErrorText());
    } else {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            root = UnifiedCgroupRoot{fd, QStringLiteral("a mount of its own"), true};
        else
            *error = QStringLiteral("cannot open the unified cgroup hierarchy's root: %1").arg(mountErrorText());
        umount2(folder.constData(), MNT_DETACH);
    }
    rmdir(folder.constData());
    return root;
}

}  // namespace tc::filter
