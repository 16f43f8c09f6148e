#include "platform/system_uptime.h"

#include <QByteArray>
#include <QFile>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace tc {

UptimeSource::~UptimeSource() = default;

bool ProcUptime::parse(const char* text, double& seconds)
{
    if (!text) return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v) || v < 0) return false;
    if (*end != '\0' && *end != ' ' && *end != '\n' && *end != '\t') return false;
    seconds = v;
    return true;
}

namespace {

class SystemUptime final : public UptimeSource {
public:
    double uptimeSeconds() const override
    {
        QFile file(QStringLiteral("/proc/uptime"));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.read(128);
            double seconds = 0;
            if (ProcUptime::parse(text.constData(), seconds)) return seconds;
        }
        timespec ts{};
        if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0) return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
        return 0;
    }
};

}  // namespace

const UptimeSource& UptimeSource::system()
{
    static const SystemUptime source;
    return source;
}

}  // namespace tc
