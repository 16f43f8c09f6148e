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

LogLimiter::LogLimiter(LogLevel level, const char* category, QString summary, int lines)
    : level_(level), category_(category), summary_(std::move(summary)), lines_(lines)
{}

void LogLimiter::begin(Clock::time_point now)
{
    flush(now);
    if (active_) return;
    active_ = true;
    start_ = now;
    written_ = 0;
    left_ = 0;
}

void LogLimiter::write(const QString& text, Clock::time_point now)
{
    begin(now);
    if (written_ < lines_) {
        ++written_;
        writeLog(level_, category_, text);
    } else {
        ++left_;
    }
}

void LogLimiter::count(Clock::time_point now)
{
    begin(now);
    ++left_;
}

void LogLimiter::flush(Clock::time_point now)
{
    if (!active_ || now - start_ < kInterval) return;
    active_ = false;
    if (left_ > 0) writeLog(level_, category_, summary_.arg(left_));
}

}  // namespace tc::filter
