#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tc {

// The user's settings and small persisted records: one JSON object in defaults.json, shared by every process
// of the user (the headless scheduler run is a second process). The stored forms of each type are described
// in platform/defaults_codec.h; byte values over 64 KiB live in side files in "<defaults.json>.d/", so a small
// write never rewrites them.
//
// Reads: any thread. Before answering, a read compares the file's inode, mtime, ctime and size with what it
// last loaded (one stat) and reloads when another process replaced it. A missing key, a value of another type
// or a damaged value reads as nullopt (callers apply their default).
//
// Writes: any thread. A write takes flock on "defaults.json.lock", re-reads the file, changes only its key and
// replaces the file atomically (temporary file, fsync, rename). A write that changes nothing writes nothing.
// When a write fails (no folder, full disk, unreadable folder) the stored value stays as it was, the problem is
// reported and reads keep answering the stored value.
//
// An unreadable defaults.json (not JSON, or not an object) reads as empty; before the next write replaces it,
// it is copied to "defaults.json.unreadable-<unix seconds>" and the problem is reported. If the copy fails the
// write is refused, so nothing is lost.
//
// valueChanged(key) is emitted on the object's thread for every key whose stored value differs after a write
// of this object or after a reload that sees another process's (or another UserDefaults object's) change.
// Changes of other processes are noticed by a file-system watcher on the folder (when the object's thread runs
// an event loop) and by the stat before each read.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // `filePath` is the defaults.json to use; its folder is made (0700) on the first write. An empty path
    // gives a store that reads nothing and refuses writes.
    explicit UserDefaults(QString filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    // The largest single value stored; a larger one is refused (reported, the old value stays).
    static constexpr qint64 kMaxValueBytes = 8 * 1024 * 1024;
    // The largest defaults.json that is read. A larger one is not read at all (it would be re-read and rewritten by
    // every key write): it reads as empty and is moved aside before the next write.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // The application's store at Paths::system().defaultsFile(), made on first use and kept until exit.
    static UserDefaults& standard();

    QString filePath() const;

    // Where problems go (unreadable file set aside, failed write, refused value). Default: qWarning. The
    // reporter is called from the thread that hit the problem, with no lock of this object held.
    void setProblemReporter(std::function<void(const QString&)> reporter);

    bool contains(const QString& key) const;
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> intValue(const QString& key) const;     // exact 64-bit; a double reads as nullopt
    std::optional<double> doubleValue(const QString& key) const;  // integers read as double too
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;  // inline Base64 or side file
    std::optional<QDateTime> dateValue(const QString& key) const;   // UTC, millisecond precision
    std::optional<QJsonArray> arrayValue(const QString& key) const;
    std::optional<QJsonObject> objectValue(const QString& key) const;
    // The stored form verbatim (see defaults_codec.h); Undefined when the key is missing.
    QJsonValue rawValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);  // NaN and infinity are refused (reported, not stored)
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setDate(const QString& key, const QDateTime& value);  // an invalid date is refused
    void setArray(const QString& key, const QJsonArray& value);
    void setObject(const QString& key, const QJsonObject& value);
    // Stores `value` verbatim as the stored form; Undefined removes the key.
    void setRaw(const QString& key, const QJsonValue& value);
    void remove(const QString& key);

    // One read-change-write of the byte value under `key` inside one locked transaction, so that writers in
    // other processes (or other objects) cannot slip in between the read and the write: `change` gets the value
    // stored at that moment (nullopt when missing or not bytes) and returns the new value, or nullopt to leave
    // the key as it is. `change` runs with the file lock held: it must not call this store.
    void updateData(const QString& key,
                    const std::function<std::optional<QByteArray>(const std::optional<QByteArray>& current)>& change);

    // Re-reads the file now (even when its stat looks unchanged) and emits valueChanged for changed keys.
    void reload();

signals:
    void valueChanged(const QString& key);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;

    QJsonValue storedValue(const QString& key) const;
    void store(const QString& key, std::optional<QJsonValue> value, const QByteArray* sideBytes = nullptr,
               const std::function<std::optional<QByteArray>(const std::optional<QByteArray>&)>* change = nullptr);
    void emitChanges(const QStringList& keys, bool allowDirect);
    void report(const QStringList& problems) const;
    void watchFolder();
    void refresh(bool force);
};

}  // namespace tc
