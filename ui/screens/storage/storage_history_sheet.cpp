#include "ui/screens/storage/storage_history_sheet.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/format.h"
#include "core/l10n.h"
#include "ui/design/confirmation.h"
#include "ui/design/controls.h"
#include "ui/design/primitives.h"
#include "ui/design/style/appearance.h"
#include "ui/screens/common/screen_frame.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tc {

namespace history {

QString mediumDateTime(const QDateTime& timestamp, const QLocale& locale)
{
    const QDateTime local = timestamp.toLocalTime();
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = shortDate.indexOf(QLatin1Char('d'));
    const qsizetype m = shortDate.indexOf(QLatin1Char('M'));
    const qsizetype y = shortDate.indexOf(QLatin1Char('y'));
    QString pattern = QStringLiteral("MMM d, yyyy");
    if (y >= 0 && (d < 0 || y < d) && (m < 0 || y < m))
        pattern = QStringLiteral("yyyy MMM d");
    else if (d >= 0 && m >= 0 && d < m)
        pattern = QStringLiteral("d MMM yyyy");
    return locale.toString(local.date(), pattern) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::ShortFormat);
}

QString usedSpaceText(qint64 totalDiskBytes, qint64 freeBytes)
{
    if (totalDiskBytes == 0) return QStringLiteral("—");
    qint64 used = 0;
    if (__builtin_sub_overflow(totalDiskBytes, freeBytes, &used) || used <= 0) return QStringLiteral("—");
    return fmt::byteCount(used);
}

}  // namespace history

namespace {

QString counted(const char* key, qint64 n) { return L10n::format(QString::fromLatin1(key), {L10n::arg(n)}); }

class Rule : public DSWidget {
public:
    explicit Rule(QWidget* parent) : DSWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colors().border()); }
};

}  // namespace

// ---- StorageHistoryTableModel ----

StorageHistoryTableModel::StorageHistoryTableModel(StorageHistoryViewModel& vm, QObject* parent)
    : QAbstractTableModel(parent), vm_(vm)
{}

void StorageHistoryTableModel::sync()
{
    const std::vector<StorageHistory> next = vm_.filteredEntries();
    // Rows are keyed by timestamp: drop the gone ones, then insert the new ones where they belong.
    std::set<QDateTime> keep;
    for (const StorageHistory& e : next) keep.insert(e.timestamp);
    for (int row = int(shown_.size()) - 1; row >= 0; --row) {
        if (!keep.count(shown_[std::size_t(row)].timestamp)) {
            beginRemoveRows({}, row, row);
            shown_.erase(shown_.begin() + row);
            endRemoveRows();
        }
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (i < shown_.size() && shown_[i].timestamp == next[i].timestamp) {
            if (!(shown_[i] == next[i])) shown_[i] = next[i];
            continue;
        }
        beginInsertRows({}, int(i), int(i));
        shown_.insert(shown_.begin() + std::ptrdiff_t(i), next[i]);
        endInsertRows();
    }
    if (shown_.size() > next.size()) {
        beginRemoveRows({}, int(next.size()), int(shown_.size()) - 1);
        shown_.resize(next.size());
        endRemoveRows();
    }
    if (!shown_.empty()) emit dataChanged(index(0, 0), index(int(shown_.size()) - 1, columnCount_ - 1));
}

int StorageHistoryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int StorageHistoryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant StorageHistoryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(shown_.size())) return {};
    const StorageHistory& e = shown_[std::size_t(index.row())];
    const DSColors c = DSAppearance::shared().colors();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case dateTime: return history::mediumDateTime(e.timestamp, locale_);
        case freeSpace: return fmt::byteCount(e.freeBytes);
        case usedSpace: return history::usedSpaceText(vm_.totalDiskBytes(), e.freeBytes);
        case folders: return QString::number(e.folderSizes.size());
        default: return {};
        }
    case Qt::CheckStateRole:
        if (index.column() == selection)
            return vm_.selectedTimestamps().count(e.timestamp) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return int(index.column() == dateTime ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole: return DSFont::monoCaption();
    case Qt::ForegroundRole:
        switch (index.column()) {
        case freeSpace: return c.success();
        case folders: return c.textSecondary();
        default: return c.textPrimary();
        }
    default: return {};
    }
}

QVariant StorageHistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case dateTime: return l10n("storageHistory.dateTime");
        case freeSpace: return l10n("storageHistory.freeSpace");
        case usedSpace: return l10n("storageHistory.usedSpace");
        case folders: return l10n("storageHistory.folders");
        default: return QString();
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int(section == dateTime ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::FontRole) return DSFont::smallMedium();
    return {};
}

Qt::ItemFlags StorageHistoryTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (index.column() == selection) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool StorageHistoryTableModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (role != Qt::CheckStateRole || index.column() != selection || index.row() >= int(shown_.size())) return false;
    // Every click toggles, whatever value it would set.
    vm_.toggleSelection(shown_[std::size_t(index.row())].timestamp);
    return true;
}

// ---- StorageHistorySheet ----

StorageHistorySheet::StorageHistorySheet(StorageHistoryViewModel::Dependencies deps, QWidget* parent)
    : QDialog(parent), vm_(std::make_unique<StorageHistoryViewModel>(std::move(deps)))
{
    setObjectName(QStringLiteral("storageHistorySheet"));
    setWindowTitle(l10n("storageHistory.title"));
    setFixedSize(680, 520);
    setModal(true);
    const DSColors c = DSAppearance::shared().colors();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.background());
    setPalette(pal);

    auto* column = makeColumn(0);
    setLayout(column);

    auto* header = makeRow(8, QMargins(16, 16, 16, 16));
    header->addWidget(new DSSymbol(QStringLiteral("clock.arrow.circlepath"), 18, token(&DSColors::primary), this), 0,
                      Qt::AlignVCenter);
    auto* title = makeText(l10n("storageHistory.title"), DSFont::headline(), token(&DSColors::textPrimary), this);
    title->setSingleLine();
    header->addWidget(title, 0, Qt::AlignVCenter);
    auto* badge = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.textSecondary(), 0.12), std::nullopt, -1); }, this);
    badge->setHoverAnimation(-1);
    auto* badgeRow = makeRow(0, QMargins(8, 3, 8, 3));
    badge->setLayout(badgeRow);
    count_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), badge);
    count_->setSingleLine();
    badgeRow->addWidget(count_);
    header->addWidget(badge, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new Rule(this));

    auto* filterBar = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.surface(), 0.5), std::nullopt, 0); }, this);
    filterBar->setHoverAnimation(-1);
    auto* filterRow = makeRow(12, QMargins(16, 8, 16, 8));
    filterBar->setLayout(filterRow);
    filter_ = new DSSwitch(
        false, [this](bool on) { vm_->setFilterActive(on); }, filterBar);
    filter_->setObjectName(QStringLiteral("filterSwitch"));
    filterRow->addWidget(filter_, 0, Qt::AlignVCenter);
    auto* filterLabel =
        makeText(l10n("storageHistory.filterByDate"), DSFont::caption(), token(&DSColors::textPrimary), filterBar);
    filterLabel->setSingleLine();
    filterRow->addWidget(filterLabel, 0, Qt::AlignVCenter);
    dates_ = new QWidget(filterBar);
    auto* datesRow = makeRow(8);
    dates_->setLayout(datesRow);
    auto makeDate = [this](const char* labelKey, QDateEdit** edit, QHBoxLayout* row, bool start) {
        auto* label = makeText(l10n(labelKey), DSFont::caption(), token(&DSColors::textSecondary), dates_);
        label->setSingleLine();
        row->addWidget(label, 0, Qt::AlignVCenter);
        *edit = new QDateEdit(dates_);
        (*edit)->setCalendarPopup(true);
        (*edit)->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
        (*edit)->setFont(DSFont::caption());
        connect(*edit, &QDateEdit::dateChanged, this, [this, start](const QDate& date) {
            // A picked date keeps the bound's time of day.
            const QDateTime current = start ? vm_->filterStartDate() : vm_->filterEndDate();
            const QDateTime local = current.toLocalTime();
            if (local.date() == date) return;
            const QDateTime next(date, local.time());
            if (start)
                vm_->setFilterStartDate(next);
            else
                vm_->setFilterEndDate(next);
        });
        row->addWidget(*edit, 0, Qt::AlignVCenter);
    };
    makeDate("storageHistory.fromDate", &from_, datesRow, true);
    makeDate("storageHistory.toDate", &to_, datesRow, false);
    filterRow->addWidget(dates_, 0, Qt::AlignVCenter);
    filterRow->addStretch(1);
    column->addWidget(filterBar);

    selectionBar_ = new QWidget(this);
    auto* selectionRow = makeRow(12, QMargins(16, 8, 16, 8));
    selectionBar_->setLayout(selectionRow);
    selectAll_ = new QCheckBox(l10n("storageHistory.selectAll"), selectionBar_);
    selectAll_->setFont(DSFont::caption());
    connect(selectAll_, &QCheckBox::clicked, this, [this] {
        vm_->toggleSelectAll();
        sync();
    });
    selectionRow->addWidget(selectAll_, 0, Qt::AlignVCenter);
    selected_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), selectionBar_);
    selected_->setSingleLine();
    selectionRow->addWidget(selected_, 0, Qt::AlignVCenter);
    selectionRow->addStretch(1);
    delete_ = new QPushButton(QStringLiteral("🗑 ") + l10n("storageHistory.deleteSelected"), selectionBar_);
    delete_->setObjectName(QStringLiteral("deleteSelected"));
    delete_->setFont(DSFont::caption());
    delete_->setStyleSheet(QStringLiteral("color: %1").arg(c.error().name()));
    connect(delete_, &QPushButton::clicked, this, [this] { vm_->setShowingDeleteConfirmation(true); });
    selectionRow->addWidget(delete_, 0, Qt::AlignVCenter);
    column->addWidget(selectionBar_);
    topDivider_ = new Rule(this);
    column->addWidget(topDivider_);

    model_ = new StorageHistoryTableModel(*vm_, this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("historyTable"));
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    table_->setShowGrid(false);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setMouseTracking(true);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* h = table_->horizontalHeader();
    const int widths[] = {30, 160, 100, 100, 70};
    for (int i = 0; i < StorageHistoryTableModel::columnCount_; ++i) h->resizeSection(i, widths[i] + (i == 0 ? 16 : 0));
    h->setStretchLastSection(false);
    h->setHighlightSections(false);
    table_->verticalHeader()->setDefaultSectionSize(QFontMetrics(DSFont::monoCaption()).height() + 16);
    column->addWidget(table_, 1);

    empty_ = new QWidget(this);
    auto* emptyColumn = makeColumn(12, QMargins(24, 24, 24, 24));
    empty_->setLayout(emptyColumn);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(
        new DSSymbol(QStringLiteral("clock.arrow.circlepath"), 36, tokenAt(&DSColors::textSecondary, 0.5), empty_), 0,
        Qt::AlignHCenter);
    auto* noEntries =
        makeText(l10n("storageHistory.noEntries"), DSFont::subheadline(), token(&DSColors::textPrimary), empty_);
    noEntries->setTextAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(noEntries);
    auto* desc =
        makeText(l10n("storageHistory.noEntriesDesc"), DSFont::body(), token(&DSColors::textSecondary), empty_);
    desc->setTextAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(desc);
    emptyColumn->addStretch(1);
    column->addWidget(empty_, 1);

    connect(vm_.get(), &StorageHistoryViewModel::changed, this, [this] { sync(); });
    sync();
}

StorageHistorySheet::~StorageHistorySheet()
{
    if (confirm_) confirm_->deleteLater();
}

void StorageHistorySheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!loaded_) {
        loaded_ = true;
        vm_->loadEntries();
    }
}

void StorageHistorySheet::sync()
{
    count_->setText(counted("storageHistory.entries", qint64(vm_->allEntries().size())));
    filter_->setOn(vm_->isFilterActive());
    dates_->setVisible(vm_->isFilterActive());
    {
        const QSignalBlocker a(from_);
        const QSignalBlocker b(to_);
        from_->setDate(vm_->filterStartDate().toLocalTime().date());
        to_->setDate(vm_->filterEndDate().toLocalTime().date());
    }
    model_->sync();
    const bool any = model_->rowCount() > 0;
    selectionBar_->setVisible(any);
    topDivider_->setVisible(true);
    table_->setVisible(any);
    empty_->setVisible(!any);
    selectAll_->setChecked(vm_->isAllSelected());
    selected_->setText(counted("storageHistory.selectedCount", qint64(vm_->selectedTimestamps().size())));
    delete_->setVisible(!vm_->selectedTimestamps().empty());
    if (vm_->showingDeleteConfirmation() && !confirm_) openConfirmation();
}

void StorageHistorySheet::openConfirmation()
{
    const DSConfirmationTexts texts{l10n("storageHistory.confirmDeleteTitle"),
                                    counted("storageHistory.confirmDelete", qint64(vm_->selectedTimestamps().size())),
                                    l10n("storageHistory.deleteSelected"),
                                    {}};
    confirm_ =
        tc::openConfirmation(this, QStringLiteral("historyDeleteConfirmation"), texts, this, [this](bool confirmed) {
            confirm_ = nullptr;
            vm_->setShowingDeleteConfirmation(false);
            if (confirmed) vm_->deleteSelected();
        });
}

}  // namespace tc
