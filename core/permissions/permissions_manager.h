#pragma once

// Which protected places of the user's account the application can read: four user folders granted through an open
// panel (remembered as bookmarks in user defaults) and Full Disk Access (here: the home folder can be listed),
// probed and cached, with the prompt state that the application shell turns into its alert. Linux has no settings
// page that grants it: the alert says what to do and checks again when asked.
//
// Main thread only. Folder listings and the probe of a test pass run off the main thread; the results are applied
// on the main thread in table order. hasFullDiskAccess() probes synchronously on first use (one opendir of home).
// Published fields announce every change through the *Changed signals.

#include "core/permissions/app_permission.h"
#include "core/permissions/permission_platform.h"
#include "platform/async.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tc {

class Clock;
class Paths;
class TesmirLogger;
class UserDefaults;

class PermissionsManager : public QObject, public std::enable_shared_from_this<PermissionsManager> {
    Q_OBJECT
public:
    static constexpr const char* bookmarksKey = "PermissionsManager.SecurityBookmarks";
    // Where a bookmark store of another type is kept before a save replaces it.
    static constexpr const char* bookmarksBackupKey = "PermissionsManager.SecurityBookmarks.backup";
    static constexpr int promptCoolDownSeconds = 600;

    struct Dependencies {
        QString home;       // the user's home folder
        QString cacheHome;  // the "library_caches" folder
        QString dataHome;   // the "library_app_support" folder
        QString downloads;  // the "downloads" folder (XDG_DOWNLOAD_DIR); empty: none until the user picks one
        UserDefaults* defaults = nullptr;
        const Clock* clock = nullptr;
        TesmirLogger* logger = nullptr;
        std::shared_ptr<const FullDiskAccessProbe> probe;
        std::shared_ptr<const FolderBookmarks> bookmarks;
        std::shared_ptr<FolderPicker> picker;  // may be null: requestFolderAccess then does nothing
    };

    // Builds the table, restores the bookmarks and starts the first test pass (posted to the main thread; it holds
    // the manager). The dependencies must outlive the manager.
    static std::shared_ptr<PermissionsManager> create(Dependencies deps);

    // The application's manager (home, XDG folders, standard defaults, system clock, shared logger, home-listing
    // probe, path bookmarks). Created on first use on the main thread; the folder picker is set by the UI.
    static PermissionsManager& shared();

    ~PermissionsManager() override;

    // Published fields.
    const std::vector<AppPermission>& permissions() const { return permissions_; }
    bool isChecking() const { return isChecking_; }
    const std::map<QString, QString>& grantedFolders() const { return grantedFolders_; }  // path -> folder
    bool showFullDiskAccessPrompt() const { return showPrompt_; }
    const QString& fullDiskAccessReason() const { return reason_; }

    // Unpublished state, readable for the shell and tests.
    std::optional<bool> cachedFullDiskAccess() const { return cachedFDA_; }
    std::optional<QDateTime> lastFDAPromptDismissed() const { return lastDismissed_; }

    void setFolderPicker(std::shared_ptr<FolderPicker> picker) { deps_.picker = std::move(picker); }

    // The cached answer; probes and caches it when nothing is cached. Never raises the prompt.
    bool hasFullDiskAccess();
    // Runs the probe; touches no state.
    bool probeFullDiskAccess() const;
    // The probe itself, for callers that run it off the main thread and hand the answer back below.
    std::shared_ptr<const FullDiskAccessProbe> fullDiskAccessProbe() const { return deps_.probe; }
    // True with access. Otherwise false, after raising the prompt with `reason` unless it was dismissed less than
    // 600 s ago (then nothing changes).
    bool ensureFullDiskAccess(const QString& reason);
    // Re-probes: updates the cache, hides the prompt when granted, and marks the "full_disk" row.
    void refreshFullDiskAccess();
    // refreshFullDiskAccess with an answer probed elsewhere (off the main thread).
    void applyFullDiskAccess(bool granted);
    // The prompt's check-again action (the user did what it says): probes again; with access the prompt hides,
    // without it the prompt stays, saying what to do.
    void checkAgainFromPrompt();
    // The prompt's not-now action: hides it and starts the cool-down.
    void dismissFullDiskAccessPrompt();
    // The shell's step on every activation of the application: refresh (a grant made meanwhile hides the prompt).
    void applicationDidBecomeActive();
    // applicationDidBecomeActive with an answer probed elsewhere (off the main thread).
    void applyActivationCheck(bool granted);

    // Tests every row in table order (the row count taken at the start, the list read afresh per row), writing
    // isGranted then lastChecked; isChecking is true meanwhile. Completes on the main thread.
    Task<void> checkPermissions();
    // The test of one row (folder: granted folder entry, else a listing off the main thread; Full Disk Access: the
    // probe off the main thread).
    Task<bool> checkPermission(AppPermission permission);
    // Shows the open panel for a folder row and stores the grant; nothing for "full_disk" or an unknown id.
    void requestFolderAccess(const QString& permissionId);

    // Stores a bookmark of `folderPath` under `permissionId` (only that key of the store changes) and records the
    // granted folder. Logs "Failed to create bookmark" when the bookmark cannot be made. A stored value that is
    // not an object is first copied to bookmarksBackupKey; when that copy fails nothing is stored.
    void saveBookmark(const QString& folderPath, const QString& permissionId);
    // The readable entries of the store; entries whose value is not bytes are skipped and logged.
    std::map<QString, QByteArray> loadBookmarks() const;

signals:
    void permissionsChanged();
    void isCheckingChanged();
    void grantedFoldersChanged();
    void showFullDiskAccessPromptChanged();
    void fullDiskAccessReasonChanged();

private:
    explicit PermissionsManager(Dependencies deps);
    void setupPermissions();
    void restoreBookmarks();
    void setShowPrompt(bool value);
    void addGrantedFolder(const QString& path, const QString& permissionId);
    void markRow(std::size_t index, bool granted);
    static Task<void> runPass(std::shared_ptr<PermissionsManager> self);
    static Task<void> saveAndRecheck(std::shared_ptr<PermissionsManager> self, QString folder, QString permissionId);

    Dependencies deps_;
    std::vector<AppPermission> permissions_;
    bool isChecking_ = false;
    std::map<QString, QString> grantedFolders_;
    std::map<QString, QString> grantsById_;  // permission id -> the folder the user picked for it
    bool showPrompt_ = false;
    QString reason_;
    std::optional<bool> cachedFDA_;
    std::optional<QDateTime> lastDismissed_;
};

}  // namespace tc
