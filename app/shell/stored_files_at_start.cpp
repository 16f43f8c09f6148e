#include "app/shell/stored_files_at_start.h"

#include "core/l10n.h"
#include "core/logger.h"
#include "core/reports.h"
#include "network/history/network_history_database.h"
#include "platform/defaults.h"
#include "platform/paths.h"

#include <QFileInfo>

namespace tc {

namespace {

// Far above what thirty days of hourly history take.
constexpr qint64 kMaxHistoryBytes = 512LL * 1024 * 1024;

}  // namespace

std::vector<StoredFile> applicationStoredFiles(const Paths& paths)
{
    std::vector<StoredFile> files = storedFilesIn(paths.reportsDir(), QStringLiteral(".json"), StoredFile::Kind::json,
                                                  ReportsFolder::kReportReadCap);
    if (!paths.logsFile().isEmpty())
        files.push_back({paths.logsFile(), StoredFile::Kind::json, TesmirLogger::maxFileBytes});
    if (!paths.appDataDir().isEmpty()) {
        files.push_back({paths.appDataDir() + QLatin1Char('/') + QLatin1String(NetworkHistoryDatabase::kFileName),
                         StoredFile::Kind::sqlite, kMaxHistoryBytes});
    }
    if (!paths.defaultsFile().isEmpty())
        files.push_back({paths.defaultsFile(), StoredFile::Kind::jsonObject, UserDefaults::kMaxFileBytes});
    return files;
}

std::vector<SetAsideFile> setAsideDamagedStoredFiles(const Paths& paths, qint64 nowSeconds)
{
    return setAsideDamagedFiles(applicationStoredFiles(paths), nowSeconds);
}

void reportStartupFindings(const std::vector<SetAsideFile>& setAside, const Paths& paths, TesmirLogger& logger)
{
    for (const SetAsideFile& file : setAside) {
        LogMetadata metadata{{QStringLiteral("file"), file.path}, {QStringLiteral("reason"), file.reason}};
        if (file.aside.isEmpty()) {
            logger.error(LogCategory::app, QStringLiteral("Damaged file could not be set aside"), std::nullopt,
                         metadata);
            continue;
        }
        metadata.insert({QStringLiteral("setAsideAs"), QFileInfo(file.aside).fileName()});
        logger.error(LogCategory::app, QStringLiteral("Damaged file set aside"), std::nullopt, metadata);
    }
    if (!paths.runtimeDirRefusal().isEmpty()) {
        logger.warning(LogCategory::lifecycle,
                       QStringLiteral("XDG_RUNTIME_DIR is not used; the instance and lock files are kept in %1")
                           .arg(paths.lockDir()),
                       LogMetadata{{QStringLiteral("reason"), paths.runtimeDirRefusal()}});
    }
}

SetAsideNotices setAsideNotices(const std::vector<SetAsideFile>& setAside)
{
    SetAsideNotices out;
    if (setAside.empty()) return out;
    out.title = L10n::string(QStringLiteral("shell.setAside.title"));
    out.message = L10n::string(QStringLiteral("shell.setAside.message"));
    for (const SetAsideFile& file : setAside) {
        if (file.aside.isEmpty()) {
            out.notices << L10n::format(QStringLiteral("shell.setAside.notMoved"),
                                        {L10n::arg(file.path), L10n::arg(file.reason)});
        } else {
            out.notices << L10n::format(
                QStringLiteral("shell.setAside.moved"),
                {L10n::arg(file.path), L10n::arg(file.reason), L10n::arg(QFileInfo(file.aside).fileName())});
        }
    }
    return out;
}

}  // namespace tc
