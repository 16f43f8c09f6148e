#include "ui/screens/cleanup/leftovers_view.h"

#include "ui/design/painting.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/screens/cleanup/leftovers_parts.h"

#include "cleanup/leftovers/leftover_store.h"
#include "core/format.h"
#include "core/l10n.h"
#include "platform/async_task.h"
#include "platform/clock.h"
#include "ui/design/button.h"
#include "ui/design/confirmation.h"
#include "ui/design/containers.h"
#include "ui/design/controls.h"
#include "ui/design/style/tokens.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace tc {

using namespace cleanup_screens;

// ---- ScanProgressBar ----

ScanProgressBar::ScanProgressBar(QWidget* parent) : DSWidget(parent)
{
    setObjectName(QStringLiteral("scanProgress"));
    setFixedHeight(4);
    setMaximumWidth(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScanProgressBar::setProgress(double progress)
{
    progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    update();
}

void ScanProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors().surfaceSecondary());
    p.drawRoundedRect(rect(), 2, 2);
    p.setBrush(colors().primary());
    // Fills from the leading edge: from the right in a right-to-left layout.
    p.drawRoundedRect(visualRectF(layoutDirection(), QRectF(rect()), QRectF(0, 0, width() * progress_, height())), 2,
                      2);
}

// ---- InfoPopover ----

InfoPopover::InfoPopover(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("leftoversInfoPopover"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(300);
    auto* col = makeColumn(12, QMargins(16, 16 + 8, 16, 16));
    // A window's layout would hold it at the height its wrapped texts need at their narrowest; openBelow() gives
    // it the height they need at its fixed width.
    col->setSizeConstraint(QLayout::SetNoConstraint);
    setLayout(col);
    col->addWidget(makeText(l10n("leftovers.howItWorks"), DSFont::subheadline(), token(&DSColors::textPrimary), this));
    auto* rows = makeColumn(8);
    rows->addWidget(makeInfoRow(QStringLiteral("checkmark.circle.fill"), token(&DSColors::success),
                                l10n("leftovers.safeToRemove"), l10n("leftovers.safeToRemoveDesc"), this));
    rows->addWidget(makeInfoRow(QStringLiteral("line.3.horizontal.decrease"), token(&DSColors::textSecondary),
                                l10n("leftovers.filters"), l10n("leftovers.filtersDesc"), this));
    col->addLayout(rows);
    col->addWidget(makeDivider(this));
    col->addWidget(
        makeText(l10n("leftovers.systemComponentsNote"), DSFont::caption(), token(&DSColors::textSecondary), this));
}

void InfoPopover::openBelow(QWidget* anchor)
{
    // Wrapped texts: the height the column needs at the fixed width.
    QLayout* l = layout();
    setFixedHeight(l->hasHeightForWidth() ? l->totalHeightForWidth(300) : l->totalSizeHint().height());
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    move(below.x() - width() / 2, below.y() + 2);
    show();
}

void InfoPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DSColors c = DSAppearance::shared().colors();
    QPainterPath path;
    const QRectF body = QRectF(rect()).adjusted(0.5, 8.5, -0.5, -0.5);
    path.addRoundedRect(body, 8, 8);
    QPainterPath arrow;
    const double mid = width() / 2.0;
    arrow.moveTo(mid - 8, 8.5);
    arrow.lineTo(mid, 0.5);
    arrow.lineTo(mid + 8, 8.5);
    arrow.closeSubpath();
    path = path.united(arrow);
    p.setPen(QPen(c.border(), 1));
    p.setBrush(c.surface());
    p.drawPath(path);
}

void InfoPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit closed();
    close();
}

// ---- AppLeftoversView ----

namespace {

// A framed box at the end of `column` holding a list of group rows named `name`.
VirtualRows<QString, LeftoverGroupRow, LeftoverGroup>* addGroupBox(QVBoxLayout* column, QWidget* parent,
                                                                   const char* name)
{
    auto* box = new DSBox(token(&DSColors::surface), token(&DSColors::border), 8, parent);
    auto* list = makeColumn(0, QMargins(1, 1, 1, 1));
    box->setLayout(list);
    auto* rows = new VirtualRows<QString, LeftoverGroupRow, LeftoverGroup>(0, box);
    rows->setObjectName(QString::fromLatin1(name));
    list->addWidget(rows);
    column->addWidget(box);
    return rows;
}

}  // namespace

AppLeftoversView::AppLeftoversView(const ScreenEnvironment& env, QWidget* parent)
    : ScreenPage(parent), env_(env), store_(env.leftovers), home_(QDir::homePath())
{
    setObjectName(QStringLiteral("appLeftoversView"));

    // 1. Header.
    auto* header = new QWidget;
    auto* hcol = makeColumn(4);
    header->setLayout(hcol);
    auto* titleRow = makeRow(6);
    titleRow->addWidget(makeText(l10n("leftovers.title"), DSFont::title(), token(&DSColors::textPrimary), header, 1));
    info_ = makeSymbolButton(QStringLiteral("questionmark.circle"), 14, token(&DSColors::textSecondary), header);
    info_->setObjectName(QStringLiteral("leftoversInfo"));
    info_->setOnClick([this] { toggleInfoPopover(); });
    titleRow->addWidget(info_, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    hcol->addLayout(titleRow);
    hcol->addWidget(makeText(l10n("leftovers.subtitle"), DSFont::body(), token(&DSColors::textSecondary), header));
    addSection(header);

    // 2. Toolbar.
    auto* toolbar = new QWidget;
    auto* trow = makeRow(8);
    toolbar->setLayout(trow);
    scanChip_ = new ActionChip(toolbar);
    scanChip_->setObjectName(QStringLiteral("scanChip"));
    settingsChip_ = new ActionChip(toolbar);
    settingsChip_->setObjectName(QStringLiteral("settingsChip"));
    trow->addWidget(scanChip_);
    trow->addWidget(settingsChip_);
    trow->addStretch(1);
    addSection(toolbar);

    // 3. Filters and status: they wrap onto a second line where the page is too narrow for one.
    auto* filters = new QWidget;
    auto* frow = new DSFlowLayout(filters, 8, 8);
    frow->setContentsMargins(0, 0, 0, 0);
    sizeFilter_ = new SegmentRow(leftovers_parts::sizeLabels(), 4, filters);
    sizeFilter_->setObjectName(QStringLiteral("sizeFilter"));
    ageFilter_ = new SegmentRow(leftovers_parts::ageLabels(), 4, filters);
    ageFilter_->setObjectName(QStringLiteral("ageFilter"));
    sizeFilter_->onSelect = [this](int i) {
        if (store_ && store_->minimumSizeFilter() != kAllMinimumSizeFilters[i])
            store_->setMinimumSizeFilter(kAllMinimumSizeFilters[i]);
    };
    ageFilter_->onSelect = [this](int i) {
        if (store_ && store_->recencyFilter() != kAllRecencyFilters[i]) store_->setRecencyFilter(kAllRecencyFilters[i]);
    };
    frow->addWidget(sizeFilter_);
    frow->addWidget(ageFilter_);
    auto* statusBox = new QWidget(filters);
    auto* srow = makeRow(8);
    statusBox->setLayout(srow);
    statusSpinner_ = new DSSpinner(10, 0.5, token(&DSColors::textTertiary), statusBox);
    status_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), statusBox, 1);
    status_->setSingleLine();
    status_->setObjectName(QStringLiteral("statusLine"));
    srow->addWidget(statusSpinner_, 0, Qt::AlignVCenter);
    srow->addWidget(status_, 0, Qt::AlignVCenter);
    statusBox->setMinimumHeight(sizeFilter_->sizeHint().height());
    frow->addWidget(statusBox);
    addSection(filters);
    // The items the last deletion could not move, and why: wrapped under the line until the next scan.
    statusDetail_ = makeText({}, DSFont::small(), token(&DSColors::warning), content(), 4);
    statusDetail_->setObjectName(QStringLiteral("statusDetail"));
    statusDetail_->hide();
    addSection(statusDetail_);

    // What the last scan could not judge (a package system whose records could not be read).
    unjudged_ = makeText({}, DSFont::caption(), token(&DSColors::warning), nullptr);
    unjudged_->setObjectName(QStringLiteral("unjudgedNote"));
    unjudged_->setVisible(false);
    addSection(unjudged_);

    // 4. Summary.
    {
        QVBoxLayout* c = nullptr;
        auto* card = makeCard(c, 4, nullptr);
        summaryTotal_ =
            makeText({}, DSFont::system(24, QFont::DemiBold), token(&DSColors::textPrimary), card->content());
        summaryApps_ = makeText({}, DSFont::body(), token(&DSColors::textSecondary), card->content());
        c->addWidget(summaryTotal_);
        c->addWidget(summaryApps_);
        summary_ = card;
        addSection(card);
    }

    // 5. Selection bar.
    {
        auto* content = new QWidget;
        auto* row = makeRow(12);
        content->setLayout(row);
        selectionSymbol_ =
            new DSSymbol(QStringLiteral("checkmark.circle.fill"), 20, token(&DSColors::success), content);
        row->addWidget(selectionSymbol_, 0, Qt::AlignVCenter);
        auto* texts = makeColumn(4);
        selectionText_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), content);
        helperText_ = makeText({}, DSFont::caption(), token(&DSColors::warning), content);
        texts->addWidget(selectionText_);
        texts->addWidget(helperText_);
        row->addLayout(texts, 1);
        clear_ = new ScreenBox({}, content);
        clear_->setObjectName(QStringLiteral("clearSelection"));
        clear_->setHoverAnimation(-1);
        auto* cl = makeRow(0);
        clear_->setLayout(cl);
        cl->addWidget(makeText(l10n("actions.clear"), DSFont::caption(), token(&DSColors::textSecondary), clear_, 1));
        clear_->setOnClick([this] {
            if (store_)
                for (const OrphanLeftover& item :
                     std::vector<OrphanLeftover>(store_->selectedOrphans().begin(), store_->selectedOrphans().end()))
                    store_->toggleSelection(item);
        });
        row->addWidget(clear_, 0, Qt::AlignVCenter);
        delete_ = new DSButton(
            QString(), QStringLiteral("trash"), DSButtonVariant::destructive, DSButtonSize::sm,
            [this] { pressDelete(); }, content);
        delete_->setObjectName(QStringLiteral("deleteSelection"));
        row->addWidget(delete_, 0, Qt::AlignVCenter);
        selectionBar_ = new DSCard(content, 16);
        addSection(selectionBar_);
    }

    // 6. Scanning card.
    {
        QVBoxLayout* c = nullptr;
        auto* card = makeCard(c, 16, nullptr, QMargins(24, 24, 24, 24));
        progress_ = new ScanProgressBar(card->content());
        c->addWidget(progress_, 0, Qt::AlignHCenter);
        auto* t1 =
            makeText(l10n("status.scanning"), DSFont::subheadline(), token(&DSColors::textPrimary), card->content());
        auto* t2 = makeText(l10n("leftovers.lookingForLeftoverData"), DSFont::body(), token(&DSColors::textSecondary),
                            card->content());
        t1->setTextAlignment(Qt::AlignHCenter);
        t2->setTextAlignment(Qt::AlignHCenter);
        c->addWidget(t1);
        c->addWidget(t2);
        scanning_ = card;
        addSection(card);
    }

    // 7. Group list.
    {
        groupList_ = new QWidget;
        auto* col = makeColumn(12);
        groupList_->setLayout(col);
        auto* heading = makeRow(8);
        heading->addWidget(
            new DSSymbol(QStringLiteral("checkmark.circle.fill"), 14, token(&DSColors::success), groupList_));
        heading->addWidget(makeText(l10n("leftovers.safeToRemove"), DSFont::subheadline(),
                                    token(&DSColors::textPrimary), groupList_, 1));
        heading->addStretch(1);
        appsCount_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), groupList_, 1);
        appsCount_->setSingleLine();
        heading->addWidget(appsCount_);
        col->addLayout(heading);
        rows_ = addGroupBox(col, groupList_, "leftoverGroups");
        addSection(groupList_);
    }

    // 7b. Settings and data of removed applications: listed to review, never counted, always asked about.
    {
        programDataList_ = new QWidget;
        programDataList_->setObjectName(QStringLiteral("programDataList"));
        auto* col = makeColumn(8);
        programDataList_->setLayout(col);
        auto* heading = makeRow(8);
        heading->addWidget(new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 14, token(&DSColors::warning),
                                        programDataList_));
        heading->addWidget(makeText(l10n("leftovers.programData"), DSFont::subheadline(), token(&DSColors::textPrimary),
                                    programDataList_, 1));
        heading->addStretch(1);
        col->addLayout(heading);
        col->addWidget(makeText(l10n("leftovers.programDataDesc"), DSFont::caption(), token(&DSColors::textSecondary),
                                programDataList_));
        programDataRows_ = addGroupBox(col, programDataList_, "programDataGroups");
        addSection(programDataList_);
    }

    // 8. Empty state.
    {
        QVBoxLayout* c = nullptr;
        auto* card = makeCard(c, 16, nullptr, QMargins(24, 24, 24, 24));
        c->addWidget(new DSSymbol(QStringLiteral("checkmark.circle"), 40, token(&DSColors::success), card->content()),
                     0, Qt::AlignHCenter);
        auto* t =
            makeText(l10n("leftovers.allClean"), DSFont::subheadline(), token(&DSColors::textPrimary), card->content());
        t->setTextAlignment(Qt::AlignHCenter);
        c->addWidget(t);
        emptyMessage_ = makeText({}, DSFont::body(), token(&DSColors::textSecondary), card->content());
        emptyMessage_->setTextAlignment(Qt::AlignHCenter);
        emptyMessage_->setObjectName(QStringLiteral("emptyMessage"));
        c->addWidget(emptyMessage_);
        empty_ = card;
        addSection(card);
    }

    // 9. How it works.
    {
        QVBoxLayout* c = nullptr;
        auto* card = makeCard(c, 16, nullptr);
        QWidget* w = card->content();
        c->addWidget(
            makeText(l10n("leftovers.howAlgorithmWorks"), DSFont::subheadline(), token(&DSColors::textPrimary), w));
        const char* steps[][2] = {{"leftovers.stepDetectApps", "leftovers.stepDetectAppsDesc"},
                                  {"leftovers.stepScanLibrary", "leftovers.stepScanLibraryDesc"},
                                  {"leftovers.stepExtractBundleIds", "leftovers.stepExtractBundleIdsDesc"},
                                  {"leftovers.stepClassify", "leftovers.stepClassifyDesc"}};
        for (int i = 0; i < 4; ++i)
            c->addWidget(makeStepRow(QString::number(i + 1), l10n(steps[i][0]), l10n(steps[i][1]), w));
        auto* rules = makeColumn(8, QMargins(28, 0, 0, 0));
        rules->addWidget(makeRuleRow(QStringLiteral("xmark.shield.fill"), token(&DSColors::textSecondary),
                                     l10n("leftovers.ruleSystemHidden"), l10n("leftovers.ruleSystemHiddenDesc"), w));
        rules->addWidget(makeRuleRow(QStringLiteral("line.3.horizontal.decrease"), token(&DSColors::textSecondary),
                                     l10n("leftovers.ruleSizeFilter"), l10n("leftovers.ruleSizeFilterDesc"), w));
        rules->addWidget(makeRuleRow(QStringLiteral("clock"), token(&DSColors::textSecondary),
                                     l10n("leftovers.ruleRecencyFilter"), l10n("leftovers.ruleRecencyFilterDesc"), w));
        rules->addWidget(makeRuleRow(QStringLiteral("checkmark.circle.fill"), token(&DSColors::success),
                                     l10n("leftovers.ruleOrphanShown"), l10n("leftovers.ruleOrphanShownDesc"), w));
        c->addLayout(rules);
        c->addWidget(makeDivider(w));
        c->addWidget(makeNoteRow(QStringLiteral("trash"), 12, token(&DSColors::textSecondary), 18,
                                 l10n("leftovers.trashSafetyNote"), w));
        addSection(card);
    }

    if (store_) connect(store_, &LeftoverStore::changed, this, &ScreenPage::requestRefresh);
    refreshNow();
}

AppLeftoversView::~AppLeftoversView()
{
    if (popover_) popover_->deleteLater();
}

void AppLeftoversView::toggleInfoPopover()
{
    if (popover_) {
        popover_->close();
        popover_ = nullptr;
        return;
    }
    auto* pop = new InfoPopover(this);
    connect(pop, &InfoPopover::closed, this, [this, pop] {
        if (popover_ == pop) popover_ = nullptr;
    });
    popover_ = pop;
    pop->openBelow(info_);
}

void AppLeftoversView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    appeared_ = true;
    autoScanPending_ = true;
    maybeAutoScan();
}

void AppLeftoversView::maybeAutoScan()
{
    // Waits for the stored result to load, so a result from an earlier run prevents the scan.
    if (!store_ || !appeared_ || !autoScanPending_ || !store_->reportLoadFinished()) return;
    autoScanPending_ = false;
    if (!store_->scanResult() && !store_->isScanning()) store_->startScan();
}

void AppLeftoversView::pressDelete()
{
    if (!store_ || store_->selectedOrphans().empty()) return;
    if (store_->selectionNeedsRiskConfirmation()) {
        store_->requestDeletion();  // raises the store's risky-deletion flag
        return;
    }
    if (confirm_) return;
    // Every deletion is confirmed; the count and size include selected items the filters hide.
    const auto [title, message] = leftoverDeleteConfirmation(store_->selectedOrphans(), home_);
    confirm_ = openConfirmation(
        window(), QStringLiteral("leftoverDeleteConfirmation"),
        {title,
         message,
         L10n::format(QStringLiteral("leftovers.deleteCount"), {L10n::arg(qint64(store_->selectedOrphans().size()))}),
         {}},
        this, [this](bool confirmed) {
            if (confirmed && store_) store_->requestDeletion();
        });
}

void AppLeftoversView::syncAlerts()
{
    if (store_->showRiskyDeletionConfirmation() && !riskyAlert_) {
        QPointer<LeftoverStore> store(store_);
        const auto [title, message] =
            riskyDeletionTexts(store_->selectedHelperLeftovers(), store_->selectedProgramData());
        riskyAlert_ =
            openConfirmation(window(), QStringLiteral("riskyDeletionAlert"),
                             {title, message, l10n("leftovers.deleteAnyway"), {}}, this, [store](bool confirmed) {
                                 if (!store) return;
                                 store->setShowRiskyDeletionConfirmation(false);
                                 if (confirmed) spawn(store->deleteSelected());
                             });
    } else if (!store_->showRiskyDeletionConfirmation() && riskyAlert_ && riskyAlert_->isVisible()) {
        riskyAlert_->reject();
    }

    if (store_->showSettings() && !settingsSheet_) {
        auto* sheet = new LeftoverSettingsView(*store_, window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<LeftoverStore> store(store_);
        connect(sheet, &QDialog::finished, this, [store] {
            if (store) store->setShowSettings(false);
        });
        settingsSheet_ = sheet;
        sheet->open();
    } else if (!store_->showSettings() && settingsSheet_ && settingsSheet_->isVisible()) {
        settingsSheet_->reject();
    }
}

void AppLeftoversView::syncGroupRows(VirtualRows<QString, LeftoverGroupRow, LeftoverGroup>& rows,
                                     const std::vector<LeftoverGroup>& groups, const QDateTime& now)
{
    // Rows are filled when they come into view, also after this refresh: the fill keeps copies.
    const auto selected = store_->selectedOrphans();
    const auto expanded = store_->expandedBundleIds();
    const std::size_t last = groups.empty() ? 0 : groups.size() - 1;
    const QString home = home_;
    QPointer<LeftoverStore> store(store_);
    rows.sync(
        groups, [](const LeftoverGroup& g) { return g.bundleId; },
        [](QWidget* parent) { return new LeftoverGroupRow(parent); },
        [selected, expanded, last, now, home, store](LeftoverGroupRow* row, const LeftoverGroup& group,
                                                     std::size_t index) {
            const QString id = group.bundleId;
            const std::vector<OrphanLeftover> items = group.items;
            row->fill(group, expanded.contains(id), selected, now, home,
                      {[store, id] {
                           if (store) store->toggleExpanded(id);
                       },
                       [store](const OrphanLeftover& item) {
                           if (store) store->toggleSelection(item);
                       },
                       [store, items] {
                           if (store) store->toggleSelectAll(items);
                       }});
            row->setDividerVisible(index != last);
        });
}

void AppLeftoversView::refresh()
{
    if (!store_) return;
    LeftoverStore& s = *store_;
    const bool scanning = s.isScanning();
    const QDateTime now = env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc();

    fillScanChip(
        scanChip_, scanning, [this] { return store_ && store_->isScanning(); },
        [this] {
            if (store_) store_->startScan();
        },
        [this] {
            if (store_) store_->cancelScan();
        });
    settingsChip_->fill(
        l10n("actions.settings"), QStringLiteral("gearshape"), true, false,
        settingsDiffer(s.settings()) ? std::optional<ColorRole>(token(&DSColors::warning)) : std::nullopt, [this] {
            if (store_) store_->setShowSettings(true);
        });

    sizeFilter_->setSelected(leftovers_parts::indexOf(kAllMinimumSizeFilters, s.minimumSizeFilter()));
    ageFilter_->setSelected(leftovers_parts::indexOf(kAllRecencyFilters, s.recencyFilter()));

    const StatusLine line =
        statusLine(QStringLiteral("leftovers"), {scanning, s.lastScanText(), std::nullopt, s.lastTrashFailures(), home_});
    statusSpinner_->setVisible(line.spinner);
    status_->setText(line.text);
    statusDetail_->setText(line.detail);
    statusDetail_->setToolTip(line.detail);
    statusDetail_->setVisible(!line.detail.isEmpty());
    status_->setColorRole(line.warning ? token(&DSColors::warning) : token(&DSColors::textTertiary));
    statusWarning_ = line.warning;

    const QString unjudged = s.scanResult() ? unjudgedNote(s.scanResult()->unjudgedPackageSystems) : QString();
    unjudged_->setText(unjudged);
    unjudged_->setVisible(!unjudged.isEmpty());

    const std::vector<LeftoverGroup> groups = s.visibleLeftovers();
    const qint64 total = s.visibleTotalSize();
    sections_ =
        leftoverSections(s.scanResult().has_value(), scanning, total, !groups.empty(), !s.selectedOrphans().empty());

    summary_->setVisible(sections_.summary);
    if (sections_.summary) {
        summaryTotal_->setText(
            L10n::format(QStringLiteral("leftovers.canBeCleaned"), {L10n::arg(fmt::byteCount(total))}));
        summaryApps_->setText(L10n::format(QStringLiteral("leftovers.fromApps"), {L10n::arg(qint64(groups.size()))}));
    }

    selectionBar_->setVisible(sections_.selectionBar);
    if (sections_.selectionBar) {
        const bool risky = s.selectionNeedsRiskConfirmation();
        const qint64 helpers = qint64(s.selectedHelperLeftovers().size());
        const qint64 count = qint64(s.selectedOrphans().size());
        selectionSymbol_->setSymbolName(risky ? QStringLiteral("exclamationmark.triangle.fill")
                                              : QStringLiteral("checkmark.circle.fill"));
        selectionSymbol_->setColorRole(risky ? token(&DSColors::warning) : token(&DSColors::success));
        selectionText_->setText(
            L10n::format(QStringLiteral("leftovers.itemsSelected"),
                         {L10n::arg(count), L10n::arg(fmt::byteCount(selectedSize(s.selectedOrphans())))}));
        helperText_->setVisible(risky && helpers >= 1);
        if (risky && helpers >= 1)
            helperText_->setText(
                L10n::format(QStringLiteral("leftovers.helpersForInstalledApps"), {L10n::arg(helpers)}));
        delete_->setTitle(L10n::format(risky ? QStringLiteral("leftovers.deleteCountEllipsis")
                                             : QStringLiteral("leftovers.deleteCount"),
                                       {L10n::arg(count)}));
    }

    scanning_->setVisible(sections_.scanningCard);
    progress_->setProgress(s.progress());

    groupList_->setVisible(sections_.groupList);
    appsCount_->setText(L10n::format(QStringLiteral("leftovers.appsCount"), {L10n::arg(qint64(groups.size()))}));
    const std::vector<LeftoverGroup> programData = s.visibleProgramData();
    programDataList_->setVisible(s.scanResult().has_value() && !programData.empty());
    syncGroupRows(*rows_, groups, now);
    syncGroupRows(*programDataRows_, programData, now);

    empty_->setVisible(sections_.emptyState);
    emptyMessage_->setText(emptyStateMessage(s.minimumSizeFilter(), s.recencyFilter()));

    syncAlerts();
    maybeAutoScan();
}

}  // namespace tc
