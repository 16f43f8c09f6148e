#pragma once

// A FileRevealing for tests: records every path and answers with a set result. Thread-safe.

#include "platform/reveal.h"

#include <QStringList>

#include <mutex>

namespace tc {

class FakeFileRevealer final : public FileRevealing {
public:
    // What reveal() answers from now on (default true).
    void setResult(bool accepted);
    bool reveal(const QString& path) override;
    // The paths asked for so far, in order.
    QStringList revealed() const;

private:
    mutable std::mutex mutex_;
    bool result_ = true;
    QStringList revealed_;
};

}  // namespace tc
