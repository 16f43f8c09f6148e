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
    if (screen == DetailScreen::dashboard)
        return symbolName(SidebarItem::overview);
    if (screen == DetailScreen::storageHub)
        return symbolName(SidebarItem::storage);
    return selection ? symbolName(*selection) : symbolName(SidebarItem::overview);
}

QString screenTitle(DetailScreen screen, std::optional<SidebarItem> selection)
{
    if (screen == DetailScreen::dashboard)
        return title(SidebarItem::overview);
    if (screen == DetailScreen::storageHub)
        return title(SidebarItem::storage);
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

OnboardingScreen::OnboardingScreen(std::function<void()> onFinish, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboarding"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* state = new DSEmptyState(QStringLiteral("sparkles"), L10n::string(QStringLiteral("shell.onboarding.title")),
                                   L10n::string(QStringLiteral("shell.onboarding.message")), this);
    state->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(state);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* start = new DSButton(L10n::string(QStringLiteral("shell.onboarding.start")), std::nullopt,
                               DSButtonVariant::primary, DSButtonSize::md, std::move(onFinish), this);
    start->setObjectName(QStringLiteral("onboardingStart"));
    row->addWidget(start);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
}

}  // namespace tc
