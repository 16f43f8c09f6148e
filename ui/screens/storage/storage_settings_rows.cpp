// The storage settings sheet's rows: a custom source, a source path, a workflow with its overrides, a domain.

#include "ui/screens/storage/storage_settings_view.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/screens/storage/storage_settings_parts.h"

#include "core/format.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "core/permissions/permission_platform.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/main_executor.h"
#include "platform/thread_pool.h"
#include "storage/scan_persistence.h"
#include "storage/source_registry.h"
#include "ui/design/containers.h"
#include "ui/design/controls.h"
#include "ui/design/folder_picker.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/height_slide.h"
#include "ui/screens/storage/storage_model.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QUuid>

namespace tc {

namespace storage_settings_parts {

QWidget* divider(QWidget* parent)
{
    auto* line = new DSBox(token(&DSColors::border), std::nullopt, 0, parent);
    line->setFixedHeight(1);
    return line;
}

// A plain button: a text (small) in a colour; inert and dimmed when disabled.
ScreenBox* makeTextButton(const QString& title, ColorRole ink, std::function<void()> action, QWidget* parent,
                          const QString& objectName)
{
    auto* box = new ScreenBox({}, parent);
    box->setObjectName(objectName);
    box->setCursor(Qt::PointingHandCursor);
    auto* row = makeRow(0);
    box->setLayout(row);
    auto* text = makeText(title, DSFont::small(), ink, box, 1);
    text->setSingleLine();
    text->setObjectName(QStringLiteral("label"));
    row->addWidget(text);
    box->setOnClick(std::move(action));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

QWidget* cardAround(QWidget* content, QWidget* parent) { return new DSCard(content, 16, parent); }

}  // namespace storage_settings_parts

using namespace storage_settings_parts;

namespace {

// A pill: a short text at 9 pt medium on a tinted background.
ScreenBox* makePill(DSText** text, QWidget* parent, int hInset, int vInset, double radius)
{
    auto* pill = new ScreenBox({}, parent);
    auto* row = makeRow(0, QMargins(hInset, vInset, hInset, vInset));
    pill->setLayout(row);
    *text = makeText(QString(), DSFont::system(9, QFont::Medium), token(&DSColors::primary), pill, 1);
    (*text)->setSingleLine();
    row->addWidget(*text);
    pill->setFrame([radius](const DSColors& c, bool) { return frame(c.primary(), std::nullopt, radius); });
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

void tintPill(ScreenBox* pill, DSText* text, const QString& label, ColorRole ink, ColorRole fill, double radius)
{
    text->setText(label);
    text->setColorRole(ink);
    pill->setFrame([fill, radius](const DSColors& c, bool) { return frame(fill(c), std::nullopt, radius); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Custom source row

CustomSourceRowView::CustomSourceRowView(const CustomSource& source, QString home, QWidget* parent)
    : QWidget(parent), home_(std::move(home)), enabled_(source.isEnabled)
{
    auto* column = makeColumn(0);
    setLayout(column);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    switch_ = new DSSwitch(
        enabled_, [this](bool on) { switchChanged(on); }, this);
    switch_->setObjectName(QStringLiteral("customSourceSwitch"));
    row->addWidget(switch_);
    auto* texts = makeColumn(2);
    auto* line = makeRow(8);
    name_ = makeText(source.name, DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1);
    line->addWidget(name_);
    auto* chip = makePill(&group_, this, 5, 2, -1);
    chip->setFrame([](const DSColors& c, bool) {
        QColor fill = c.primary();
        fill.setAlphaF(0.1);
        return frame(fill, std::nullopt, -1);
    });
    line->addWidget(chip);
    line->addStretch(1);
    texts->addLayout(line);
    path_ = makeText(QString(), DSFont::monoCaption(), token(&DSColors::textTertiary), this, 1);
    texts->addWidget(path_);
    row->addLayout(texts, 1);
    delete_ = new ScreenBox({}, this);
    delete_->setObjectName(QStringLiteral("customSourceDelete"));
    delete_->setCursor(Qt::PointingHandCursor);
    auto* trashRow = makeRow(0);
    delete_->setLayout(trashRow);
    trashRow->addWidget(new DSSymbol(QStringLiteral("trash"), 12, token(&DSColors::error), delete_));
    delete_->setOnClick([this] {
        if (onDelete) onDelete();
    });
    row->addWidget(delete_);
    column->addLayout(row);
    divider_ = divider(this);
    column->addWidget(divider_);
    fill(source, false);
}

void CustomSourceRowView::fill(const CustomSource& source, bool showDivider)
{
    name_->setText(source.name);
    name_->setColorRole(enabled_ ? token(&DSColors::textPrimary) : token(&DSColors::textSecondary));
    group_->setText(source.groupName);
    path_->setText(displayPath(source.path, home_));
    divider_->setVisible(showDivider);
}

bool CustomSourceRowView::showsDivider() const { return !divider_->isHidden(); }

void CustomSourceRowView::switchChanged(bool on)
{
    enabled_ = on;
    name_->setColorRole(enabled_ ? token(&DSColors::textPrimary) : token(&DSColors::textSecondary));
    if (onToggle) onToggle(on);
}

// ---------------------------------------------------------------------------------------------------------------
// Source path row

SourcePathRowView::SourcePathRowView(const WorkflowSourceDefinition& source, QString home, QWidget* parent)
    : ScreenBox({}, parent), source_(source), home_(std::move(home))
{
    setFrame([](const DSColors& c, bool hovered) -> std::optional<FrameSpec> {
        if (!hovered) return std::nullopt;
        QColor fill = c.surfaceSecondary();
        fill.setAlphaF(0.5);
        return frame(fill, std::nullopt, 0);
    });
    auto* outer = makeColumn(0);
    setLayout(outer);
    auto* column = makeColumn(4, QMargins(28, 4, 12, 4));
    auto* first = makeRow(8);
    auto* name = makeText(source.name, DSFont::small(), token(&DSColors::textPrimary), this, 1);
    name->setSingleLine();
    first->addWidget(name);
    DSText* text = nullptr;
    auto* overridden = makePill(&text, this, 4, 1, 3);
    tintPill(overridden, text, l10n("status.overridden"), token(&DSColors::primary), tokenAt(&DSColors::primary, 0.1),
             3);
    overridden_ = overridden;
    first->addWidget(overridden_);
    auto* notFound = makePill(&text, this, 4, 1, 3);
    tintPill(notFound, text, l10n("status.notFound"), token(&DSColors::warning), tokenAt(&DSColors::warning, 0.1), 3);
    notFound_ = notFound;
    first->addWidget(notFound_);
    first->addStretch(1);
    reset_ = makeTextButton(
        l10n("actions.reset"), token(&DSColors::error),
        [this] {
            if (onReset) onReset();
        },
        this, QStringLiteral("sourceReset"));
    first->addWidget(reset_);
    change_ = makeTextButton(
        l10n("actions.change"), token(&DSColors::primary),
        [this] {
            if (onChange) onChange();
        },
        this, QStringLiteral("sourceChange"));
    first->addWidget(change_);
    column->addLayout(first);

    overrideLines_ = new QWidget(this);
    auto* lines = makeColumn(2);
    overrideLines_->setLayout(lines);
    auto* defaultLine = makeRow(4);
    auto* defaultLabel = makeText(l10n("storageSettings.defaultLabel"), DSFont::small(), token(&DSColors::textTertiary),
                                  overrideLines_, 1);
    defaultLabel->setSingleLine();
    defaultLine->addWidget(defaultLabel);
    QFont struck = DSFont::monoCaption();
    struck.setStrikeOut(true);
    defaultPath_ = makeText(QString(), struck, token(&DSColors::textTertiary), overrideLines_, 1);
    defaultLine->addWidget(defaultPath_, 1);
    lines->addLayout(defaultLine);
    auto* currentLine = makeRow(4);
    auto* currentLabel =
        makeText(l10n("storageSettings.currentLabel"), DSFont::small(), token(&DSColors::primary), overrideLines_, 1);
    currentLabel->setSingleLine();
    currentLine->addWidget(currentLabel);
    currentPath_ = makeText(QString(), DSFont::monoCaption(), token(&DSColors::primary), overrideLines_, 1);
    currentLine->addWidget(currentPath_, 1);
    lines->addLayout(currentLine);
    column->addWidget(overrideLines_);
    plainPath_ = makeText(QString(), DSFont::monoCaption(), token(&DSColors::textTertiary), this, 1);
    column->addWidget(plainPath_);
    outer->addLayout(column);
    auto* dividerRow = makeRow(0, QMargins(28, 0, 0, 0));
    divider_ = divider(this);
    dividerRow->addWidget(divider_);
    outer->addLayout(dividerRow);
    fill(std::nullopt, false);
}

void SourcePathRowView::fill(const std::optional<storage::SourcePathInfo>& info, bool showDivider)
{
    info_ = info;
    const bool overridden = info && info->overridePath;
    overridden_->setVisible(overridden);
    notFound_->setVisible(info && !info->pathExists);
    reset_->setVisible(overridden);
    overrideLines_->setVisible(overridden);
    plainPath_->setVisible(!overridden);
    // Until detection has run the row shows no path rather than a place of another system.
    const QString defaultPath = info ? info->defaultPath : QString();
    defaultPath_->setText(displayPath(defaultPath, home_));
    currentPath_->setText(info ? displayPath(info->currentPath, home_) : QString());
    plainPath_->setText(displayPath(defaultPath, home_));
    divider_->setVisible(showDivider);
}

// ---------------------------------------------------------------------------------------------------------------
// Workflow override row

WorkflowOverrideRowView::WorkflowOverrideRowView(const storage::WorkflowWithStatus& entry, QString home,
                                                 QWidget* parent)
    : QWidget(parent), home_(std::move(home))
{
    auto* column = makeColumn(0);
    setLayout(column);
    header_ = new ScreenBox(
        [](const DSColors& c, bool hovered) -> std::optional<FrameSpec> {
            if (!hovered) return std::nullopt;
            return frame(c.surfaceSecondary(), std::nullopt, 0);
        },
        this);
    header_->setObjectName(QStringLiteral("workflowHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    header_->setOnClick([this] {
        if (onToggle) onToggle();
    });
    auto* row = makeRow(8, QMargins(12, 12, 12, 12));
    header_->setLayout(row);
    chevron_ = new DSSymbol(QStringLiteral("chevron.right"), 10, token(&DSColors::textTertiary), header_);
    chevron_->setFrameWidth(12);
    row->addWidget(chevron_);
    dot_ = makeDot(6, token(&DSColors::success), header_);
    row->addWidget(dot_);
    icon_ = new DSSymbol(entry.workflow.icon, 14, token(&DSColors::textSecondary), header_);
    row->addWidget(icon_);
    name_ = makeText(entry.workflow.name, DSFont::bodyMedium(), token(&DSColors::textPrimary), header_, 1);
    name_->setSingleLine();
    row->addWidget(name_);
    statusPill_ = makePill(&statusText_, header_, 5, 2, -1);
    row->addWidget(statusPill_);
    overridePill_ = makePill(&overrideText_, header_, 5, 2, -1);
    tintPill(overridePill_, overrideText_, QString(), token(&DSColors::primary), tokenAt(&DSColors::primary, 0.1), -1);
    row->addWidget(overridePill_);
    row->addStretch(1);
    count_ = makeText(QString(), DSFont::small(), token(&DSColors::textTertiary), header_, 1);
    count_->setSingleLine();
    row->addWidget(count_);
    column->addWidget(header_);

    sourceList_ = new ScreenBox(
        [](const DSColors& c, bool) {
            QColor fill = c.surfaceSecondary();
            fill.setAlphaF(0.3);
            return frame(fill, std::nullopt, 0);
        },
        this);
    sourceList_->setHoverAnimation(-1);
    auto* list = makeColumn(0, QMargins(0, 0, 0, 8));
    sourceList_->setLayout(list);
    sourceRows_ = std::make_unique<KeyedRows<QString, SourcePathRowView>>(list);
    column->addWidget(sourceList_);
    // The source list opens and closes over 0.2 s when the user toggles the row.
    slide_ = new HeightSlide(sourceList_, 200, QStringLiteral("sourceListSlide"));
    divider_ = divider(this);
    column->addWidget(divider_);
}

void WorkflowOverrideRowView::fill(const storage::WorkflowWithStatus& entry, const storage::Overrides& overrides,
                                   const std::map<QString, storage::SourcePathInfo>& infos, bool isExpanded,
                                   bool showDivider, bool animated)
{
    expanded_ = isExpanded;
    chevron_->setSymbolName(isExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    const bool detected = entry.isDetected;
    dot_->setFrame([detected](const DSColors& c, bool) {
        QColor fill = detected ? c.success() : c.textTertiary();
        if (!detected) fill.setAlphaF(fill.alphaF() * 0.3);
        return frame(fill, std::nullopt, -1);
    });
    icon_->setSymbolName(entry.workflow.icon);
    icon_->setColorRole(detected ? token(&DSColors::textSecondary) : token(&DSColors::textTertiary));
    name_->setText(entry.workflow.name);
    name_->setColorRole(detected ? token(&DSColors::textPrimary) : token(&DSColors::textTertiary));
    if (detected)
        tintPill(statusPill_, statusText_, l10n("status.detected"), token(&DSColors::success),
                 tokenAt(&DSColors::success, 0.1), -1);
    else
        tintPill(statusPill_, statusText_, l10n("status.notInstalled"), token(&DSColors::textTertiary),
                 token(&DSColors::surfaceSecondary), -1);
    const int overridden = storage::overrideCount(entry.sources, overrides);
    overridePill_->setVisible(overridden > 0);
    overrideText_->setText(L10n::format(QStringLiteral("storageSettings.overrideCount"), {L10n::arg(overridden)}));
    const int total = int(entry.sources.size());
    count_->setText(detected ? L10n::format(QStringLiteral("storageSettings.detectedPaths"),
                                            {L10n::arg(entry.detectedCount), L10n::arg(total)})
                             : L10n::format(QStringLiteral("storageSettings.pathCount"), {L10n::arg(total)}));
    // A closing list keeps its rows until it is hidden.
    if (isExpanded) {
        const QString lastId = entry.sources.empty() ? QString() : entry.sources.back().id;
        sourceRows_->sync(
            entry.sources, [](const WorkflowSourceDefinition& s) { return s.id; },
            [this](const WorkflowSourceDefinition& s) {
                auto* row = new SourcePathRowView(s, home_, sourceList_);
                row->setObjectName(QStringLiteral("sourceRow.") + s.id);
                row->onChange = [this, s] {
                    if (onChange) onChange(s);
                };
                row->onReset = [this, id = s.id] {
                    if (onReset) onReset(id);
                };
                return row;
            },
            [&](SourcePathRowView* row, const WorkflowSourceDefinition& s, std::size_t) {
                auto it = infos.find(s.id);
                row->fill(it == infos.end() ? std::nullopt : std::optional<storage::SourcePathInfo>(it->second),
                          s.id != lastId);
            });
    }
    slide_->setOpen(isExpanded, animated);
    divider_->setVisible(showDivider);
}

DomainGroupView::DomainGroupView(QWidget* parent) : QWidget(parent)
{
    auto* column = makeColumn(8);
    setLayout(column);
    auto* titleRow = makeRow(4, QMargins(0, 8, 0, 0));
    title_ = makeText(QString(), DSFont::small(), token(&DSColors::textSecondary), this, 1);
    title_->setSingleLine();
    titleRow->addWidget(title_);
    counts_ = makeText(QString(), DSFont::small(), token(&DSColors::textTertiary), this, 1);
    counts_->setSingleLine();
    titleRow->addWidget(counts_);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    auto* content = new QWidget(this);
    auto* list = makeColumn(0);
    content->setLayout(list);
    rows_ = std::make_unique<KeyedRows<QString, WorkflowOverrideRowView>>(list);
    column->addWidget(cardAround(content, this));
}

}  // namespace tc
