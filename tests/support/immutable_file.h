#pragma once

// A file that not even root may remove or rename: the immutable attribute, where the file system has one.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tc::test {

// Sets or clears the immutable attribute of a file or folder; false where the file system has none.
inline bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Immutable for its lifetime (so a failed assertion never leaves it behind); isSet() says whether it took.
class ImmutableFile {
public:
    explicit ImmutableFile(QString path) : path_(std::move(path)), set_(setImmutable(path_, true)) {}
    ~ImmutableFile()
    {
        if (set_) setImmutable(path_, false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool isSet() const { return set_; }

private:
    QString path_;
    bool set_;
};

}  // namespace tc::test
