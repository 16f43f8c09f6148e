#pragma once

// The platform facilities behind folder grants and Full Disk Access, as small interfaces so that the permission
// table, the cache and the prompt rules run without the platform in tests.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace tc {

// True when `path` can be opened as a directory and its first entry read (opendir and one readdir).
bool canListFolder(const QString& path);

// Tests whether Full Disk Access is granted. Implementations are stateless and thread-safe.
class FullDiskAccessProbe {
public:
    virtual ~FullDiskAccessProbe();
    virtual bool probe() const = 0;
};

// Linux: granted when the home folder can be listed.
class HomeListingProbe final : public FullDiskAccessProbe {
public:
    explicit HomeListingProbe(QString home) : home_(std::move(home)) {}
    bool probe() const override;

private:
    QString home_;
};

// Persistent references to folders the user picked.
class FolderBookmarks {
public:
    struct Resolved {
        QString path;
        bool isStale = false;
    };
    struct Failure {
        QString description;
    };

    virtual ~FolderBookmarks();
    // Bookmark data for the folder, or why it could not be made.
    virtual std::variant<QByteArray, Failure> create(const QString& folderPath) const = 0;
    // The folder of bookmark data, or why it could not be resolved.
    virtual std::variant<Resolved, Failure> resolve(const QByteArray& data) const = 0;
    // Starts access to a resolved folder; true when it started.
    virtual bool startAccess(const QString& folderPath) const = 0;
};

// Linux: a bookmark is the folder path in UTF-8; it resolves when that path is a directory, is never stale, and
// starting access always succeeds.
class PathBookmarks final : public FolderBookmarks {
public:
    std::variant<QByteArray, Failure> create(const QString& folderPath) const override;
    std::variant<Resolved, Failure> resolve(const QByteArray& data) const override;
    bool startAccess(const QString& folderPath) const override;
};

// The open panel for one folder. Non-blocking: the completion runs later on the main thread with the chosen folder,
// or none when the user cancelled. The widget form lives in ui/.
class FolderPicker {
public:
    struct Request {
        QString title;
        QString message;
        QString prompt;  // the confirm button
        QString startFolder;
    };
    virtual ~FolderPicker();
    virtual void pickFolder(const Request& request, std::function<void(std::optional<QString>)> completion) = 0;
};

}  // namespace tc
