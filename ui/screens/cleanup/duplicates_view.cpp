#include "ui/screens/cleanup/duplicates_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "cleanup/duplicates/duplicate_store.h"
#include "core/format.h"
#include "core/l10n.h"
#include "platform/reveal.h"
#include "ui/design/button.h"
#include "ui/design/confirmation.h"
#include "ui/design/containers.h"
#include "ui/design/style/tokens.h"

#include <QDir>
#include <QThreadPool>

namespace tc {

using namespace cleanup_screens;

namespace {

QWidget* sheetSectionHeader(const QString& icon, const QString& title, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = makeRow(8);
    w->setLayout(row);
    row->addWidget(new DSSymbol(icon, 14, token(&DSColors::textSecondary), w), 0, Qt::AlignVCenter);
    row->addWidget(makeText(title, DSFont::subheadline(), token(&DSColors::textPrimary), w), 1, Qt::AlignVCenter);
    return w;
}

// The sheet's own bullet line (another screen has a bullet of the same name; they stay separate).
QWidget* makeBulletPoint(const QString& text, QWidget* parent)
{
    return makeNoteRow(QStringLiteral("checkmark.circle.fill"), 12, token(&DSColors::success), 14, text, parent);
}

}  // namespace

// ---- DuplicateSettingsView ----

DuplicateSettingsView::DuplicateSettingsView(DuplicateStore& store, QWidget* parent) : QDialog(parent), store_(store)
{
    setObjectName(QStringLiteral("duplicateSettingsSheet"));
    setWindowTitle(l10n("duplicateSettings.title"));
    setFixedSize(500, 450);
    setWindowModality(Qt::WindowModal);
    const SheetFrame frame = makeSheetFrame(this, l10n("duplicateSettings.title"), [](QWidget* header) {
        return makeText(l10n("duplicateSettings.subtitle"), DSFont::caption(), token(&DSColors::textSecondary), header);
    });
    DSBox* content = frame.content;
    QVBoxLayout* col = frame.column;

    auto* modes = makeColumn(12);
    modes->addWidget(
        sheetSectionHeader(QStringLiteral("folder.badge.gearshape"), l10n("duplicateSettings.scanMode"), content));
    modes->addWidget(
        makeText(l10n("duplicateSettings.scanModeDesc"), DSFont::caption(), token(&DSColors::textSecondary), content));
    auto* rows = makeColumn(8);
    quick_ = new ScanModeRow(DuplicateScanMode::quick, content);
    full_ = new ScanModeRow(DuplicateScanMode::full, content);
    quick_->setOnClick([this] { store_.setScanMode(DuplicateScanMode::quick); });
    full_->setOnClick([this] { store_.setScanMode(DuplicateScanMode::full); });
    rows->addWidget(quick_);
    rows->addWidget(full_);
    modes->addLayout(rows);
    col->addLayout(modes);

    auto* how = makeColumn(12);
    how->addWidget(sheetSectionHeader(QStringLiteral("info.circle"), l10n("duplicateSettings.howItWorks"), content));
    auto* box = new DSBox(token(&DSColors::surface), token(&DSColors::border), 6, content);
    auto* bullets = makeColumn(8, QMargins(12, 12, 12, 12));
    box->setLayout(bullets);
    for (const char* key : {"duplicateSettings.bulletExcludeSmall", "duplicateSettings.bulletSha256",
                            "duplicateSettings.bulletLibraryExcluded", "duplicateSettings.bulletTrashRecovery"})
        bullets->addWidget(makeBulletPoint(l10n(key), box));
    how->addWidget(box);
    col->addLayout(how);
    col->addStretch(1);

    connect(&store_, &DuplicateStore::changed, this, &DuplicateSettingsView::refresh);
    refresh();
}

void DuplicateSettingsView::refresh()
{
    quick_->setSelected(store_.scanMode() == DuplicateScanMode::quick);
    full_->setSelected(store_.scanMode() == DuplicateScanMode::full);
}

// ---- DuplicateFinderView ----

DuplicateFinderView::DuplicateFinderView(const ScreenEnvironment& env, QWidget* parent)
    : ScreenPage(parent), env_(env), store_(env.duplicates), home_(QDir::homePath())
{
    setObjectName(QStringLiteral("duplicateFinderView"));

    auto* header = new QWidget;
    auto* hcol = makeColumn(4);
    header->setLayout(hcol);
    hcol->addWidget(makeText(l10n("duplicates.title"), DSFont::title(), token(&DSColors::textPrimary), header));
    hcol->addWidget(makeText(l10n("duplicates.subtitle"), DSFont::body(), token(&DSColors::textSecondary), header));
    addSection(header);

    auto* toolbar = new QWidget;
    auto* trow = makeRow(8);
    toolbar->setLayout(trow);
    scanChip_ = new ActionChip(toolbar);
    scanChip_->setObjectName(QStringLiteral("scanChip"));
    settingsChip_ = new ActionChip(toolbar);
    settingsChip_->setObjectName(QStringLiteral("settingsChip"));
    settingsChip_->fill(l10n("actions.settings"), QStringLiteral("gearshape"), true, false, std::nullopt,
                        [this] { openSettings(); });
    trow->addWidget(scanChip_);
    trow->addWidget(settingsChip_);
    trow->addStretch(1);
    addSection(toolbar);

    auto* modeRow = new QWidget;
    auto* mrow = makeRow(8);
    modeRow->setLayout(mrow);
    mode_ =
        new SegmentRow({scanModeTitle(DuplicateScanMode::quick), scanModeTitle(DuplicateScanMode::full)}, 4, modeRow);
    mode_->setObjectName(QStringLiteral("scanModeControl"));
    mode_->onSelect = [this](int i) {
        if (store_) store_->setScanMode(i == 0 ? DuplicateScanMode::quick : DuplicateScanMode::full);
    };
    mrow->addWidget(mode_);
    mrow->addStretch(1);
    statusSpinner_ = new DSSpinner(10, 0.5, token(&DSColors::textTertiary), modeRow);
    status_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), modeRow, 1);
    status_->setSingleLine();
    status_->setObjectName(QStringLiteral("statusLine"));
    mrow->addWidget(statusSpinner_, 0, Qt::AlignVCenter);
    mrow->addWidget(status_, 0, Qt::AlignVCenter);
    addSection(modeRow);
    // The items the last deletion could not move, and why: wrapped under the line until the next scan.
    statusDetail_ = makeText({}, DSFont::small(), token(&DSColors::warning), content(), 4);
    statusDetail_->setObjectName(QStringLiteral("statusDetail"));
    statusDetail_->hide();
    addSection(statusDetail_);

    // Summary card.
    {
        QVBoxLayout* c = nullptr;
        auto* card = makeCard(c, 12, nullptr);
        QWidget* w = card->content();
        auto* top = makeRow(8);
        auto* texts = makeColumn(4);
        summaryTotal_ = makeText({}, DSFont::system(24, QFont::DemiBold), token(&DSColors::textPrimary), w);
        summaryDetail_ = makeText({}, DSFont::body(), token(&DSColors::textSecondary), w);
        texts->addWidget(summaryTotal_);
        texts->addWidget(summaryDetail_);
        top->addLayout(texts, 1);
        clear_ = new ScreenBox({}, w);
        clear_->setObjectName(QStringLiteral("clearSelection"));
        clear_->setHoverAnimation(-1);
        auto* cl = makeRow(0);
        clear_->setLayout(cl);
        cl->addWidget(makeText(l10n("actions.clear"), DSFont::caption(), token(&DSColors::textSecondary), clear_, 1));
        clear_->setOnClick([this] {
            if (store_) store_->setSelectedFiles({});
        });
        top->addWidget(clear_, 0, Qt::AlignTop);
        remove_ = new DSButton(
            QString(), QStringLiteral("trash"), DSButtonVariant::destructive, DSButtonSize::sm,
            [this] { confirmDeletion(); }, w);
        remove_->setObjectName(QStringLiteral("removeSelected"));
        top->addWidget(remove_, 0, Qt::AlignTop);
        selectAll_ = new DSButton(
            l10n("duplicates.selectAllSafe"), std::nullopt, DSButtonVariant::primary, DSButtonSize::sm,
            [this] {
                if (store_) store_->selectAllButKept();
            },
            w);
        selectAll_->setObjectName(QStringLiteral("selectAllSafe"));
        top->addWidget(selectAll_, 0, Qt::AlignTop);
        c->addLayout(top);
        tip_ = makeText(l10n("duplicates.tipKeepOneCopy"), DSFont::caption(), token(&DSColors::textSecondary), w);
        c->addWidget(tip_);
        summary_ = card;
        addSection(card);
    }

    // Scanning card.
    {
        QVBoxLayout* c = nullptr;
        auto* card = makeCard(c, 16, nullptr, QMargins(24, 24, 24, 24));
        progress_ = new ScanProgressBar(card->content());
        c->addWidget(progress_, 0, Qt::AlignHCenter);
        auto* t1 =
            makeText(l10n("status.scanning"), DSFont::subheadline(), token(&DSColors::textPrimary), card->content());
        auto* t2 = makeText(l10n("duplicates.comparingFiles"), DSFont::body(), token(&DSColors::textSecondary),
                            card->content());
        t1->setTextAlignment(Qt::AlignHCenter);
        t2->setTextAlignment(Qt::AlignHCenter);
        c->addWidget(t1);
        c->addWidget(t2);
        scanning_ = card;
        addSection(card);
    }

    // Group list.
    {
        groupList_ = new QWidget;
        auto* col = makeColumn(12);
        groupList_->setLayout(col);
        col->addWidget(makeText(l10n("duplicates.duplicateGroups"), DSFont::subheadline(),
                                token(&DSColors::textPrimary), groupList_));
        cards_ = new VirtualRows<QString, DuplicateGroupCard, DuplicateGroup>(12, groupList_);
        cards_->setObjectName(QStringLiteral("duplicateGroups"));
        col->addWidget(cards_);
        addSection(groupList_);
    }

    // Empty state.
    {
        QVBoxLayout* c = nullptr;
        auto* card = makeCard(c, 16, nullptr, QMargins(24, 24, 24, 24));
        c->addWidget(new DSSymbol(QStringLiteral("checkmark.circle"), 40, token(&DSColors::success), card->content()),
                     0, Qt::AlignHCenter);
        auto* t1 = makeText(l10n("duplicates.noDuplicatesFound"), DSFont::subheadline(), token(&DSColors::textPrimary),
                            card->content());
        auto* t2 = makeText(l10n("duplicates.noDuplicatesFoundDesc"), DSFont::body(), token(&DSColors::textSecondary),
                            card->content());
        t1->setTextAlignment(Qt::AlignHCenter);
        t2->setTextAlignment(Qt::AlignHCenter);
        c->addWidget(t1);
        c->addWidget(t2);
        empty_ = card;
        addSection(card);
    }

    // How it works.
    {
        QVBoxLayout* c = nullptr;
        auto* card = makeCard(c, 16, nullptr);
        QWidget* w = card->content();
        c->addWidget(
            makeText(l10n("duplicates.howAlgorithmWorks"), DSFont::subheadline(), token(&DSColors::textPrimary), w));
        const char* steps[][2] = {{"duplicates.stepScanFolders", "duplicates.stepScanFoldersDesc"},
                                  {"duplicates.stepGroupBySize", "duplicates.stepGroupBySizeDesc"},
                                  {"duplicates.stepQuickSignature", "duplicates.stepQuickSignatureDesc"},
                                  {"duplicates.stepFullVerification", "duplicates.stepFullVerificationDesc"},
                                  {"duplicates.stepSmartKeep", "duplicates.stepSmartKeepDesc"}};
        for (int i = 0; i < 5; ++i)
            c->addWidget(makeStepRow(QString::number(i + 1), l10n(steps[i][0]), l10n(steps[i][1]), w));
        c->addWidget(makeDivider(w));
        auto* perf = new QWidget(w);
        auto* prow = makeRow(8);
        perf->setLayout(prow);
        auto* bolt = new DSSymbol(QStringLiteral("bolt.fill"), 12, token(&DSColors::warning), perf);
        bolt->setFrameWidth(18);
        prow->addWidget(bolt, 0, Qt::AlignTop);
        auto* ptexts = makeColumn(2);
        ptexts->addWidget(makeText(l10n("duplicates.performanceOptimization"), DSFont::bodyMedium(),
                                   token(&DSColors::textPrimary), perf));
        ptexts->addWidget(makeText(l10n("duplicates.performanceOptimizationDesc"), DSFont::caption(),
                                   token(&DSColors::textSecondary), perf));
        prow->addLayout(ptexts, 1);
        c->addWidget(perf);
        c->addWidget(makeNoteRow(QStringLiteral("trash"), 12, token(&DSColors::textSecondary), 18,
                                 l10n("duplicates.trashSafetyNote"), w));
        addSection(card);
    }

    if (store_) connect(store_, &DuplicateStore::changed, this, &ScreenPage::requestRefresh);
    refreshNow();
}

void DuplicateFinderView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    autoScanPending_ = true;
    maybeAutoScan();
}

void DuplicateFinderView::maybeAutoScan()
{
    // Waits for the stored report, so a result from an earlier run prevents the scan.
    if (!store_ || !autoScanPending_ || !store_->reportLoadFinished()) return;
    autoScanPending_ = false;
    if (!store_->scanResult() && !store_->isScanning()) store_->startScan();
}

void DuplicateFinderView::openSettings()
{
    if (!store_ || settingsSheet_) return;
    auto* sheet = new DuplicateSettingsView(*store_, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    settingsSheet_ = sheet;
    sheet->open();
}

void DuplicateFinderView::confirmDeletion()
{
    if (!store_ || store_->selectedFiles().empty() || confirm_) return;
    const auto [title, message] = duplicateDeleteConfirmation(store_->selectedFiles(), home_);
    QPointer<DuplicateStore> store(store_);
    confirm_ = openConfirmation(window(), QStringLiteral("duplicateDeleteConfirmation"),
                                {title, message, l10n("duplicates.moveToTrash"), {}}, this, [store](bool confirmed) {
                                    if (store && confirmed) store->requestDeletion();
                                });
}

void DuplicateFinderView::reveal(const QString& path)
{
    FileRevealing* revealer = env_.revealer;
    if (!revealer) return;
    // The file manager call can block for seconds: never on the UI thread.
    QThreadPool::globalInstance()->start([revealer, path] { revealer->reveal(path); });
}

void DuplicateFinderView::refresh()
{
    if (!store_) return;
    DuplicateStore& s = *store_;
    const bool scanning = s.isScanning();
    fillScanChip(
        scanChip_, scanning, [this] { return store_ && store_->isScanning(); },
        [this] {
            if (store_) store_->startScan();
        },
        [this] {
            if (store_) store_->cancelScan();
        });
    mode_->setSelected(s.scanMode() == DuplicateScanMode::quick ? 0 : 1);

    const StatusLine line = statusLine(QStringLiteral("duplicates"),
                                       {scanning, s.lastScanText(), s.lastScanError(), s.lastTrashFailures(), home_});
    statusSpinner_->setVisible(line.spinner);
    status_->setText(line.text);
    statusDetail_->setText(line.detail);
    statusDetail_->setToolTip(line.detail);
    statusDetail_->setVisible(!line.detail.isEmpty());
    status_->setColorRole(line.warning ? token(&DSColors::warning) : token(&DSColors::textTertiary));
    statusWarning_ = line.warning;

    const std::vector<DuplicateGroup> groups = s.groups();
    sections_ = duplicateSections(s.scanResult().has_value(), scanning, !groups.empty());

    summary_->setVisible(sections_.summary);
    if (sections_.summary) {
        summaryTotal_->setText(
            L10n::format(QStringLiteral("duplicates.canBeRecovered"), {L10n::arg(s.formattedSavings())}));
        QString detail = L10n::format(QStringLiteral("duplicates.groupsSummary"),
                                      {L10n::arg(qint64(groups.size())), L10n::arg(qint64(s.duplicateFileCount())),
                                       L10n::arg(s.scanResult() ? s.scanResult()->filesScanned : 0)});
        // What the scan could not read was not judged: said, never passed over in silence.
        if (s.scanResult() && (s.scanResult()->filesSkipped > 0 || s.scanResult()->foldersSkipped > 0))
            detail += L10n::format(QStringLiteral("duplicates.notRead"), {L10n::arg(s.scanResult()->filesSkipped),
                                                                          L10n::arg(s.scanResult()->foldersSkipped)});
        summaryDetail_->setText(detail);
        const SummaryActions actions = summaryActions(!s.selectedFiles().empty(), !groups.empty());
        clear_->setVisible(actions == SummaryActions::clearAndRemove);
        remove_->setVisible(actions == SummaryActions::clearAndRemove);
        remove_->setTitle(
            L10n::format(QStringLiteral("duplicates.removeSelected"), {L10n::arg(qint64(s.selectedFiles().size()))}));
        selectAll_->setVisible(actions == SummaryActions::selectAllSafe);
        tip_->setVisible(s.scanResult() && s.scanResult()->potentialSavings > 0);
    }

    scanning_->setVisible(sections_.scanningCard);
    progress_->setProgress(s.progress());

    groupList_->setVisible(sections_.groupList);
    // Cards are filled when they come into view, also after this refresh: the fill keeps copies.
    const auto selected = s.selectedFiles();
    const std::optional<QString> expanded = s.expandedGroupId();
    QPointer<DuplicateStore> store(store_);
    QPointer<DuplicateFinderView> self(this);
    const QString home = home_;
    const KeepPlaces keep = s.keepPlaces();
    cards_->sync(
        groups, [](const DuplicateGroup& g) { return g.id; },
        [](QWidget* parent) { return new DuplicateGroupCard(parent); },
        [selected, expanded, store, self, home, keep](DuplicateGroupCard* card, const DuplicateGroup& group,
                                                      std::size_t) {
            const QString id = group.id;
            card->fill(group, selected, expanded && *expanded == id, home, keep,
                       {[store, id] {
                            if (store) store->toggleExpanded(id);
                        },
                        [store](const DuplicateFile& file) {
                            if (store) store->setSelectedFiles(toggledSelection(store->selectedFiles(), file));
                        },
                        [self](const DuplicateFile& file) {
                            if (self) self->reveal(file.path);
                        }});
        });

    empty_->setVisible(sections_.emptyState);
    maybeAutoScan();
}

}  // namespace tc
