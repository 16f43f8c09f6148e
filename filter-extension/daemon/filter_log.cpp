#include "filter-extension/daemon/filter_log.h"

#include <atomic>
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
std::atomic<int> threshold{int(LogLevel::info)};
std::atomic<bool> sinkSet{false};
}  // namespace

void setLogSink(LogSink s)
{
    std::lock_guard guard(sinkLock());
    sinkSet = bool(s);
    sink() = std::move(s);
}

void setLogThreshold(LogLevel level) { threshold = int(level); }

bool logEnabled(LogLevel level) { return sinkSet || int(level) <= threshold; }

void writeLog(LogLevel level, const char* category, const QString& text)
{
    {
        std::lock_guard guard(sinkLock());
        if (sink()) {
            sink()(level, QString::fromLatin1(category), text);
            return;
        }
    }
    if (int(level) > threshold) return;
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
