#include "ui/screens/storage/storage_hub_model.h"

#include "core/l10n.h"

namespace tc::storage {

const std::vector<StorageTab>& allStorageTabs()
{
    static const std::vector<StorageTab> tabs = {StorageTab::overview, StorageTab::growth, StorageTab::inactive,
                                                 StorageTab::duplicates, StorageTab::volumes};
    return tabs;
}

std::optional<StorageTab> storageTabFromRaw(const QString& raw)
{
    for (StorageTab tab : allStorageTabs())
        if (rawValue(tab) == raw) return tab;
    return std::nullopt;
}

QString titleKey(StorageTab tab) { return QStringLiteral("storage.tab.") + rawValue(tab); }

QString title(StorageTab tab) { return L10n::string(titleKey(tab)); }

QString icon(StorageTab tab)
{
    switch (tab) {
    case StorageTab::overview: return QStringLiteral("externaldrive");
    case StorageTab::growth: return QStringLiteral("chart.line.uptrend.xyaxis");
    case StorageTab::inactive: return QStringLiteral("app.badge.checkmark");
    case StorageTab::duplicates: return QStringLiteral("doc.on.doc");
    case StorageTab::volumes: return QStringLiteral("externaldrive.badge.plus");
    }
    return {};
}

std::vector<StorageTab> visibleTabs(bool hasExternalVolumes)
{
    std::vector<StorageTab> tabs;
    for (StorageTab tab : allStorageTabs())
        if (tab != StorageTab::volumes || hasExternalVolumes) tabs.push_back(tab);
    return tabs;
}

StorageTab activeTab(StorageTab stored, bool hasExternalVolumes)
{
    if (stored == StorageTab::volumes && !hasExternalVolumes) return StorageTab::overview;
    return stored;
}

}  // namespace tc::storage
