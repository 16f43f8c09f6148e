#pragma once

// A temporary folder tree that stands in for /proc, /sys, /etc and the user's folders.

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace tc::test {

class FixtureTree {
public:
    QString path(const QString& relative = {}) const
    {
        return relative.isEmpty() ? dir_.path() : dir_.path() + '/' + relative;
    }

    void write(const QString& relative, const QByteArray& content) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    }

    void copyFixture(const QString& relative, const char* fixtureName) const
    {
        QFile f(QStringLiteral(TC_FIXTURES_DIR "/telemetry/") + QLatin1StringView(fixtureName));
        if (f.open(QIODevice::ReadOnly)) write(relative, f.readAll());
    }

    void symlink(const QString& relative, const QString& target) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(full).constData());
    }

    void mkdir(const QString& relative) const { QDir().mkpath(path(relative)); }

    // A /proc/<pid> entry: stat with the given name and times, and optionally exe and cgroup.
    void process(qint32 pid, const QString& comm, quint64 utime, quint64 stime, quint64 start, qint64 rssPages,
                 const QString& exe = {}, const QString& cgroup = {}, const QByteArray& cmdline = {}) const
    {
        const QString base = QStringLiteral("proc/") + QString::number(pid);
        const QString stat = QStringLiteral("%1 (%2) S 1 1 1 0 -1 0 0 0 0 0 %3 %4 0 0 20 0 1 0 %5 1000000 %6 0 0\n")
                                 .arg(pid)
                                 .arg(comm)
                                 .arg(utime)
                                 .arg(stime)
                                 .arg(start)
                                 .arg(rssPages);
        write(base + "/stat", stat.toUtf8());
        if (!exe.isEmpty()) symlink(base + "/exe", exe);
        if (!cgroup.isEmpty()) write(base + "/cgroup", ("0::" + cgroup + "\n").toUtf8());
        if (!cmdline.isEmpty()) write(base + "/cmdline", cmdline);
    }

private:
    TempDir dir_;
};

}  // namespace tc::test
