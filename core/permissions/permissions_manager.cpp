#include "core/permissions/permissions_manager.h"

#include "core/l10n.h"
#include "core/logger.h"
#include "core/user_dirs.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/defaults_backup.h"
#include "platform/defaults_codec.h"
#include "platform/paths.h"

#include <QDir>

namespace tc {

namespace {

const QString kFullDiskRowId = QStringLiteral("full_disk");

// `path` with the home folder written as "~".
QString tildePath(const QString& path, const QString& home)
{
    if (!home.isEmpty() && (path == home || path.startsWith(home + u'/'))) return u'~' + path.mid(home.size());
    return path;
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

}  // namespace

std::shared_ptr<PermissionsManager> PermissionsManager::create(Dependencies deps)
{
    std::shared_ptr<PermissionsManager> manager(new PermissionsManager(std::move(deps)));
    manager->setupPermissions();
    manager->restoreBookmarks();
    spawn(runPass(manager));
    return manager;
}

PermissionsManager& PermissionsManager::shared()
{
    static const std::shared_ptr<PermissionsManager>* const instance = [] {
        const Paths& paths = Paths::system();
        Dependencies deps;
        deps.home = paths.home();
        deps.cacheHome = paths.cacheHome();
        deps.dataHome = paths.dataHome();
        deps.downloads = userDirs(paths)[QStringLiteral("XDG_DOWNLOAD_DIR")];
        deps.defaults = &UserDefaults::standard();
        deps.clock = &Clock::system();
        deps.logger = &TesmirLogger::shared();
        deps.probe = std::make_shared<HomeListingProbe>(paths.home());
        deps.bookmarks = std::make_shared<PathBookmarks>();
        return new std::shared_ptr<PermissionsManager>(create(std::move(deps)));
    }();
    return **instance;
}

PermissionsManager::PermissionsManager(Dependencies deps) : deps_(std::move(deps)) {}

PermissionsManager::~PermissionsManager() = default;

void PermissionsManager::setupPermissions()
{
    using C = AppPermission::PermissionCategory;
    using M = AppPermission::CheckMethod;
    const QString home = withoutTrailingSlash(deps_.home);
    const QString caches = withoutTrailingSlash(deps_.cacheHome);
    const QString appSupport = withoutTrailingSlash(deps_.dataHome);
    permissions_ = {
        {QStringLiteral("downloads"), QStringLiteral("settings.permission.downloads.name"),
         QStringLiteral("settings.permission.downloads.desc"), C::fileAccess,
         M::folderAccess(withoutTrailingSlash(deps_.downloads)),
         QStringLiteral("Click 'Grant Access' and select your Downloads folder in the dialog."), false, std::nullopt},
        {QStringLiteral("library_caches"), QStringLiteral("settings.permission.libraryCaches.name"),
         QStringLiteral("settings.permission.libraryCaches.desc"), C::fileAccess, M::folderAccess(caches),
         QStringLiteral("Click 'Grant Access' and navigate to %1 in the dialog.").arg(tildePath(caches, home)), false,
         std::nullopt},
        {QStringLiteral("library_app_support"), QStringLiteral("settings.permission.applicationSupport.name"),
         QStringLiteral("settings.permission.applicationSupport.desc"), C::fileAccess, M::folderAccess(appSupport),
         QStringLiteral("Click 'Grant Access' and navigate to %1.").arg(tildePath(appSupport, home)), false,
         std::nullopt},
        // Developer tools keep their data in many places here (~/.cache, ~/.gradle, ~/Android...): the row is
        // the folder the user picks, with no fixed path of its own.
        {QStringLiteral("developer"), QStringLiteral("settings.permission.developer.name"),
         QStringLiteral("settings.permission.developer.desc"), C::fileAccess, M::folderAccess(QString()),
         QStringLiteral("Click 'Grant Access' and select the folder your developer tools keep their data in."), false,
         std::nullopt},
        {kFullDiskRowId, QStringLiteral("settings.fullDiskAccess"),
         QStringLiteral("settings.fullDiskAccessExplanation"), C::privacy, M::fullDiskAccess(),
         QStringLiteral("Make sure your account may read and open your home folder, and that no security policy "
                        "(AppArmor or SELinux) keeps TesmirControl from reading it"),
         false, std::nullopt},
    };
    emit permissionsChanged();
}

std::map<QString, QByteArray> PermissionsManager::loadBookmarks() const
{
    std::map<QString, QByteArray> out;
    const QJsonValue stored = deps_.defaults->rawValue(QString::fromLatin1(bookmarksKey));
    if (stored.isUndefined()) return out;
    const auto object = defaults_codec::decodeObject(stored);
    if (!object) {
        deps_.logger->warning(LogCategory::app, QStringLiteral("Unreadable bookmark store"));
        return out;
    }
    for (auto it = object->begin(); it != object->end(); ++it) {
        if (auto data = defaults_codec::decodeInlineData(it.value())) {
            out.emplace(it.key(), std::move(*data));
        } else {
            deps_.logger->warning(LogCategory::app, QStringLiteral("Skipped unreadable bookmark"),
                                  LogMetadata{{QStringLiteral("id"), it.key()}});
        }
    }
    return out;
}

void PermissionsManager::restoreBookmarks()
{
    for (const auto& [id, data] : loadBookmarks()) {
        const auto resolved = deps_.bookmarks->resolve(data);
        if (const auto* failure = std::get_if<FolderBookmarks::Failure>(&resolved)) {
            deps_.logger->error(LogCategory::app, QStringLiteral("Failed to resolve bookmark"), std::nullopt,
                                LogMetadata{{QStringLiteral("error"), failure->description}});
            continue;
        }
        const auto& folder = std::get<FolderBookmarks::Resolved>(resolved);
        if (deps_.bookmarks->startAccess(folder.path)) addGrantedFolder(folder.path, id);
        if (folder.isStale) saveBookmark(folder.path, id);
    }
}

void PermissionsManager::saveBookmark(const QString& folderPath, const QString& permissionId)
{
    const auto created = deps_.bookmarks->create(folderPath);
    if (const auto* failure = std::get_if<FolderBookmarks::Failure>(&created)) {
        deps_.logger->error(LogCategory::app, QStringLiteral("Failed to create bookmark"), std::nullopt,
                            LogMetadata{{QStringLiteral("error"), failure->description}});
        return;
    }
    // Only this entry changes: other entries, readable or not, are written back as they were stored.
    const QString key = QString::fromLatin1(bookmarksKey);
    const QJsonValue stored = deps_.defaults->rawValue(key);
    std::optional<QJsonObject> decoded = defaults_codec::decodeObject(stored);
    if (!decoded && !stored.isUndefined()) {
        // A store of another type would be replaced by this one entry: keep it first, or store nothing.
        const QString backup = QString::fromLatin1(bookmarksBackupKey);
        const auto kept = keepStoredValue(*deps_.defaults, key);
        if (kept && !writeKeptValue(*deps_.defaults, backup, *kept)) {
            deps_.logger->error(
                LogCategory::app,
                QStringLiteral("Bookmark not saved: the unreadable bookmark store could not be backed up"),
                std::nullopt, LogMetadata{{QStringLiteral("key"), key}});
            addGrantedFolder(folderPath, permissionId);
            return;
        }
        deps_.logger->warning(LogCategory::app, QStringLiteral("Backed up unreadable bookmark store"),
                              LogMetadata{{QStringLiteral("key"), key}, {QStringLiteral("backup"), backup}});
    }
    QJsonObject store = decoded.value_or(QJsonObject{});
    store.insert(permissionId, defaults_codec::encodeInlineData(std::get<QByteArray>(created)));
    deps_.defaults->setObject(key, store);
    addGrantedFolder(folderPath, permissionId);
}

void PermissionsManager::addGrantedFolder(const QString& path, const QString& permissionId)
{
    grantedFolders_[path] = path;
    grantsById_[permissionId] = path;
    emit grantedFoldersChanged();
}

bool PermissionsManager::probeFullDiskAccess() const { return deps_.probe->probe(); }

bool PermissionsManager::hasFullDiskAccess()
{
    if (!cachedFDA_) cachedFDA_ = probeFullDiskAccess();
    return *cachedFDA_;
}

bool PermissionsManager::ensureFullDiskAccess(const QString& reason)
{
    if (hasFullDiskAccess()) return true;
    if (lastDismissed_ && lastDismissed_->msecsTo(deps_.clock->now()) < qint64(promptCoolDownSeconds) * 1000) {
        return false;
    }
    if (reason_ != reason) {
        reason_ = reason;
        emit fullDiskAccessReasonChanged();
    }
    setShowPrompt(true);
    return false;
}

void PermissionsManager::refreshFullDiskAccess() { applyFullDiskAccess(probeFullDiskAccess()); }

void PermissionsManager::applyFullDiskAccess(bool granted)
{
    cachedFDA_ = granted;
    if (granted) setShowPrompt(false);
    for (std::size_t i = 0; i < permissions_.size(); ++i) {
        if (permissions_[i].checkMethod.kind == AppPermission::CheckMethod::Kind::fullDiskAccess) {
            markRow(i, granted);
            break;
        }
    }
}

void PermissionsManager::checkAgainFromPrompt() { refreshFullDiskAccess(); }

void PermissionsManager::dismissFullDiskAccessPrompt()
{
    setShowPrompt(false);
    lastDismissed_ = deps_.clock->now();
}

void PermissionsManager::applicationDidBecomeActive() { applyActivationCheck(probeFullDiskAccess()); }

void PermissionsManager::applyActivationCheck(bool granted) { applyFullDiskAccess(granted); }

void PermissionsManager::setShowPrompt(bool value)
{
    if (showPrompt_ == value) return;
    showPrompt_ = value;
    emit showFullDiskAccessPromptChanged();
}

void PermissionsManager::markRow(std::size_t index, bool granted)
{
    if (index >= permissions_.size()) return;
    permissions_[index].isGranted = granted;
    permissions_[index].lastChecked = deps_.clock->now();
    emit permissionsChanged();
}

Task<void> PermissionsManager::checkPermissions() { return runPass(shared_from_this()); }

Task<void> PermissionsManager::runPass(std::shared_ptr<PermissionsManager> self)
{
    self->isChecking_ = true;
    emit self->isCheckingChanged();
    const std::size_t count = self->permissions_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= self->permissions_.size()) break;
        AppPermission row = self->permissions_[i];
        const bool granted = co_await self->checkPermission(std::move(row));
        self->markRow(i, granted);
    }
    self->isChecking_ = false;
    emit self->isCheckingChanged();
}

Task<bool> PermissionsManager::checkPermission(AppPermission permission)
{
    if (permission.checkMethod.kind == AppPermission::CheckMethod::Kind::folderAccess) {
        // The folder the user picked for this row counts, wherever it is (a localised Downloads, the developer
        // folder); so does a grant of the row's own folder made for another row.
        if (grantsById_.count(permission.id) > 0 || grantedFolders_.count(permission.checkMethod.path) > 0)
            co_return true;
        if (permission.checkMethod.path.isEmpty()) co_return false;
        auto listing = [path = permission.checkMethod.path](const CancelProbe&) { return canListFolder(path); };
        const bool listed = co_await runOffMainCancellable(QoS::userInitiated, std::move(listing));
        co_return listed;
    }
    auto probing = [probe = deps_.probe](const CancelProbe&) { return probe->probe(); };
    const bool granted = co_await runOffMainCancellable(QoS::userInitiated, std::move(probing));
    co_return granted;
}

void PermissionsManager::requestFolderAccess(const QString& permissionId)
{
    const auto it = std::find_if(permissions_.begin(), permissions_.end(),
                                 [&](const AppPermission& p) { return p.id == permissionId; });
    if (it == permissions_.end() || it->checkMethod.kind != AppPermission::CheckMethod::Kind::folderAccess) return;
    if (!deps_.picker) return;
    FolderPicker::Request request;
    request.title =
        L10n::format(QStringLiteral("settings.permission.grantAccessTo"), {L10n::arg(L10n::string(it->nameKey))});
    request.message = L10n::string(it->descriptionKey);
    request.prompt = L10n::string(QStringLiteral("settings.permission.grantAccess"));
    request.startFolder = it->checkMethod.path.isEmpty() ? deps_.home : it->checkMethod.path;
    std::weak_ptr<PermissionsManager> weak = weak_from_this();
    deps_.picker->pickFolder(request, [weak, permissionId](std::optional<QString> chosen) {
        if (!chosen || chosen->isEmpty()) return;
        if (auto self = weak.lock()) spawn(saveAndRecheck(self, *chosen, permissionId));
    });
}

Task<void> PermissionsManager::saveAndRecheck(std::shared_ptr<PermissionsManager> self, QString folder,
                                              QString permissionId)
{
    self->saveBookmark(folder, permissionId);
    co_await self->checkPermissions();
}

}  // namespace tc
