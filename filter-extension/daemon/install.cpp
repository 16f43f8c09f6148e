#include "filter-extension/daemon/install.h"

#include "filter-extension/daemon/child_run.h"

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
                          "ProtectHome=read-only\n"
                          "SyslogIdentifier=com.morvavandel.TesmirControl.filter\n"
                          "SyslogLevelPrefix=yes\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
        .arg(QString::fromLatin1(kInstalledProgram));
}

QString configText(const ServiceConfig& c)
{
    return QStringLiteral("uid=%1\napp-binary=%2\n").arg(c.servedUid).arg(c.appBinary);
}

std::optional<ServiceConfig> parseConfig(const QByteArray& text)
{
    std::optional<uid_t> uid;
    QString binary;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) return std::nullopt;
        const QByteArray key = line.left(eq);
        const QByteArray value = raw.mid(raw.indexOf('=') + 1);
        if (key == "uid") {
            bool ok = false;
            const qulonglong v = value.trimmed().toULongLong(&ok);
            if (!ok || v >= 0xffffffffULL) return std::nullopt;
            uid = uid_t(v);
        } else if (key == "app-binary") {
            binary = QFile::decodeName(value);
        }
    }
    if (!uid || !binary.startsWith(QLatin1Char('/'))) return std::nullopt;
    return ServiceConfig{*uid, binary};
}

std::optional<ServiceConfig> readConfigFile(const QString& path, QString* problem)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *problem = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    struct stat st {};
    QByteArray bytes;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && !(st.st_mode & (S_IWGRP | S_IWOTH))) {
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) bytes = QByteArray(buf, int(n));
    } else {
        ::close(fd);
        *problem = QStringLiteral("%1 is not a root-owned file that only root may write").arg(path);
        return std::nullopt;
    }
    ::close(fd);
    std::optional<ServiceConfig> c = parseConfig(bytes);
    if (!c) *problem = QStringLiteral("%1 does not read").arg(path);
    return c;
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

int runInstall(uid_t uid, const QString& appBinary)
{
    if (geteuid() != 0) return fail(QStringLiteral("installing the filter needs administrator rights"));
    if (uid == 0) return fail(QStringLiteral("the filter serves a user account, not root"));
    struct stat st {};
    if (!appBinary.startsWith(QLatin1Char('/')) || stat(QFile::encodeName(appBinary).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return fail(QStringLiteral("the application binary %1 is not a file").arg(appBinary));

    QFile self(QStringLiteral("/proc/self/exe"));
    if (!self.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read the filter program"));
    const QByteArray program = self.readAll();
    QString error;
    mkdir("/usr/local/libexec", 0755);
    if (!writeAtomically(QString::fromLatin1(kInstalledProgram), program, 0755, &error)) return fail(error);
    if (!writeAtomically(QString::fromLatin1(kConfigPath), configText({uid, appBinary}).toUtf8(), 0644, &error))
        return fail(error);
    if (!writeAtomically(QString::fromLatin1(kUnitPath), unitText().toUtf8(), 0644, &error)) return fail(error);

    // The rules folder belongs to the served user (the application writes the rules), readable by all.
    if (mkdir(kRulesFolder, 0755) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot create %1: %2")
                        .arg(QString::fromLatin1(kRulesFolder), QString::fromLocal8Bit(std::strerror(errno))));
    const int dir = ::open(kRulesFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0 || fchown(dir, uid, uid_t(-1)) != 0 || fchmod(dir, 0755) != 0) {
        if (dir >= 0) ::close(dir);
        return fail(QStringLiteral("cannot hand %1 to uid %2").arg(QString::fromLatin1(kRulesFolder)).arg(uid));
    }
    ::close(dir);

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
