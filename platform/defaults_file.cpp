#include "platform/defaults_file.h"

#include "platform/path_text.h"
#include "platform/set_aside.h"
#include "platform/defaults_codec.h"
#include "platform/error_text.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <dirent.h>
#include <vector>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc::defaults_file {

namespace {

QString errnoText(int err) { return errnoDescription(err); }

FileSignature signatureOf(const struct stat& st)
{
    FileSignature s;
    s.exists = true;
    s.device = static_cast<quint64>(st.st_dev);
    s.inode = static_cast<quint64>(st.st_ino);
    s.size = static_cast<qint64>(st.st_size);
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    s.ctimeSec = st.st_ctim.tv_sec;
    s.ctimeNsec = st.st_ctim.tv_nsec;
    return s;
}

// Reads the whole of `fd`; false on a read error or once more than `cap` bytes were read.
bool readAll(int fd, QByteArray& out, qint64 cap = std::numeric_limits<qint64>::max())
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buf, n);
        if (out.size() > cap) return false;
    }
}

// Moves the file at `path` aside as "<path>.unreadable-<unix seconds>" (a "-<n>" suffix when that exists),
// without copying it. Returns the new path, or empty on failure.
QString renameAside(const QString& path)
{
    return moveAside(path, QStringLiteral("unreadable"), QDateTime::currentSecsSinceEpoch());
}

// Why the side-file folder cannot be used, from the errno of opening it without following a link.
QString sideFolderProblem(int err)
{
    if (err == ELOOP || err == ENOTDIR) return QStringLiteral("it is a symbolic link or not a folder");
    return errnoText(err);
}

QSet<QString> referencedSideFiles(const QJsonObject& o)
{
    QSet<QString> names;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (const auto ref = defaults_codec::decodeDataFileRef(it.value())) names.insert(ref->name);
    }
    return names;
}

}  // namespace

FileSignature statSignature(const QString& path)
{
    struct stat st {};
    if (::stat(pathBytes(path).constData(), &st) != 0) return {};
    return signatureOf(st);
}

Loaded load(const QString& path)
{
    Loaded out;
    // Non-blocking: a FIFO or device in the file's place must never hang the program.
    const int fd = ::open(pathBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return out;
        out.state = LoadState::failed;
        out.error = errnoText(errno);
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.state = LoadState::failed;
        out.error = S_ISREG(st.st_mode) ? errnoText(errno) : QStringLiteral("not a regular file");
        ::close(fd);
        return out;
    }
    out.signature = signatureOf(st);
    if (st.st_size > kMaxFileBytes || !readAll(fd, out.bytes, kMaxFileBytes)) {
        const bool tooLarge = st.st_size > kMaxFileBytes || out.bytes.size() > kMaxFileBytes;
        out.bytes.clear();
        out.state = tooLarge ? LoadState::tooLarge : LoadState::failed;
        out.error = tooLarge ? QStringLiteral("larger than %1 MiB").arg(kMaxFileBytes >> 20) : errnoText(errno);
        ::close(fd);
        return out;
    }
    ::close(fd);
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(out.bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        out.state = LoadState::unreadable;
        out.error = parseError.errorString();
    } else if (!doc.isObject()) {
        out.state = LoadState::unreadable;
        out.error = QStringLiteral("not a JSON object");
    } else {
        out.state = LoadState::ok;
        out.object = doc.object();
    }
    return out;
}

std::optional<QByteArray> readSideFile(const QString& path, qint64 expectedSize)
{
    // Non-blocking: a FIFO or device in the side file's place is refused by the type check, never waited on.
    const int fd = ::open(pathBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    QByteArray bytes;
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == expectedSize && readAll(fd, bytes) &&
                    bytes.size() == expectedSize;
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

QString setAside(const QString& path, const QByteArray& bytes)
{
    return copyAside(path, bytes, QStringLiteral("unreadable"), QDateTime::currentSecsSinceEpoch());
}

Transaction::Transaction(QString path, QString lockPath, QString sideFolder)
    : path_(std::move(path)), lockPath_(std::move(lockPath)), sideFolder_(std::move(sideFolder))
{}

Transaction::~Transaction()
{
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the flock
}

bool Transaction::begin()
{
    const QString folder = QFileInfo(path_).absolutePath();
    if (!Paths::ensurePrivateDir(folder)) {
        error_ = QStringLiteral("could not create the folder %1").arg(folder);
        return false;
    }
    lockFd_ = ::open(pathBytes(lockPath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        error_ = QStringLiteral("could not open %1: %2").arg(lockPath_, errnoText(errno));
        return false;
    }
    while (::flock(lockFd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        error_ = QStringLiteral("could not lock %1: %2").arg(lockPath_, errnoText(errno));
        return false;
    }
    loaded_ = load(path_);
    if (loaded_.state == LoadState::failed) {
        error_ = QStringLiteral("could not read %1: %2").arg(path_, loaded_.error);
        return false;
    }
    hasResult_ = true;
    result_ = loaded_.object;
    resultSignature_ = loaded_.signature;
    return true;
}

std::optional<QJsonValue> Transaction::writeSideFile(const QString& key, const QByteArray& bytes)
{
    struct stat st {};
    if (::lstat(pathBytes(sideFolder_).constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        error_ = QStringLiteral("Refused to use %1: %2").arg(sideFolder_, sideFolderProblem(ELOOP));
        return std::nullopt;
    }
    if (!Paths::ensurePrivateDir(sideFolder_)) {
        error_ = QStringLiteral("could not create the folder %1").arg(sideFolder_);
        return std::nullopt;
    }
    const QString name = defaults_codec::newSideFileName(key);
    const QString file = sideFolder_ + QLatin1Char('/') + name;
    if (!writeFileAtomically(file, bytes)) {
        error_ = QStringLiteral("could not write %1").arg(file);
        return std::nullopt;
    }
    newSideFile_ = file;
    return defaults_codec::encodeDataFileRef(name, bytes.size());
}

void Transaction::discardNewSideFile()
{
    if (!newSideFile_.isEmpty()) ::unlink(pathBytes(newSideFile_).constData());
    newSideFile_.clear();
}

bool Transaction::commit(const QString& key, const std::optional<QJsonValue>& value)
{
    QJsonObject next = loaded_.object;
    if (value) {
        next.insert(key, *value);
    } else {
        next.remove(key);
    }
    if (defaults_codec::canonical(loaded_.object.value(key)) == defaults_codec::canonical(next.value(key))) {
        discardNewSideFile();
        return true;  // nothing to change; an unreadable file stays untouched too
    }
    if (loaded_.state == LoadState::unreadable || loaded_.state == LoadState::tooLarge) {
        // An oversized file is moved aside as it is (never read into memory); an unreadable one is copied.
        const QString aside =
            loaded_.state == LoadState::tooLarge ? renameAside(path_) : setAside(path_, loaded_.bytes);
        if (aside.isEmpty()) {
            error_ = QStringLiteral("%1 is unreadable and could not be set aside, so it was left as it is").arg(path_);
            discardNewSideFile();
            return false;
        }
        notes_ << QStringLiteral("Set aside unreadable %1 as %2")
                      .arg(QFileInfo(path_).fileName(), QFileInfo(aside).fileName());
    }
    const QByteArray bytes = QJsonDocument(next).toJson(QJsonDocument::Indented);
    if (!writeFileAtomically(path_, bytes)) {
        error_ = QStringLiteral("could not write %1").arg(path_);
        discardNewSideFile();
        return false;
    }
    newSideFile_.clear();
    result_ = next;
    resultSignature_ = statSignature(path_);
    sweepSideFolder();
    return true;
}

void Transaction::sweepSideFolder()
{
    // Under the lock every side file is either referenced by the file just written or left over from an
    // older value (or an interrupted write). The folder is opened once without following a link and swept
    // relative to that descriptor: a side folder that is a link is never listed, let alone swept.
    const int dirFd =
        ::open(pathBytes(sideFolder_).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (dirFd < 0) {
        if (errno != ENOENT)
            notes_ << QStringLiteral("Refused to sweep %1: %2").arg(sideFolder_, sideFolderProblem(errno));
        return;
    }
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    const QSet<QString> keep = referencedSideFiles(result_);
    std::vector<QByteArray> doomed;
    while (const struct dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..") continue;
        const QString name = pathText(raw);
        const bool oldValue = name.endsWith(QLatin1String(".bin")) && !keep.contains(name);
        const bool leftoverTemp = name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String(".tmp-"));
        if (!oldValue && !leftoverTemp) continue;
        struct stat st {};
        if (::fstatat(dirFd, raw.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            doomed.push_back(raw);
    }
    for (const QByteArray& raw : doomed) ::unlinkat(dirFd, raw.constData(), 0);
    ::closedir(dir);  // closes dirFd too
}

}  // namespace tc::defaults_file
