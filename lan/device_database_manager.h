#pragma once

// The device database's manager, bound to the main thread: loads the vendor list and the device-type
// rules in the background shortly after launch, imports a vendor list the user picked (the IEEE oui.csv,
// or a list in our own form), and publishes what the settings screen shows. Nothing is ever downloaded:
// ieeeOUIURL is only offered to the user to open in the browser.
//
// Files: <data home>/TesmirControl/DeviceDB/oui.txt and oui.date (folder made 0700 when needed, every
// write atomic); the shipped oui.txt and device-types.json are resources.

#include "platform/async.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace tc {

class Clock;
class DeviceDB;
class JobCenter;

struct DeviceDatabaseLocations {
    QString folder;  // the DeviceDB folder; empty: there is none
    QString bundledVendorList = QStringLiteral(":/devicedb/oui.txt");
    QString bundledTypeRules = QStringLiteral(":/devicedb/device-types.json");

    // The folder below this process's data home, and the shipped resources.
    static DeviceDatabaseLocations system();
};

class DeviceDatabaseManager : public QObject {
    Q_OBJECT
public:
    // The refusals and failures of an import, as shown (interface language).
    static QString unreadableFileError();
    static QString notIEEEListError();
    static QString notSavedError();
    static QString notRegularFileError();  // a FIFO, device, socket or folder
    static QString tooLargeError();        // larger than kMaxImportBytes
    static QString cancelledError();
    // The largest vendor list an import reads (the IEEE list is about 6 MB).
    static constexpr qint64 kMaxImportBytes = 64 * 1024 * 1024;

    DeviceDatabaseManager(DeviceDB& db, JobCenter& jobs, const Clock& clock, DeviceDatabaseLocations locations,
                          QObject* parent = nullptr);

    // The shared manager (shared database, job centre and clock, system locations), made on first use on
    // the main thread and never released.
    static DeviceDatabaseManager& shared();

    // The public registry's CSV download, offered to the user; never fetched by the program.
    static QUrl ieeeOUIURL();

    int ouiVendorCount() const { return ouiVendorCount_; }
    const QString& ouiUpdatedDate() const { return ouiUpdatedDate_; }
    const QString& typeRulesVersion() const { return typeRulesVersion_; }
    bool isUpdatingOUI() const { return isUpdatingOUI_; }
    const std::optional<QString>& lastUpdateError() const { return lastUpdateError_; }

    // Starts the load as a job ("jobs.loadDeviceDB", kind other) and returns at once: the vendor list from
    // the folder's oui.txt (date label from oui.date, else "updated"), else the shipped one ("bundled"), and
    // the shipped rules when they decode. The published fields change on the main thread when it ends.
    TaskHandle<void> loadInBackground();

    // Imports the file at `path` as a job ("Importing vendor database", kind other); returns when the list is
    // stored or refused. Does nothing while another import runs. Only a regular file of at most kMaxImportBytes
    // is read: it is opened without blocking and checked by fstat (a FIFO or device never hangs the import), read
    // in pieces that each ask the job's cancel probe. A refusal says why (notRegularFileError(), tooLargeError(),
    // unreadableFileError() with the system's reason, cancelledError()) and leaves the next import possible. A list
    // with 1,000 distinct keys or fewer is refused; otherwise it is written to oui.txt and today's date to oui.date,
    // installed and published as "<date> (imported)". A failed write leaves the list installed for this run and
    // sets notSavedError().
    Task<void> importVendorList(QString path);

signals:
    // After every change of the published fields.
    void changed();

private:
    DeviceDB& db_;
    JobCenter& jobs_;
    const Clock& clock_;
    DeviceDatabaseLocations locations_;

    int ouiVendorCount_ = 0;
    QString ouiUpdatedDate_ = QStringLiteral("bundled");
    QString typeRulesVersion_ = QStringLiteral("\u2014");
    bool isUpdatingOUI_ = false;
    std::optional<QString> lastUpdateError_;
};

}  // namespace tc
