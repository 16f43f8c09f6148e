#include "app/shell/stored_files_at_start.h"

#include "core/l10n.h"
#include "core/logger.h"
#include "core/reports.h"
#include "network/history/network_history_database.h"
#include "platform/defaults.h"
#include "platform/paths.h"

#include <QFileInfo>

#include <algorithm>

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
    // Each of the first few by name; a burst of them (thousands of damaged reports) in one entry, so the log and its
    // file do not grow with it.
    const qsizetype named = std::min<qsizetype>(qsizetype(setAside.size()), kLoggedSetAsideFiles);
    for (qsizetype i = 0; i < named; ++i) {
        const SetAsideFile& file = setAside[size_t(i)];
        LogMetadata metadata{{QStringLiteral("file"), file.path}, {QStringLiteral("reason"), file.reason}};
        if (file.aside.isEmpty()) {
            logger.error(LogCategory::app, QStringLiteral("Damaged file could not be set aside"), std::nullopt,
                         metadata);
            continue;
        }
        metadata.insert({QStringLiteral("setAsideAs"), QFileInfo(file.aside).fileName()});
        logger.error(LogCategory::app, QStringLiteral("Damaged file set aside"), std::nullopt, metadata);
    }
    if (qsizetype(setAside.size()) > named) {
        qsizetype notMoved = 0;
        for (size_t i = size_t(named); i < setAside.size(); ++i) notMoved += setAside[i].aside.isEmpty() ? 1 : 0;
        logger.error(LogCategory::app, QStringLiteral("More damaged files set aside"), std::nullopt,
                     LogMetadata{{QStringLiteral("count"), QString::number(qsizetype(setAside.size()) - named)},
                                 {QStringLiteral("notMoved"), QString::number(notMoved)}});
    }
    if (!paths.runtimeDirRefusal().isEmpty()) {
        logger.warning(LogCategory::lifecycle,
                       QStringLiteral("XDG_RUNTIME_DIR is not used; the instance and lock files are kept in %1")
                           .arg(paths.lockDir()),
                       LogMetadata{{QStringLiteral("reason"), paths.runtimeDirRefusal()}});
    }
    if (!paths.stateHomeRefusal().isEmpty()) {
        logger.warning(LogCategory::lifecycle,
                       QStringLiteral("The state folder is not used; the lock files are kept in %1")
                           .arg(paths.lockDir().isEmpty() ? QStringLiteral("no folder") : paths.lockDir()),
                       LogMetadata{{QStringLiteral("reason"), paths.stateHomeRefusal()}});
    }
}

SetAsideNotices setAsideNotices(const std::vector<SetAsideFile>& setAside)
{
    SetAsideNotices out;
    if (setAside.empty()) return out;
    out.title = L10n::string(QStringLiteral("shell.setAside.title"));
    out.message = L10n::string(QStringLiteral("shell.setAside.message"));
    const qsizetype named = std::min<qsizetype>(qsizetype(setAside.size()), kNamedSetAsideFiles);
    for (qsizetype i = 0; i < named; ++i) {
        const SetAsideFile& file = setAside[size_t(i)];
        if (file.aside.isEmpty()) {
            out.notices << L10n::format(QStringLiteral("shell.setAside.notMoved"),
                                        {L10n::arg(file.path), L10n::arg(file.reason)});
        } else {
            out.notices << L10n::format(
                QStringLiteral("shell.setAside.moved"),
                {L10n::arg(file.path), L10n::arg(file.reason), L10n::arg(QFileInfo(file.aside).fileName())});
        }
    }
    out.more = qsizetype(setAside.size()) - named;
    if (out.more > 0)
        out.notices << L10n::format(QStringLiteral("shell.setAside.more"), {L10n::arg(QString::number(out.more))});
    return out;
}

}  // namespace tc
