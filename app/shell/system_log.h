#pragma once

// Lines for the system log (syslog), behind an interface so that tests can collect them.

#include <QString>
#include <QStringList>

namespace tc {

enum class SystemLogLevel { info, warning, error };

class SystemLogSink {
public:
    virtual ~SystemLogSink();
    virtual void write(SystemLogLevel level, const QString& line) = 0;
};

// Writes through syslog(3) with the desktop-entry id as ident (opened once per process).
class SyslogSink : public SystemLogSink {
public:
    void write(SystemLogLevel level, const QString& line) override;
    static SyslogSink& shared();
};

// Keeps every line (tests).
class CollectingLogSink : public SystemLogSink {
public:
    void write(SystemLogLevel, const QString& line) override { lines.append(line); }
    QStringList lines;
};

}  // namespace tc
