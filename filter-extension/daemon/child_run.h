#pragma once

// Runs a program with an argument list (no shell), standard input from the given bytes, and waits for it.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tc::filter {

struct ChildResult {
    bool started = false;
    int exitCode = -1;  // 128 + signal for a killed child
    QByteArray output;  // standard output
    QByteArray errors;  // standard error
    // One line saying why it failed: its last line of standard error, else the exit code.
    QString message() const;
};

ChildResult runChild(const QStringList& argv, const QByteArray& input = {});

}  // namespace tc::filter
