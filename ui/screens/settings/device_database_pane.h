#pragma once

// The device database pane: the vendor list's size and date, the device-type rules' version, the IEEE
// registry's address (opened in the browser on a click) and the import of a vendor list with its progress
// and failure. It follows the manager's published fields.

#include "ui/screens/settings/system_pane.h"

#include <QPointer>

#include <QFileDialog>

namespace tc {

class DeviceDatabaseManager;
class DSButton;
class DSSpinner;
class DSText;
class DSUrlOpening;

class DeviceDatabasePane final : public SystemPane {
    Q_OBJECT
public:
    // `manager` may be null (the pane says the database is unavailable); `opener` opens the registry's address.
    DeviceDatabasePane(DeviceDatabaseManager* manager, DSUrlOpening& opener, QWidget* parent = nullptr);

    // Starts the import of the file at `path` (what the open dialog does when a file is chosen).
    void importVendorFile(const QString& path);
    // The import dialog while it is open (tests).
    QFileDialog* importDialog() const { return dialog_; }

protected:
    void refresh() override;

private:
    void openImportDialog();

    DeviceDatabaseManager* manager_;
    DSUrlOpening& opener_;
    DSText* vendorMeta_ = nullptr;
    DSText* rulesVersion_ = nullptr;
    DSText* error_ = nullptr;
    DSSpinner* spinner_ = nullptr;
    DSButton* getButton_ = nullptr;
    DSButton* importButton_ = nullptr;
    QPointer<QFileDialog> dialog_;
};

}  // namespace tc
