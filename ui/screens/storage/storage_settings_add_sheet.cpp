// The sheet that adds a custom source: a name, a folder, and a group picked or new.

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

using namespace storage_settings_parts;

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
    auto* title = makeText(l10n("storageSettings.addCustomSource"), DSFont::subheadline(),
                           token(&DSColors::textPrimary), header, 1);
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
        if (index >= 0 && index < groupNames_.size()) form_.groupName = groupNames_.at(index);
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
    groupBlock->addWidget(
        makeText(l10n("storageSettings.groupDesc"), DSFont::system(10), token(&DSColors::textTertiary), this));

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
        if (!guard) return;
        guard->groupNames_ = std::move(names);
        then();
    });
}

void AddCustomSourceSheet::drawGroup()
{
    const bool picker = form_.showsPicker(groupNames_);
    group_->setVisible(!picker);
    picker_->setVisible(picker);
    if (group_->text() != form_.groupName) group_->setText(form_.groupName);
    {
        const QSignalBlocker block(picker_);
        if (picker_->count() != groupNames_.size() || [&] {
                for (int i = 0; i < groupNames_.size(); ++i)
                    if (picker_->itemText(i) != groupNames_.at(i)) return true;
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
        if (!guard || !folder) return;
        guard->form_.folderChosen(*folder);
        guard->path_->setText(guard->form_.path);
        guard->name_->setText(guard->form_.name);
        guard->drawAdd();
    });
}

void AddCustomSourceSheet::addSource()
{
    if (!form_.canAdd() || added_) return;
    added_ = true;
    const CustomSource record =
        storage::customSourceRecord(form_, fmt::uuidString(QUuid::createUuid()), QDateTime::currentDateTimeUtc(), home_,
                                    l10n("storageSettings.custom"));
    if (onAdd) onAdd(record);
    accept();
}

}  // namespace tc
