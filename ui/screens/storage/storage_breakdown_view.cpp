#include "ui/screens/storage/storage_breakdown_view.h"

#include "ui/design/painting.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "core/logger.h"
#include "monitoring/jobs/job_center.h"
#include "platform/main_executor.h"
#include "platform/path_text.h"
#include "platform/reveal.h"
#include "platform/serial_queue.h"
#include "platform/thread_pool.h"
#include "storage/growth/growth_cleanup.h"
#include "storage/stores/disk_usage_store.h"
#include "storage/stores/full_disk_access_gate.h"
#include "ui/design/primitives.h"
#include "ui/design/style/color.h"
#include "ui/screens/common/failure_note.h"
#include "ui/screens/storage/trash_confirmation.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc {

using namespace breakdown;

namespace {

template <class T> T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

ScreenBox* card(QWidget* parent)
{
    auto* box = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, parent);
    box->setHoverAnimation(-1);
    return box;
}

QColor segmentColor(const BarSegment& s, const DSColors& c)
{
    switch (s.tint) {
    case SegmentTint::systemOther: return c.textSecondary();
    case SegmentTint::free: return c.textTertiary();
    case SegmentTint::category: break;
    }
    return Color::fromHex(s.colorCode);
}

QPushButton* smallButton(const QString& title, QWidget* parent)
{
    auto* b = new QPushButton(title, parent);
    b->setFont(DSFont::small());
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A thin line between rows.
class BreakdownDivider : public DSWidget {
public:
    using DSWidget::DSWidget;
    QSize sizeHint() const override { return {10, 1}; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colors().border()); }
};

// A legend row: swatch, label, size.
class LegendRowView : public QWidget {
public:
    explicit LegendRowView(QWidget* parent) : QWidget(parent)
    {
        auto* row = makeRow(8);
        setLayout(row);
        swatch_ = new ScreenBox({}, this);
        swatch_->setFixedSize(10, 10);
        swatch_->setHoverAnimation(-1);
        label_ = makeText({}, DSFont::caption(), token(&DSColors::textPrimary), this, 1);
        size_ = makeText({}, DSFont::captionMedium(), token(&DSColors::textSecondary), this);
        size_->setSingleLine();
        row->addWidget(swatch_, 0, Qt::AlignVCenter);
        row->addWidget(label_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(size_, 0, Qt::AlignVCenter);
    }
    void fill(const BarSegment& s)
    {
        swatch_->setFrame([s](const DSColors& c, bool) { return frame(segmentColor(s, c), std::nullopt, 2); });
        label_->setText(s.label);
        size_->setText(breakdownSizeText(s.bytes));
    }

private:
    ScreenBox* swatch_;
    DSText* label_;
    DSText* size_;
};

}  // namespace

// ---- CategoryBarView ----

CategoryBarView::CategoryBarView(QWidget* parent) : DSWidget(parent)
{
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CategoryBarView::setSegments(std::vector<BarSegment> segments)
{
    if (segments == segments_) return;
    segments_ = std::move(segments);
    update();
}

void CategoryBarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.setClipPath(clip);
    const DSColors c = colors();
    // The gaps come on top of the pieces' widths, so the pieces share what the gaps leave.
    const double gaps = segments_.empty() ? 0.0 : double(segments_.size() - 1);
    const std::vector<double> widths = categoryBarWidths(segments_, std::max(0.0, width() - gaps));
    double x = 0;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        // The first piece at the leading edge: the right one in a right-to-left layout.
        p.fillRect(visualRectF(layoutDirection(), QRectF(rect()), QRectF(x, 0, widths[i], height())),
                   segmentColor(segments_[i], c));
        x += widths[i] + 1;
    }
}

// ---- EntryRowView ----

EntryRowView::EntryRowView(std::function<void(const DiskUsageEntry&)> onReveal,
                           std::function<void(const DiskUsageEntry&)> onTrash, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = makeColumn(0);
    setLayout(outer);
    divider_ = new BreakdownDivider(this);
    divider_->setFixedHeight(1);
    outer->addWidget(divider_);
    auto* row = makeRow(12, QMargins(0, 8, 0, 8));
    outer->addLayout(row);

    icon_ = new DSSymbol(QStringLiteral("doc"), 14, token(&DSColors::textSecondary), this);
    icon_->setFixedWidth(22);
    auto* texts = makeColumn(1);
    name_ = makeText({}, DSFont::captionMedium(), token(&DSColors::textPrimary), this, 1);
    path_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), this, 1);
    texts->addWidget(name_);
    texts->addWidget(path_);
    badgeBox_ = new ScreenBox({}, this);
    static_cast<ScreenBox*>(badgeBox_)->setHoverAnimation(-1);
    auto* badgeLayout = makeRow(0, QMargins(6, 2, 6, 2));
    badgeBox_->setLayout(badgeLayout);
    badge_ = makeText({}, DSFont::system(10, QFont::Medium), token(&DSColors::textSecondary), badgeBox_);
    badge_->setSingleLine();
    badgeLayout->addWidget(badge_);
    size_ = makeText({}, DSFont::captionMedium(), token(&DSColors::textPrimary), this);
    size_->setSingleLine();
    size_->setTextAlignment(Qt::AlignRight);
    size_->setMinimumWidth(64);
    reveal_ = named(new QPushButton(this), QStringLiteral("reveal"));
    reveal_->setText(QStringLiteral("🔍"));
    reveal_->setFlat(true);
    reveal_->setToolTip(l10n("storage.breakdown.reveal"));
    reveal_->setCursor(Qt::PointingHandCursor);
    trash_ = named(new QPushButton(this), QStringLiteral("trash"));
    trash_->setText(QStringLiteral("🗑"));
    trash_->setFlat(true);
    trash_->setToolTip(l10n("storage.breakdown.moveToTrash"));
    trash_->setCursor(Qt::PointingHandCursor);
    for (QPushButton* b : {reveal_, trash_}) b->setFixedWidth(28);

    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(badgeBox_, 0, Qt::AlignVCenter);
    row->addWidget(size_, 0, Qt::AlignVCenter);
    row->addWidget(reveal_, 0, Qt::AlignVCenter);
    row->addWidget(trash_, 0, Qt::AlignVCenter);

    connect(reveal_, &QPushButton::clicked, this, [this, onReveal] { onReveal(entry_); });
    connect(trash_, &QPushButton::clicked, this, [this, onTrash] { onTrash(entry_); });
}

void EntryRowView::fill(const DiskUsageEntry& entry, const QString& home, bool divider)
{
    entry_ = entry;
    divider_->setVisible(divider);
    const QColor categoryColor = Color::fromHex(diskCategoryColor(entry.category));
    icon_->setSymbolName(diskCategoryIcon(entry.category));
    icon_->setColorRole(fixedColor(categoryColor));
    name_->setText(shownPath(entry.name));
    path_->setText(displayPath(entry.path, home));
    const DiskCategorySafety safety = diskCategorySafety(entry.category);
    const QColor level = Color::fromHex(safetyColorCode(safety));
    badge_->setText(L10n::string(diskSafetyLabelKey(safety)));
    badge_->setColorRole(fixedColor(level));
    static_cast<ScreenBox*>(badgeBox_)->setFrame([level](const DSColors&, bool) {
        QColor fill = level;
        fill.setAlphaF(0.12);
        return frame(fill, std::nullopt, 9);
    });
    size_->setText(breakdownSizeText(entry.sizeBytes));
    // The Trash, what is in it and the folders of every application's settings and data are listed, never offered.
    trash_->setVisible(mayOfferForTrash(entry.path, lowercasedHome(home)));
}

// ---- StorageBreakdownView ----

struct StorageBreakdownView::ListCard {
    QWidget* box = nullptr;
    DSText* none = nullptr;
    QVBoxLayout* rows = nullptr;
    std::unique_ptr<KeyedRows<QString, EntryRowView>> keyed;
    QPushButton* toggle = nullptr;
};

StorageBreakdownView::StorageBreakdownView(BreakdownServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)),
      moves_(std::make_shared<SerialQueue>(QStringLiteral("breakdown.trash"), QoS::userInitiated)),
      folders_(std::make_unique<ListCard>()), files_(std::make_unique<ListCard>())
{
    setObjectName(QStringLiteral("storageBreakdown"));
    auto* body = makeColumn(16);
    setLayout(body);

    // Header.
    auto* header = makeRow(8);
    auto* titles = makeColumn(2);
    titles->addWidget(
        makeText(l10n("storage.breakdown.title"), DSFont::bodySemibold(), token(&DSColors::textPrimary), this));
    titles->addWidget(
        makeText(l10n("storage.breakdown.subtitle"), DSFont::small(), token(&DSColors::textSecondary), this));
    header->addLayout(titles, 1);
    headerButton_ = named(smallButton({}, this), QStringLiteral("breakdownScanButton"));
    header->addWidget(headerButton_, 0, Qt::AlignVCenter);
    body->addLayout(header);
    connect(headerButton_, &QPushButton::clicked, this, &StorageBreakdownView::scanOrCancel);

    // What went wrong with the last move to the Trash.
    failure_ = new FailureNote(this);
    body->addWidget(failure_);

    // Scanning card.
    scanningCard_ = named(card(this), QStringLiteral("breakdownScanning"));
    {
        auto* row = makeRow(12, QMargins(16, 16, 16, 16));
        scanningCard_->setLayout(row);
        row->addWidget(new DSSpinner(16, 1.0, token(&DSColors::textSecondary), scanningCard_), 0, Qt::AlignVCenter);
        auto* texts = makeColumn(2);
        texts->addWidget(makeText(l10n("storage.breakdown.scanningTitle"), DSFont::bodyMedium(),
                                  token(&DSColors::textPrimary), scanningCard_));
        texts->addWidget(makeText(l10n("storage.breakdown.scanningDesc"), DSFont::small(),
                                  token(&DSColors::textSecondary), scanningCard_));
        row->addLayout(texts, 1);
    }
    body->addWidget(scanningCard_);

    // Empty card.
    emptyCard_ = named(card(this), QStringLiteral("breakdownEmpty"));
    {
        auto* col = makeColumn(8, QMargins(24, 24, 24, 24));
        emptyCard_->setLayout(col);
        col->addWidget(new DSSymbol(QStringLiteral("chart.pie"), 30, token(&DSColors::textSecondary), emptyCard_), 0,
                       Qt::AlignHCenter);
        auto* title = makeText(l10n("storage.breakdown.emptyTitle"), DSFont::bodyMedium(),
                               token(&DSColors::textPrimary), emptyCard_);
        title->setTextAlignment(Qt::AlignHCenter);
        auto* desc =
            makeText(l10n("storage.breakdown.emptyDesc"), DSFont::small(), token(&DSColors::textSecondary), emptyCard_);
        desc->setTextAlignment(Qt::AlignHCenter);
        col->addWidget(title);
        col->addWidget(desc);
        col->addSpacing(4);
        auto* scan =
            named(new QPushButton(l10n("storage.breakdown.scan"), emptyCard_), QStringLiteral("breakdownEmptyScan"));
        scan->setDefault(true);
        col->addWidget(scan, 0, Qt::AlignHCenter);
        connect(scan, &QPushButton::clicked, this, [this] { services_.store->scan(); });
    }
    body->addWidget(emptyCard_);

    // Full Disk Access hint.
    auto* hint = named(new ScreenBox(
                           [](const DSColors& c, bool) {
                               QColor fill = c.warning();
                               fill.setAlphaF(0.12);
                               return frame(fill, std::nullopt, 6);
                           },
                           this),
                       QStringLiteral("breakdownFdaHint"));
    hint->setHoverAnimation(-1);
    fdaHint_ = hint;
    {
        auto* row = makeRow(8, QMargins(12, 12, 12, 12));
        hint->setLayout(row);
        row->addWidget(new DSSymbol(QStringLiteral("lock.shield"), 14, token(&DSColors::warning), hint), 0,
                       Qt::AlignVCenter);
        fdaHintText_ =
            named(makeText(l10n("storage.breakdown.fdaHint"), DSFont::small(), token(&DSColors::textSecondary), hint),
                  QStringLiteral("breakdownFdaHintText"));
        row->addWidget(fdaHintText_, 1, Qt::AlignVCenter);
        auto* open =
            named(smallButton(l10n("notifications.openSystemSettings"), hint), QStringLiteral("breakdownFdaButton"));
        fdaButton_ = open;
        row->addWidget(open, 0, Qt::AlignVCenter);
        connect(open, &QPushButton::clicked, this, &StorageBreakdownView::askFullDiskAccess);
    }
    body->addWidget(fdaHint_);

    // Category card.
    categoryCard_ = named(card(this), QStringLiteral("breakdownCategories"));
    {
        auto* col = makeColumn(12, QMargins(16, 16, 16, 16));
        categoryCard_->setLayout(col);
        bar_ = named(new CategoryBarView(categoryCard_), QStringLiteral("breakdownBar"));
        col->addWidget(bar_);
        auto* legend = makeColumn(4);
        col->addLayout(legend);
        legend_ = std::make_unique<KeyedRows<QString, QWidget>>(legend);
    }
    body->addWidget(categoryCard_);

    body->addWidget(
        makeListCard(*folders_, "storage.breakdown.largestFolders", "breakdownFolders", [this] { toggleFolders(); }));
    body->addWidget(
        makeListCard(*files_, "storage.breakdown.largestFiles", "breakdownFiles", [this] { toggleFiles(); }));

    DiskUsageStore* store = services_.store;
    connect(store, &DiskUsageStore::reportChanged, this, &StorageBreakdownView::refresh);
    connect(store, &DiskUsageStore::isScanningChanged, this, &StorageBreakdownView::refresh);
    refresh();
}

StorageBreakdownView::~StorageBreakdownView()
{
    if (dialog_) dialog_->deleteLater();
}

QWidget* StorageBreakdownView::makeListCard(ListCard& list, const char* titleKey, const char* name,
                                            std::function<void()> toggle)
{
    list.box = named(card(this), QString::fromLatin1(name));
    auto* col = makeColumn(0, QMargins(16, 16, 16, 16));
    list.box->setLayout(col);
    col->addWidget(makeText(l10n(titleKey), DSFont::bodySemibold(), token(&DSColors::textPrimary), list.box));
    col->addSpacing(8);
    list.none = makeText(l10n("storage.breakdown.none"), DSFont::small(), token(&DSColors::textSecondary), list.box);
    list.none->setContentsMargins(0, 8, 0, 8);
    col->addWidget(list.none);
    list.rows = makeColumn(0);
    col->addLayout(list.rows);
    list.keyed = std::make_unique<KeyedRows<QString, EntryRowView>>(list.rows);
    list.toggle = named(smallButton({}, list.box), QString::fromLatin1(name) + QStringLiteral("Toggle"));
    col->addSpacing(8);
    col->addWidget(list.toggle, 0, Qt::AlignHCenter);
    connect(list.toggle, &QPushButton::clicked, this, std::move(toggle));
    return list.box;
}

void StorageBreakdownView::syncList(ListCard& list, const std::vector<DiskUsageEntry>& entries, bool expanded)
{
    list.none->setVisible(entries.empty());
    const std::size_t shown = visibleRowCount(entries.size(), expanded);
    const std::vector<DiskUsageEntry> visible(entries.begin(), entries.begin() + std::ptrdiff_t(shown));
    list.keyed->sync(
        visible, [](const DiskUsageEntry& e) { return e.path; },
        [this, &list](const DiskUsageEntry&) {
            return new EntryRowView([this](const DiskUsageEntry& e) { revealEntry(e); },
                                    [this](const DiskUsageEntry& e) { requestTrash(e); }, list.box);
        },
        [this](EntryRowView* row, const DiskUsageEntry& e, std::size_t index) {
            row->fill(e, services_.home, index > 0);
        });
    list.toggle->setVisible(hasExpandButton(entries.size()));
    list.toggle->setText(expandButtonTitle(entries.size(), expanded));
}

void StorageBreakdownView::refresh()
{
    const DiskUsageStore& store = *services_.store;
    const BodyState state = bodyState(store.isScanning(), store.report().has_value());
    headerButton_->setText(L10n::string(headerButtonKey(state)));
    scanningCard_->setVisible(state == BodyState::scanning);
    emptyCard_->setVisible(state == BodyState::empty);
    const bool showReport = state == BodyState::report;
    // What the scan could not read, in its own words (the home itself, folders below it, or what lies outside it).
    const std::optional<QString> unreadable = showReport ? unreadableHint(*store.report()) : std::nullopt;
    fdaHint_->setVisible(unreadable.has_value());
    if (unreadable) fdaHintText_->setText(*unreadable);
    fdaButton_->setVisible(showReport && !store.report()->hadFullDiskAccess);
    categoryCard_->setVisible(showReport);
    folders_->box->setVisible(showReport);
    files_->box->setVisible(showReport);
    if (!showReport) return;
    const DiskUsageReport& report = *store.report();
    std::vector<BarSegment> segments = breakdownSegments(report);
    legend_->sync(
        segments, [](const BarSegment& s) { return s.id; },
        [this](const BarSegment&) { return new LegendRowView(categoryCard_); },
        [](QWidget* row, const BarSegment& s, std::size_t) { static_cast<LegendRowView*>(row)->fill(s); });
    bar_->setSegments(std::move(segments));
    syncList(*folders_, report.topFolders, foldersExpanded_);
    syncList(*files_, report.topFiles, filesExpanded_);
}

EntryRowView* StorageBreakdownView::folderRow(const QString& path) const { return folders_->keyed->widget(path); }
EntryRowView* StorageBreakdownView::fileRow(const QString& path) const { return files_->keyed->widget(path); }

void StorageBreakdownView::scanOrCancel()
{
    if (services_.store->isScanning())
        services_.store->cancel();
    else
        services_.store->scan();
}

void StorageBreakdownView::askFullDiskAccess()
{
    if (services_.access) services_.access->ensure(l10n("storage.breakdown.fdaReason"));
}

void StorageBreakdownView::revealEntry(const DiskUsageEntry& entry)
{
    if (FileRevealing* revealer = services_.revealer)
        dispatchGlobal(QoS::userInitiated, [revealer, path = entry.path] { revealer->reveal(path); });
}

void StorageBreakdownView::toggleFolders()
{
    foldersExpanded_ = !foldersExpanded_;
    refresh();
}

void StorageBreakdownView::toggleFiles()
{
    filesExpanded_ = !filesExpanded_;
    refresh();
}

void StorageBreakdownView::requestTrash(const DiskUsageEntry& entry)
{
    pendingDelete_ = entry;
    openTrashConfirmation(
        window(), this, dialog_, QStringLiteral("breakdownTrashDialog"),
        {trashConfirmTitle(entry), trashConfirmMessage(entry, services_.home), l10n("storage.breakdown.moveToTrash")},
        [this](bool confirmed) {
            if (confirmed)
                confirmTrash();
            else
                pendingDelete_.reset();
        });
}

void StorageBreakdownView::cancelTrash()
{
    pendingDelete_.reset();
    if (QMessageBox* box = dialog_) {
        dialog_ = nullptr;
        box->close();
    }
}

void StorageBreakdownView::confirmTrash()
{
    std::optional<DiskUsageEntry> entry = std::exchange(pendingDelete_, std::nullopt);
    if (QMessageBox* box = dialog_) {
        dialog_ = nullptr;
        box->close();
    }
    if (!entry) return;
    ++pendingMoves_;
    failure_->clear();
    QPointer<StorageBreakdownView> guard(this);
    QPointer<DiskUsageStore> store(services_.store);
    TrashMover* trash = services_.trash;
    QPointer<JobCenter> jobs(services_.jobs);
    const QUuid job = beginMoveJob(jobs, entry->name);
    // One serial queue: moves run, and come back, in the order they were confirmed.
    moves_->async([guard, store, trash, jobs, job, entry = *entry, home = services_.home] {
        const std::optional<ErrorInfo> failure = moveListedItemToTrash(entry.path, home, trash, entry.identity);
        if (failure) TesmirLogger::shared().error(LogCategory::disk, QStringLiteral("Failed to trash item"), failure);
        MainExecutor::post([guard, store, jobs, job, entry, failure] {
            finishMoveJob(jobs, job, entry.name, failure);
            // Moved, or found no longer there: either way it leaves the list.
            if ((!failure || foundGone(*failure)) && store) store->removeEntry(entry);
            if (guard) {
                --guard->pendingMoves_;
                if (failure) guard->failure_->showFailure(trashFailureTitle(entry.name), trashFailureReason(*failure));
                emit guard->trashFinished(!failure);
            }
        });
    });
}

}  // namespace tc
