#pragma once

// How long the system has been running.

namespace tc {

class UptimeSource {
public:
    virtual ~UptimeSource();
    // Seconds since boot. Always answers: the first field of /proc/uptime, else the boot-time clock.
    virtual double uptimeSeconds() const = 0;

    // The real source (reads /proc/uptime at every call). Lives for the whole process.
    static const UptimeSource& system();
};

// Parses the first field of /proc/uptime text ("12345.67 8910.11") into `seconds`; false (and `seconds`
// untouched) when it is not a finite
// non-negative number.
struct ProcUptime {
    static bool parse(const char* text, double& seconds);
};

}  // namespace tc
