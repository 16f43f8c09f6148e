#include "ui/screens/settings/database_panes_model.h"

#include "core/l10n.h"

namespace tc::database_panes {

QString vendorMetaText(int vendorCount, const QString& updatedDate)
{
    return L10n::format(QStringLiteral("settings.deviceDB.vendorMeta"),
                        {L10n::arg(vendorCount), L10n::arg(updatedDate)});
}

QString rulesVersionText(const QString& version)
{
    return L10n::format(QStringLiteral("settings.deviceDB.version"), {L10n::arg(version)});
}

QString databaseTypeText(const std::optional<QString>& type)
{
    if (type) return *type;
    return L10n::format(QStringLiteral("settings.geoDatabase.none"), {});
}

namespace {

// A filter of the file dialog: the shown name with the patterns, which stay as they are.
QString nameFilter(const QString& name, const char* patterns)
{
    return name + QStringLiteral(" (") + QString::fromLatin1(patterns) + u')';
}

QString allFilesFilter() { return nameFilter(L10n::string(QStringLiteral("settings.fileFilter.allFiles")), "*"); }

}  // namespace

QString vendorListFilter()
{
    return nameFilter(QStringLiteral("CSV"), "*.csv") + QStringLiteral(";;") +
           nameFilter(L10n::string(QStringLiteral("settings.fileFilter.text")), "*.txt") + QStringLiteral(";;") +
           allFilesFilter();
}

QString geoDatabaseFilter()
{
    return nameFilter(QStringLiteral("MMDB"), "*.mmdb") + QStringLiteral(";;") + allFilesFilter();
}

}  // namespace tc::database_panes
