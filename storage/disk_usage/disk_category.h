#pragma once

// The ten disk categories of the disk-usage breakdown, their presentation (symbol, colour, clean-up safety) and
// the rules that sort a path into one of them.

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace tc {

class UserFolders;

enum class DiskCategory { apps, photos, media, documents, downloads, developer, mail, trash, system, other };

inline constexpr std::array<DiskCategory, 10> kAllDiskCategories{
    DiskCategory::apps,      DiskCategory::photos,    DiskCategory::media, DiskCategory::documents,
    DiskCategory::downloads, DiskCategory::developer, DiskCategory::mail,  DiskCategory::trash,
    DiskCategory::system,    DiskCategory::other};

// How freely a category's content may be cleaned up.
enum class DiskCategorySafety { safe, userReview, system };

// The raw value: the case name ("apps", "photos", ...).
QString rawValue(DiskCategory category);
// The category of an exact, case-sensitive raw value; none for any other text.
std::optional<DiskCategory> diskCategoryFromRaw(const QString& raw);

// The symbol name ("app.badge", ...), the RRGGBB colour code ("1565C0", ...) and the safety of a category.
QString diskCategoryIcon(DiskCategory category);
QString diskCategoryColor(DiskCategory category);
DiskCategorySafety diskCategorySafety(DiskCategory category);

// "safe", "userReview", "system".
QString rawValue(DiskCategorySafety safety);
// Localisation keys: "storage.cat.<raw>" and "storage.safety.<raw>".
QString diskCategoryNameKey(DiskCategory category);
QString diskSafetyLabelKey(DiskCategorySafety safety);
// The localised safety label (main thread: the localisation service is bound to it).
QString diskSafetyLabel(DiskCategorySafety safety);

// The 25 lowercased developer path fragments, in the order they are tested.
const std::array<QString, 25>& developerPathMarkers();

// The category of an absolute path (any letter case) given the user's home path already lowercased and without a
// trailing separator; none when no rule holds (the scanner then uses the containing folder's category).
// The rules are plain prefix/suffix/substring tests on the Unicode-lowercased path, tried in a fixed order; the
// user's folders (`userFolders`, user_folders.h: any language, moved ones too) are tried where the default names
// of those folders are.
std::optional<DiskCategory> categoryForPath(const QString& path, const QString& lowercasedHome,
                                            const UserFolders* userFolders = nullptr);
// The same for a path that is already lowercased.
std::optional<DiskCategory> categoryForLowercasedPath(const QString& lowercasedPath, const QString& lowercasedHome,
                                                      const UserFolders* userFolders = nullptr);
// The same rules on the UTF-8 bytes of the lowercased path and home (the scanner's hot path). Every fixed rule tests
// ASCII text only, so for a path that is all ASCII, lowercasing its bytes letter by letter gives the same answer.
std::optional<DiskCategory> categoryForLowercasedUtf8(std::string_view lowercasedPath, std::string_view lowercasedHome,
                                                      const UserFolders* userFolders = nullptr);

// Whether the breakdown's largest-folders and largest-files lists may offer an item for the Trash: never the
// Trash itself or anything in it, never the home folder or a folder above it, and never as a whole the folders
// that hold every application's settings, data and caches (~/.config, ~/.local, ~/.local/share, ~/.local/state,
// ~/.cache, ~/Library), nor anything the package systems installed (/usr, /opt, the Flatpak and Snap
// installations). Compared without letter case, like the category rules.
bool mayOfferForTrash(const QString& path, const QString& lowercasedHome);

}  // namespace tc
