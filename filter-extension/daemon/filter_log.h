#pragma once

// The filter's log: one line per message on standard error, with the kernel-style level prefix ("<3>", "<6>")
// that journald reads and the category in brackets ("filter", "xpc"); the unit names the lines
// "com.morvavandel.TesmirControl.filter". Texts are plain: names and hosts are written as they are.

#include <QString>

#include <chrono>
#include <functional>

namespace tc::filter {

enum class LogLevel { error = 3, warning = 4, info = 6, debug = 7 };

void writeLog(LogLevel level, const char* category, const QString& text);

// Lines above this level are not written (info by default; debug adds a line per flow).
void setLogThreshold(LogLevel level);
// Whether a line of this level would be written: callers skip composing lines that would not be.
bool logEnabled(LogLevel level);

// Tests collect the lines instead, of every level (empty: standard error again).
using LogSink = std::function<void(LogLevel, const QString& category, const QString& text)>;
void setLogSink(LogSink sink);

// Lines that others can cause at will (a peer refused, a message not understood) go through a limiter: at most
// `lines` lines per interval of one kind, the rest counted and told in one summary line (summary: a text with %1
// for the count) once the interval is over, at the next line of that kind or at the owner's next flush().
// count() counts an event that has no line of its own. Not thread-safe: one owner thread.
class LogLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kInterval{60};

    LogLimiter(LogLevel level, const char* category, QString summary, int lines);
    void write(const QString& text, Clock::time_point now);
    void count(Clock::time_point now);
    void flush(Clock::time_point now);

private:
    void begin(Clock::time_point now);

    const LogLevel level_;
    const char* const category_;
    const QString summary_;
    const int lines_;
    bool active_ = false;
    Clock::time_point start_{};
    int written_ = 0;
    int left_ = 0;
};

}  // namespace tc::filter
