#include "core/stored_files.h"

#include "core/json_syntax.h"
#include "platform/path_text.h"
#include "platform/set_aside.h"
#include "platform/unique_fd.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {

namespace {

struct Problem {
    const char* tag = nullptr;  // in the name of the file set aside
    QString text;
};

QString sizeText(qint64 bytes) { return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024)); }

std::optional<Problem> jsonProblem(int fd, qint64 size, bool objectOnly)
{
    json::SyntaxCheck check;
    char buffer[65536];
    char first = 0;  // the first byte of the text that is not white space
    for (qint64 offset = 0; offset < size;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;  // an I/O error says nothing of the content: leave the file to its loader
        if (n == 0) break;
        for (ssize_t i = 0; i < n && !first; ++i)
            if (!std::strchr(" \t\r\n", buffer[i])) first = buffer[i];
        check.feed(buffer, std::size_t(n));
        offset += n;
    }
    if (auto problem = check.finish()) return Problem{"not-json", QStringLiteral("it is not JSON (%1)").arg(*problem)};
    if (objectOnly && first != '{') return Problem{"not-json", QStringLiteral("it is not a JSON object")};
    return std::nullopt;
}

std::optional<Problem> sqliteProblem(const QString& path, qint64 size)
{
    if (size == 0) return std::nullopt;  // SQLite makes its database in an empty file
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(pathBytes(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    QString detail;
    bool damaged = false;
    if (rc == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                const QString result = text ? QString::fromUtf8(text) : QString();
                if (result != QLatin1String("ok")) {
                    damaged = true;
                    detail = result.left(200);
                }
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
    }
    // Only the answers that speak of the content count: a busy or locked database, or one with a journal still to
    // roll back, is the loader's business.
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        damaged = true;
        detail = QString::fromUtf8(sqlite3_errstr(rc));
    }
    sqlite3_close(db);
    if (!damaged) return std::nullopt;
    return Problem{"damaged-sqlite", QStringLiteral("it is a damaged SQLite database (%1)").arg(detail)};
}

std::optional<Problem> problemOf(const StoredFile& file)
{
    const QByteArray native = pathBytes(file.path);
    struct stat st {};
    if (file.path.isEmpty() || ::lstat(native.constData(), &st) != 0) return std::nullopt;  // missing: nothing to say
    if (S_ISLNK(st.st_mode)) return Problem{"link", QStringLiteral("it is a symbolic link")};
    if (S_ISDIR(st.st_mode)) return Problem{"folder", QStringLiteral("it is a folder")};
    if (!S_ISREG(st.st_mode)) return Problem{"not-a-file", QStringLiteral("it is not a regular file")};
    if (st.st_size > file.maxBytes)
        return Problem{"too-large",
                       QStringLiteral("it is larger than %1 (%2)").arg(sizeText(file.maxBytes), sizeText(st.st_size))};
    const UniqueFd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return std::nullopt;  // replaced
    switch (file.kind) {
    case StoredFile::Kind::json: return jsonProblem(fd.get(), opened.st_size, false);
    case StoredFile::Kind::jsonObject: return jsonProblem(fd.get(), opened.st_size, true);
    case StoredFile::Kind::sqlite: return sqliteProblem(file.path, opened.st_size);
    }
    return std::nullopt;
}

}  // namespace

QString storedFileProblem(const StoredFile& file)
{
    const auto problem = problemOf(file);
    return problem ? problem->text : QString();
}

std::vector<SetAsideFile> setAsideDamagedFiles(const std::vector<StoredFile>& files, qint64 nowSeconds)
{
    std::vector<SetAsideFile> out;
    for (const StoredFile& file : files) {
        const auto problem = problemOf(file);
        if (!problem) continue;
        out.push_back({file.path, moveAside(file.path, QLatin1String(problem->tag), nowSeconds), problem->text});
    }
    return out;
}

std::vector<StoredFile> storedFilesIn(const QString& folder, const QString& suffix, StoredFile::Kind kind,
                                      qint64 maxBytes)
{
    std::vector<StoredFile> out;
    if (folder.isEmpty()) return out;
    const int fd = ::open(pathBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return out;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return out;
    }
    std::vector<QString> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = pathText(std::string_view(entry->d_name));
        // Hidden names are the temporary files of writes in progress.
        if (name.startsWith(QLatin1Char('.')) || !name.endsWith(suffix)) continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const QString& name : names) out.push_back({folder + QLatin1Char('/') + name, kind, maxBytes});
    return out;
}

}  // namespace tc
