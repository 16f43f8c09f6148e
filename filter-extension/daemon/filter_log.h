#pragma once

// The filter's log: one line per message on standard error, with the kernel-style level prefix ("<3>", "<6>")
// that journald reads and the category in brackets ("filter", "xpc"); the unit names the lines
// "com.morvavandel.TesmirControl.filter". Texts are plain: names and hosts are written as they are.

#include <QString>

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

}  // namespace tc::filter
