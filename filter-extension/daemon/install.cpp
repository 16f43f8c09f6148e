#include "filter-extension/daemon/install.h"

#include "filter-extension/daemon/child_run.h"
#include "filter-extension/rules/filter_rule.h"
#include "filter-extension/rules/rules_file.h"
#include "platform/root_owned_path.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc::filter {

QString unitText()
{
    return QStringLiteral("[Unit]\n"
                          "Description=TesmirControl content filter\n"
                          "After=network-pre.target\n"
                          "\n"
                          "[Service]\n"
                          "Type=notify\n"
                          "NotifyAccess=main\n"
                          "ExecStart=%1\n"
                          "Restart=on-abnormal\n"
                          "User=root\n"
                          "RuntimeDirectory=tesmircontrol-filter\n"
                          "RuntimeDirectoryMode=0755\n"
                          "CapabilityBoundingSet=CAP_NET_ADMIN CAP_NET_RAW CAP_SYS_PTRACE CAP_DAC_READ_SEARCH "
                          "CAP_BPF CAP_PERFMON CAP_SYS_ADMIN\n"
                          "NoNewPrivileges=yes\n"
                          "ProtectSystem=strict\n"
                          // iptables-legacy (the table's last resort) takes the lock every iptables-legacy shares.
                          "ReadWritePaths=-/run/xtables.lock\n"
                          // The filter is the one writer of the rules file.
                          "ReadWritePaths=%2\n"
                          "ProtectHome=read-only\n"
                          "SyslogIdentifier=com.morvavandel.TesmirControl.filter\n"
                          "SyslogLevelPrefix=yes\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
        .arg(QString::fromLatin1(kInstalledProgram), QString::fromLatin1(kRulesFolder));
}

QString configText(const ServiceConfig& c)
{
    return QStringLiteral("uid=%1\napp-binary=%2\n").arg(c.servedUid).arg(c.appBinary);
}

std::optional<uid_t> parseUid(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 10) return std::nullopt;
    quint64 v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + quint64(c - '0');
    }
    if (v >= 0xffffffffULL) return std::nullopt;  // (uid_t)-1 is no user
    return uid_t(v);
}

QString configProblem(const ServiceConfig& c, bool install)
{
    if (install && c.servedUid == 0) return QStringLiteral("the filter serves a user account, not root");
    const QString& path = c.appBinary;
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("the application binary must be an absolute path: %1").arg(path);
    for (const QChar ch : path)
        if (ch.category() == QChar::Other_Control)
            return QStringLiteral("the application binary's path holds a control character");
    if (QFile::decodeName(QFile::encodeName(path)) != path)
        return QStringLiteral("the application binary's path is not valid text");
    struct stat st {};
    if (install && (stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)))
        return QStringLiteral("the application binary %1 is not a file").arg(path);
    return {};
}

std::optional<ServiceConfig> parseConfig(const QByteArray& text)
{
    std::optional<uid_t> uid;
    std::optional<QString> binary;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) return std::nullopt;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "uid" && !uid) {
            uid = parseUid(value);
            if (!uid) return std::nullopt;
        } else if (key == "app-binary" && !binary) {
            binary = QFile::decodeName(value);
        } else {
            return std::nullopt;  // an unknown key, or one given twice
        }
    }
    if (!uid || !binary) return std::nullopt;
    ServiceConfig c{*uid, *binary};
    if (!configProblem(c, false).isEmpty()) return std::nullopt;
    return c;
}

std::optional<ServiceConfig> readConfigFile(const QString& path, QString* problem)
{
    constexpr qint64 kMaxConfigBytes = 4096;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *problem = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    struct stat st {};
    const bool trusted =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && !(st.st_mode & (S_IWGRP | S_IWOTH));
    const TrustedRead read = trusted ? readBoundedDescriptor(fd, kMaxConfigBytes) : TrustedRead{};
    ::close(fd);
    if (!trusted) {
        *problem = QStringLiteral("%1 is not a root-owned file that only root may write").arg(path);
        return std::nullopt;
    }
    if (read.status != TrustedRead::Status::ok) {
        *problem = QStringLiteral("%1 was not read: %2").arg(path, read.problem);
        return std::nullopt;
    }
    std::optional<ServiceConfig> c = parseConfig(read.bytes);
    if (!c) *problem = QStringLiteral("%1 does not read").arg(path);
    return c;
}

QString takeRulesFolder(const QString& folderPath)
{
    const QByteArray folder = QFile::encodeName(folderPath);
    auto why = [&](const QString& what) {
        return QStringLiteral("%1: %2: %3").arg(folderPath, what, QString::fromLocal8Bit(std::strerror(errno)));
    };
    struct stat st {};
    if (lstat(folder.constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(folderPath);
    } else if (errno != ENOENT || mkdir(folder.constData(), 0755) != 0) {
        return why(QStringLiteral("cannot create it"));
    }
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return why(QStringLiteral("cannot open it"));
    // From here on only root may add, remove or rename anything in it.
    if (fchown(dir, 0, 0) != 0 || fchmod(dir, 0755) != 0) {
        const QString problem = why(QStringLiteral("cannot make it root's"));
        ::close(dir);
        return problem;
    }
    const QString file = QStringLiteral("firewall-rules.json");
    const QByteArray name = file.toLatin1();
    const int fd = openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        const bool gone = err == ENOENT || (err == ELOOP && unlinkat(dir, name.constData(), 0) == 0);
        ::close(dir);
        errno = err;
        return gone ? QString() : why(QStringLiteral("cannot take back %1").arg(file));
    }
    ::close(dir);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("%1/%2 is not a regular file").arg(folderPath, file);
    }
    if (st.st_uid == 0 && st.st_nlink == 1 && (st.st_mode & 07777) == 0644) {
        ::close(fd);
        return {};  // root's already
    }
    const TrustedRead read = readBoundedDescriptor(fd, kMaxRulesFileBytes);
    ::close(fd);
    // A file over the bound would be refused anyway: it is replaced by no rules.
    const QByteArray bytes = read.status == TrustedRead::Status::ok ? read.bytes : QByteArrayLiteral("[]");
    if (const std::optional<QString> error = replaceFile(folderPath + QLatin1Char('/') + file, bytes, 0644))
        return *error;
    return {};
}

namespace {

int fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    return 1;
}

// Writes `bytes` to `path` through a temporary file renamed into place, with the given mode, owned by root.
bool writeAtomically(const QString& path, const QByteArray& bytes, mode_t mode, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".new";
    unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    bool ok = fd >= 0;
    if (ok) {
        qsizetype done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t w = write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
        ok = ok && fchown(fd, 0, 0) == 0 && fchmod(fd, mode) == 0 && fsync(fd) == 0;
        ok = (::close(fd) == 0) && ok;
    }
    ok = ok && rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        unlink(temp.constData());
    }
    return ok;
}

}  // namespace

QString installProblem(const QString& self, const QString& installedProgram, const QString& appBinary)
{
    if (self != installedProgram)
        return QStringLiteral("the filter is installed by its package and runs only as %1, not as %2")
            .arg(installedProgram, self);
    if (const QString problem = rootOnlyPathProblem(self); !problem.isEmpty())
        return QStringLiteral("the filter program may be changed by others than root: %1").arg(problem);
    if (const QString problem = rootOnlyPathProblem(appBinary); !problem.isEmpty())
        return QStringLiteral("the filter trusts only an application that only root may change, and %1").arg(problem);
    return {};
}

int runInstall(uid_t uid, const QString& appBinary)
{
    // Nothing is written before what would be written is known to be sound.
    const ServiceConfig config{uid, appBinary};
    if (const QString problem = configProblem(config, true); !problem.isEmpty()) return fail(problem);
    const QByteArray configBytes = configText(config).toUtf8();
    if (parseConfig(configBytes) != config) return fail(QStringLiteral("the configuration would not read back"));
    if (geteuid() != 0) return fail(QStringLiteral("installing the filter needs administrator rights"));

    if (const QString problem = installProblem(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                                               QString::fromLatin1(kInstalledProgram), appBinary);
        !problem.isEmpty())
        return fail(problem);
    QString error;
    if (!writeAtomically(QString::fromLatin1(kConfigPath), configBytes, 0644, &error)) return fail(error);
    if (!writeAtomically(QString::fromLatin1(kUnitPath), unitText().toUtf8(), 0644, &error)) return fail(error);

    // The rules folder and file are root's: only the filter writes the rules, as the application asks.
    if (const QString problem = takeRulesFolder(QString::fromLatin1(kRulesFolder)); !problem.isEmpty())
        return fail(problem);

    const QString systemctl = QStringLiteral("/usr/bin/systemctl");
    ChildResult r = runChild({systemctl, QStringLiteral("daemon-reload")});
    if (!r.started || r.exitCode != 0) return fail(QStringLiteral("systemctl daemon-reload: %1").arg(r.message()));
    r = runChild({systemctl, QStringLiteral("enable"), QStringLiteral("--now"), QString::fromLatin1(kUnitName)});
    if (!r.started || r.exitCode != 0)
        return fail(QStringLiteral("the filter service did not start: %1").arg(r.message()));
    return 0;
}

int runDeactivate()
{
    if (geteuid() != 0) return fail(QStringLiteral("removing the filter needs administrator rights"));
    const ChildResult r = runChild({QStringLiteral("/usr/bin/systemctl"), QStringLiteral("disable"),
                                    QStringLiteral("--now"), QString::fromLatin1(kUnitName)});
    if (!r.started || r.exitCode != 0)
        return fail(QStringLiteral("the filter service did not stop: %1").arg(r.message()));
    return 0;
}

}  // namespace tc::filter
