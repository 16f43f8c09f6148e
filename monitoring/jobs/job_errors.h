#pragma once

// What a job's body throws to end its job other than with a value.

#include <QByteArray>
#include <QString>

#include <exception>

namespace tc {

// The cancellation failure: a body that throws it ends its job `cancelled`, not `failed`.
class JobCancelledError : public std::exception {
public:
    const char* what() const noexcept override { return "The job was cancelled."; }
};

// A failure with a user-readable description, which becomes the job's `error`.
// Any other std::exception fails the job too, with what() (read as UTF-8) as the description.
class JobError : public std::exception {
public:
    explicit JobError(QString description) : description_(std::move(description)), utf8_(description_.toUtf8()) {}
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString description_;
    QByteArray utf8_;
};

}  // namespace tc
