#pragma once

// Country, city, coordinates and network owner of an IP address, from MaxMind DB files: a location database
// (country or city data) and an ASN database. Files in the Geo folder (user imports, or files the user put
// there) take precedence over the databases shipped with the program.
//
// Files are checked before they are used: only a regular file of at most kMaxDatabaseBytes is read (opened
// without blocking, so a FIFO or a device never hangs the service), it must open, and every data record its
// search tree leads to must decode within the reader's lookup budget (MaxMindDBReader::checkEveryRecord), so
// that no address meets damage or an expensive record later. An import that fails the check never reaches the Geo folder; a file in the
// folder that fails it is renamed to "<name>.rejected-<unix seconds>" (kSetAsideTag; "-2", "-3"... when taken, never over an earlier one; so it is not tried again at every start) and the
// reason is logged.
//
// Threads: lookups may come from any thread; the lock guards the two slots and the cache and is never held
// while files are read or readers built (reload reads and opens outside it and swaps the result in under
// it). Import, removal and loading touch files: callers on the main thread use `perform`, which runs work on
// the service's serial queue and hands the result back on the main thread.

#include "core/looked_up_text.h"
#include "network/geo/maxmind_db_reader.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace tc {

class SerialQueue;

struct GeoInfo {
    std::optional<QString> countryCode;
    std::optional<QString> countryName;
    std::optional<QString> city;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<quint64> asn;
    std::optional<QString> asnOrg;

    bool operator==(const GeoInfo&) const = default;
    // What a lookup reports: a record with a country code, a city or an AS number.
    bool isUseful() const { return countryCode || city || asn; }
};

// Why an import failed: the reader's error (unreadable, metadataNotFound, ...) or a file operation's.
struct GeoImportError {
    std::optional<MMDBError> mmdb;
    LookedUpText message;  // what went wrong in words (why a file is unreadable, a file operation's error), or empty
    // The reader error's description, then the message: in English (the log) and in the interface language (the
    // screen).
    QString description() const;
    QString shownDescription() const;
};

class GeoIPService {
public:
    // The shipped databases' file names in the data folder.
    static constexpr const char* kShippedLocationFile = "dbip-country-lite.mmdb";
    static constexpr const char* kShippedASNFile = "dbip-asn-lite.mmdb";
    // Database files larger than this are refused before anything is read.
    static constexpr qint64 kMaxDatabaseBytes = qint64(512) << 20;
    // Appended to the name of a Geo folder file that fails its check.
    static constexpr const char* kSetAsideTag = "rejected";  // "<file>.rejected-<unix seconds>[-<n>]"

    // A service reading imported files from `geoDir` (made 0700 when missing) and shipped ones from
    // `dataDir`. Nothing is loaded until reload() runs.
    GeoIPService(QString geoDir, QString dataDir);
    ~GeoIPService();
    GeoIPService(const GeoIPService&) = delete;
    GeoIPService& operator=(const GeoIPService&) = delete;

    // The service of the application's Geo folder and its shipped data folder, made on first
    // use; its first load runs on its queue.
    static GeoIPService& shared();
    // <application data>/Geo, else <private temporary folder>/TesmirControl/Geo.
    static QString defaultGeoDir();
    // The shipped "geoip" folder: <prefix>/share/tesmircontrol/geoip for the installed program, else the one
    // beside the executable (a build tree).
    static QString defaultDataDir();

    std::optional<GeoInfo> lookup(const QString& address);
    // Checks the file, then writes the checked contents to imported-asn.mmdb or imported-location.mmdb in the
    // Geo folder (atomically) and reloads.
    std::optional<GeoImportError> importDatabase(const QString& path);
    // Empties the Geo folder and reloads. What could not be removed, and why (the first such entry); none when
    // everything went.
    std::optional<LookedUpText> removeImportedDatabases();
    QString attributionText();
    void reload();

    std::optional<QString> locationDBType();
    std::optional<QString> asnDBType();
    QString geoDir() const { return geoDir_; }
    std::size_t cacheSize();
    // Files checked in full so far (a file that passed before and has not changed is opened without it).
    std::uint64_t fullChecks();

    // What identifies one version of a file: its device and inode, size, and change and modification times.
    struct FileStamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    // Runs work(service) on the service's queue, then done(result) on the main thread.
    template <class R> void perform(std::function<R(GeoIPService&)> work, std::function<void(R)> done);
    void performVoid(std::function<void(GeoIPService&)> work, std::function<void()> done);

private:
    static void deliver(std::function<void()> fn);
    void enqueue(std::function<void()> fn);
    std::variant<std::shared_ptr<const MaxMindDBReader>, GeoImportError> openChecked(const QString& path);
    QString checkedListPath() const;
    void loadCheckedList();        // under checkedLock_
    void saveCheckedList() const;  // under checkedLock_

    // The files that passed the check: where, which version, and the hash of their content. Kept in the Geo
    // folder (".checked.json") so that a start re-checks nothing that did not change.
    struct CheckedFile {
        QString path;
        FileStamp stamp;
        QByteArray sha256;
    };

    const QString geoDir_;
    const QString dataDir_;
    std::mutex lock_;
    std::shared_ptr<const MaxMindDBReader> locationDB_;
    std::shared_ptr<const MaxMindDBReader> asnDB_;
    std::optional<QString> locationDBType_;
    std::optional<QString> asnDBType_;
    std::map<QString, GeoInfo> cache_;
    std::mutex checkedLock_;
    bool checkedLoaded_ = false;
    std::vector<CheckedFile> checked_;
    std::uint64_t fullChecks_ = 0;
    std::unique_ptr<SerialQueue> queue_;
};

template <class R> void GeoIPService::perform(std::function<R(GeoIPService&)> work, std::function<void(R)> done)
{
    enqueue([this, work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<R>(work(*this));
        if (done) deliver([done = std::move(done), result] { done(std::move(*result)); });
    });
}

}  // namespace tc
