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

// The ident of our lines in the system log: the desktop-entry id.
inline constexpr const char* kSystemLogIdent = "com.morvavandel.TesmirControl";

// Writes through syslog(3) with kSystemLogIdent as ident (opened once per process).
class SyslogSink : public SystemLogSink {
public:
    void write(SystemLogLevel level, const QString& line) override;
    static SyslogSink& shared();
};

// The system log has no categories: a categorised log puts "[<category>] " in front of each line it
// passes on (the firewall log is CategoryLogSink(sink, "firewall")).
class CategoryLogSink : public SystemLogSink {
public:
    CategoryLogSink(SystemLogSink& target, QString category)
        : target_(target), prefix_(QLatin1Char('[') + category + QStringLiteral("] "))
    {}
    void write(SystemLogLevel level, const QString& line) override { target_.write(level, prefix_ + line); }

private:
    SystemLogSink& target_;
    QString prefix_;
};

}  // namespace tc
