#pragma once

#include "platform/system_log.h"

#include <QStringList>

namespace tc {

// Keeps every line written to it.
class CollectingLogSink : public SystemLogSink {
public:
    void write(SystemLogLevel, const QString& line) override { lines.append(line); }
    QStringList lines;
};

}  // namespace tc
