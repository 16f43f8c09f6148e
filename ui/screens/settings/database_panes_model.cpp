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

QString vendorListFilter() { return QStringLiteral("CSV (*.csv);;Text (*.txt);;All files (*)"); }

QString geoDatabaseFilter() { return QStringLiteral("MMDB (*.mmdb);;All files (*)"); }

}  // namespace tc::database_panes
