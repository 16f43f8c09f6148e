#pragma once

// The location database pane: which location and network-owner databases the GeoIP service has loaded, the
// import of a MaxMind DB file, the return to the shipped databases, and the credit line of the data's
// sources. The service is not observed: the pane reads it when it is made and again after each import and
// reset (the generation counter `geoRefresh` counts those rebuilds). File work runs on the service's queue.
// An import or reset that fails says why under the buttons until the next one starts.

#include "ui/screens/settings/system_pane.h"

#include <QPointer>

#include <optional>

#include <QFileDialog>

namespace tc {

class DSButton;
class DSText;
class GeoIPService;
class TesmirLogger;

class LocationDatabasePane final : public SystemPane {
    Q_OBJECT
public:
    // `service` may be null (the pane says the databases are unavailable). Import failures go to `logger`.
    LocationDatabasePane(GeoIPService* service, TesmirLogger& logger, QWidget* parent = nullptr);

    // Imports the file at `path` (what the open dialog does when a file is chosen).
    void importDatabaseFile(const QString& path);
    // Drops every imported file and returns to the shipped databases.
    void resetDatabases();

    // Bumped after every successful import and every reset; each bump reads the service again.
    int geoRefresh() const { return geoRefresh_; }
    // How many readings of the service arrived (tests wait for them).
    int readingsApplied() const { return readingsApplied_; }
    QFileDialog* importDialog() const { return dialog_; }
    // Why the last import or reset failed; none when it did not (or is still running).
    const std::optional<QString>& failure() const { return failure_; }

protected:
    void refresh() override;

private:
    struct Reading {
        std::optional<QString> locationType;
        std::optional<QString> asnType;
        QString attribution;
    };
    void readService();
    void openImportDialog();
    void showFailure(std::optional<QString> failure);

    GeoIPService* service_;
    TesmirLogger& logger_;
    Reading reading_;
    int geoRefresh_ = 0;
    int readingsApplied_ = 0;
    quint64 readGeneration_ = 0;
    DSText* locationValue_ = nullptr;
    DSText* asnValue_ = nullptr;
    DSText* credit_ = nullptr;
    QWidget* errorRow_ = nullptr;
    DSText* error_ = nullptr;
    std::optional<QString> failure_;
    QPointer<QFileDialog> dialog_;
};

}  // namespace tc
