#include "ui/screens/network/network_screen.h"

#include "ui/screens/network/network_history_section.h"
#include "ui/screens/network/network_sheet_views.h"
#include "ui/screens/network/network_view.h"

#include <optional>

namespace tc {

namespace {

std::optional<nethistory::Entity> historyEntity(NetworkTab tab)
{
    switch (tab) {
    case NetworkTab::apps: return nethistory::Entity::apps;
    case NetworkTab::destinations: return nethistory::Entity::destinations;
    case NetworkTab::devices: return nethistory::Entity::devices;
    case NetworkTab::overview: break;
    }
    return std::nullopt;
}

}  // namespace

void connectNetworkDetails(NetworkView& screen)
{
    NetworkView* view = &screen;
    const auto placeHistory = [view](NetworkTab tab) {
        if (const std::optional<nethistory::Entity> entity = historyEntity(tab))
            view->setHistorySection(tab, new EntityHistorySection(*entity, view->environment()));
    };
    QObject::connect(view, &NetworkView::tabSelected, view, placeHistory);
    placeHistory(view->tab());
    QObject::connect(
        view, &NetworkView::applicationActivated, view, [view](const QString&, const ProcessNetworkUsage& process) {
            openNetworkSheet(view->environment(), NetworkSheetKind::application, QString::number(process.pid), view);
        });
    QObject::connect(view, &NetworkView::deviceActivated, view, [view](const QString& key, const LANDevice&) {
        openNetworkSheet(view->environment(), NetworkSheetKind::device, key, view);
    });
}

}  // namespace tc
