#include "filter-extension/daemon/filter_log.h"

#include <cstdio>
#include <mutex>

namespace tc::filter {

namespace {
std::mutex& sinkLock()
{
    static std::mutex m;
    return m;
}
LogSink& sink()
{
    static LogSink s;
    return s;
}
}  // namespace

void setLogSink(LogSink s)
{
    std::lock_guard guard(sinkLock());
    sink() = std::move(s);
}

void writeLog(LogLevel level, const char* category, const QString& text)
{
    {
        std::lock_guard guard(sinkLock());
        if (sink()) {
            sink()(level, QString::fromLatin1(category), text);
            return;
        }
    }
    // One write per line so lines of different threads never interleave.
    QByteArray line = QByteArray("<") + QByteArray::number(int(level)) + "> [" + category + "] ";
    QByteArray body = text.toUtf8();
    body.replace('\n', ' ');
    line += body;
    line += '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace tc::filter
