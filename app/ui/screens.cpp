#include "app/ui/screens.h"

#include "core/l10n.h"
#include "ui/design/button.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

namespace {
QString screenSymbol(DetailScreen screen, std::optional<SidebarItem> selection)
{
    if (screen == DetailScreen::dashboard) return symbolName(SidebarItem::overview);
    if (screen == DetailScreen::storageHub) return symbolName(SidebarItem::storage);
    return selection ? symbolName(*selection) : symbolName(SidebarItem::overview);
}

QString screenTitle(DetailScreen screen, std::optional<SidebarItem> selection)
{
    if (screen == DetailScreen::dashboard) return title(SidebarItem::overview);
    if (screen == DetailScreen::storageHub) return title(SidebarItem::storage);
    return selection ? title(*selection) : title(SidebarItem::overview);
}
}  // namespace

QWidget* makeDetailScreen(DetailScreen screen, std::optional<SidebarItem> selection, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("detailScreen"));
    auto* layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    auto* state = new DSEmptyState(screenSymbol(screen, selection), screenTitle(screen, selection),
                                   L10n::string(QStringLiteral("shell.placeholder.message")), holder);
    state->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(state);
    layout->addStretch(1);
    return holder;
}

}  // namespace tc
