#include "platform/mount_points.h"

#include <QList>

#include <algorithm>
#include <cstdio>

namespace tc {

namespace {

std::optional<bool> findMount(const QByteArray& real, bool includeItself)
{
    if (!real.startsWith('/')) return std::nullopt;
    FILE* file = std::fopen("/proc/self/mountinfo", "re");
    if (!file) return std::nullopt;
    QByteArray text;
    char buffer[8192];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, qsizetype(n));
    std::fclose(file);
    QByteArray folder = real;
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    const QByteArray prefix = folder == "/" ? folder : folder + '/';
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5) continue;
        const QByteArray point = mountFieldBytes(fields[4]);
        if ((includeItself && point == folder) || (point != folder && point.startsWith(prefix))) return true;
    }
    return false;
}

struct MountEntry {
    QByteArray device;  // major:minor
    QByteArray root;    // the folder of the file system mounted there
    QByteArray point;   // where
};

std::vector<MountEntry> mountTable()
{
    std::vector<MountEntry> out;
    FILE* file = std::fopen("/proc/self/mountinfo", "re");
    if (!file) return out;
    QByteArray text;
    char buffer[8192];
    constexpr qsizetype kMaxTable = 16 * 1024 * 1024;
    for (size_t n; text.size() < kMaxTable && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, qsizetype(n));
    std::fclose(file);
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5) continue;
        out.push_back({fields[2], mountFieldBytes(fields[3]), mountFieldBytes(fields[4])});
    }
    return out;
}

// `path` ("" or starting with "/") below the folder `folder`.
QByteArray joined(const QByteArray& folder, const QByteArray& path)
{
    if (folder == "/") return path.isEmpty() ? folder : path;
    return folder + path;
}

// What of `path` lies below `folder` ("" for the folder itself, else starting with "/"); none when outside.
std::optional<QByteArray> below(const QByteArray& path, const QByteArray& folder)
{
    if (folder == "/") return path == "/" ? QByteArray() : path;
    if (path == folder) return QByteArray();
    if (path.startsWith(folder + '/')) return path.mid(folder.size());
    return std::nullopt;
}

}  // namespace

std::vector<QByteArray> otherPathsOf(const QByteArray& real)
{
    std::vector<QByteArray> out;
    if (!real.startsWith('/')) return out;
    const std::vector<MountEntry> table = mountTable();
    // The mount that holds it: the last one (the one on top) with the longest mount point at or above it.
    const MountEntry* holder = nullptr;
    for (const MountEntry& e : table) {
        if (below(real, e.point) && (!holder || e.point.size() >= holder->point.size())) holder = &e;
    }
    if (!holder) return out;
    const QByteArray inFileSystem = joined(holder->root, *below(real, holder->point));
    for (const MountEntry& e : table) {
        if (&e == holder || e.device != holder->device) continue;
        const std::optional<QByteArray> rest = below(inFileSystem, e.root);
        if (!rest) continue;
        const QByteArray path = joined(e.point, *rest);
        if (path != real && std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
    }
    return out;
}

QByteArray mountFieldBytes(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size() && octal(field.at(i + 1)) && octal(field.at(i + 2)) &&
            octal(field.at(i + 3))) {
            out.append(char((field.at(i + 1) - '0') * 64 + (field.at(i + 2) - '0') * 8 + (field.at(i + 3) - '0')));
            i += 3;
            continue;
        }
        out.append(field.at(i));
    }
    return out;
}

std::optional<bool> mountAtOrBelow(const QByteArray& real) { return findMount(real, true); }

std::optional<bool> mountBelow(const QByteArray& real) { return findMount(real, false); }

}  // namespace tc
