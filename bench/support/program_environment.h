#pragma once

// The environment the benchmarks start the real program with: this process's own, less anything that would point
// it at the user's session or folders, plus a private home, XDG folders and the offscreen platform. Held as
// QByteArray rather than std::string: g++ 12 at -O2 wrongly reports reads and writes past the strings when literal
// entries are moved into a vector of std::string.

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <vector>
#include <sys/types.h>

extern char** environ;

namespace bench {

// A positive number set in the benchmark's environment (a setting such as TC_BENCH_SETTLE_SECONDS), else fallback.
inline double positiveSetting(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end && *end == '\0' && v > 0 ? v : fallback;
}

// The resident size of process pid (VmRSS) in KiB, or -1 when it cannot be read.
inline long residentKib(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct ProgramFolders {
    QByteArray home;
    QByteArray config, data, cache, state, runtime;  // the XDG folders
};

class ProgramEnvironment {
public:
    explicit ProgramEnvironment(const ProgramFolders& f)
    {
        static const char* const replaced[] = {
            "HOME=",    "XDG_", "QT_QPA_PLATFORM=", "DBUS_SESSION_BUS_ADDRESS=", "DISPLAY=", "WAYLAND_DISPLAY=",
            "TC_BENCH_"};
        for (char** e = environ; *e; ++e) {
            const QByteArray entry(*e);
            bool skip = false;
            for (const char* prefix : replaced) skip = skip || entry.startsWith(prefix);
            if (!skip) entries_.push_back(entry);
        }
        entries_ << "HOME=" + f.home << "XDG_CONFIG_HOME=" + f.config << "XDG_DATA_HOME=" + f.data
                 << "XDG_CACHE_HOME=" + f.cache << "XDG_STATE_HOME=" + f.state << "XDG_RUNTIME_DIR=" + f.runtime
                 << "QT_QPA_PLATFORM=offscreen";
        for (QByteArray& e : entries_) pointers_.push_back(e.data());
        pointers_.push_back(nullptr);
    }
    ProgramEnvironment(const ProgramEnvironment&) = delete;
    ProgramEnvironment& operator=(const ProgramEnvironment&) = delete;

    // For posix_spawn's envp; valid while the object lives.
    char** envp() { return pointers_.data(); }

private:
    QByteArrayList entries_;
    std::vector<char*> pointers_;
};

}  // namespace bench
