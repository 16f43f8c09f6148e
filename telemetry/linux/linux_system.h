#pragma once

// Where the Linux collectors read the machine (so tests can point them at fixture trees), the
// sysconf figures they need; the guarded small-file reader lives in core/small_file.h.

#include "core/processor_identity.h"
#include "core/small_file.h"  // readSmallRegularFile, kSmallFileCap

#include <QByteArray>
#include <QString>

#include <optional>

namespace tc {

// Roots of the kernel's file systems and of the machine-wide configuration.
struct LinuxRoots {
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
    QString etc = QStringLiteral("/etc");
};

// Figures of the running system that sysconf gives; tests set their own.
struct LinuxSystemInfo {
    qint64 pageSize = 4096;
    qint64 clockTicksPerSecond = 100;
    qint64 physicalMemoryBytes = 0;
    qint64 onlineCores = 1;
    quint32 uid = 0;  // the user whose processes and folders count

    // The values of this process (_SC_PAGESIZE, _SC_CLK_TCK, _SC_PHYS_PAGES x page size,
    // _SC_NPROCESSORS_ONLN, getuid()).
    static LinuxSystemInfo current();
};

// The processor of the machine below `roots`: this machine's (thisProcessor()) for the system's roots; for a tree of
// files (tests) the one its cpuinfo and device tree describe, with lscpu pointed at that tree when its proc and sys
// folders share a parent (else no ARM table).
ProcessorIdentity processorOf(const LinuxRoots& roots);

// The target of a symbolic link, nullopt when it is not one or cannot be read.
std::optional<QString> readLinkTarget(const QString& path);

// The system's message for an error number in English whatever the locale ("Permission denied").
QString errorDescription(int errorNumber);

}  // namespace tc
