// The system screen's startup items card: counts, the first items and "more".

#include "ui/screens/system/system_view.h"

#include "cleanup/performance/performance_signals.h"
#include "core/l10n.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"
#include "ui/screens/system/system_view_parts.h"

namespace tc {

using namespace system_parts;

QWidget* SystemView::makeStartup()
{
    auto* outer = makeColumn(12);
    auto* section = box(outer, content());
    section->setObjectName(QStringLiteral("startupSection"));
    auto* header = makeRow(8);
    header->addWidget(sectionTitle("system.startupImpact", section), 1);
    startupBadge_ = new DSBadge(QString(), DSBadgeVariant::success, std::nullopt, section);
    startupBadge_->setObjectName(QStringLiteral("startupBadge"));
    header->addWidget(startupBadge_);
    outer->addLayout(header);

    auto* column = makeColumn(12);
    auto* card = sectionCard(column, section);
    startupCard_ = card;
    DSText* explanation = nullptr;
    column->addWidget(tintedNote(QStringLiteral("info.circle"), &DSColors::primary, &explanation, card));
    explanation->setText(t("system.startupDesc"));
    auto* counts = makeRow(16);
    auto group = [&](const QString& symbol, ColorRole color, const char* label, DSText** value) {
        auto* g = makeRow(4);
        g->addWidget(new DSSymbol(symbol, 12, color, card));
        auto* l = makeText(t(label), DSFont::small(), token(&DSColors::textSecondary), card);
        l->setSingleLine();
        g->addWidget(l);
        *value = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), card);
        (*value)->setSingleLine();
        g->addWidget(*value);
        counts->addLayout(g);
    };
    group(QStringLiteral("checkmark.circle.fill"), token(&DSColors::success), "startup.enabled", &enabledCount_);
    enabledCount_->setObjectName(QStringLiteral("enabledCount"));
    group(QStringLiteral("list.bullet"), token(&DSColors::textSecondary), "system.startup.total", &totalCount_);
    totalCount_->setObjectName(QStringLiteral("totalCount"));
    counts->addStretch(1);
    auto* manageRow = makeRow(4);
    auto* manage = new ScreenBox({}, card);
    manage->setObjectName(QStringLiteral("manageLoginItems"));
    manage->setLayout(manageRow);
    manageRow->addWidget(
        makeText(t("actions.manageSettings"), DSFont::caption(), token(&DSColors::textTertiary), manage));
    manageRow->addWidget(new DSSymbol(QStringLiteral("arrow.up.forward"), 10, token(&DSColors::textTertiary), manage));
    // The startup items are managed on this program's own Startup Items screen.
    manage->setOnClick([this] { env_.navigate(SidebarItem::startup); });
    counts->addWidget(manage);
    column->addLayout(counts);
    startupDivider_ = divider(card);
    column->addWidget(startupDivider_);
    auto* rows = makeColumn(0);
    column->addLayout(rows);
    startupRows_ = std::make_unique<KeyedRows<QString>>(rows);
    moreItems_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), card);
    moreItems_->setObjectName(QStringLiteral("moreItems"));
    moreItems_->setContentsMargins(0, 4, 0, 0);
    column->addWidget(moreItems_);
    outer->addWidget(card);
    startupEmpty_ = new DSEmptyState(QStringLiteral("power"), t("system.startup.unavailableTitle"),
                                     t("system.startup.unavailableMessage"), section);
    startupEmpty_->setObjectName(QStringLiteral("startupUnavailable"));
    outer->addWidget(startupEmpty_);
    return section;
}
void SystemView::refreshStartup(const std::optional<StartupTelemetry>& startup)
{
    startupBadge_->setVisible(startup.has_value());
    const bool available = startup && startup->isAvailable;
    startupCard_->setVisible(available);
    startupEmpty_->setVisible(!available);
    if (!startup) return;
    const qint64 enabled = countEnabledStartupItems(startup->items);
    const int load = systemStartupLoad(enabled);
    startupBadge_->setText(startupLoadLabel(StartupLoadLevel(load)));
    startupBadge_->setVariant(load == 2   ? DSBadgeVariant::warning
                              : load == 1 ? DSBadgeVariant::secondary
                                          : DSBadgeVariant::success);
    enabledCount_->setText(QString::number(enabled));
    totalCount_->setText(QString::number(startup->items.size()));
    startupDivider_->setVisible(!startup->items.empty());
    startupRows_->sync(
        startupRows(*startup), [](const StartupRow& r) { return r.key(); },
        [this](const StartupRow&) -> QWidget* {
            auto* row = makeRow(8, QMargins(0, 2, 0, 2));
            auto* w = box(row, startupCard_);
            auto* dot = makeDot(6, token(&DSColors::success), w);
            dot->setObjectName(QStringLiteral("itemDot"));
            auto* name = makeText({}, DSFont::caption(), token(&DSColors::textPrimary), w, 1);
            name->setObjectName(QStringLiteral("itemName"));
            auto* kind = makeText({}, DSFont::small(), token(&DSColors::textTertiary), w);
            kind->setSingleLine();
            kind->setObjectName(QStringLiteral("itemKind"));
            row->addWidget(dot, 0, Qt::AlignVCenter);
            row->addWidget(name, 1);
            row->addWidget(kind);
            return w;
        },
        [](QWidget* w, const StartupRow& r, std::size_t) {
            tintDot(w->findChild<ScreenBox*>(QStringLiteral("itemDot")),
                    r.enabled ? token(&DSColors::success) : tokenAt(&DSColors::textSecondary, 0.3));
            auto* name = w->findChild<DSText*>(QStringLiteral("itemName"));
            name->setText(r.name);
            name->setColorRole(r.enabled ? token(&DSColors::textPrimary) : token(&DSColors::textSecondary));
            w->findChild<DSText*>(QStringLiteral("itemKind"))->setText(r.kind);
        });
    const qint64 more = moreStartupItems(*startup);
    moreItems_->setVisible(more > 0);
    moreItems_->setText(L10n::format(QStringLiteral("system.startup.moreItems"), {L10n::arg(more)}));
}

}  // namespace tc
