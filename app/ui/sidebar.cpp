#include "app/ui/sidebar.h"

#include "app/shell/app_mode.h"
#include "app/shell/detail_mapping.h"
#include "app/shell/navigation.h"
#include "core/l10n.h"
#include "ui/design/painting.h"
#include "ui/design/primitives.h"
#include "ui/design/style/appearance.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tc {

namespace {
constexpr int kHeaderHeight = 30;
constexpr int kRowHeight = 30;

DSColors currentColors() { return DSAppearance::shared().colors(); }

// A small widget that paints one symbol in a token colour (used for the toolbar button's icon).
QIcon symbolIcon(const QString& name, const QColor& color)
{
    QPixmap pixmap(QSize(20, 20) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    drawSymbol(p, name, QRectF(0, 0, 20, 20), 15, color);
    return QIcon(pixmap);
}
}  // namespace

SidebarModel::SidebarModel(QObject* parent) : QAbstractListModel(parent)
{
    for (const auto& section : sidebarSections()) {
        rows_.push_back({true, section.headingKey, SidebarItem::overview});
        for (auto item : section.rows) rows_.push_back({false, QString(), item});
    }
}

int SidebarModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows_.size())) return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return row.header ? L10n::string(row.headingKey) : title(row.item);
    case Qt::AccessibleTextRole: return row.header ? L10n::string(row.headingKey) : title(row.item);
    case IsHeaderRole: return row.header;
    case ItemRole: return row.header ? QVariant() : QVariant(rawValue(row.item));
    case SymbolRole: return row.header ? QVariant() : QVariant(symbolName(row.item));
    case StatusRole: {
        if (row.header) return {};
        const auto dot = dotStatus(row.item);
        return dot ? QVariant(rawText(*dot)) : QVariant();
    }
    default: return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    if (rows_[std::size_t(index.row())].header) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int SidebarModel::rowOf(SidebarItem item) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].header && rows_[i].item == item) return int(i);
    }
    return -1;
}

std::optional<SidebarItem> SidebarModel::itemAt(int row) const
{
    if (row < 0 || row >= int(rows_.size()) || rows_[std::size_t(row)].header) return std::nullopt;
    return rows_[std::size_t(row)].item;
}

void SidebarModel::setReports(std::vector<DomainReport> reports)
{
    reports_ = std::move(reports);
    if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1), {StatusRole});
}

std::optional<DomainStatus> SidebarModel::dotStatus(SidebarItem item) const
{
    const auto status = sidebarStatus(item, reports_);
    if (status == DomainStatus::yellow || status == DomainStatus::red) return status;
    return std::nullopt;
}

void SidebarDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DSColors c = currentColors();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    // Rows are laid out from the leading edge: the icon at the left and the label after it in a
    // left-to-right layout, both mirrored across the row in a right-to-left one.
    const Qt::LayoutDirection dir = option.direction;
    if (index.data(SidebarModel::IsHeaderRole).toBool()) {
        QFont font = DSFont::captionMedium();
        p->setFont(font);
        p->setPen(c.textSecondary());
        p->drawText(QStyle::visualRect(dir, r, r.adjusted(14, 8, -8, 0)),
                    QStyle::visualAlignment(dir, Qt::AlignLeft) | Qt::AlignVCenter | Qt::AlignAbsolute,
                    index.data().toString());
        p->restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QRectF fill = QRectF(r).adjusted(6, 1, -6, -1);
    if (selected || hovered) {
        QPainterPath path;
        path.addRoundedRect(fill, 6, 6);
        p->fillPath(path, selected ? withOpacity(c.primary(), c.isDark() ? 0.22 : 0.12) : c.surfaceSecondary());
    }
    const QColor symbolColor = selected ? c.primary() : c.textSecondary();
    const QRectF icon = visualRectF(dir, QRectF(r), QRectF(r.left() + 16, r.center().y() - 9 + 0.5, 18, 18));
    drawSymbol(*p, index.data(SidebarModel::SymbolRole).toString(), icon, 14, symbolColor);

    const QString status = index.data(SidebarModel::StatusRole).toString();
    if (!status.isEmpty()) {
        const QColor dot = status == QLatin1String("red") ? c.error() : c.warning();
        const QRectF dotRect = visualRectF(dir, icon, QRectF(icon.right() - 3 + 4, icon.top() - 3 - 3, 6, 6));
        p->setPen(QPen(c.background(), 1));
        p->setBrush(dot);
        p->drawEllipse(dotRect);
    }
    p->setFont(selected ? DSFont::bodyMedium() : DSFont::body());
    p->setPen(selected ? c.primary() : (c.isDark() ? c.textPrimary() : QColor(0x26, 0x32, 0x38)));
    const QRect text = QStyle::visualRect(dir, r, r.adjusted(44, 0, -10, 0));
    p->drawText(text, QStyle::visualAlignment(dir, Qt::AlignLeft) | Qt::AlignVCenter | Qt::AlignAbsolute,
                p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    p->restore();
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool header = index.data(SidebarModel::IsHeaderRole).toBool();
    return QSize(option.rect.width(), header ? kHeaderHeight : kRowHeight);
}

SidebarColumn::SidebarColumn(NavigationCoordinator& navigation, AppModeManager& appMode, const QString& language,
                             QWidget* parent)
    : QWidget(parent), navigation_(navigation), identity_(sidebarIdentity(language))
{
    setObjectName(identity_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Toolbar: the column's title and the menu-bar switch.
    auto* toolbar = new QWidget(this);
    auto* toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(visualMargins(QGuiApplication::layoutDirection(), QMargins(14, 10, 8, 6)));
    auto* heading = new DSText(L10n::string(QStringLiteral("app.name")), DSFont::subheadline(),
                               token(&DSColors::textPrimary), toolbar);
    heading->setMaxLines(1);
    toolbarLayout->addWidget(heading, 1);
    menuBarButton_ = new QToolButton(toolbar);
    menuBarButton_->setObjectName(QStringLiteral("menuBarModeButton"));
    menuBarButton_->setAutoRaise(true);
    menuBarButton_->setIcon(symbolIcon(QStringLiteral("menubar.arrow.up.rectangle"), currentColors().textSecondary()));
    menuBarButton_->setAccessibleName(L10n::string(QStringLiteral("monitor.menuBarMode.desc")));
    if (appMode.trayAvailable()) {
        menuBarButton_->setToolTip(L10n::string(QStringLiteral("monitor.menuBarMode.desc")));
    } else {
        menuBarButton_->setEnabled(false);
        menuBarButton_->setToolTip(L10n::string(QStringLiteral("shell.menuBarMode.unavailable")));
    }
    connect(menuBarButton_, &QToolButton::clicked, this, [&appMode] { appMode.setMode(AppMode::menuBar); });
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, menuBarButton_, [this] {
        menuBarButton_->setIcon(
            symbolIcon(QStringLiteral("menubar.arrow.up.rectangle"), currentColors().textSecondary()));
    });
    toolbarLayout->addWidget(menuBarButton_);
    layout->addWidget(toolbar);

    model_ = new SidebarModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("sidebarList"));
    list_->setModel(model_);
    list_->setItemDelegate(new SidebarDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setAttribute(Qt::WA_MacShowFocusRect, false);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; outline: 0; }"));
    layout->addWidget(list_, 1);

    // Footer: dot and name, maker line, a divider above.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("sidebarFooter"));
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(8, 10, 8, 12);
    footerLayout->setSpacing(4);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(5);
    nameRow->addStretch(1);
    auto* dot = new DSSymbol(QStringLiteral("circle.fill"), 5, token(&DSColors::accent), footer);
    nameRow->addWidget(dot);
    auto* name = new DSText(L10n::string(QStringLiteral("app.name")), DSFont::system(12, QFont::DemiBold),
                            token(&DSColors::textPrimary), footer);
    name->setMaxLines(1);
    nameRow->addWidget(name);
    nameRow->addStretch(1);
    footerLayout->addLayout(nameRow);
    auto* maker = new DSText(L10n::string(QStringLiteral("app.byMaker")), DSFont::system(10),
                             token(&DSColors::textSecondary), footer);
    maker->setTextAlignment(Qt::AlignHCenter);
    maker->setMaxLines(1);
    footerLayout->addWidget(maker);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("sidebarDivider"));
    divider->setAutoFillBackground(true);
    layout->addWidget(divider);
    layout->addWidget(footer);

    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (syncing_) return;
                navigation_.setSelection(current.isValid() ? model_->itemAt(current.row()) : std::nullopt);
            });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!syncing_ && list_->selectionModel()->selectedIndexes().isEmpty()) navigation_.setSelection(std::nullopt);
    });
    connect(&navigation_, &NavigationCoordinator::selectionChanged, this, [this] { syncSelection(); });
    const auto paintColumn = [this, divider] {
        const DSColors c = currentColors();
        QPalette own = palette();
        own.setColor(QPalette::Window, c.surface());
        setPalette(own);
        QPalette line = divider->palette();
        line.setColor(QPalette::Window, withOpacity(c.border(), 0.5));
        divider->setPalette(line);
    };
    setAutoFillBackground(true);
    paintColumn();
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, paintColumn);
    syncSelection();
}

void SidebarColumn::syncSelection()
{
    syncing_ = true;
    const auto selection = navigation_.selection();
    const int row =
        selection ? model_->rowOf(*selection == SidebarItem::storageGrowth || *selection == SidebarItem::appLeftovers ||
                                          *selection == SidebarItem::duplicates
                                      ? SidebarItem::storage
                                      : *selection)
                  : -1;
    if (row < 0) {
        list_->selectionModel()->clear();
    } else {
        list_->selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
    }
    syncing_ = false;
}

}  // namespace tc
