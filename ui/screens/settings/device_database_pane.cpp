#include "ui/screens/settings/device_database_pane.h"

#include "lan/device_database_manager.h"
#include "platform/async_task.h"
#include "ui/design/button.h"
#include "ui/design/primitives.h"
#include "ui/design/security_section.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/settings/database_panes_model.h"
#include "ui/screens/settings/settings_section.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

namespace {

// A label over a detail line, 2 apart.
QWidget* twoLines(const char* titleKey, DSText** detail, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = makeColumn(2);
    box->setLayout(column);
    column->addWidget(makeText(paneText(titleKey), DSFont::body(), token(&DSColors::textPrimary), box));
    *detail = makeText({}, DSFont::small(), token(&DSColors::textSecondary), box);
    column->addWidget(*detail);
    return box;
}

}  // namespace

DeviceDatabasePane::DeviceDatabasePane(DeviceDatabaseManager* manager, DSUrlOpening& opener, QWidget* parent)
    : SystemPane(24, parent), manager_(manager), opener_(opener)
{
    setObjectName(QStringLiteral("deviceDatabasePane"));
    auto* section = new SettingsSection(QStringLiteral("settings.deviceDB.title"), SettingsCardForm::inset, 12, true,
                                        QStringLiteral("settings.deviceDB.help"), this);
    parts()->addWidget(section);
    QBoxLayout* content = section->content();
    if (!manager_) {
        content->addWidget(makeUnavailableText(section->card()));
        return;
    }

    auto* vendorRow = new QWidget(section->card());
    auto* vendor = makeRow(8);
    vendorRow->setLayout(vendor);
    vendor->addWidget(twoLines("settings.deviceDB.vendorTitle", &vendorMeta_, vendorRow));
    vendor->addStretch(1);
    vendorMeta_->setObjectName(QStringLiteral("vendorMeta"));
    spinner_ = new DSSpinner(20, 0.6, token(&DSColors::textSecondary), vendorRow);
    spinner_->setObjectName(QStringLiteral("importSpinner"));
    vendor->addWidget(spinner_, 0, Qt::AlignVCenter);
    getButton_ = new DSButton(
        paneText("settings.deviceDB.getFromIEEE"), std::nullopt, DSButtonVariant::outline, DSButtonSize::sm,
        [this] { opener_.open(DeviceDatabaseManager::ieeeOUIURL().toString()); }, vendorRow);
    getButton_->setObjectName(QStringLiteral("getFromIEEE"));
    vendor->addWidget(getButton_, 0, Qt::AlignVCenter);
    importButton_ = new DSButton(
        paneText("common.import"), std::nullopt, DSButtonVariant::outline, DSButtonSize::sm,
        [this] { openImportDialog(); }, vendorRow);
    importButton_->setObjectName(QStringLiteral("importVendorList"));
    vendor->addWidget(importButton_, 0, Qt::AlignVCenter);
    content->addWidget(vendorRow);

    content->addWidget(makeDivider(section->card()));

    auto* rulesRow = new QWidget(section->card());
    auto* rules = makeRow(8);
    rulesRow->setLayout(rules);
    rules->addWidget(twoLines("settings.deviceDB.typeRules", &rulesVersion_, rulesRow));
    rules->addStretch(1);
    rulesVersion_->setObjectName(QStringLiteral("rulesVersion"));
    content->addWidget(rulesRow);

    error_ = makeText({}, DSFont::small(), token(&DSColors::error), section->card());
    error_->setObjectName(QStringLiteral("importError"));
    content->addWidget(error_);

    connect(manager_, &DeviceDatabaseManager::changed, this, &DeviceDatabasePane::requestRefresh);
    refreshNow();
}

void DeviceDatabasePane::refresh()
{
    if (!manager_) return;
    vendorMeta_->setText(database_panes::vendorMetaText(manager_->ouiVendorCount(), manager_->ouiUpdatedDate()));
    rulesVersion_->setText(database_panes::rulesVersionText(manager_->typeRulesVersion()));
    const bool updating = manager_->isUpdatingOUI();
    spinner_->setVisible(updating);
    getButton_->setVisible(!updating);
    importButton_->setVisible(!updating);
    const auto& error = manager_->lastUpdateError();
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
}

void DeviceDatabasePane::openImportDialog()
{
    if (dialog_) {
        dialog_->raise();
        return;
    }
    auto* dialog = new QFileDialog(window(), paneText("settings.ouiDB.importTitle"), QDir::homePath(),
                                   database_panes::vendorListFilter());
    dialog->setObjectName(QStringLiteral("vendorListDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setToolTip(paneText("settings.ouiDB.importMessage"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DeviceDatabasePane> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self && !path.isEmpty()) self->importVendorFile(path);
    });
    dialog_ = dialog;
    dialog->open();
}

void DeviceDatabasePane::importVendorFile(const QString& path)
{
    if (!manager_ || manager_->isUpdatingOUI()) return;
    spawn(manager_->importVendorList(path));
}

}  // namespace tc
