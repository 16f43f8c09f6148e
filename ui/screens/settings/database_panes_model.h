#pragma once

// Texts of the device database and location database panes, without widgets.

#include <QString>

#include <optional>

namespace tc::database_panes {

// "settings.deviceDB.vendorMeta" with the vendor count and the list's date label.
QString vendorMetaText(int vendorCount, const QString& updatedDate);
// "settings.deviceDB.version" with the rules' version.
QString rulesVersionText(const QString& version);

// A database row's value: the type as the service holds it, else "settings.geoDatabase.none".
QString databaseTypeText(const std::optional<QString>& type);

// The dialogs' filters.
QString vendorListFilter();   // CSV, text, any file
QString geoDatabaseFilter();  // MMDB, any file

}  // namespace tc::database_panes
