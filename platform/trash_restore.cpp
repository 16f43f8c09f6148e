#include "platform/trash_restore.h"

#include "platform/path_safety.h"
#include "platform/trash.h"
#include "platform/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

namespace {

// An info file is a few lines; anything longer is not one this program or another Trash tool wrote.
constexpr qsizetype kInfoFileBound = 64 * 1024;

// The text of the info file `name` of the open folder infoFd, read within the bound, never through a link and
// never from anything but a regular file. None when it cannot be read.
std::optional<QByteArray> readInfoFile(int infoFd, const QByteArray& name)
{
    UniqueFd fd(::openat(infoFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kInfoFileBound)
        return std::nullopt;
    QByteArray text(kInfoFileBound + 1, '\0');
    qsizetype got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, size_t(text.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += n;
    }
    if (got > kInfoFileBound) return std::nullopt;
    text.truncate(got);
    return text;
}

}  // namespace

void appendTrashed(std::vector<TrashedItem>& items, QString name, std::optional<TrashRecord> record)
{
    if (record && !items.empty() && items.back().record) {
        const TrashRecord& last = *items.back().record;
        if (record->folder == last.folder) record->folder = last.folder;
        if (record->trashFolder == last.trashFolder) record->trashFolder = last.trashFolder;
    }
    items.push_back(TrashedItem{std::move(name), std::move(record)});
}

QByteArray TrashRecord::originalPath() const { return folder == "/" ? "/" + name : folder + '/' + name; }

QString restoreRefusalText(RestoreRefusal refusal)
{
    switch (refusal) {
    case RestoreRefusal::none: return {};
    case RestoreRefusal::unknown: return QStringLiteral("Where it went in the Trash was not recorded");
    case RestoreRefusal::notInTrash:
        return QStringLiteral("It is no longer in the Trash (emptied, or taken out by another program)");
    case RestoreRefusal::replaced: return QStringLiteral("What is in the Trash in its place is not the item that was moved");
    case RestoreRefusal::recordChanged: return QStringLiteral("Its Trash record is gone or names another place");
    case RestoreRefusal::folderChanged:
        return QStringLiteral("The folder it came from is gone, was moved, or is reached through a link now");
    case RestoreRefusal::occupied: return QStringLiteral("Something else is at its original place now");
    case RestoreRefusal::failed: return QStringLiteral("It could not be put back");
    }
    return {};
}

QString RestoreResult::reason() const
{
    if (restored) return {};
    QString text = restoreRefusalText(refusal == RestoreRefusal::none ? RestoreRefusal::failed : refusal);
    if (refusal == RestoreRefusal::failed && error != 0)
        text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    return text;
}

std::optional<QByteArray> trashInfoPath(const QByteArray& text)
{
    bool inGroup = false;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (inGroup && line.startsWith("Path=")) return QByteArray::fromPercentEncoding(line.mid(5));
    }
    return std::nullopt;
}

RestoreResult restoreFromTrash(const TrashRecord& record)
{
    RestoreResult out;
    const auto refuse = [&out](RestoreRefusal why, int error = 0) {
        out.refusal = why;
        out.error = error;
        return out;
    };
    if (record.trashFolder.isEmpty() || !isPlainEntryName(record.entry) || !isPlainEntryName(record.name) ||
        record.folder.isEmpty())
        return refuse(RestoreRefusal::unknown);

    // The Trash folder, and the item in it.
    TrashRefusal why = TrashRefusal::none;
    const UniqueFd trash = openFolderBeneath("/", record.trashFolder, &why);
    const std::optional<FileIdentity> trashId = trash.get() >= 0 ? identityOf(trash.get()) : std::nullopt;
    if (!trashId || !trashId->sameAs(record.trash)) return refuse(RestoreRefusal::notInTrash);
    const UniqueFd files(::openat(trash.get(), "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const UniqueFd info(::openat(trash.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (files.get() < 0) return refuse(RestoreRefusal::notInTrash);
    const std::optional<FileIdentity> inTrash = identityAt(files.get(), record.entry.constData());
    if (!inTrash) return refuse(errno == ENOENT ? RestoreRefusal::notInTrash : RestoreRefusal::failed, errno);
    if (!inTrash->sameAs(record.item)) return refuse(RestoreRefusal::replaced);

    // Its record, which must still name the same place.
    const QByteArray infoName = record.entry + ".trashinfo";
    const std::optional<QByteArray> infoText =
        info.get() >= 0 ? readInfoFile(info.get(), infoName) : std::optional<QByteArray>();
    const std::optional<QByteArray> infoPath = infoText ? trashInfoPath(*infoText) : std::nullopt;
    if (!infoPath || *infoPath != record.recordPath) return refuse(RestoreRefusal::recordChanged);

    // The folder it came from: one name at a time from "/", never through a link, and still that folder.
    const UniqueFd folder = openFolderBeneath("/", record.folder, &why);
    const std::optional<FileIdentity> folderId = folder.get() >= 0 ? identityOf(folder.get()) : std::nullopt;
    if (!folderId || !folderId->sameAs(record.folderId)) return refuse(RestoreRefusal::folderChanged);

    if (!renameWithoutReplacing(files.get(), record.entry, folder.get(), record.name)) {
        const int err = errno;
        return refuse(err == EEXIST || err == ENOTEMPTY ? RestoreRefusal::occupied : RestoreRefusal::failed, err);
    }
    // Swapped in the Trash between the look and the rename: it goes back.
    const std::optional<FileIdentity> placed = identityAt(folder.get(), record.name.constData());
    if (!placed || !placed->sameAs(record.item)) {
        renameWithoutReplacing(folder.get(), record.name, files.get(), record.entry);
        return refuse(RestoreRefusal::replaced);
    }
    ::fsync(folder.get());
    // Only now the record goes: a crash before this leaves the item in place and a record with nothing behind it,
    // never an item in the Trash without its record.
    ::unlinkat(info.get(), infoName.constData(), 0);
    ::fsync(info.get());
    out.restored = true;
    return out;
}

}  // namespace tc
