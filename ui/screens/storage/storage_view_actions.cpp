// The storage screen's cleaning flows: quick wins and their preflight, cleaning a group or an item, cleaning
// everything safe, the receipts, and the Derived Data removal.

#include "ui/screens/storage/storage_view.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/screens/storage/storage_settings_view.h"
#include "ui/screens/storage/storage_view_parts.h"

#include "cleanup/commands/deletion_texts.h"
#include "core/format.h"
#include "core/l10n.h"
#include "diagnosis/policy/optimization_policy.h"
#include "diagnosis/profiles/profile_manager.h"
#include "monitoring/jobs/job_center.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/path_text.h"
#include "platform/reveal.h"
#include "platform/thread_pool.h"
#include "storage/growth/growth_cleanup.h"
#include "ui/design/button.h"
#include "ui/design/confirmation.h"
#include "ui/design/containers.h"
#include "ui/design/preflight_view.h"
#include "ui/design/primitives.h"
#include "ui/design/quick_wins.h"
#include "ui/design/receipt_toast.h"
#include "ui/design/safety.h"
#include "ui/screens/common/ds_inputs.h"
#include "ui/screens/common/receipt_toast_slot.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <mutex>
#include <cerrno>

namespace tc {

using namespace tc::fmt;
using namespace storage_view_parts;

namespace {
// The moves of one run, in order, off the UI thread. Each listed path is checked right before its move, reached
// from the home folder without following a link, and must still be the folder the scan measured.
TrashMove moveListed(TrashMover* trash, const CleanableItem& item, const QString& home, TrashOptions options = {})
{
    if (!trash) return {};
    errno = 0;
    if (!trashTargetAllowed(item.path, home)) {
        TrashMove refused;  // gone, or a folder that is never moved
        refused.error = errno != 0 ? errno : EPERM;
        refused.refusal = refused.error == ENOENT ? TrashRefusal::missing : TrashRefusal::refusedPath;
        return refused;
    }
    options.expected = item.identity;
    const QByteArray bytes = pathBytes(item.path);
    return trash->moveItemToTrash({bytes, trashStartFor(bytes, pathBytes(home))}, options);
}

Task<void> runQuickWin(QPointer<StorageView> view, std::shared_ptr<QuickWinEngine> engine, QuickWin win)
{
    Task<ActionReceipt> pending = engine->execute(win);
    ActionReceipt receipt = co_await std::move(pending);
    if (view) view->showReceipt(receipt);
}

Task<void> loadPreflight(QPointer<StorageView> view, std::shared_ptr<QuickWinEngine> engine, QuickWin win,
                         std::function<void(const ActionPreflight&)> open)
{
    Task<ActionPreflight> pending = engine->preflight(win);
    ActionPreflight preflight = co_await std::move(pending);
    if (view) open(preflight);
}

// What a running Trash job has done so far: what a cancelled job still reports.
struct MovesSoFar {
    std::mutex mutex;
    std::vector<TrashAttempt> attempts;
};

// Moves the items in order as a cleanup job of the job centre: progress per item, Cancel stops before the next item
// (and inside a folder being looked through), and the receipt, cancelled or not, says what moved. `done` (may be
// empty) runs on the main thread once it has ended.
Task<void> runTrashJob(QPointer<StorageView> view, JobCenter* jobs, QString jobTitle, QString title,
                       std::vector<CleanableItem> items, TrashMover* trash, const Clock* clock, QString home,
                       std::function<void()> done)
{
    auto sofar = std::make_shared<MovesSoFar>();
    JobBody<ActionReceipt> body = [items, title, trash, clock, home, sofar](const ProgressHandle& handle,
                                                                            const CancelProbe& isCancelled) {
        TrashOptions options;
        options.cancelled = [isCancelled] { return isCancelled && isCancelled(); };
        options.deferDurability = true;
        const std::size_t n = items.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (options.cancelled()) break;
            handle.report(groupProgress(i, n), itemJobTitle(items[i]));
            const TrashMove move = moveListed(trash, items[i], home, options);
            if (move.refusal == TrashRefusal::cancelled) break;
            std::lock_guard lock(sofar->mutex);
            sofar->attempts.push_back(trashAttempt(items[i], move));
        }
        if (trash) trash->makeDurable();
        std::lock_guard lock(sofar->mutex);
        return trashReceipt(title, sofar->attempts, clock->now());
    };
    std::optional<ActionReceipt> receipt;
    if (jobs) {
        Task<std::optional<ActionReceipt>> pending = jobs->runReceiptJob(JobKind::cleanup, jobTitle, std::move(body));
        receipt = co_await std::move(pending);
    } else {
        auto pending = runOffMain(QoS::utility, [body] { return body(ProgressHandle(QUuid(), {}), CancelProbe()); });
        receipt = co_await pending;
    }
    if (!receipt) {
        // Cancelled (or failed): the receipt of what moved before it stopped.
        std::lock_guard lock(sofar->mutex);
        receipt = trashReceipt(title, sofar->attempts, clock->now());
        receipt->status = ActionReceiptStatus::cancelled;
    }
    if (done) done();
    QStringList gone;
    {
        std::lock_guard lock(sofar->mutex);
        gone = gonePaths(sofar->attempts);
    }
    if (view && !gone.isEmpty()) view->dropGone(gone);
    if (view && receipt) view->showReceipt(*receipt);
}

Task<void> deleteDirectoryTask(std::function<Task<CommandResult>(QString)> remove, QString path,
                               std::function<void(CommandResult)> done)
{
    Task<CommandResult> pending = remove(std::move(path));
    CommandResult result = co_await std::move(pending);
    done(std::move(result));
}
}  // namespace

// ---- Actions ----

void StorageView::performQuickAction(const storage::QuickAction& action)
{
    switch (action.kind) {
    case storage::QuickAction::Kind::scanNow:
        // Asked at the click, as the chip may show a state a moment old.
        if (services_.scan && services_.scan->isScanningWorkflows())
            services_.scan->cancelWorkflowScan();
        else if (services_.scan)
            services_.scan->startWorkflowScan(true);
        return;
    case storage::QuickAction::Kind::storageSettings:
    case storage::QuickAction::Kind::fixMissingPaths: {
        if (settingsSheet_) return;
        showingSettings_ = true;
        auto* dialog = new StorageSettingsView(env_, services_.settings, window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this] { showingSettings_ = false; });
        settingsSheet_ = dialog;
        dialog->open();
        return;
    }
    case storage::QuickAction::Kind::reviewFocusWorkflow:
        if (action.workflow) {
            expandedWorkflow_ = action.workflow->id;
            animateWorkflows_ = true;
            drawWorkflows();
            animateWorkflows_ = false;
        }
        return;
    }
}

void StorageView::executeQuickWin(const QuickWin& win)
{
    spawn(runQuickWin(QPointer<StorageView>(this), engine_, win));
}

void StorageView::showPreflight(const QuickWin& win)
{
    showingPreflight_ = win;
    QPointer<StorageView> guard(this);
    // The pre-flight measures folders on the engine's queue: the sheet opens when it arrives.
    spawn(loadPreflight(guard, engine_, win, [guard, win](const ActionPreflight& preflight) {
        if (guard && guard->showingPreflight_ && guard->showingPreflight_->id == win.id)
            guard->openPreflightSheet(win, preflight);
    }));
}

void StorageView::openPreflightSheet(const QuickWin& win, const ActionPreflight& preflight)
{
    if (preflightSheet_) preflightSheet_->close();
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("preflightSheet"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = makeColumn(0, QMargins(16, 16, 16, 16));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog->setLayout(layout);
    QPointer<QDialog> guard(dialog);
    auto* view = new DSPreflightView(
        toDSPreflight(preflight),
        [this, guard, win] {
            showingPreflight_.reset();
            if (guard) {
                guard->disconnect(this);
                guard->close();
            }
            executeQuickWin(win);
        },
        [this, guard] {
            showingPreflight_.reset();
            if (guard) guard->close();
        },
        dialog);
    view->setFixedWidth(500);
    layout->addWidget(view);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, DSAppearance::shared().colors().background());
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    connect(dialog, &QDialog::finished, this, [this] { showingPreflight_.reset(); });
    guardConfirmationSheet(dialog, view->cancelButton(), view->proceedButton());
    preflightSheet_ = dialog;
    dialog->open();
}

QMessageBox* StorageView::makeConfirmation(const QString& title, const std::optional<QString>& message,
                                           const QString& destructive, const char* name)
{
    return tc::makeConfirmation(window(), QString::fromLatin1(name),
                                {title, message.value_or(QString()), destructive, l10n("common.cancel")});
}

void StorageView::requestCleanGroup(const CleanableGroup& given)
{
    const CleanableGroup group = given;  // a redraw may drop the row that holds `given`
    if (cleansAtOnce(group.category)) {
        cleanGroup(group);
        return;
    }
    closeGroupDialogs();
    pendingCleanGroup_ = group;
    QMessageBox* box = makeConfirmation(
        L10n::format(QStringLiteral("storage.clean.confirmGroupTitle"), {L10n::arg(categoryLabel(group.category))}),
        L10n::format(QStringLiteral("storage.clean.confirmGroupMessage"), {L10n::arg(qint64(group.items.size()))}),
        L10n::format(QStringLiteral("storage.clean.moveToTrash"), {L10n::arg(group.formattedSize())}), "groupDialog");
    connect(box, &QMessageBox::finished, this, [this, box] {
        const bool confirmed = isConfirmed(box);
        const std::optional<CleanableGroup> pending = std::move(pendingCleanGroup_);
        pendingCleanGroup_.reset();
        if (confirmed && pending) cleanGroup(*pending);
    });
    groupDialog_ = box;
    box->open();
}

void StorageView::requestDeleteItem(const CleanableItem& given)
{
    const CleanableItem item = given;
    if (cleansAtOnce(item.category)) {
        deleteItem(item);
        return;
    }
    closeGroupDialogs();
    pendingDeleteItem_ = item;
    QMessageBox* box = makeConfirmation(
        L10n::format(QStringLiteral("storage.clean.confirmItemTitle"), {L10n::arg(item.name)}), std::nullopt,
        L10n::format(QStringLiteral("storage.clean.moveToTrash"),
                     {L10n::arg(byteCount(item.sizeBytes, ByteStyle::file))}),
        "itemDialog");
    connect(box, &QMessageBox::finished, this, [this, box] {
        const bool confirmed = isConfirmed(box);
        const std::optional<CleanableItem> pending = std::move(pendingDeleteItem_);
        pendingDeleteItem_.reset();
        if (confirmed && pending) deleteItem(*pending);
    });
    itemDialog_ = box;
    box->open();
}

void StorageView::closeGroupDialogs()
{
    for (QMessageBox* box : {groupDialog_.data(), itemDialog_.data()}) {
        if (box) {
            box->disconnect(this);
            box->close();
        }
    }
    groupDialog_ = nullptr;
    itemDialog_ = nullptr;
    pendingCleanGroup_.reset();
    pendingDeleteItem_.reset();
}

void StorageView::cleanGroup(const CleanableGroup& group)
{
    const Clock* clock = env_.clock ? env_.clock : &Clock::system();
    const QString title = groupJobTitle(group.category);
    spawn(runTrashJob(QPointer<StorageView>(this), services_.jobs, title, title, group.items, services_.trash, clock,
                      services_.home, {}));
}

void StorageView::deleteItem(const CleanableItem& item)
{
    const Clock* clock = env_.clock ? env_.clock : &Clock::system();
    spawn(runTrashJob(QPointer<StorageView>(this), services_.jobs, itemJobTitle(item),
                      itemReceiptTitle(item), {item}, services_.trash, clock, services_.home, {}));
}

void StorageView::openCleanAllSheet()
{
    if (isCleaningAllSafe_ || cleanAllSheet_) return;
    const std::vector<CleanableGroup> groups = safeGroups(groups_);
    const qint64 total = safeBytes(groups_);
    if (groups.empty() || total < 1) return;
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("cleanAllSheet"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, DSAppearance::shared().colors().background());
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    auto* layout = makeColumn(24, QMargins(24, 24, 24, 24));
    dialog->setLayout(layout);
    dialog->setFixedWidth(550);
    auto* header = makeRow(12);
    header->addWidget(new DSSymbol(QStringLiteral("checkmark.shield.fill"), 28, token(&DSColors::success), dialog));
    auto* titles = makeColumn(2);
    titles->addWidget(
        makeText(l10n("storage.cleanAllSafe"), DSFont::headline(), token(&DSColors::textPrimary), dialog));
    titles->addWidget(
        makeText(l10n("storage.cleanAllDesc"), DSFont::caption(), token(&DSColors::textSecondary), dialog));
    header->addLayout(titles, 1);
    layout->addLayout(header);
    const auto divider = [dialog] {
        auto* line = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, dialog);
        line->setHoverAnimation(-1);
        line->setFixedHeight(1);
        return line;
    };
    layout->addWidget(divider());
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("cleanAllList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget();
    list->setAutoFillBackground(false);
    auto* listLayout = makeColumn(12);
    list->setLayout(listLayout);
    for (const CleanableGroup& g : groups) {
        auto* block = new ScreenBox(
            [](const DSColors& c, bool) { return frame(withOpacity(c.surfaceSecondary(), 0.3), std::nullopt, 6); },
            list);
        block->setHoverAnimation(-1);
        auto* blockLayout = makeColumn(8, QMargins(12, 12, 12, 12));
        block->setLayout(blockLayout);
        auto* line = makeRow(6);
        line->addWidget(new DSSymbol(categoryIcon(g.category), 12, token(&DSColors::textSecondary), block));
        line->addWidget(
            makeText(categoryLabel(g.category), DSFont::bodyMedium(), token(&DSColors::textPrimary), block, 1), 1);
        line->addWidget(makeText(g.formattedSize(), DSFont::mono(), token(&DSColors::success), block, 1));
        blockLayout->addLayout(line);
        for (const CleanableItem& item : g.items) {
            auto* itemRow = makeRow(8, QMargins(16, 0, 0, 0));
            itemRow->addWidget(new DSSymbol(QStringLiteral("folder"), 10, token(&DSColors::textTertiary), block));
            itemRow->addWidget(makeText(item.name, DSFont::caption(), token(&DSColors::textSecondary), block, 1), 1);
            itemRow->addWidget(makeText(byteCount(item.sizeBytes, ByteStyle::file), DSFont::small(),
                                        token(&DSColors::textTertiary), block, 1));
            blockLayout->addLayout(itemRow);
        }
        listLayout->addWidget(block);
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    clearBackground(scroll);
    scroll->setMaximumHeight(300);
    scroll->setMinimumHeight(std::min(300, list->sizeHint().height()));
    layout->addWidget(scroll);
    layout->addWidget(divider());
    auto* footer = makeRow(6);
    auto* totals = makeColumn(2);
    totals->addWidget(
        makeText(l10n("storage.totalToFree"), DSFont::caption(), token(&DSColors::textSecondary), dialog, 1));
    totals->addWidget(
        named(makeText(sizeMBGB(total), DSFont::subheadline(), token(&DSColors::success), dialog, 1), "cleanAllTotal"));
    footer->addLayout(totals);
    footer->addStretch(1);
    auto* buttons = makeRow(12);
    QPointer<QDialog> guard(dialog);
    auto* cancel = new DSButton(
        l10n("actions.cancel"), std::nullopt, DSButtonVariant::secondary, DSButtonSize::md,
        [guard] {
            if (guard) guard->reject();
        },
        dialog);
    cancel->setObjectName(QStringLiteral("cleanAllCancel"));
    auto* confirm = new DSButton(
        l10n("storage.cleanAllSafe"), QStringLiteral("sparkles"), DSButtonVariant::primary, DSButtonSize::md,
        [this, guard, groups] {
            if (guard) guard->accept();
            cleanAllSafe(groups);
        },
        dialog);
    confirm->setObjectName(QStringLiteral("cleanAllConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    footer->addLayout(buttons);
    layout->addLayout(footer);
    guardConfirmationSheet(dialog, cancel, confirm);
    cleanAllSheet_ = dialog;
    dialog->open();
}

void StorageView::cleanAllSafe(const std::vector<CleanableGroup>& groups)
{
    if (isCleaningAllSafe_) return;
    isCleaningAllSafe_ = true;
    drawSafeToClean();
    const Clock* clock = env_.clock ? env_.clock : &Clock::system();
    QPointer<StorageView> guard(this);
    std::vector<CleanableItem> items;
    for (const CleanableGroup& g : groups) items.insert(items.end(), g.items.begin(), g.items.end());
    // Every item in order as one cleanup job (progress, Cancel); the banner stays busy until the receipt is set.
    const QString title = l10n("storage.cleanAllSafe");
    spawn(runTrashJob(guard, services_.jobs, title, title, std::move(items), services_.trash, clock, services_.home,
                      [guard] {
                          if (!guard) return;
                          guard->isCleaningAllSafe_ = false;
                          guard->drawSafeToClean();
                      }));
}

void StorageView::showReceipt(const ActionReceipt& receipt)
{
    receipts_->show(receipt);
    const QStringList moved = movedPaths(receipt);
    if (moved.isEmpty()) return;
    // The moved folders leave the groups and the workflows at once; a scan measures what is left.
    for (const QString& path : moved)
        if (!movedPaths_.contains(path)) movedPaths_ << path;
    rescanAfterMove_ = false;
    requestRefresh();
    if (env_.data) env_.data->requestWorkflowScan(true);
}

void StorageView::dropGone(const QStringList& paths)
{
    // Found no longer there by the move itself: off the lists as what moved is, until a scan measures again.
    for (const QString& path : paths)
        if (!movedPaths_.contains(path)) movedPaths_ << path;
    requestRefresh();
}

void StorageView::revealPath(const QString& path)
{
    FileRevealing* revealer = services_.revealer;
    if (!revealer) return;
    // The file manager may take seconds to answer.
    dispatchGlobal(QoS::userInitiated, [revealer, path] { revealer->reveal(path); });
}

void StorageView::measureWorkflowsAgain()
{
    // What a command or a removal freed shows in the rows once the workflows are measured again.
    if (services_.scan) services_.scan->startWorkflowScan(true);
}

void StorageView::confirmDerivedDataCleanup(const QString& path)
{
    if (derivedAlert_) return;
    // The exact folder, and that it does not go to the Trash.
    QMessageBox* box = tc::makeConfirmation(window(), QStringLiteral("derivedDataConfirm"),
                                            {l10n("storage.cleanDerivedDataQ"),
                                             l10n("storage.cleanDerivedDataMsg") + QStringLiteral("\n\n") +
                                                 L10n::format(QStringLiteral("storage.derivedDataPermanent"),
                                                              {L10n::arg(displayPath(path, services_.home))}),
                                             l10n("storageGrowth.cleanDerivedData"),
                                             {}});
    QPointer<StorageView> guard(this);
    connect(box, &QMessageBox::finished, this, [this, box, path, guard] {
        derivedAlert_ = nullptr;
        if (!isConfirmed(box) || !services_.deleteDirectory) return;
        spawn(deleteDirectoryTask(services_.deleteDirectory, path, [guard](CommandResult result) {
            if (!guard) return;
            if (result.success) guard->measureWorkflowsAgain();
            auto* done = new QMessageBox(guard->window());
            done->setObjectName(QStringLiteral("derivedDataResult"));
            done->setAttribute(Qt::WA_DeleteOnClose);
            done->setWindowModality(Qt::WindowModal);
            done->setIcon(result.success ? QMessageBox::Information : QMessageBox::Critical);
            const QString title =
                l10n(result.success ? "storage.derivedDataCleaned" : "storage.derivedDataCleanFailed");
            done->setWindowTitle(title);
            done->setText(title);
            // A failure says why: what kept the removal, else the words of the removal itself when it gave any.
            const QString why = result.deletionProblem ? shownDeletionProblem(*result.deletionProblem)
                                                       : result.stderrText.trimmed();
            done->setInformativeText(result.success  ? l10n("storage.derivedDataCleanedDesc")
                                     : why.isEmpty() ? l10n("storage.derivedDataCleanFailedDesc")
                                                     : why);
            done->setStandardButtons(QMessageBox::Ok);
            showTextsAsPlain(done);
            guard->derivedAlert_ = done;
            done->open();
        }));
    });
    derivedAlert_ = box;
    box->open();
}

}  // namespace tc
