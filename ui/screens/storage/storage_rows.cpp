#include "ui/screens/storage/storage_rows.h"
#include "ui/design/painting.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/format.h"
#include "core/l10n.h"
#include "ui/design/button.h"
#include "ui/design/confirmation.h"
#include "ui/design/primitives.h"
#include "ui/design/safety.h"
#include "ui/screens/common/height_slide.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc {

using namespace tc::fmt;

namespace {
QString sizeMBGB(qint64 bytes) { return byteCount(bytes, ByteStyle::file, kUnitMB | kUnitGB); }

ColorRole role(StorageTone tone, double opacity = 1.0)
{
    return [tone, opacity](const DSColors& c) { return toneColor(tone, c, opacity); };
}

// A plain icon button.
ScreenBox* iconButton(const QString& symbol, int size, StorageTone tone, const QString& tooltip, const char* name,
                      QWidget* parent, double opacity = 1.0)
{
    auto* box = new ScreenBox({}, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* row = makeRow(0, QMargins(2, 2, 2, 2));
    box->setLayout(row);
    row->addWidget(new DSSymbol(symbol, size, role(tone, opacity), box));
    box->setToolTip(tooltip);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

// A small rounded badge holding a text (and optionally a symbol first).
ScreenBox* smallBadge(FrameFn look, QWidget* parent, const char* name, QHBoxLayout** rowOut,
                      QMargins margins = {4, 1, 4, 1})
{
    auto* box = new ScreenBox(std::move(look), parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* row = makeRow(2, margins);
    box->setLayout(row);
    *rowOut = row;
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

QWidget* fixedSpace(int width, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setFixedSize(width, 1);
    return w;
}

// A box that paints a flat fill (no hover).
ScreenBox* flatBox(ColorRole fill, QWidget* parent, double radius = 0)
{
    auto* b =
        new ScreenBox([fill, radius](const DSColors& c, bool) { return frame(fill(c), std::nullopt, radius); }, parent);
    b->setHoverAnimation(-1);
    return b;
}
}  // namespace

// ---- Cleanable item ----

CleanableItemRowView::CleanableItemRowView(std::function<void(const QString&)> reveal, QWidget* parent)
    : ScreenBox(
          [](const DSColors& c, bool hovered) {
              return frame(hovered ? c.surfaceSecondary() : QColor(Qt::transparent), std::nullopt, 0);
          },
          parent),
      reveal_(std::move(reveal))
{
    setObjectName(QStringLiteral("cleanableItemRow"));
    setHoverAnimation(0);
    auto* row = makeRow(12, QMargins(12, 8, 12, 8));
    setLayout(row);
    row->addWidget(fixedSpace(24, this));
    auto* folder = new DSSymbol(QStringLiteral("folder"), 12, token(&DSColors::textTertiary), this);
    folder->setFrameWidth(20);
    row->addWidget(folder);
    nameButton_ = new ScreenBox({}, this);
    nameButton_->setObjectName(QStringLiteral("itemName"));
    auto* names = makeColumn(1);
    nameButton_->setLayout(names);
    name_ = makeText({}, DSFont::caption(), token(&DSColors::textPrimary), nameButton_, 1);
    app_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), nameButton_);
    names->addWidget(name_);
    names->addWidget(app_);
    row->addWidget(nameButton_, 1);
    size_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), this, 1);
    size_->setTextAlignment(Qt::AlignRight);
    size_->setFixedWidth(60);
    row->addWidget(size_);
    revealButton_ = iconButton(QStringLiteral("arrow.up.forward.square"), 11, StorageTone::textTertiary,
                               l10n("common.revealInFinder"), "itemReveal", this);
    row->addWidget(revealButton_);
    trashButton_ =
        iconButton(QStringLiteral("trash"), 11, StorageTone::error, l10n("common.moveToTrash"), "itemTrash", this);
    row->addWidget(trashButton_);
    const auto doReveal = [this] {
        if (reveal_) reveal_(item_.path);
    };
    nameButton_->setOnClick(doReveal);
    revealButton_->setOnClick(doReveal);
}

void CleanableItemRowView::fill(const CleanableItem& item, std::function<void()> onDelete)
{
    item_ = item;
    name_->setText(item.name);
    app_->setVisible(item.appName.has_value());
    app_->setText(item.appName.value_or(QString()));
    size_->setText(byteCount(item.sizeBytes, ByteStyle::file));
    trashButton_->setOnClick(std::move(onDelete));
}

// ---- Cleanable group ----

CleanableGroupRowView::CleanableGroupRowView(std::function<void(const QString&)> reveal, QWidget* parent)
    : QWidget(parent), reveal_(std::move(reveal))
{
    setObjectName(QStringLiteral("cleanableGroupRow"));
    auto* outer = makeColumn(0);
    setLayout(outer);
    auto* frameBox =
        new ScreenBox([](const DSColors& c, bool) { return frame(QColor(Qt::transparent), c.border(), 8); }, this);
    frameBox->setHoverAnimation(-1);
    outer->addWidget(frameBox);
    auto* stack = makeColumn(0, QMargins(1, 1, 1, 1));
    frameBox->setLayout(stack);

    header_ =
        new ScreenBox([](const DSColors& c,
                         bool hovered) { return frame(hovered ? c.surfaceSecondary() : c.surface(), std::nullopt, 7); },
                      frameBox);
    header_->setObjectName(QStringLiteral("groupHeader"));
    header_->setHoverAnimation(0);
    auto* line = makeRow(12, QMargins(12, 12, 12, 12));
    header_->setLayout(line);
    icon_ = new DSSymbol({}, 14, token(&DSColors::textSecondary), header_);
    icon_->setFrameWidth(24);
    line->addWidget(icon_);
    auto* titles = makeColumn(2);
    auto* nameRow = makeRow(8);
    name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), header_, 1);
    nameRow->addWidget(name_);
    badgeHolder_ = new QWidget(header_);
    badgeHolder_->setLayout(makeRow(0));
    nameRow->addWidget(badgeHolder_);
    nameRow->addStretch(1);
    titles->addLayout(nameRow);
    detail_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), header_, 1);
    titles->addWidget(detail_);
    line->addLayout(titles, 1);
    count_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), header_, 1);
    line->addWidget(count_);
    size_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), header_, 1);
    size_->setTextAlignment(Qt::AlignRight);
    size_->setFixedWidth(70);
    line->addWidget(size_);
    trash_ = iconButton(QStringLiteral("trash"), 12, StorageTone::error, {}, "groupTrash", header_);
    trash_->setOnClick([this] {
        const std::function<void()> clean = onClean_;
        if (clean) clean();
    });
    line->addWidget(trash_);
    chevron_ = new DSSymbol(QStringLiteral("chevron.right"), 11, token(&DSColors::textTertiary), header_);
    line->addWidget(chevron_);
    header_->setOnClick([this] { toggle(); });
    stack->addWidget(header_);

    list_ = flatBox(tokenAt(&DSColors::surfaceSecondary, 0.3), frameBox);
    list_->setObjectName(QStringLiteral("groupItems"));
    auto* listLayout = makeColumn(0);
    list_->setLayout(listLayout);
    stack->addWidget(list_);
    items_ = std::make_unique<KeyedRows<QUuid, CleanableItemRowView>>(listLayout);
    slide_ = new HeightSlide(list_, kRowExpandMs, QStringLiteral("groupItemsSlide"));  // starts closed
}

void CleanableGroupRowView::fill(const CleanableGroup& group, std::function<void()> onClean,
                                 std::function<void(const CleanableItem&)> onDeleteItem)
{
    group_ = group;
    onClean_ = std::move(onClean);
    onDeleteItem_ = std::move(onDeleteItem);
    icon_->setSymbolName(categoryIcon(group.category));
    name_->setText(categoryLabel(group.category));
    if (!badge_) {
        badge_ = new DSSafetyBadge(dsTier(safetyTier(group.category)), true, badgeHolder_);
        badgeHolder_->layout()->addWidget(badge_);
    }
    detail_->setText(categoryDetail(group.category));
    count_->setText(L10n::format(QStringLiteral("storageSettings.pathCount"), {L10n::arg(qint64(group.items.size()))}));
    size_->setText(group.formattedSize());
    trash_->setToolTip(
        L10n::format(QStringLiteral("storage.clean.moveGroupToTrash"), {L10n::arg(categoryLabel(group.category))}));
    auto reveal = reveal_;
    items_->sync(
        group.items, [](const CleanableItem& i) { return i.id; },
        [this](const CleanableItem&) { return new CleanableItemRowView(reveal_, list_); },
        [this](CleanableItemRowView* row, const CleanableItem& item, std::size_t) {
            row->fill(item, [this, item] {
                const auto remove = onDeleteItem_;
                const CleanableItem copy = item;
                if (remove) remove(copy);
            });
        });
}

void CleanableGroupRowView::toggle()
{
    expanded_ = !expanded_;
    slide_->setOpen(expanded_, true);
    chevron_->setSymbolName(expanded_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
}

// ---- Quick action chip ----

QuickActionChipView::QuickActionChipView(QWidget* parent) : ScreenBox({}, parent)
{
    setObjectName(QStringLiteral("quickActionChip"));
    setHoverAnimation(150);
    auto* row = makeRow(4, QMargins(8, 4, 8, 4));
    setLayout(row);
    icon_ = new DSSymbol({}, 11, token(&DSColors::textSecondary), this);
    title_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    row->addWidget(icon_);
    row->addWidget(title_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuickActionChipView::fill(const storage::QuickAction& action, std::function<void()> onTap)
{
    primary_ = action.isPrimary();
    const bool primary = primary_;
    setFrame([primary](const DSColors& c, bool hovered) {
        return primary ? frame(withOpacity(c.primary(), hovered ? 0.15 : 0.1), std::nullopt, -1)
                       : frame(withOpacity(c.surfaceSecondary(), hovered ? 1.0 : 0.7), std::nullopt, -1);
    });
    const ColorRole fg = primary ? token(&DSColors::primary) : token(&DSColors::textSecondary);
    icon_->setSymbolName(action.icon());
    icon_->setColorRole(fg);
    title_->setText(action.title());
    title_->setColorRole(fg);
    setOnClick(std::move(onTap));
}

// ---- Approved command ----

ApprovedCommandRowView::ApprovedCommandRowView(QWidget* parent)
    : ScreenBox(
          [](const DSColors& c, bool hovered) {
              return frame(hovered ? c.surfaceSecondary() : QColor(Qt::transparent), std::nullopt, 4);
          },
          parent)
{
    setObjectName(QStringLiteral("approvedCommandRow"));
    setHoverAnimation(0);
    auto* stack = makeColumn(4, QMargins(8, 8, 8, 8));
    setLayout(stack);
    auto* line = makeRow(8);
    auto* texts = makeColumn(2);
    name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
    description_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), this);
    texts->addWidget(name_);
    texts->addWidget(description_);
    line->addLayout(texts, 1);

    run_ = new ScreenBox([](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, 4); },
                         this);
    run_->setObjectName(QStringLiteral("commandRun"));
    auto* runRow = makeRow(0, QMargins(8, 4, 8, 4));
    run_->setLayout(runRow);
    runRow->addWidget(makeText(l10n("actions.run"), DSFont::small(), token(&DSColors::primary), run_, 1));
    run_->setOnClick([this] { pressRun(); });
    line->addWidget(run_);

    runningBox_ = new QWidget(this);
    runningBox_->setObjectName(QStringLiteral("commandRunning"));
    auto* runningRow = makeRow(4);
    runningBox_->setLayout(runningRow);
    runningRow->addWidget(new DSSpinner(12, 0.6, token(&DSColors::textTertiary), runningBox_));
    runningRow->addWidget(
        makeText(l10n("status.running"), DSFont::small(), token(&DSColors::textTertiary), runningBox_, 1));
    line->addWidget(runningBox_);

    QHBoxLayout* resultRow = nullptr;
    result_ = smallBadge({}, this, "commandResult", &resultRow, QMargins(4, 2, 4, 2));
    resultIcon_ = new DSSymbol({}, 10, token(&DSColors::success), result_);
    resultText_ = makeText({}, DSFont::small(), token(&DSColors::success), result_, 1);
    resultRow->addWidget(resultIcon_);
    resultRow->addWidget(resultText_);
    line->addWidget(result_);

    copy_ = iconButton(QStringLiteral("doc.on.doc"), 11, StorageTone::textTertiary, l10n("actions.copy"), "commandCopy",
                       this);
    copy_->setOnClick([this] {
        // Exactly the table's command line, nothing else.
        QApplication::clipboard()->setText(command_.command);
    });
    line->addWidget(copy_);
    stack->addLayout(line);
    line_ = makeText({}, DSFont::monoCaption(), tokenAt(&DSColors::textTertiary, 0.7), this, 1);
    stack->addWidget(line_);
}

void ApprovedCommandRowView::fill(const ApprovedCommand& command, bool isRunning,
                                  const std::optional<CommandResult>& lastResult, std::function<void()> onRun)
{
    command_ = command;
    onRun_ = std::move(onRun);
    running_ = isRunning;
    hasResult_ = lastResult.has_value();
    name_->setText(command.name);
    description_->setText(command.description);
    line_->setText(command.command);
    line_->setToolTip(command.command);
    run_->setVisible(!isRunning && !lastResult);
    runningBox_->setVisible(isRunning);
    result_->setVisible(!isRunning && lastResult);
    if (lastResult) {
        const bool ok = lastResult->success;
        const StorageTone tone = ok ? StorageTone::success : StorageTone::error;
        resultIcon_->setSymbolName(ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"));
        resultIcon_->setColorRole(role(tone));
        resultText_->setText(ok ? l10n("actions.done") : l10n("storage.failed"));
        resultText_->setColorRole(role(tone));
        result_->setFrame([tone](const DSColors& c, bool) { return frame(toneColor(tone, c, 0.1), std::nullopt, 4); });
    }
}

CommandRowState ApprovedCommandRowView::state() const
{
    return commandRowState(running_, hasResult_, confirmation_ != nullptr);
}

void ApprovedCommandRowView::pressRun()
{
    // A copy: running redraws the row, which replaces onRun_.
    const std::function<void()> start = onRun_;
    if (!command_.requiresConfirmation) {
        if (start) start();
        return;
    }
    if (confirmation_) return;
    confirmation_ = openConfirmation(window(), QStringLiteral("commandConfirmation"),
                                     {l10n("actions.confirm"),
                                      commandConfirmationMessage(command_.name, command_.description),
                                      l10n("actions.run"),
                                      {}},
                                     this, [this](bool confirmed) {
                                         confirmation_ = nullptr;
                                         const std::function<void()> onRun = onRun_;
                                         if (confirmed && onRun) onRun();
                                     });
}

// ---- Source row ----

WorkflowSourceRowView::WorkflowSourceRowView(const WorkflowRowServices* services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("workflowSourceRow"));
    auto* stack = makeColumn(0);
    setLayout(stack);
    line_ = new ScreenBox(
        [](const DSColors& c, bool hovered) {
            return frame(hovered ? c.surfaceSecondary() : QColor(Qt::transparent), std::nullopt, 0);
        },
        this);
    line_->setObjectName(QStringLiteral("sourceLine"));
    line_->setHoverAnimation(0);
    auto* lines = makeColumn(4, QMargins(16, 8, 16, 8));
    line_->setLayout(lines);
    auto* main = makeRow(12);
    main->addWidget(fixedSpace(24, line_));
    auto* folder = new DSSymbol(QStringLiteral("folder"), 14, token(&DSColors::textTertiary), line_);
    folder->setFrameWidth(20);
    main->addWidget(folder);
    name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), line_, 1);
    main->addWidget(name_);
    QHBoxLayout* badgeRow = nullptr;
    fasterBadge_ =
        smallBadge([](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, 3); }, line_,
                   "fasterThanBaseline", &badgeRow);
    badgeRow->addWidget(makeText(l10n("storage.fasterThanBaseline"), DSFont::system(9, QFont::Medium),
                                 token(&DSColors::primary), fasterBadge_, 1));
    main->addWidget(fasterBadge_);
    main->addStretch(1);
    change_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), line_, 1);
    change_->setObjectName(QStringLiteral("sourceChange"));
    main->addWidget(change_);
    size_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textSecondary), line_, 1);
    size_->setTextAlignment(Qt::AlignRight);
    size_->setFixedWidth(70);
    main->addWidget(size_);
    main->addWidget(new DSSymbol(QStringLiteral("arrow.up.forward.square"), 11, token(&DSColors::textTertiary), line_));
    lines->addLayout(main);

    auto* explain = makeRow(12);
    explain->addWidget(fixedSpace(56 - 12, line_));
    auto* texts = makeColumn(2);
    explanation_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), line_, 2);
    baseline_ = makeText({}, DSFont::small(), tokenAt(&DSColors::textTertiary, 0.7), line_, 1);
    texts->addWidget(explanation_);
    texts->addWidget(baseline_);
    userPlace_ = makeText({}, DSFont::small(), token(&DSColors::warning), line_, 2);
    userPlace_->setObjectName(QStringLiteral("userPlaceReason"));
    texts->addWidget(userPlace_);
    explain->addLayout(texts, 1);
    lines->addLayout(explain);
    auto* pathRow = makeRow(12);
    pathRow->addWidget(fixedSpace(56 - 12, line_));
    path_ = makeText({}, DSFont::monoCaption(), tokenAt(&DSColors::textTertiary, 0.7), line_, 1);
    pathRow->addWidget(path_, 1);
    lines->addLayout(pathRow);
    line_->setOnClick([this] {
        if (services_->reveal) services_->reveal(source_.path);
    });
    stack->addWidget(line_);

    toggle_ = new ScreenBox({}, this);
    toggle_->setObjectName(QStringLiteral("subfolderToggle"));
    auto* toggleRow = makeRow(8, QMargins(0, 4, 0, 4));
    toggle_->setLayout(toggleRow);
    toggleRow->addWidget(fixedSpace(72 - 8, toggle_));
    toggleChevron_ = new DSSymbol(QStringLiteral("chevron.right"), 9, token(&DSColors::textTertiary), toggle_);
    toggleRow->addWidget(toggleChevron_);
    toggleText_ = makeText(l10n("storage.showSubfolders"), DSFont::small(), token(&DSColors::textTertiary), toggle_, 1);
    toggleRow->addWidget(toggleText_);
    spinner_ = new DSSpinner(12, 0.5, token(&DSColors::textTertiary), toggle_);
    spinner_->hide();
    toggleRow->addWidget(spinner_);
    toggleRow->addStretch(1);
    toggle_->setOnClick([this] { toggleSubfolders(); });
    stack->addWidget(toggle_);

    auto* listHolder = new QWidget(this);
    auto* holderRow = makeRow(0, QMargins(72, 0, 0, 0));
    listHolder->setLayout(holderRow);
    listBox_ = flatBox(tokenAt(&DSColors::surfaceSecondary, 0.2), listHolder);
    listBox_->setObjectName(QStringLiteral("subfolderList"));
    listLayout_ = makeColumn(0);
    listBox_->setLayout(listLayout_);
    holderRow->addWidget(listBox_);
    listHolder->hide();
    stack->addWidget(listHolder);
}

void WorkflowSourceRowView::fill(const DetectedWorkflowSource& source, TimePeriod period)
{
    source_ = source;
    name_->setText(source.definition.name);
    fasterBadge_->setVisible(source.isGrowingFasterThanBaseline());
    const auto change = sourceChangeText(source, period);
    change_->setVisible(change.has_value());
    if (change) {
        change_->setText(change->text);
        change_->setColorRole(role(change->tone));
    }
    size_->setText(sizeMBGB(source.sizeBytes));
    explanation_->setText(explanationText(source));
    baseline_->setVisible(source.averageBaseline7Days.has_value());
    if (source.averageBaseline7Days) baseline_->setText(baselineText(*source.averageBaseline7Days));
    // A cache place that is one of the user's own places is listed, never offered: the row says why.
    userPlace_->setVisible(source.userPlace.has_value());
    if (source.userPlace) userPlace_->setText(userPlaceReason(*source.userPlace, services_->home));
    path_->setText(displayPath(source.path, services_->home));
    toggle_->setVisible(offersSubfolders(source));
}

QString WorkflowSourceRowView::userPlaceText() const { return userPlace_->isHidden() ? QString() : userPlace_->text(); }

void WorkflowSourceRowView::toggleSubfolders()
{
    if (list_.toggle() && services_->measureSubfolders) {
        QPointer<WorkflowSourceRowView> guard(this);
        services_->measureSubfolders(source_.path, [guard](std::vector<Subfolder> list) {
            if (guard) {
                guard->list_.loaded(std::move(list));
                guard->showList();
            }
        });
    }
    showList();
}

void WorkflowSourceRowView::showList()
{
    toggleChevron_->setSymbolName(list_.expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    toggleText_->setText(list_.expanded ? l10n("storage.hideSubfolders") : l10n("storage.showSubfolders"));
    spinner_->setVisible(list_.loading);
    listBox_->parentWidget()->setVisible(list_.expanded);
    // The list is made once, when its measure arrives.
    if (list_.subfolders && listLayout_->count() == 0) {
        for (const Subfolder& sub : *list_.subfolders) {
            auto* entry = new ScreenBox({}, listBox_);
            entry->setObjectName(QStringLiteral("subfolderEntry"));
            auto* row = makeRow(8, QMargins(12, 4, 12, 4));
            entry->setLayout(row);
            row->addWidget(new DSSymbol(QStringLiteral("folder.fill"), 11, token(&DSColors::textTertiary), entry));
            row->addWidget(makeText(sub.name, DSFont::small(), token(&DSColors::textSecondary), entry, 1), 1);
            row->addWidget(
                makeText(sizeMBGB(sub.sizeBytes), DSFont::small(), token(&DSColors::textTertiary), entry, 1));
            row->addWidget(new DSSymbol(QStringLiteral("arrow.up.forward.square"), 9,
                                        tokenAt(&DSColors::textTertiary, 0.5), entry));
            const QString path = sub.path;
            entry->setOnClick([this, path] {
                if (services_->reveal) services_->reveal(path);
            });
            listLayout_->addWidget(entry);
        }
    }
}

// ---- Detected workflow ----

DetectedWorkflowRowView::DetectedWorkflowRowView(WorkflowRowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("detectedWorkflowRow"));
    auto* stack = makeColumn(0);
    setLayout(stack);
    header_ = new ScreenBox({}, this);
    header_->setObjectName(QStringLiteral("workflowHeader"));
    header_->setHoverAnimation(0);
    headerLayout_ = makeRow(12, QMargins(16, 12, 16, 12));
    header_->setLayout(headerLayout_);
    accent_ = flatBox(token(&DSColors::primary), header_, 2);
    accent_->setFixedWidth(3);
    accent_->setMinimumHeight(24);
    headerLayout_->addWidget(accent_);
    icon_ = new DSSymbol({}, 16, token(&DSColors::textSecondary), header_);
    icon_->setFrameWidth(24);
    headerLayout_->addWidget(icon_);
    auto* titles = makeColumn(2);
    auto* nameRow = makeRow(8);
    name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), header_, 1);
    nameRow->addWidget(name_);
    QHBoxLayout* focusRow = nullptr;
    focusBadge_ = smallBadge([](const DSColors& c, bool) { return frame(c.surfaceSecondary(), std::nullopt, 4); },
                             header_, "focusBadge", &focusRow);
    focusRow->addWidget(
        makeText(l10n("status.focus"), DSFont::small(), token(&DSColors::textTertiary), focusBadge_, 1));
    nameRow->addWidget(focusBadge_);
    QHBoxLayout* refiningRow = nullptr;
    refiningBadge_ = smallBadge(
        [](const DSColors& c, bool) { return frame(withOpacity(c.surfaceSecondary(), 0.5), std::nullopt, 4); }, header_,
        "refiningBadge", &refiningRow);
    refiningRow->addWidget(new DSSpinner(8, 0.5, token(&DSColors::textTertiary), refiningBadge_));
    refiningRow->addWidget(makeText(l10n("status.refining"), DSFont::system(9, QFont::Medium),
                                    token(&DSColors::textTertiary), refiningBadge_, 1));
    nameRow->addWidget(refiningBadge_);
    nameRow->addStretch(1);
    titles->addLayout(nameRow);
    // Two lines: a long language's explanation wraps rather than being cut (the tooltip keeps the whole).
    explanation_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), header_, 2);
    titles->addWidget(explanation_);
    headerLayout_->addLayout(titles, 1);

    changeCell_ = new QWidget(header_);
    auto* changeRow = makeRow(8);
    changeCell_->setLayout(changeRow);
    QHBoxLayout* statusRow = nullptr;
    statusBadge_ = smallBadge({}, changeCell_, "growthBadge", &statusRow, QMargins(4, 2, 4, 2));
    statusRow->setSpacing(3);
    statusBadgeIcon_ = new DSSymbol({}, 9, token(&DSColors::textTertiary), statusBadge_);
    statusBadgeText_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), statusBadge_, 1);
    statusRow->addWidget(statusBadgeIcon_);
    statusRow->addWidget(statusBadgeText_);
    changeRow->addWidget(statusBadge_);
    delta_ = makeText({}, DSFont::bodySemibold(), token(&DSColors::textSecondary), changeCell_, 1);
    delta_->setObjectName(QStringLiteral("workflowDelta"));
    changeRow->addWidget(delta_);
    headerLayout_->addWidget(changeCell_);
    total_ = makeText({}, DSFont::body(), token(&DSColors::textTertiary), header_, 1);
    total_->setTextAlignment(Qt::AlignRight);
    total_->setFixedWidth(70);
    headerLayout_->addWidget(total_);
    chevron_ = new DSSymbol(QStringLiteral("chevron.right"), 12, token(&DSColors::textTertiary), header_);
    headerLayout_->addWidget(chevron_);
    header_->setOnClick([this] {
        if (onTap_) onTap_();
    });
    stack->addWidget(header_);

    detail_ = flatBox(tokenAt(&DSColors::background, 0.5), this);
    detail_->setObjectName(QStringLiteral("workflowDetail"));
    auto* detail = makeColumn(0);
    detail_->setLayout(detail);
    auto* panel = flatBox(tokenAt(&DSColors::surfaceSecondary, 0.3), detail_);
    auto* panelLayout = makeColumn(4, QMargins(16, 8, 16, 8));
    panel->setLayout(panelLayout);
    auto* statusLine = makeRow(8);
    statusIcon_ = new DSSymbol({}, 12, token(&DSColors::textTertiary), panel);
    statusText_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), panel);
    statusLine->addWidget(statusIcon_);
    statusLine->addWidget(statusText_, 1);
    panelLayout->addLayout(statusLine);
    baselineLine_ = new QWidget(panel);
    auto* baselineRow = makeRow(8);
    baselineLine_->setLayout(baselineRow);
    baselineRow->addWidget(
        new DSSymbol(QStringLiteral("chart.line.uptrend.xyaxis"), 12, token(&DSColors::textTertiary), baselineLine_));
    baseline_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), baselineLine_);
    baselineRow->addWidget(baseline_, 1);
    panelLayout->addWidget(baselineLine_);
    detail->addWidget(panel);
    auto* sourceHolder = new QWidget(detail_);
    auto* sourceLayout = makeColumn(0);
    sourceHolder->setLayout(sourceLayout);
    detail->addWidget(sourceHolder);
    sources_ = std::make_unique<KeyedRows<QString, WorkflowSourceRowView>>(sourceLayout);

    guidance_ = flatBox(tokenAt(&DSColors::surfaceSecondary, 0.15), detail_);
    guidance_->setObjectName(QStringLiteral("workflowGuidance"));
    auto* guidance = makeColumn(8, QMargins(16, 12, 16, 12));
    guidance_->setLayout(guidance);
    auto* guidanceTitle = makeRow(8);
    guidanceTitle->addWidget(new DSSymbol(QStringLiteral("lightbulb"), 12, token(&DSColors::textTertiary), guidance_));
    guidanceTitle->addWidget(
        makeText(l10n("storage.howToManage"), DSFont::small(), token(&DSColors::textSecondary), guidance_), 1);
    guidance->addLayout(guidanceTitle);
    guidanceLines_ = guidance;
    derivedBlock_ = new QWidget(guidance_);
    derivedBlock_->setObjectName(QStringLiteral("derivedDataBlock"));
    auto* derivedColumn = makeColumn(4, QMargins(0, 4, 0, 0));
    derivedBlock_->setLayout(derivedColumn);
    auto* rule = flatBox(token(&DSColors::border), derivedBlock_);
    rule->setFixedHeight(1);
    derivedColumn->addWidget(rule);
    derivedColumn->addSpacing(4);
    auto* derivedRow = makeRow(8);
    derivedButton_ = new DSButton(
        l10n("storageGrowth.cleanDerivedData"), QStringLiteral("trash"), DSButtonVariant::secondary, DSButtonSize::sm,
        [this] {
            if (services_.cleanDerivedData && !derivedPath_.isEmpty()) services_.cleanDerivedData(derivedPath_);
        },
        derivedBlock_);
    derivedButton_->setObjectName(QStringLiteral("cleanDerivedData"));
    derivedRow->addWidget(derivedButton_);
    derivedSavings_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), derivedBlock_, 1);
    derivedRow->addWidget(derivedSavings_, 1);
    derivedColumn->addLayout(derivedRow);
    guidance->addWidget(derivedBlock_);
    detail->addWidget(guidance_);

    commandsSection_ = flatBox(tokenAt(&DSColors::surfaceSecondary, 0.1), detail_);
    commandsSection_->setObjectName(QStringLiteral("workflowCommands"));
    auto* commands = makeColumn(8, QMargins(16, 12, 16, 12));
    commandsSection_->setLayout(commands);
    auto* commandsTitle = makeRow(8);
    commandsTitle->addWidget(
        new DSSymbol(QStringLiteral("terminal"), 12, token(&DSColors::textTertiary), commandsSection_));
    commandsTitle->addWidget(
        makeText(l10n("storage.safeCommands"), DSFont::small(), token(&DSColors::textSecondary), commandsSection_), 1);
    commands->addLayout(commandsTitle);
    commandRows_ = std::make_unique<KeyedRows<QString, ApprovedCommandRowView>>(commands, 1);
    detail->addWidget(commandsSection_);
    stack->addWidget(detail_);
    slide_ = new HeightSlide(detail_, kRowExpandMs, QStringLiteral("workflowDetailSlide"));  // starts closed

    divider_ = new QWidget(this);
    divider_->setLayout(makeRow(0));
    auto* line = flatBox(token(&DSColors::border), divider_);
    line->setFixedHeight(1);
    divider_->layout()->addWidget(line);
    stack->addWidget(divider_);
}

void DetectedWorkflowRowView::fill(const Inputs& inputs, std::function<void()> onTap, bool animated)
{
    in_ = inputs;
    onTap_ = std::move(onTap);
    const DetectedWorkflow& w = in_.workflow;
    const bool focus = in_.isMostRelevant;
    header_->setFrame([focus](const DSColors& c, bool hovered) {
        const StorageTone tone = rowBackgroundTone(hovered, focus);
        return frame(toneColor(tone, c, tone == StorageTone::primary ? 0.03 : 1.0), std::nullopt, 0);
    });
    headerLayout_->setContentsMargins(focus ? 12 : 16, 12, focus ? 12 : 16, 12);
    accent_->setVisible(focus);
    icon_->setSymbolName(w.workflow.icon);
    icon_->setColorRole(focus ? token(&DSColors::primary) : token(&DSColors::textSecondary));
    name_->setText(w.workflow.name);
    focusBadge_->setVisible(focus);
    refiningBadge_->setVisible(in_.isRefining);
    explanation_->setText(L10n::string(QStringLiteral("workflow.") + w.workflow.id + QStringLiteral(".explanation")));
    explanation_->setToolTip(explanation_->text());
    const WorkflowGrowthStatus status = w.growthStatus(in_.period);
    const bool hasChange = w.delta(in_.period).has_value();
    changeCell_->setVisible(hasChange);
    const StorageTone statusTone = growthStatusColor(status);
    statusBadge_->setFrame(
        [statusTone](const DSColors& c, bool) { return frame(toneColor(statusTone, c, 0.1), std::nullopt, -1); });
    statusBadgeIcon_->setSymbolName(growthStatusIcon(status));
    statusBadgeIcon_->setColorRole(role(statusTone));
    statusBadgeText_->setText(shortLabel(status));
    statusBadgeText_->setColorRole(role(statusTone));
    delta_->setText(deltaText(w, in_.period));
    delta_->setColorRole(role(growthDeltaColor(w, in_.period)));
    total_->setText(sizeMBGB(w.totalSizeBytes()));
    chevron_->setSymbolName(in_.isExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    divider_->layout()->setContentsMargins(
        visualMargins(divider_->layoutDirection(), QMargins(focus ? 27 : 16, 0, 0, 0)));
    divider_->setVisible(!in_.isExpanded && in_.showDivider);
    // A closing detail keeps what it showed until it is hidden.
    if (in_.isExpanded) fillDetail();
    slide_->setOpen(in_.isExpanded, animated);
}

void DetectedWorkflowRowView::fillDetail()
{
    const DetectedWorkflow& w = in_.workflow;
    const WorkflowGrowthStatus status = w.growthStatus(in_.period);
    statusIcon_->setSymbolName(growthStatusIcon(status));
    statusText_->setText(statusDescription(status));
    const std::optional<qint64> baseline = w.baseline7Days();
    baselineLine_->setVisible(baseline.has_value());
    if (baseline) baseline_->setText(baselineText(*baseline));
    const TimePeriod period = in_.period;
    sources_->sync(
        w.sources, [](const DetectedWorkflowSource& s) { return s.id; },
        [this](const DetectedWorkflowSource&) { return new WorkflowSourceRowView(&services_, detail_); },
        [period](WorkflowSourceRowView* row, const DetectedWorkflowSource& s, std::size_t) { row->fill(s, period); });

    const QStringList lines = w.guidance();
    if (lines != shownGuidance_) {
        shownGuidance_ = lines;
        // The lines change only with the workflow: made again then, in one body.
        delete guidanceBody_;
        guidanceBody_ = new QWidget(guidance_);
        auto* body = makeColumn(8);
        guidanceBody_->setLayout(body);
        guidanceLines_->insertWidget(1, guidanceBody_);
        for (const QString& text : lines) {
            auto* row = makeRow(8);
            row->addWidget(
                makeText(QStringLiteral("•"), DSFont::small(), token(&DSColors::textTertiary), guidanceBody_), 0,
                Qt::AlignTop);
            row->addWidget(makeText(text, DSFont::small(), token(&DSColors::textTertiary), guidanceBody_), 1);
            body->addLayout(row);
        }
    }
    const std::optional<DetectedWorkflowSource> derived = derivedDataSource(w);
    derivedBlock_->setVisible(derived.has_value());
    derivedPath_ = derived ? derived->path : QString();
    if (derived)
        derivedSavings_->setText(
            L10n::format(QStringLiteral("storageGrowth.potentialSavings"), {L10n::arg(sizeMBGB(derived->sizeBytes))}));

    const std::vector<ApprovedCommand> commands = ApprovedCommand::commandsForWorkflow(w.id);
    commandsSection_->setVisible(!commands.empty());
    commandRows_->sync(
        commands, [](const ApprovedCommand& c) { return c.id; },
        [this](const ApprovedCommand&) { return new ApprovedCommandRowView(commandsSection_); },
        [this](ApprovedCommandRowView* row, const ApprovedCommand& c, std::size_t) {
            row->fill(c, commands_.isRunning(c.id), commands_.resultFor(c.id), [this, c] { runCommand(c); });
        });
}

void DetectedWorkflowRowView::runCommand(const ApprovedCommand& given)
{
    if (!services_.runCommand) return;
    const ApprovedCommand command = given;  // the row's refill below replaces the closure holding `given`
    commands_.started(command.id);
    fillDetail();
    QPointer<DetectedWorkflowRowView> guard(this);
    const QString id = command.id;
    services_.runCommand(command, [guard, id](CommandResult result) {
        if (!guard) return;
        guard->commands_.finished(id, std::move(result));
        if (guard->in_.isExpanded) guard->fillDetail();
    });
}

}  // namespace tc
