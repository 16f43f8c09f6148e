#include "platform/system_log.h"

#include <mutex>
#include <syslog.h>

namespace tc {

SystemLogSink::~SystemLogSink() = default;

void SyslogSink::write(SystemLogLevel level, const QString& line)
{
    static std::once_flag opened;
    std::call_once(opened, [] { openlog(kSystemLogIdent, LOG_PID, LOG_USER); });
    int priority = LOG_INFO;
    if (level == SystemLogLevel::warning)
        priority = LOG_WARNING;
    else if (level == SystemLogLevel::error)
        priority = LOG_ERR;
    syslog(priority, "%s", line.toUtf8().constData());
}

SyslogSink& SyslogSink::shared()
{
    static SyslogSink sink;
    return sink;
}

}  // namespace tc
