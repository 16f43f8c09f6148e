#include "storage/stores/full_disk_access_gate.h"

#include "core/permissions/permissions_manager.h"

namespace tc {

FullDiskAccessGate::~FullDiskAccessGate() = default;

std::optional<bool> PermissionsFullDiskAccessGate::cached() const
{
    return PermissionsManager::shared().cachedFullDiskAccess();
}

std::function<bool()> PermissionsFullDiskAccessGate::prober() const
{
    // The manager's probe is a const call on its immutable probe object (one listing of the home folder); the
    // manager lives for the whole process.
    const PermissionsManager* manager = &PermissionsManager::shared();
    return [manager] { return manager->probeFullDiskAccess(); };
}

void PermissionsFullDiskAccessGate::remember(bool granted)
{
    // Cached in the manager, so neither the stores nor the manager probe again on the main thread.
    PermissionsManager::shared().applyFullDiskAccess(granted);
}

bool PermissionsFullDiskAccessGate::ensure(const QString& reason)
{
    return PermissionsManager::shared().ensureFullDiskAccess(reason);
}

PermissionsFullDiskAccessGate& PermissionsFullDiskAccessGate::shared()
{
    static PermissionsFullDiskAccessGate* gate = new PermissionsFullDiskAccessGate();
    return *gate;
}

}  // namespace tc
