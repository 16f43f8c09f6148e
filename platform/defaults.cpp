#include "platform/defaults.h"

#include "platform/defaults_codec.h"
#include "platform/defaults_file.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>
#include <QThread>

#include <mutex>

namespace tc {

namespace codec = defaults_codec;
using defaults_file::FileSignature;
using defaults_file::LoadState;

struct UserDefaults::Impl {
    QString path;
    QString folder;
    QString lockPath;
    QString sideFolder;

    mutable std::mutex mutex;  // guards everything below
    QJsonObject values;
    FileSignature signature;
    FileSignature reportedUnreadable;
    std::optional<FileSignature> failedSignature;  // stat of a file that could not be read
    QHash<QString, QByteArray> sideCache;          // side-file name -> bytes
    std::function<void(const QString&)> reporter;
    QStringList pendingProblems;  // found while constructing, before a reporter could be set

    std::mutex writeMutex;                  // one write of this object at a time
    QFileSystemWatcher* watcher = nullptr;  // lives on the object's thread
    bool watching = false;                  // the folder is watched (object's thread only)

    // Re-reads the file when forced or when its stat changed; appends changed keys and problems.
    void refreshLocked(bool force, QStringList& changed, QStringList& problems);
    // Replaces the cached object, collecting the keys whose stored form differs.
    void replaceLocked(const QJsonObject& next, const FileSignature& sig, QStringList& changed);
    // Bytes of a validated side file of `key`, from the cache or the disk.
    std::optional<QByteArray> sideBytesLocked(const QString& key, const codec::DataFileRef& ref);
};

void UserDefaults::Impl::replaceLocked(const QJsonObject& next, const FileSignature& sig, QStringList& changed)
{
    QStringList keys = values.keys();
    for (const QString& k : next.keys()) {
        if (!values.contains(k)) keys << k;
    }
    for (const QString& k : keys) {
        if (codec::canonical(values.value(k)) != codec::canonical(next.value(k))) changed << k;
    }
    values = next;
    signature = sig;
    // Keep cached side files only while they are still referenced.
    QSet<QString> referenced;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (const auto ref = codec::decodeDataFileRef(it.value())) referenced.insert(ref->name);
    }
    for (auto it = sideCache.begin(); it != sideCache.end();) {
        it = referenced.contains(it.key()) ? std::next(it) : sideCache.erase(it);
    }
}

void UserDefaults::Impl::refreshLocked(bool force, QStringList& changed, QStringList& problems)
{
    if (path.isEmpty()) return;
    const FileSignature now = defaults_file::statSignature(path);
    if (!force && (now == signature || (failedSignature && now == *failedSignature))) return;
    const defaults_file::Loaded loaded = defaults_file::load(path);
    switch (loaded.state) {
    case LoadState::failed:
        // Keep what we had; try again once the file changes (or on reload()). Report each state once.
        if (!(failedSignature && now == *failedSignature)) {
            problems << QStringLiteral("Could not read %1: %2").arg(path, loaded.error);
        }
        failedSignature = now;
        return;
    case LoadState::unreadable:
    case LoadState::tooLarge:
        if (!(loaded.signature == reportedUnreadable)) {
            reportedUnreadable = loaded.signature;
            problems << QStringLiteral("%1 is unreadable (%2); its values read as absent until it is set aside")
                            .arg(path, loaded.error);
        }
        break;
    case LoadState::missing:
    case LoadState::ok: break;
    }
    failedSignature.reset();
    replaceLocked(loaded.object, loaded.signature, changed);
}

std::optional<QByteArray> UserDefaults::Impl::sideBytesLocked(const QString& key, const codec::DataFileRef& ref)
{
    if (!codec::isSideFileNameFor(key, ref.name)) return std::nullopt;
    const auto cached = sideCache.constFind(ref.name);
    if (cached != sideCache.constEnd()) return *cached;
    auto bytes = defaults_file::readSideFile(sideFolder + QLatin1Char('/') + ref.name, ref.size);
    if (bytes) sideCache.insert(ref.name, *bytes);
    return bytes;
}

UserDefaults::UserDefaults(QString filePath, QObject* parent) : QObject(parent), d_(std::make_unique<Impl>())
{
    if (!filePath.isEmpty()) {
        d_->path = QDir::cleanPath(QDir(filePath).absolutePath());
        d_->folder = QFileInfo(d_->path).absolutePath();
        d_->lockPath = d_->path + QStringLiteral(".lock");
        d_->sideFolder = d_->path + QStringLiteral(".d");
    }
    d_->reporter = [](const QString& message) { qWarning("%s", qUtf8Printable(message)); };
    {
        // Load now, so that changes made after construction are announced. Problems found here wait for the
        // next report, so that a reporter set right after construction gets them.
        std::lock_guard lock(d_->mutex);
        QStringList ignored;
        d_->refreshLocked(true, ignored, d_->pendingProblems);
    }
    watchFolder();
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    // Never destroyed: services may still read settings while the process exits.
    static UserDefaults* const instance = [] {
        const QString file = Paths::system().defaultsFile();
        // Temporary files of writes that a killed run left behind.
        if (!file.isEmpty()) sweepStaleTemporaryFiles(QFileInfo(file).path(), {QFileInfo(file).fileName()});
        auto* defaults = new UserDefaults(file);
        // It belongs to the main thread, whichever thread asked first: its signals are delivered there and its
        // folder watcher runs on the main event loop (a read there starts it).
        if (QCoreApplication* app = QCoreApplication::instance(); app && defaults->thread() != app->thread()) {
            defaults->moveToThread(app->thread());
            QMetaObject::invokeMethod(
                defaults, [defaults] { defaults->contains(QString()); }, Qt::QueuedConnection);
        }
        return defaults;
    }();
    return *instance;
}

QString UserDefaults::filePath() const { return d_->path; }

void UserDefaults::setProblemReporter(std::function<void(const QString&)> reporter)
{
    std::lock_guard lock(d_->mutex);
    d_->reporter = std::move(reporter);
}

void UserDefaults::report(const QStringList& problems) const
{
    std::function<void(const QString&)> reporter;
    QStringList all;
    {
        std::lock_guard lock(d_->mutex);
        reporter = d_->reporter;
        all = std::exchange(d_->pendingProblems, {}) + problems;
    }
    if (!reporter) return;
    for (const QString& p : all) reporter(p);
}

void UserDefaults::watchFolder()
{
    // Only the object's thread touches the watcher; `watching` is read by that thread only. The watcher is
    // made on first use on a thread that runs an event loop (the main thread for the application's store).
    if (d_->watching || d_->path.isEmpty() || QThread::currentThread() != thread()) return;
    if (!d_->watcher) {
        if (!QCoreApplication::instance() || !thread()->eventDispatcher()) return;
        d_->watcher = new QFileSystemWatcher(this);
        connect(d_->watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            if (!QFileInfo(d_->folder).isDir()) d_->watching = false;  // removed: watch again once it is back
            refresh(false);
        });
    }
    if (QFileInfo(d_->folder).isDir()) d_->watching = d_->watcher->addPath(d_->folder);
}

void UserDefaults::emitChanges(const QStringList& keys, bool allowDirect)
{
    if (keys.isEmpty()) return;
    if (allowDirect && QThread::currentThread() == thread()) {
        for (const QString& k : keys) emit valueChanged(k);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, keys] {
            for (const QString& k : keys) emit valueChanged(k);
        },
        Qt::QueuedConnection);
}

QJsonValue UserDefaults::storedValue(const QString& key) const
{
    QStringList changed, problems;
    QJsonValue v;
    {
        std::lock_guard lock(d_->mutex);
        d_->refreshLocked(false, changed, problems);
        v = d_->values.value(key);
    }
    report(problems);
    auto* self = const_cast<UserDefaults*>(this);
    self->watchFolder();
    // Never call slots from inside a getter: changes seen here are announced from the event loop.
    self->emitChanges(changed, false);
    return v;
}

bool UserDefaults::contains(const QString& key) const { return !storedValue(key).isUndefined(); }
std::optional<bool> UserDefaults::boolValue(const QString& key) const { return codec::decodeBool(storedValue(key)); }
std::optional<qint64> UserDefaults::intValue(const QString& key) const { return codec::decodeInt(storedValue(key)); }
std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    return codec::decodeDouble(storedValue(key));
}
std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    return codec::decodeString(storedValue(key));
}
std::optional<QDateTime> UserDefaults::dateValue(const QString& key) const
{
    return codec::decodeDate(storedValue(key));
}
std::optional<QJsonArray> UserDefaults::arrayValue(const QString& key) const
{
    return codec::decodeArray(storedValue(key));
}
std::optional<QJsonObject> UserDefaults::objectValue(const QString& key) const
{
    return codec::decodeObject(storedValue(key));
}
QJsonValue UserDefaults::rawValue(const QString& key) const { return storedValue(key); }

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const
{
    const QJsonValue v = storedValue(key);
    if (auto inlineBytes = codec::decodeInlineData(v)) return inlineBytes;
    const auto ref = codec::decodeDataFileRef(v);
    if (!ref) return std::nullopt;
    QStringList changed, problems;
    std::optional<QByteArray> bytes;
    {
        std::lock_guard lock(d_->mutex);
        bytes = d_->sideBytesLocked(key, *ref);
        if (!bytes) {
            // Another process may have replaced the value (and removed this side file) just now.
            d_->refreshLocked(true, changed, problems);
            if (const auto again = codec::decodeDataFileRef(d_->values.value(key))) {
                bytes = d_->sideBytesLocked(key, *again);
            } else {
                bytes = codec::decodeInlineData(d_->values.value(key));
            }
        }
    }
    report(problems);
    const_cast<UserDefaults*>(this)->emitChanges(changed, false);
    return bytes;
}

void UserDefaults::setBool(const QString& key, bool value) { store(key, QJsonValue(value)); }
void UserDefaults::setInt(const QString& key, qint64 value) { store(key, codec::encodeInt(value)); }
void UserDefaults::setString(const QString& key, const QString& value) { store(key, QJsonValue(value)); }
void UserDefaults::setArray(const QString& key, const QJsonArray& value) { store(key, QJsonValue(value)); }
void UserDefaults::setObject(const QString& key, const QJsonObject& value) { store(key, codec::encodeObject(value)); }
void UserDefaults::remove(const QString& key) { store(key, std::nullopt); }

void UserDefaults::setRaw(const QString& key, const QJsonValue& value)
{
    if (value.isUndefined()) {
        store(key, std::nullopt);
    } else {
        store(key, value);
    }
}

void UserDefaults::setDouble(const QString& key, double value)
{
    const auto stored = codec::encodeDouble(value);
    if (!stored) {
        report({QStringLiteral("Refused to store a number that is not finite under \"%1\"").arg(key)});
        return;
    }
    store(key, *stored);
}

void UserDefaults::setDate(const QString& key, const QDateTime& value)
{
    const auto stored = codec::encodeDate(value);
    if (!stored) {
        report({QStringLiteral("Refused to store an invalid date under \"%1\"").arg(key)});
        return;
    }
    store(key, *stored);
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    if (value.size() > codec::kInlineDataLimit) {
        store(key, std::nullopt, &value);
    } else {
        store(key, codec::encodeInlineData(value));
    }
}

void UserDefaults::reload() { refresh(true); }

void UserDefaults::refresh(bool force)
{
    QStringList changed, problems;
    {
        std::lock_guard lock(d_->mutex);
        d_->refreshLocked(force, changed, problems);
    }
    report(problems);
    emitChanges(changed, true);
}

void UserDefaults::updateData(const QString& key,
                              const std::function<std::optional<QByteArray>(const std::optional<QByteArray>&)>& change)
{
    store(key, std::nullopt, nullptr, &change);
}

void UserDefaults::store(const QString& key, std::optional<QJsonValue> value, const QByteArray* sideBytes,
                         const std::function<std::optional<QByteArray>(const std::optional<QByteArray>&)>* change)
{
    if (d_->path.isEmpty()) {
        report({QStringLiteral("Could not store \"%1\": there is no defaults file").arg(key)});
        return;
    }
    // One value may not make the file (which every write re-reads and rewrites) grow without bound.
    const qint64 size = sideBytes ? sideBytes->size() : (value ? codec::canonical(*value).size() : 0);
    if (size > kMaxValueBytes) {
        report({QStringLiteral("Refused to store \"%1\": the value is larger than %2 MiB")
                    .arg(key)
                    .arg(kMaxValueBytes >> 20)});
        return;
    }
    QStringList problems;
    QStringList changed;
    {
        std::lock_guard writeLock(d_->writeMutex);
        defaults_file::Transaction tx(d_->path, d_->lockPath, d_->sideFolder);
        if (!tx.begin()) {
            problems << QStringLiteral("Could not store \"%1\": %2").arg(key, tx.error());
        } else {
            std::optional<QJsonValue> next = value;
            // The bytes `change` gives, when it gives some (a plain flag and value: g++ 12 warns, wrongly, that an
            // optional here may be read uninitialized at -O2).
            QByteArray changedBytes;
            bool changeGiven = false;
            if (change) {
                // The value as it is on disk now, under the lock.
                const QJsonValue stored = tx.resultObject().value(key);
                std::optional<QByteArray> current = codec::decodeInlineData(stored);
                if (!current) {
                    if (const auto ref = codec::decodeDataFileRef(stored);
                        ref && codec::isSideFileNameFor(key, ref->name))
                        current = defaults_file::readSideFile(d_->sideFolder + QLatin1Char('/') + ref->name, ref->size);
                }
                if (std::optional<QByteArray> given = (*change)(current)) {
                    changedBytes = std::move(*given);
                    changeGiven = true;
                }
                if (changeGiven && changedBytes.size() > kMaxValueBytes) {
                    problems << QStringLiteral("Refused to store \"%1\": the value is larger than %2 MiB")
                                    .arg(key)
                                    .arg(kMaxValueBytes >> 20);
                    changeGiven = false;
                }
                if (!changeGiven) {
                    next = stored.isUndefined() ? std::nullopt : std::optional<QJsonValue>(stored);  // unchanged
                } else if (changedBytes.size() > codec::kInlineDataLimit) {
                    sideBytes = &changedBytes;
                } else {
                    next = codec::encodeInlineData(changedBytes);
                }
            }
            if (sideBytes) next = tx.writeSideFile(key, *sideBytes);
            if (sideBytes && !next) {
                problems << QStringLiteral("Could not store \"%1\": %2").arg(key, tx.error());
            } else if (!tx.commit(key, next)) {
                problems << QStringLiteral("Could not store \"%1\": %2").arg(key, tx.error());
            }
            problems << tx.notes();
            std::lock_guard lock(d_->mutex);
            // Whether or not our change went in, the cache now follows the file as the transaction saw it.
            if (tx.hasResult()) d_->replaceLocked(tx.resultObject(), tx.resultSignature(), changed);
        }
    }
    report(problems);
    watchFolder();
    emitChanges(changed, true);
}

}  // namespace tc
