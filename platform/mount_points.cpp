#include "platform/mount_points.h"

#include <QList>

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

}  // namespace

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
