#include "ui/screens/storage/storage_settings_view.h"
#include "ui/screens/common/screen_shorthands.h"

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

namespace {

const QString kAutoScanKey = QStringLiteral("storage.autoScanOnLaunch");

QWidget* divider(QWidget* parent)
{
    auto* line = new DSBox(token(&DSColors::border), std::nullopt, 0, parent);
    line->setFixedHeight(1);
    return line;
}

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

void setButtonEnabled(ScreenBox* box, bool enabled, ColorRole ink)
{
    box->setClickEnabled(enabled);
    box->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (auto* label = box->findChild<DSText*>(QStringLiteral("label")))
        label->setColorRole(enabled ? ink : [ink](const DSColors& c) {
            QColor col = ink(c);
            col.setAlphaF(col.alphaF() * 0.4);
            return col;
        });
}

QWidget* cardAround(QWidget* content, QWidget* parent)
{
    return new DSCard(content, 16, parent);
}

}  // namespace

QWidget* storageSettingsSectionHeader(const QString& icon, const QString& title, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = makeRow(8);
    header->setLayout(row);
    row->addWidget(new DSSymbol(icon, 12, token(&DSColors::textSecondary), header));
    auto* text = makeText(title, DSFont::bodySemibold(), token(&DSColors::textPrimary), header, 1);
    text->setSingleLine();
    row->addWidget(text);
    header->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return header;
}

// ---------------------------------------------------------------------------------------------------------------
// Custom source row

CustomSourceRowView::CustomSourceRowView(const CustomSource& source, QString home, QWidget* parent)
    : QWidget(parent), home_(std::move(home)), enabled_(source.isEnabled)
{
    auto* column = makeColumn(0);
    setLayout(column);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    switch_ = new DSSwitch(enabled_, [this](bool on) { switchChanged(on); }, this);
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
        if (onDelete)
            onDelete();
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

bool CustomSourceRowView::showsDivider() const
{
    return !divider_->isHidden();
}

void CustomSourceRowView::switchChanged(bool on)
{
    enabled_ = on;
    name_->setColorRole(enabled_ ? token(&DSColors::textPrimary) : token(&DSColors::textSecondary));
    if (onToggle)
        onToggle(on);
}

// ---------------------------------------------------------------------------------------------------------------
// Source path row

SourcePathRowView::SourcePathRowView(const WorkflowSourceDefinition& source, QString home, QWidget* parent)
    : ScreenBox({}, parent), source_(source), home_(std::move(home))
{
    setFrame([this](const DSColors& c, bool hovered) -> std::optional<FrameSpec> {
        if (!hovered)
            return std::nullopt;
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
    tintPill(overridden, text, l10n("status.overridden"), token(&DSColors::primary), tokenAt(&DSColors::primary, 0.1), 3);
    overridden_ = overridden;
    first->addWidget(overridden_);
    auto* notFound = makePill(&text, this, 4, 1, 3);
    tintPill(notFound, text, l10n("status.notFound"), token(&DSColors::warning), tokenAt(&DSColors::warning, 0.1), 3);
    notFound_ = notFound;
    first->addWidget(notFound_);
    first->addStretch(1);
    reset_ = makeTextButton(l10n("actions.reset"), token(&DSColors::error), [this] {
        if (onReset)
            onReset();
    }, this, QStringLiteral("sourceReset"));
    first->addWidget(reset_);
    change_ = makeTextButton(l10n("actions.change"), token(&DSColors::primary), [this] {
        if (onChange)
            onChange();
    }, this, QStringLiteral("sourceChange"));
    first->addWidget(change_);
    column->addLayout(first);

    overrideLines_ = new QWidget(this);
    auto* lines = makeColumn(2);
    overrideLines_->setLayout(lines);
    auto* defaultLine = makeRow(4);
    auto* defaultLabel = makeText(l10n("storageSettings.defaultLabel"), DSFont::small(), token(&DSColors::textTertiary), overrideLines_, 1);
    defaultLabel->setSingleLine();
    defaultLine->addWidget(defaultLabel);
    QFont struck = DSFont::monoCaption();
    struck.setStrikeOut(true);
    defaultPath_ = makeText(QString(), struck, token(&DSColors::textTertiary), overrideLines_, 1);
    defaultLine->addWidget(defaultPath_, 1);
    lines->addLayout(defaultLine);
    auto* currentLine = makeRow(4);
    auto* currentLabel = makeText(l10n("storageSettings.currentLabel"), DSFont::small(), token(&DSColors::primary), overrideLines_, 1);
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

WorkflowOverrideRowView::WorkflowOverrideRowView(const storage::WorkflowWithStatus& entry, QString home, QWidget* parent)
    : QWidget(parent), home_(std::move(home))
{
    auto* column = makeColumn(0);
    setLayout(column);
    header_ = new ScreenBox([](const DSColors& c, bool hovered) -> std::optional<FrameSpec> {
        if (!hovered)
            return std::nullopt;
        return frame(c.surfaceSecondary(), std::nullopt, 0);
    }, this);
    header_->setObjectName(QStringLiteral("workflowHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    header_->setOnClick([this] {
        if (onToggle)
            onToggle();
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

    sourceList_ = new ScreenBox([](const DSColors& c, bool) {
        QColor fill = c.surfaceSecondary();
        fill.setAlphaF(0.3);
        return frame(fill, std::nullopt, 0);
    }, this);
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
        if (!detected)
            fill.setAlphaF(fill.alphaF() * 0.3);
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
                    if (onChange)
                        onChange(s);
                };
                row->onReset = [this, id = s.id] {
                    if (onReset)
                        onReset(id);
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

// ---------------------------------------------------------------------------------------------------------------
// Add custom source sheet

AddCustomSourceSheet::AddCustomSourceSheet(QString home, FolderPicker* picker,
                                           std::function<void(std::function<void(QStringList)>)> groupNames,
                                           QWidget* parent)
    : QDialog(parent), home_(std::move(home)), folderPicker_(picker), loadGroups_(std::move(groupNames))
{
    setObjectName(QStringLiteral("addCustomSourceSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(450, 400);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, DSAppearance::shared().colors().background());
    setPalette(pal);
    if (!folderPicker_) {
        ownPicker_ = std::make_unique<DialogFolderPicker>([this] { return static_cast<QWidget*>(this); });
        folderPicker_ = ownPicker_.get();
    }
    form_.groupName = l10n("storageSettings.custom");

    auto* root = makeColumn(0);
    setLayout(root);
    auto* header = new DSBox(token(&DSColors::surface), std::nullopt, 0, this);
    auto* headerRow = makeRow(8, QMargins(16, 16, 16, 16));
    header->setLayout(headerRow);
    auto* title = makeText(l10n("storageSettings.addCustomSource"), DSFont::subheadline(), token(&DSColors::textPrimary), header, 1);
    headerRow->addWidget(title, 1);
    auto* close = new ScreenBox({}, header);
    close->setObjectName(QStringLiteral("addSheetClose"));
    close->setCursor(Qt::PointingHandCursor);
    auto* closeRow = makeRow(0);
    close->setLayout(closeRow);
    closeRow->addWidget(new DSSymbol(QStringLiteral("xmark"), 12, token(&DSColors::textSecondary), close));
    close->setOnClick([this] { reject(); });
    headerRow->addWidget(close);
    root->addWidget(header);
    root->addWidget(divider(this));

    auto* formColumn = makeColumn(16, QMargins(16, 16, 16, 16));
    const auto block = [&](const char* labelKey) {
        auto* b = makeColumn(4);
        b->addWidget(makeText(l10n(labelKey), DSFont::small(), token(&DSColors::textSecondary), this, 1));
        formColumn->addLayout(b);
        return b;
    };
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("nameField"));
    name_->setPlaceholderText(l10n("storageSettings.nameExample"));
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
        form_.name = t;
        drawAdd();
    });
    block("storageSettings.name")->addWidget(name_);

    auto* pathRow = makeRow(6);
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("pathField"));
    path_->setPlaceholderText(l10n("storageSettings.pathExample"));
    connect(path_, &QLineEdit::textEdited, this, [this](const QString& t) {
        form_.path = t;
        drawAdd();
    });
    pathRow->addWidget(path_, 1);
    browse_ = new QPushButton(l10n("actions.browse"), this);
    browse_->setAutoDefault(false);
    connect(browse_, &QPushButton::clicked, this, [this] { browseFolder(); });
    pathRow->addWidget(browse_);
    block("storageSettings.path")->addLayout(pathRow);

    auto* groupBlock = block("storageSettings.group");
    auto* groupRow = makeRow(6);
    group_ = new QLineEdit(this);
    group_->setObjectName(QStringLiteral("groupField"));
    group_->setPlaceholderText(l10n("storageSettings.groupExample"));
    connect(group_, &QLineEdit::textEdited, this, [this](const QString& t) { form_.groupName = t; });
    groupRow->addWidget(group_, 1);
    picker_ = new QComboBox(this);
    picker_->setObjectName(QStringLiteral("groupPicker"));
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < groupNames_.size())
            form_.groupName = groupNames_.at(index);
    });
    groupRow->addWidget(picker_, 1);
    mode_ = new QPushButton(this);
    mode_->setObjectName(QStringLiteral("groupMode"));
    mode_->setAutoDefault(false);
    mode_->setFont(DSFont::small());
    connect(mode_, &QPushButton::clicked, this, [this] {
        if (form_.isNewGroup) {
            form_.isNewGroup = false;
            reloadGroups([this] {
                form_.useExistingGroup(groupNames_);
                drawGroup();
            });
        } else {
            form_.useNewGroup();
            drawGroup();
        }
    });
    groupRow->addWidget(mode_);
    groupBlock->addLayout(groupRow);
    groupBlock->addWidget(makeText(l10n("storageSettings.groupDesc"), DSFont::system(10), token(&DSColors::textTertiary), this));

    notes_ = new QLineEdit(this);
    notes_->setObjectName(QStringLiteral("notesField"));
    notes_->setPlaceholderText(l10n("storageSettings.notesExample"));
    connect(notes_, &QLineEdit::textEdited, this, [this](const QString& t) { form_.notes = t; });
    block("storageSettings.notes")->addWidget(notes_);
    formColumn->addStretch(1);

    auto* buttons = makeRow(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n("actions.cancel"), this);
    cancel->setObjectName(QStringLiteral("addSheetCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(cancel);
    add_ = new QPushButton(l10n("actions.add"), this);
    add_->setObjectName(QStringLiteral("addSheetAdd"));
    add_->setAutoDefault(false);
    connect(add_, &QPushButton::clicked, this, [this] { addSource(); });
    buttons->addWidget(add_);
    formColumn->addLayout(buttons);
    root->addLayout(formColumn, 1);
    drawGroup();
    drawAdd();
}

void AddCustomSourceSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    reloadGroups([this] {
        form_.preselectGroup(groupNames_);
        drawGroup();
    });
}

void AddCustomSourceSheet::reloadGroups(std::function<void()> then)
{
    if (!loadGroups_) {
        then();
        return;
    }
    QPointer<AddCustomSourceSheet> guard(this);
    loadGroups_([guard, then = std::move(then)](QStringList names) {
        if (!guard)
            return;
        guard->groupNames_ = std::move(names);
        then();
    });
}

void AddCustomSourceSheet::drawGroup()
{
    const bool picker = form_.showsPicker(groupNames_);
    group_->setVisible(!picker);
    picker_->setVisible(picker);
    if (group_->text() != form_.groupName)
        group_->setText(form_.groupName);
    {
        const QSignalBlocker block(picker_);
        if (picker_->count() != groupNames_.size() || [&] {
                for (int i = 0; i < groupNames_.size(); ++i)
                    if (picker_->itemText(i) != groupNames_.at(i))
                        return true;
                return false;
            }()) {
            picker_->clear();
            picker_->addItems(groupNames_);
        }
        picker_->setCurrentIndex(int(groupNames_.indexOf(form_.groupName)));
    }
    mode_->setText(form_.isNewGroup ? l10n("actions.existing") : l10n("actions.newGroup"));
}

void AddCustomSourceSheet::drawAdd()
{
    add_->setEnabled(form_.canAdd());
    add_->setDefault(false);
}

void AddCustomSourceSheet::browseFolder()
{
    QPointer<AddCustomSourceSheet> guard(this);
    folderPicker_->pickFolder({}, [guard](std::optional<QString> folder) {
        if (!guard || !folder)
            return;
        guard->form_.folderChosen(*folder);
        guard->path_->setText(guard->form_.path);
        guard->name_->setText(guard->form_.name);
        guard->drawAdd();
    });
}

void AddCustomSourceSheet::addSource()
{
    if (!form_.canAdd() || added_)
        return;
    added_ = true;
    const CustomSource record = storage::customSourceRecord(form_, fmt::uuidString(QUuid::createUuid()),
                                                            QDateTime::currentDateTimeUtc(), home_,
                                                            l10n("storageSettings.custom"));
    if (onAdd)
        onAdd(record);
    accept();
}

// ---------------------------------------------------------------------------------------------------------------
// The sheet

StorageSettingsView::StorageSettingsView(ScreenEnvironment env, StorageSettingsServices services, QWidget* parent)
    : QDialog(parent), env_(std::move(env)), services_(std::move(services)),
      worker_(std::make_unique<StorageSettingsWorker>())
{
    setObjectName(QStringLiteral("storageSettingsSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(550, 600);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, DSAppearance::shared().colors().background());
    setPalette(pal);
    if (!services_.exists)
        services_.exists = [](const QString& path) { return QFileInfo::exists(path); };
    if (!services_.picker) {
        ownPicker_ = std::make_unique<DialogFolderPicker>([this] { return static_cast<QWidget*>(this); });
        services_.picker = ownPicker_.get();
    }
    if (env_.defaults)
        autoScan_ = env_.defaults->boolValue(kAutoScanKey).value_or(true);

    auto* root = makeColumn(0);
    setLayout(root);
    auto* header = new DSBox(token(&DSColors::surface), std::nullopt, 0, this);
    auto* headerRow = makeRow(8, QMargins(16, 16, 16, 16));
    header->setLayout(headerRow);
    auto* titles = makeColumn(4);
    titles->addWidget(makeText(l10n("storageSettings.title"), DSFont::subheadline(), token(&DSColors::textPrimary), header, 1));
    titles->addWidget(makeText(l10n("storageSettings.subtitle"), DSFont::small(), token(&DSColors::textSecondary), header, 1));
    headerRow->addLayout(titles, 1);
    close_ = new ScreenBox({}, header);
    close_->setObjectName(QStringLiteral("storageSettingsClose"));
    close_->setCursor(Qt::PointingHandCursor);
    close_->setFixedSize(24, 24);
    auto* closeRow = makeRow(0);
    close_->setLayout(closeRow);
    closeRow->addWidget(new DSSymbol(QStringLiteral("xmark"), 12, token(&DSColors::textSecondary), close_), 0, Qt::AlignCenter);
    close_->setOnClick([this] { reject(); });
    headerRow->addWidget(close_);
    root->addWidget(header);
    root->addWidget(divider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("storageSettingsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new DSBox(token(&DSColors::background), std::nullopt, 0, scroll_);
    auto* sections = makeColumn(24, QMargins(24, 24, 24, 24));
    content->setLayout(sections);
    sections->addWidget(makeAutoScan());
    sections->addWidget(makeCustomSources());
    sections->addWidget(makeCatalogue());
    sections->addWidget(makeData());
    sections->addStretch(1);
    scroll_->setWidget(content);
    root->addWidget(scroll_, 1);

    if (services_.snapshot)
        connect(services_.snapshot, &CachedSnapshotSource::changed, this, [this] {
            drawData();
            loadData();  // a finished scan also recorded a run
        });
    drawCustomSources();
    drawCatalogue();
    drawData();
    loadData();
    detect();
}

StorageSettingsView::~StorageSettingsView() = default;

QWidget* StorageSettingsView::makeAutoScan()
{
    auto* section = new QWidget(this);
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(storageSettingsSectionHeader(QStringLiteral("arrow.triangle.2.circlepath"),
                                                   l10n("storageSettings.autoScan"), section),
                      0, Qt::AlignLeft);
    auto* body = new QWidget(section);
    auto* row = makeRow(12);
    body->setLayout(row);
    auto* texts = makeColumn(2);
    texts->addWidget(makeText(l10n("storageSettings.autoScan"), DSFont::bodyMedium(), token(&DSColors::textPrimary), body));
    texts->addWidget(makeText(l10n("storageSettings.autoScanDesc"), DSFont::small(), token(&DSColors::textTertiary), body));
    row->addLayout(texts, 1);
    autoScanSwitch_ = new DSSwitch(autoScan_, [this](bool on) { setAutoScanOnLaunch(on); }, body);
    autoScanSwitch_->setObjectName(QStringLiteral("autoScanSwitch"));
    row->addWidget(autoScanSwitch_);
    column->addWidget(cardAround(body, section));
    return section;
}

QWidget* StorageSettingsView::makeCustomSources()
{
    auto* section = new QWidget(this);
    auto* column = makeColumn(12);
    section->setLayout(column);
    auto* titleRow = makeRow(8);
    titleRow->addWidget(storageSettingsSectionHeader(QStringLiteral("folder.badge.plus"),
                                                     l10n("storageSettings.customSources"), section));
    titleRow->addStretch(1);
    addButton_ = new ScreenBox([](const DSColors& c, bool) {
        QColor fill = c.primary();
        fill.setAlphaF(0.1);
        return frame(fill, std::nullopt, -1);
    }, section);
    addButton_->setObjectName(QStringLiteral("addCustomSource"));
    addButton_->setCursor(Qt::PointingHandCursor);
    auto* addRow = makeRow(4, QMargins(8, 4, 8, 4));
    addButton_->setLayout(addRow);
    addRow->addWidget(new DSSymbol(QStringLiteral("plus"), 11, token(&DSColors::primary), addButton_));
    auto* addText = makeText(l10n("actions.add"), DSFont::small(), token(&DSColors::primary), addButton_, 1);
    addText->setSingleLine();
    addRow->addWidget(addText);
    addButton_->setOnClick([this] { showAddCustomSource(); });
    titleRow->addWidget(addButton_);
    column->addLayout(titleRow);

    auto* body = new QWidget(section);
    auto* bodyColumn = makeColumn(0);
    body->setLayout(bodyColumn);
    customEmpty_ = new QWidget(body);
    auto* empty = makeColumn(8, QMargins(16, 16, 16, 16));
    customEmpty_->setLayout(empty);
    auto* emptyTitle = makeText(l10n("storageSettings.noCustomSources"), DSFont::bodyMedium(), token(&DSColors::textSecondary), customEmpty_);
    emptyTitle->setTextAlignment(Qt::AlignHCenter);
    empty->addWidget(emptyTitle);
    auto* emptyDesc = makeText(l10n("storageSettings.noCustomSourcesDesc"), DSFont::small(), token(&DSColors::textTertiary), customEmpty_);
    emptyDesc->setTextAlignment(Qt::AlignHCenter);
    empty->addWidget(emptyDesc);
    bodyColumn->addWidget(customEmpty_);
    customList_ = new QWidget(body);
    auto* list = makeColumn(0);
    customList_->setLayout(list);
    customRows_ = std::make_unique<KeyedRows<QString, CustomSourceRowView>>(list);
    bodyColumn->addWidget(customList_);
    column->addWidget(cardAround(body, section));
    return section;
}

QWidget* StorageSettingsView::makeCatalogue()
{
    auto* section = new QWidget(this);
    auto* column = makeColumn(12);
    section->setLayout(column);
    auto* header = makeRow(6);
    header->addWidget(storageSettingsSectionHeader(QStringLiteral("square.grid.2x2"),
                                                   l10n("storageSettings.workflowCatalog"), section));
    header->addStretch(1);
    detectedOf_ = makeText(QString(), DSFont::small(), token(&DSColors::textTertiary), section, 1);
    detectedOf_->setSingleLine();
    header->addWidget(detectedOf_);
    bullet_ = makeText(QStringLiteral("•"), DSFont::small(), token(&DSColors::textTertiary), section, 1);
    bullet_->setSingleLine();
    header->addWidget(bullet_);
    resetOverrides_ = makeTextButton(l10n("actions.resetOverrides"), token(&DSColors::error),
                                     [this] { resetAllOverrides(); }, section, QStringLiteral("resetOverrides"));
    header->addWidget(resetOverrides_);
    column->addLayout(header);
    column->addWidget(makeText(l10n("storageSettings.workflowDesc"), DSFont::small(), token(&DSColors::textTertiary), section));
    auto* groups = new QWidget(section);
    auto* groupsColumn = makeColumn(12);
    groups->setLayout(groupsColumn);
    groupViews_ = std::make_unique<KeyedRows<int, DomainGroupView>>(groupsColumn);
    column->addWidget(groups);
    return section;
}

QWidget* StorageSettingsView::makeData()
{
    auto* section = new QWidget(this);
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(storageSettingsSectionHeader(QStringLiteral("externaldrive"),
                                                   l10n("storageSettings.dataManagement"), section),
                      0, Qt::AlignLeft);
    auto* body = new QWidget(section);
    auto* rows = makeColumn(12);
    body->setLayout(rows);
    const auto dataRow = [&](const char* title, DSText** status, const char* button, std::function<void()> action,
                             const QString& name) {
        auto* row = makeRow(8);
        auto* texts = makeColumn(2);
        texts->addWidget(makeText(l10n(title), DSFont::bodyMedium(), token(&DSColors::textPrimary), body, 1));
        *status = makeText(QString(), DSFont::small(), token(&DSColors::textTertiary), body, 1);
        texts->addWidget(*status);
        row->addLayout(texts, 1);
        ScreenBox* b = makeTextButton(l10n(button), token(&DSColors::error), std::move(action), body, name);
        row->addWidget(b);
        rows->addLayout(row);
        return b;
    };
    clearHistory_ = dataRow("storageSettings.scanHistory", &historyStatus_, "actions.clear",
                            [this] { clearScanHistory(); }, QStringLiteral("clearHistory"));
    rows->addWidget(divider(body));
    clearSnapshot_ = dataRow("storageSettings.cachedSnapshot", &snapshotStatus_, "actions.clear",
                             [this] { clearCachedSnapshot(); }, QStringLiteral("clearSnapshot"));
    rows->addWidget(divider(body));
    DSText* resetStatus = nullptr;
    resetAll_ = dataRow("actions.resetAll", &resetStatus, "actions.reset", [this] { resetAll(); },
                        QStringLiteral("resetAll"));
    resetStatus->setText(storage::resetRow().status);
    column->addWidget(cardAround(body, section));
    return section;
}

// ---- Loading ----

void StorageSettingsView::loadData()
{
    writeThenLoad({}, false);
}

void StorageSettingsView::writeThenLoad(std::function<void()> write, bool overridesChanged, std::function<void()> after)
{
    ++pendingWork_;
    StorageSettingsServices services = services_;
    worker_->run<Loaded>(
        this,
        [write = std::move(write), services] {
            if (write)
                write();
            Loaded loaded;
            if (services.registry) {
                loaded.customSources = services.registry->loadCustomSources();
                loaded.overrides = services.registry->loadOverrides();
            }
            if (services.persistence)
                loaded.historyCount = qint64(services.persistence->loadHistory().size());
            return loaded;
        },
        [this, overridesChanged, after = std::move(after)](Loaded loaded) {
            --pendingWork_;
            applyLoaded(std::move(loaded), overridesChanged);
            if (after)
                after();
        });
}

void StorageSettingsView::applyLoaded(Loaded loaded, bool overridesChanged)
{
    customSources_ = std::move(loaded.customSources);
    const bool overridesDiffer = overrides_ != loaded.overrides;
    overrides_ = std::move(loaded.overrides);
    historyCount_ = loaded.historyCount;
    drawCustomSources();
    drawCatalogue();
    drawData();
    if (overridesChanged || overridesDiffer)
        detect();
    emit reloaded();
    emit drawn();
}

void StorageSettingsView::detect()
{
    const int generation = ++detectionGeneration_;
    detectionPending_ = true;
    QPointer<StorageSettingsView> guard(this);
    const ToolEnvironment tools = services_.tools ? *services_.tools : ToolEnvironment::forHome(services_.home);
    const storage::PathExists exists = services_.exists;
    const storage::Overrides overrides = overrides_;
    dispatchGlobal(QoS::userInitiated, [guard, generation, tools, exists, overrides] {
        const auto& catalogue = DeveloperWorkflow::catalogue();
        auto groups = std::make_shared<std::vector<storage::DomainGroup>>(storage::workflowsByDomain(catalogue, tools, exists));
        auto infos = std::make_shared<std::map<QString, storage::SourcePathInfo>>(
            storage::sourcePathInfos(catalogue, overrides, tools, exists));
        MainExecutor::post([guard, generation, groups, infos] {
            if (!guard || generation != guard->detectionGeneration_)
                return;
            guard->detectionPending_ = false;
            guard->groups_ = std::move(*groups);
            guard->pathInfos_ = std::move(*infos);
            guard->drawCatalogue();
            emit guard->drawn();
        });
    });
}

// ---- Drawing ----

void StorageSettingsView::drawCustomSources()
{
    customEmpty_->setVisible(customSources_.empty());
    customList_->setVisible(!customSources_.empty());
    const QString lastId = customSources_.empty() ? QString() : customSources_.back().id;
    customRows_->sync(
        customSources_, [](const CustomSource& s) { return s.id; },
        [this](const CustomSource& s) {
            auto* row = new CustomSourceRowView(s, services_.home, customList_);
            row->setObjectName(QStringLiteral("customSource.") + s.id);
            const QString id = s.id;
            row->onToggle = [this, id](bool on) {
                for (const CustomSource& c : customSources_)
                    if (c.id == id)
                        return toggleCustomSource(c, on);
            };
            row->onDelete = [this, id] {
                for (const CustomSource& c : customSources_)
                    if (c.id == id)
                        return deleteCustomSource(c);
            };
            return row;
        },
        [&](CustomSourceRowView* row, const CustomSource& s, std::size_t) { row->fill(s, s.id != lastId); });
}

void StorageSettingsView::drawCatalogue()
{
    detectedOf_->setText(L10n::format(QStringLiteral("storageSettings.detectedOf"),
                                      {L10n::arg(storage::detectedWorkflowCount(groups_)),
                                       L10n::arg(storage::totalWorkflowCount(groups_))}));
    bullet_->setVisible(!overrides_.empty());
    resetOverrides_->setVisible(!overrides_.empty());
    groupViews_->sync(
        groups_, [](const storage::DomainGroup& g) { return int(g.domain); },
        [this](const storage::DomainGroup& g) {
            auto* view = new DomainGroupView(this);
            view->setObjectName(QStringLiteral("domainGroup.") + rawValue(g.domain));
            return view;
        },
        [this](DomainGroupView* view, const storage::DomainGroup& g, std::size_t) {
            view->title()->setText(localizedName(g.domain));
            view->counts()->setText(QStringLiteral("(%1/%2)").arg(g.detectedCount()).arg(g.workflows.size()));
            const std::size_t count = g.workflows.size();
            std::size_t index = 0;
            view->rows().sync(
                g.workflows, [](const storage::WorkflowWithStatus& w) { return w.workflow.id; },
                [this, view](const storage::WorkflowWithStatus& w) {
                    auto* row = new WorkflowOverrideRowView(w, services_.home, view);
                    row->setObjectName(QStringLiteral("workflow.") + w.workflow.id);
                    const QString id = w.workflow.id;
                    row->onToggle = [this, id] { toggleExpansion(id); };
                    row->onChange = [this](const WorkflowSourceDefinition& s) { chooseLocation(s); };
                    row->onReset = [this](const QString& sourceId) { resetSourceOverride(sourceId); };
                    return row;
                },
                [&](WorkflowOverrideRowView* row, const storage::WorkflowWithStatus& w, std::size_t i) {
                    index = i;
                    row->fill(w, overrides_, pathInfos_, expanded_.count(w.workflow.id) > 0, i + 1 < count,
                              animateExpansion_);
                });
            (void)index;
        });
}

void StorageSettingsView::drawData()
{
    const storage::DataRow history = storage::historyRow(historyCount_);
    historyStatus_->setText(history.status);
    setButtonEnabled(clearHistory_, history.buttonEnabled, token(&DSColors::error));
    std::optional<QString> age;
    if (services_.snapshot)
        if (const auto snapshot = services_.snapshot->lastSnapshot())
            age = snapshot->ageDescription(env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc());
    const storage::DataRow snapshot = storage::snapshotRow(age);
    snapshotStatus_->setText(snapshot.status);
    setButtonEnabled(clearSnapshot_, snapshot.buttonEnabled, token(&DSColors::error));
}

WorkflowOverrideRowView* StorageSettingsView::workflowRow(const QString& workflowId) const
{
    for (const storage::DomainGroup& g : groups_)
        if (DomainGroupView* view = groupViews_->widget(int(g.domain)))
            if (WorkflowOverrideRowView* row = view->rows().widget(workflowId))
                return row;
    return nullptr;
}

// ---- Actions ----

void StorageSettingsView::setAutoScanOnLaunch(bool on)
{
    autoScan_ = on;
    if (autoScanSwitch_ && autoScanSwitch_->isOn() != on)
        autoScanSwitch_->setOn(on);
    if (env_.writes && env_.defaults) {
        UserDefaults* defaults = env_.defaults;
        env_.writes->write([defaults, on] { defaults->setBool(kAutoScanKey, on); });
    }
}

void StorageSettingsView::toggleCustomSource(const CustomSource& source, bool enabled)
{
    CustomSource copy = source;
    copy.isEnabled = enabled;
    SourceRegistry* registry = services_.registry;
    writeThenLoad([registry, copy] {
        if (registry)
            registry->updateCustomSource(copy);
    }, false);
}

void StorageSettingsView::deleteCustomSource(const CustomSource& source)
{
    SourceRegistry* registry = services_.registry;
    writeThenLoad([registry, id = source.id] {
        if (registry)
            registry->removeCustomSource(id);
    }, false);
}

void StorageSettingsView::addCustomSource(const CustomSource& source)
{
    SourceRegistry* registry = services_.registry;
    writeThenLoad([registry, source] {
        if (registry)
            registry->addCustomSource(source);
    }, false);
}

void StorageSettingsView::showAddCustomSource()
{
    if (addSheet_)
        return;
    SourceRegistry* registry = services_.registry;
    auto* sheet = new AddCustomSourceSheet(
        services_.home, services_.picker,
        [this, registry](std::function<void(QStringList)> answer) {
            ++pendingWork_;
            worker_->run<QStringList>(
                this, [registry] { return registry ? registry->groupNames() : QStringList(); },
                [this, answer](QStringList names) {
                    --pendingWork_;
                    answer(std::move(names));
                });
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->onAdd = [this](const CustomSource& s) { addCustomSource(s); };
    addSheet_ = sheet;
    sheet->open();
}

void StorageSettingsView::resetAllOverrides()
{
    SourceRegistry* registry = services_.registry;
    writeThenLoad([registry] {
        if (registry)
            registry->clearOverrides();
    }, true);
}

void StorageSettingsView::setSourceOverride(const QString& sourceId, const QString& path)
{
    SourceRegistry* registry = services_.registry;
    writeThenLoad([registry, sourceId, path] {
        if (registry)
            registry->setOverride(sourceId, path);
    }, true);
}

void StorageSettingsView::resetSourceOverride(const QString& sourceId)
{
    SourceRegistry* registry = services_.registry;
    writeThenLoad([registry, sourceId] {
        if (registry)
            registry->removeOverride(sourceId);
    }, true);
}

void StorageSettingsView::chooseLocation(const WorkflowSourceDefinition& source)
{
    FolderPicker::Request request;
    request.message = storage::selectLocationMessage(source.name);
    request.prompt = l10n("actions.select");
    auto it = pathInfos_.find(source.id);
    if (it != pathInfos_.end() && it->second.pathExists)
        request.startFolder = it->second.currentPath;
    QPointer<StorageSettingsView> guard(this);
    services_.picker->pickFolder(request, [guard, id = source.id](std::optional<QString> folder) {
        if (guard && folder)
            guard->setSourceOverride(id, *folder);
    });
}

void StorageSettingsView::toggleExpansion(const QString& workflowId)
{
    if (!expanded_.erase(workflowId))
        expanded_.insert(workflowId);
    animateExpansion_ = true;  // the toggled list slides open or closed over 0.2 s
    drawCatalogue();
    animateExpansion_ = false;
}

void StorageSettingsView::clearScanHistory()
{
    ScanPersistence* persistence = services_.persistence;
    TesmirLogger* logger = services_.logger;
    writeThenLoad([persistence, logger] {
        if (persistence)
            persistence->clearHistory();
        if (logger)
            logger->info(LogCategory::userAction, QStringLiteral("Cleared scan history"),
                         LogMetadata{{QStringLiteral("target"), QStringLiteral("storage")}});
    }, false);
}

void StorageSettingsView::clearCachedSnapshot()
{
    if (services_.snapshot)
        services_.snapshot->clearCachedSnapshot({});
}

void StorageSettingsView::resetAll()
{
    SourceRegistry* registry = services_.registry;
    ScanPersistence* persistence = services_.persistence;
    TesmirLogger* logger = services_.logger;
    ++pendingWork_;
    QPointer<StorageSettingsView> guard(this);
    // Overrides, custom sources, history (and its log entry) in this order on the worker; then the store's
    // snapshot clear (its own log entry) on the main thread; then the reload.
    worker_->run<bool>(
        this,
        [registry, persistence, logger] {
            if (registry) {
                registry->clearOverrides();
                registry->clearCustomSources();
            }
            if (persistence)
                persistence->clearHistory();
            if (logger)
                logger->info(LogCategory::userAction, QStringLiteral("Cleared scan history"),
                             LogMetadata{{QStringLiteral("target"), QStringLiteral("storage")}});
            return true;
        },
        [this, guard](bool) {
            const auto reload = [guard] {
                if (!guard)
                    return;
                --guard->pendingWork_;
                guard->writeThenLoad({}, true);
            };
            if (services_.snapshot)
                services_.snapshot->clearCachedSnapshot(reload);
            else
                reload();
        });
}

}  // namespace tc
