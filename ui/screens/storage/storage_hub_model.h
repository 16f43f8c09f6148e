#pragma once

// The storage hub's tabs as pure functions: the raw-value parsing, titles and symbols of `StorageTab`, which
// tabs the row lists and which one is shown.

#include "ui/screens/contracts/navigation_targets.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc::storage {

// Every tab, in row order.
const std::vector<StorageTab>& allStorageTabs();
// Exactly one of the five raw values; none for any other text.
std::optional<StorageTab> storageTabFromRaw(const QString& raw);
QString titleKey(StorageTab tab);
QString title(StorageTab tab);  // localised
QString icon(StorageTab tab);

// The tabs of the row: all but volumes, and volumes (last) only with an external volume.
std::vector<StorageTab> visibleTabs(bool hasExternalVolumes);
// The stored tab, except a stored volumes tab without an external volume, which shows the overview. The
// stored tab is never changed by this.
StorageTab activeTab(StorageTab stored, bool hasExternalVolumes);

}  // namespace tc::storage
