#pragma once

// The check of the application's stored files at start. A stored file that cannot be what it should be (not
// JSON, not a regular file, far too large, a damaged SQLite database) would otherwise be dropped by its loader
// without a word, and then overwritten. Each such file is renamed aside in its own folder, under a name that
// says why ("storage.json.not-json-1767225600"), so nothing the user made is lost, and the caller tells the user
// once: a file set aside is not found again at the next start.

#include <QString>

#include <optional>

#include <vector>

namespace tc {

struct StoredFile {
    enum class Kind {
        json,        // one JSON object or array
        jsonObject,  // one JSON object
        sqlite,      // an SQLite database (an empty file is a new, empty database)
    };
    QString path;
    Kind kind = Kind::json;
    qint64 maxBytes = 0;  // larger is damage
};

struct SetAsideFile {
    QString path;    // where it was
    QString aside;   // where it is now; empty when it could not be moved (then it stays where it was)
    QString reason;  // "it is not JSON (unexpected byte 0x6e at offset 2)", ...
};

// Why the file at `path` cannot serve as `file`, or empty when it can (or when it is missing). Never waits on
// a FIFO or device, never follows a link, reads at most maxBytes.
QString storedFileProblem(const StoredFile& file);

// Checks every file of `files` and renames each damaged one to "<path>.<why>-<unix seconds>" ("-2", "-3"... when
// that exists; an existing file is never replaced: platform/set_aside.h). Gives the files found damaged, in order.
std::vector<SetAsideFile> setAsideDamagedFiles(const std::vector<StoredFile>& files, qint64 nowSeconds);

// Every file directly in `folder` whose name ends in `suffix` (".json"), as stored files of `kind`. A folder that
// is a link, or missing, gives none.
std::vector<StoredFile> storedFilesIn(const QString& folder, const QString& suffix, StoredFile::Kind kind,
                                      qint64 maxBytes);

}  // namespace tc
