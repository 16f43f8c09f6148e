#pragma once

// The built-in catalogue of 29 applications and games with their published requirements. Compiled in; never
// loaded, edited or stored.

#include "compatibility/compat_records.h"

#include <QString>

#include <optional>
#include <vector>

namespace tc {

// The catalogue's date: "2026-06".
extern const QString softwareCatalogDate;

// The 29 rows in catalogue order, their notes and expected performance in English (the catalogue as data).
const std::vector<SoftwareRequirements>& softwareCatalog();

// The row whose normalised name equals normalizeSoftwareName(name); else the first row (in catalogue order) whose
// normalised name contains the key or is contained in it; none for a blank name or no match. Its notes and expected
// performance are in the interface language, as is every row below.
std::optional<SoftwareRequirements> lookupSoftwareRequirements(const QString& name);

// The rows of one category, in catalogue order.
std::vector<SoftwareRequirements> catalogEntries(SoftwareCategory category);

// The categories with at least one row, in declaration order.
std::vector<SoftwareCategory> categoriesWithCatalogEntries();

}  // namespace tc
