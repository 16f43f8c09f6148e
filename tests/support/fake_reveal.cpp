#include "tests/support/fake_reveal.h"

namespace tc {

void FakeFileRevealer::setResult(bool accepted)
{
    std::lock_guard lock(mutex_);
    result_ = accepted;
}

bool FakeFileRevealer::reveal(const QString& path)
{
    std::lock_guard lock(mutex_);
    revealed_ << path;
    return result_;
}

QStringList FakeFileRevealer::revealed() const
{
    std::lock_guard lock(mutex_);
    return revealed_;
}

}  // namespace tc
