#pragma once

// File handling of UserDefaults (internal): loading defaults.json, its change signature, side files, and
// the locked read-change-write transaction.

#include "platform/defaults.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace tc::defaults_file {

// What one stat of defaults.json tells: a replaced or rewritten file differs in at least one field.
struct FileSignature {
    bool exists = false;
    quint64 device = 0, inode = 0;
    qint64 size = 0;
    qint64 mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const FileSignature&) const = default;
};

// The signature of `path` now; a missing or unstat-able file gives the default (exists == false).
FileSignature statSignature(const QString& path);

// The largest defaults.json that is read (UserDefaults::kMaxFileBytes).
constexpr qint64 kMaxFileBytes = UserDefaults::kMaxFileBytes;

enum class LoadState {
    missing,     // no file: an empty object
    ok,          // a JSON object
    unreadable,  // the file exists but is not a JSON object; `bytes` holds it, `object` is empty
    tooLarge,    // the file is larger than kMaxFileBytes; `bytes` and `object` are empty
    failed,      // the file could not be read (permissions, I/O); `error` says why
};

struct Loaded {
    LoadState state = LoadState::missing;
    QJsonObject object;
    QByteArray bytes;
    FileSignature signature;  // of the file whose bytes were read
    QString error;
};

// Reads and parses `path`.
Loaded load(const QString& path);

// The bytes of side file `path` when it is a regular file (not a symlink) of exactly `expectedSize` bytes.
std::optional<QByteArray> readSideFile(const QString& path, qint64 expectedSize);

// Copies `bytes` to a new file "<path>.unreadable-<unix seconds>" (a "-<n>" suffix when that exists),
// fsynced. Returns the new file's path, or empty on failure.
QString setAside(const QString& path, const QByteArray& bytes);

// One locked change of one key:
//   begin()  makes the folder (0700), takes flock on the lock file and re-reads defaults.json;
//   writeSideFile()  (optional) writes a large byte value to a new side file and gives its reference;
//   commit() applies the change and, when it changes anything, sets an unreadable file aside, then writes
//            the file atomically and deletes side files no key refers to any more.
// The lock is released when the Transaction is destroyed.
class Transaction {
public:
    Transaction(QString path, QString lockPath, QString sideFolder);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begin();  // false: see error()
    std::optional<QJsonValue> writeSideFile(const QString& key, const QByteArray& bytes);
    // `value` nullopt removes the key. False when the file could not be written (nothing changed on disk).
    bool commit(const QString& key, const std::optional<QJsonValue>& value);

    QString error() const { return error_; }
    QStringList notes() const { return notes_; }  // problems worth reporting even on success
    // After begin(): the object now on disk (after commit, or as re-read) and its signature.
    bool hasResult() const { return hasResult_; }
    QJsonObject resultObject() const { return result_; }
    FileSignature resultSignature() const { return resultSignature_; }

private:
    void discardNewSideFile();
    void sweepSideFolder();

    QString path_, lockPath_, sideFolder_;
    int lockFd_ = -1;
    Loaded loaded_;
    QString newSideFile_;
    QString error_;
    QStringList notes_;
    bool hasResult_ = false;
    QJsonObject result_;
    FileSignature resultSignature_;
};

}  // namespace tc::defaults_file
