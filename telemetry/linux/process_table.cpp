#include "telemetry/linux/process_table.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace tc {

QString ProcEntry::displayName() const
{
    if (exePath && !exePath->isEmpty())
        return exePath->section(QLatin1Char('/'), -1);
    return comm;
}

const ProcEntry* ProcessTable::find(qint32 pid) const
{
    auto it = std::lower_bound(processes.begin(), processes.end(), pid,
                               [](const ProcEntry& e, qint32 p) { return e.pid < p; });
    if (it == processes.end() || it->pid != pid)
        return nullptr;
    return &*it;
}

std::optional<ProcEntry> parseProcStat(const QByteArray& text)
{
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open <= 0 || close < open)
        return std::nullopt;
    bool ok = false;
    ProcEntry entry;
    entry.pid = text.left(open).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    entry.comm = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    // Fields after the name, numbered from 3 (state) as in proc(5).
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    auto field = [&](int number) -> std::optional<quint64> {
        const int index = number - 3;
        if (index < 0 || index >= fields.size())
            return std::nullopt;
        bool good = false;
        const quint64 v = fields[index].toULongLong(&good);
        return good ? std::optional<quint64>(v) : std::nullopt;
    };
    const auto utime = field(14), stime = field(15), start = field(22);
    if (!utime || !stime || !start)
        return std::nullopt;
    entry.userTicks = *utime;
    entry.systemTicks = *stime;
    entry.startTicks = *start;
    // rss (field 24) is signed in the kernel's text.
    if (24 - 3 < fields.size()) {
        bool good = false;
        const qint64 rss = fields[24 - 3].toLongLong(&good);
        entry.residentPages = good && rss > 0 ? rss : 0;
    }
    return entry;
}

static std::optional<qint64> readBootTime(const LinuxRoots& roots)
{
    const auto text = readSmallRegularFile(roots.proc + QStringLiteral("/stat"));
    if (!text)
        return std::nullopt;
    for (const QByteArray& line : text->split('\n')) {
        if (line.startsWith("btime ")) {
            bool ok = false;
            const qint64 v = line.mid(6).trimmed().toLongLong(&ok);
            if (ok)
                return v;
        }
    }
    return std::nullopt;
}

ProcessTable readProcessTable(const LinuxRoots& roots)
{
    ProcessTable table;
    table.bootTimeSeconds = readBootTime(roots);
    const QByteArray procDir = QFile::encodeName(roots.proc);
    DIR* dir = ::opendir(procDir.constData());
    if (!dir)
        return table;
    std::vector<qint32> pids;
    while (dirent* ent = ::readdir(dir)) {
        const char* name = ent->d_name;
        if (*name < '1' || *name > '9')
            continue;
        bool ok = false;
        const qint32 pid = QByteArray(name).toInt(&ok);
        if (ok && pid > 0)
            pids.push_back(pid);
    }
    ::closedir(dir);
    std::sort(pids.begin(), pids.end());
    table.processes.reserve(pids.size());
    for (qint32 pid : pids) {
        const QString base = roots.proc + QLatin1Char('/') + QString::number(pid);
        const auto statText = readSmallRegularFile(base + QStringLiteral("/stat"));
        if (!statText)
            continue;  // gone meanwhile
        auto entry = parseProcStat(*statText);
        if (!entry || entry->pid != pid)
            continue;
        struct stat st {};
        if (::stat(QFile::encodeName(base).constData(), &st) != 0)
            continue;
        entry->uid = st.st_uid;
        if (auto target = readLinkTarget(base + QStringLiteral("/exe"))) {
            QString path = *target;
            if (path.endsWith(QStringLiteral(" (deleted)")))
                path.chop(10);
            entry->exePath = path;
        }
        table.processes.push_back(std::move(*entry));
    }
    return table;
}

}  // namespace tc
