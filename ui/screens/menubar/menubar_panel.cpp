#include "ui/screens/menubar/menubar_panel.h"

#include "core/l10n.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/config/monitoring_sources.h"
#include "monitoring/config/monitoring_store.h"
#include "ui/design/painting.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/menubar/gauges.h"
#include "ui/screens/common/row_alignment.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace tc {

namespace {

QFont sys(int px, QFont::Weight weight = QFont::Normal) { return DSFont::system(px, weight); }

ScreenBox* makeIconButton(const QString& symbol, const QString& tooltipKey, const QString& objectName,
                          std::function<void()> action, QWidget* parent)
{
    auto* box = new ScreenBox({}, parent);
    box->setObjectName(objectName);
    box->setToolTip(L10n::string(tooltipKey));
    box->setCursor(Qt::PointingHandCursor);
    auto* row = makeRow(0);
    box->setLayout(row);
    auto* icon = new DSSymbol(symbol, 13, token(&DSColors::textSecondary), box);
    icon->setFrameSide(18);
    row->addWidget(icon);
    box->setOnClick(std::move(action));
    return box;
}

}  // namespace

MetricRowView::MetricRowView(QWidget* parent) : QWidget(parent)
{
    auto* column = makeColumn(0);
    setLayout(column);
    divider_ = makeDivider(this, 44);
    column->addWidget(divider_);
    auto* body = new QWidget(this);
    body->setFixedHeight(34);
    auto* row = makeRow(12, QMargins(14, 0, 14, 0));
    body->setLayout(row);
    column->addWidget(body);

    symbol_ = new DSSymbol({}, 13, token(&DSColors::textSecondary), body);
    symbol_->setFrameWidth(20);
    row->addWidget(symbol_);
    title_ = makeText({}, sys(13), token(&DSColors::textPrimary), body, 1);
    row->addWidget(title_, 1);

    stateBox_ = new QWidget(body);
    auto* stateRow = makeRow(5);
    stateBox_->setLayout(stateRow);
    stateDot_ = makeDot(
        7, [this](const DSColors&) { return statusColor_; }, stateBox_);
    stateRow->addWidget(stateDot_);
    stateLabel_ = makeText({}, sys(12, QFont::Medium), token(&DSColors::textPrimary), stateBox_, 1);
    stateRow->addWidget(stateLabel_);
    row->addWidget(stateBox_);

    bar_ = new BarGauge(body);
    row->addWidget(bar_);
    ring_ = new RingGauge(body);
    row->addWidget(ring_);
    // Qt 6.4 has no tabular figures: the digits are right-aligned in a 46 wide frame instead.
    value_ = makeText({}, sys(13, QFont::DemiBold), token(&DSColors::textPrimary), body, 1);
    value_->setObjectName(QStringLiteral("metricValue"));
    value_->setMinimumWidth(46);
    value_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value_);
    centerRowItems(this);
}

void MetricRowView::fill(const menubar::RowModel& m, bool divider)
{
    setObjectName(QStringLiteral("metricRow.") + rawText(m.kind));
    divider_->setVisible(divider);
    symbol_->setSymbolName(m.symbol);
    title_->setText(m.title);
    statusColor_ = m.statusColor;
    const bool state = m.style == MetricStyle::state;
    stateBox_->setVisible(state);
    stateLabel_->setText(m.statusLabel);
    stateDot_->update();
    bar_->setVisible(m.style == MetricStyle::progressBar);
    ring_->setVisible(m.style == MetricStyle::ring);
    const QColor track = DSAppearance::shared().colors().textTertiary();
    bar_->setValue(m.fraction, m.statusColor, track);
    ring_->setValue(m.fraction, m.statusColor, track);
    value_->setVisible(!state);
    value_->setText(m.valueText);
    value_->setColorRole(m.hasValue ? token(&DSColors::textPrimary) : token(&DSColors::textSecondary));
}

MenuBarPanelView::MenuBarPanelView(MonitoringInputs inputs, MonitorTab selectedTab, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)), selectedTab_(selectedTab)
{
    setObjectName(QStringLiteral("menuBarPanel"));
    setFixedWidth(300);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* root = makeColumn(0);
    setLayout(root);

    // Header.
    auto* header = new QWidget(this);
    auto* headerRow = makeRow(0, QMargins(14, 10, 14, 10));
    header->setLayout(headerRow);
    headerRow->addWidget(makeDot(7, token(&DSColors::accent), header));
    headerRow->addSpacing(8);
    headerRow->addWidget(makeText(L10n::string(QStringLiteral("app.name")), sys(13, QFont::DemiBold),
                                  token(&DSColors::textPrimary), header, 1));
    headerRow->addStretch(1);
    headerRow->addSpacing(8);
    auto* buttons = makeRow(14);
    buttons->addWidget(makeIconButton(
        QStringLiteral("gearshape"), QStringLiteral("monitor.configure"), QStringLiteral("panelConfigure"),
        [this] {
            if (in_.onConfigure) in_.onConfigure();
            emit leftForTheWindow();
        },
        header));
    buttons->addWidget(makeIconButton(
        QStringLiteral("macwindow"), QStringLiteral("monitor.openWindow"), QStringLiteral("panelOpenWindow"),
        [this] {
            if (in_.onOpenWindow) in_.onOpenWindow();
            emit leftForTheWindow();
        },
        header));
    buttons->addWidget(makeIconButton(
        QStringLiteral("power"), QStringLiteral("monitor.quit"), QStringLiteral("panelQuit"),
        [this] {
            if (in_.onQuit) in_.onQuit();
        },
        header));
    headerRow->addLayout(buttons);
    root->addWidget(header);
    root->addWidget(makeDivider(this));

    // Empty state.
    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("panelEmpty"));
    auto* emptyColumn = makeColumn(8, QMargins(16, 24, 16, 24));
    empty_->setLayout(emptyColumn);
    auto* emptyIcon = new DSSymbol(QStringLiteral("square.dashed"), 22, token(&DSColors::textSecondary), empty_);
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto* emptyText =
        makeText(L10n::string(QStringLiteral("monitor.empty")), sys(12), token(&DSColors::textSecondary), empty_);
    emptyText->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    emptyText->setFixedWidth(300 - 32);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    auto* configure = new QPushButton(L10n::string(QStringLiteral("monitor.configure")), empty_);
    configure->setObjectName(QStringLiteral("panelEmptyConfigure"));
    configure->setFont(sys(12));
    connect(configure, &QPushButton::clicked, this, [this] {
        if (in_.onConfigure) in_.onConfigure();
    });
    emptyColumn->addWidget(configure, 0, Qt::AlignHCenter);
    root->addWidget(empty_);

    // Rows, in a scroll area that is as high as they are unless the panel's height limit needs it lower.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("panelRowsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget(scroll_);
    list_->setAutoFillBackground(false);
    auto* listColumn = makeColumn(0, QMargins(0, 4, 0, 4));
    list_->setLayout(listColumn);
    rows_ = std::make_unique<KeyedRows<MetricKind, MetricRowView>>(listColumn);
    scroll_->setWidget(list_);
    root->addWidget(scroll_);
    root->addWidget(makeDivider(this));

    // Tab bar.
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("panelTabBar"));
    auto* barRow = makeRow(0);
    bar_->setLayout(barRow);
    tabs_ = std::make_unique<KeyedRows<QString, ScreenBox>>(barRow, 0, 1);
    tabFade_ = new SelectionFade(kSelectionFadeMs, this);
    connect(tabFade_, &SelectionFade::changed, this, [this] { paintTabs(); });
    root->addWidget(bar_);

    centerRowItems(this);
    if (in_.data) connect(in_.data, &ScreenData::changed, this, &MenuBarPanelView::requestRefresh);
    if (in_.monitoring)
        connect(in_.monitoring, &MonitoringStore::revisionChanged, this, &MenuBarPanelView::requestRefresh);
    if (in_.profiles)
        connect(in_.profiles, &ProfileManager::currentProfileChanged, this, &MenuBarPanelView::requestRefresh);
    if (in_.appMode) connect(in_.appMode, &AppModeSwitch::changed, this, &MenuBarPanelView::requestRefresh);
    refreshNow();
}

void MenuBarPanelView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), DSAppearance::shared().colors().background());
}

void MenuBarPanelView::requestRefresh()
{
    if (queued_) return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (queued_) refreshNow();
    });
}

void MenuBarPanelView::refreshNow()
{
    queued_ = false;
    refresh();
}

ScreenBox* MenuBarPanelView::makeTabButton(MonitorTab tab)
{
    auto* box = new ScreenBox({}, nullptr);
    box->setObjectName(QStringLiteral("panelTab.") + rawText(tab));
    box->setCursor(Qt::PointingHandCursor);
    auto* column = makeColumn(3, QMargins(0, 6, 0, 6));
    box->setLayout(column);
    auto* icon = new DSSymbol(menubar::tabSymbol(tab), 13, token(&DSColors::textSecondary), box);
    icon->setObjectName(QStringLiteral("tabIcon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* label = makeText(title(tab), sys(9), token(&DSColors::textSecondary), box, 1);
    label->setObjectName(QStringLiteral("tabLabel"));
    label->setTextAlignment(Qt::AlignHCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    centerRowItems(box);
    box->setOnClick([this, tab] {
        selectedTab_ = tab;
        emit selectedTabChanged(tab);
        animateTabs_ = true;  // a click fades the bar to the new tab; other changes switch it at once
        refreshNow();
        animateTabs_ = false;
    });
    return box;
}

void MenuBarPanelView::paintTabs()
{
    for (ScreenBox* box : tabs_->widgets()) {
        const double w = tabFade_->weight(box->property("tabKey").toString());
        const ColorRole role = [w](const DSColors& c) { return mixColors(c.textSecondary(), c.primary(), w); };
        box->findChild<DSSymbol*>(QStringLiteral("tabIcon"))->setColorRole(role);
        box->findChild<DSText*>(QStringLiteral("tabLabel"))->setColorRole(role);
    }
}

void MenuBarPanelView::refresh()
{
    if (!in_.monitoring || !in_.profiles) return;
    const MonitorConfig config = in_.monitoring->config(in_.profiles->currentProfile().id);
    const MonitorContext context = currentMonitorContext(in_.network);  // once per evaluation
    static const dashboard::SnapshotMap noSnapshots;
    const dashboard::SnapshotMap& snapshots = in_.data ? in_.data->snapshots() : noSnapshots;
    const qint64 expectedApps = in_.profiles->currentProfile().expectedAppCount;
    const std::size_t before = rows_->size();
    model_ = menubar::panelModel(config, selectedTab_);

    empty_->setVisible(model_.items.empty());
    scroll_->setVisible(!model_.items.empty());
    rows_->sync(
        model_.items, [](const MonitorItemConfig& item) { return item.kind; },
        [this](const MonitorItemConfig&) { return new MetricRowView(list_); },
        [&](MetricRowView* row, const MonitorItemConfig& item, std::size_t index) {
            row->fill(menubar::rowModel(item, snapshots, expectedApps, context, *in_.uptime), index > 0);
        });

    tabs_->sync(
        model_.tabs, [](MonitorTab tab) { return rawText(tab); }, [this](MonitorTab tab) { return makeTabButton(tab); },
        [](ScreenBox* box, MonitorTab tab, std::size_t) { box->setProperty("tabKey", rawText(tab)); });
    tabFade_->select(rawText(model_.displayed), animateTabs_);
    paintTabs();
    fitHeight();
    if (rows_->size() != before || model_.items.empty()) emit sizeChanged();
}

void MenuBarPanelView::setMaximumPanelHeight(int height)
{
    maxHeight_ = std::max(0, height);
    fitHeight();
    emit sizeChanged();
}

void MenuBarPanelView::fitHeight()
{
    // The rows' natural height at the fixed width (texts wrap, so ask for that width), then the rest of the
    // panel's; the rows give up what the limit takes.
    list_->layout()->activate();
    const QLayout* rowsLayout = list_->layout();
    const int rowsHeight =
        rowsLayout->hasHeightForWidth() ? rowsLayout->heightForWidth(300) : rowsLayout->sizeHint().height();
    scroll_->setFixedHeight(rowsHeight);
    layout()->activate();
    int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(300) : layout()->sizeHint().height();
    if (maxHeight_ > 0 && height > maxHeight_ && scroll_->isVisibleTo(this)) {
        const int rowsRoom = std::max(34, rowsHeight - (height - maxHeight_));
        scroll_->setFixedHeight(rowsRoom);
        height -= rowsHeight - rowsRoom;
    }
    setFixedHeight(height);
}

}  // namespace tc
