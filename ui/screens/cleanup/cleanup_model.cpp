#include "ui/screens/cleanup/cleanup_model.h"

#include "core/format.h"
#include "platform/path_text.h"
#include "core/l10n.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <set>

namespace tc::cleanup_screens {

namespace {
QString key(const char* k) { return QString::fromLatin1(k); }
}  // namespace

// ---- Shared ----

StatusLine statusLine(const QString& prefix, const StatusInputs& in)
{
    if (in.isScanning) return {true, L10n::string(QStringLiteral("status.scanning")), false, {}};
    if (in.scanError) return {false, *in.scanError, true, {}};
    if (!in.trashFailures.empty()) {
        std::vector<TrashFailure> shown = in.trashFailures;
        for (TrashFailure& f : shown) f.name = displayPath(f.name, in.home);
        // The line may be cut where the window is narrow: the wrapped detail says it whole.
        const QString count = L10n::format(prefix + QStringLiteral(".trashFailed"), {L10n::arg(qint64(shown.size()))});
        return {false, count, true, count + QStringLiteral(": ") + failureList(shown)};
    }
    if (in.lastScanText)
        return {false, L10n::format(prefix + QStringLiteral(".updatedAt"), {L10n::arg(*in.lastScanText)}), false, {}};
    return {false, L10n::string(prefix + QStringLiteral(".notScanned")), false, {}};
}

// ---- Leftovers ----

LeftoverSections leftoverSections(bool hasResult, bool isScanning, qint64 visibleTotal, bool hasVisibleGroups,
                                  bool hasSelection)
{
    LeftoverSections s;
    s.summary = hasResult && visibleTotal > 0;
    s.selectionBar = hasSelection;
    s.scanningCard = isScanning || !hasResult;
    s.groupList = hasResult && hasVisibleGroups;
    s.emptyState = hasResult && !hasVisibleGroups && !isScanning;
    return s;
}

bool settingsDiffer(const LeftoverScanSettings& settings) { return !(settings == LeftoverScanSettings::defaults()); }

SelectionState selectionState(const std::vector<OrphanLeftover>& items, const LeftoverSet& selected)
{
    std::size_t in = 0;
    for (const OrphanLeftover& item : items) in += selected.count(item);
    if (in == items.size()) return SelectionState::all;
    return in == 0 ? SelectionState::none : SelectionState::some;
}

QString selectionSymbol(SelectionState state)
{
    switch (state) {
    case SelectionState::all: return QStringLiteral("checkmark.circle.fill");
    case SelectionState::some: return QStringLiteral("minus.circle.fill");
    case SelectionState::none: break;
    }
    return QStringLiteral("circle");
}

qint64 selectedSize(const LeftoverSet& selected)
{
    qint64 total = 0;
    for (const OrphanLeftover& item : selected) {
        const qint64 size = std::max<qint64>(0, item.sizeBytes);
        total = size > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max() : total + size;
    }
    return total;
}

QString capitalizeWords(const QString& text)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& w : words)
        if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QString leftoverDeletionMessage(const std::vector<OrphanLeftover>& helpers)
{
    if (helpers.empty()) return L10n::string(key("leftovers.deleteHelperDataFallback"));
    QStringList names;
    for (const OrphanLeftover& item : helpers) {
        const QStringList parts = item.classification.parentBundleId.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        if (parts.isEmpty()) continue;
        const QString name = capitalizeWords(parts.last());
        if (!names.contains(name)) names.push_back(name);
    }
    return L10n::format(key("leftovers.deleteHelperDataMsg"),
                        {L10n::arg(qint64(helpers.size())), L10n::arg(names.join(QStringLiteral(", ")))});
}

std::pair<QString, QString> riskyDeletionTexts(const std::vector<OrphanLeftover>& helpers,
                                               const std::vector<OrphanLeftover>& programData)
{
    if (programData.empty())
        return {L10n::string(key("leftovers.deleteHelperDataQ")), leftoverDeletionMessage(helpers)};
    QStringList names;
    for (const OrphanLeftover& item : programData) {
        const QString name = item.appName();
        if (!names.contains(name)) names.push_back(name);
    }
    QString message =
        L10n::format(key("leftovers.deleteProgramDataMsg"),
                     {L10n::arg(qint64(programData.size())), L10n::arg(names.join(QStringLiteral(", ")))});
    if (!helpers.empty()) message += QLatin1Char(' ') + leftoverDeletionMessage(helpers);
    return {L10n::string(key("leftovers.deleteProgramDataQ")), message};
}

QString namedItems(QStringList paths, const QString& home, int shown)
{
    std::sort(paths.begin(), paths.end());
    QStringList names;
    for (qsizetype i = 0; i < paths.size() && i < shown; ++i) names << displayPath(paths[i], home);
    const QString list = names.join(QStringLiteral(", "));
    const qint64 more = qint64(paths.size()) - qint64(names.size());
    if (more <= 0) return list;
    return L10n::format(key("cleanup.namedItemsMore"), {L10n::arg(more), L10n::arg(list)});
}

std::pair<QString, QString> leftoverDeleteConfirmation(const LeftoverSet& selected, const QString& home)
{
    const qint64 count = qint64(selected.size());
    QStringList paths;
    for (const OrphanLeftover& l : selected) paths << l.path;
    return {L10n::format(key("leftovers.deleteConfirmTitle"), {L10n::arg(count)}),
            L10n::format(key("leftovers.deleteConfirmMsg"),
                         {L10n::arg(count), L10n::arg(fmt::byteCount(selectedSize(selected)))}) +
                QStringLiteral("\n\n") + namedItems(paths, home)};
}

QString filterLabel(MinimumSizeFilter size) { return shownLabel(size); }
QString filterLabel(RecencyFilter recency) { return shownLabel(recency); }

QString emptyStateMessage(MinimumSizeFilter size, RecencyFilter recency)
{
    const qint64 days = maximumAgeSeconds(recency).value_or(0) / 86400;
    const bool anySize = size == MinimumSizeFilter::none;
    const bool anyTime = recency == RecencyFilter::anyTime;
    if (anySize && anyTime) return L10n::string(key("leftovers.noOrphanedDataFound"));
    if (anyTime) return L10n::format(key("leftovers.noOrphanedAboveSizeOnly"), {L10n::arg(rawValue(size))});
    if (anySize) return L10n::format(key("leftovers.noOrphanedOlderThan"), {L10n::arg(days)});
    return L10n::format(key("leftovers.noOrphanedAboveSize"), {L10n::arg(rawValue(size)), L10n::arg(days)});
}

QString leftoverGroupName(const LeftoverGroup& group)
{
    return group.items.empty() ? group.bundleId : group.items.front().appName();
}

QString relativeAge(const QDateTime& date, const QDateTime& now)
{
    const qint64 s = date.secsTo(now);
    if (const qint64 years = s / 31'536'000; years >= 1)
        return L10n::format(key("leftovers.yearsAgo"), {L10n::arg(years)});
    if (const qint64 months = s / 2'592'000; months >= 1)
        return L10n::format(key("leftovers.monthsAgo"), {L10n::arg(months)});
    if (const qint64 days = s / 86'400; days >= 1) return L10n::format(key("leftovers.daysAgo"), {L10n::arg(days)});
    return L10n::string(key("leftovers.recently"));
}

LocationInfo locationInfo(LeftoverLocationType type)
{
    const auto text = [](const char* k) { return L10n::string(key(k)); };
    const QString review = text("leftovers.locationDesc.review");
    const QString safe = text("leftovers.locationDesc.safe");
    const QString reviewBadge = text("safety.review");
    const QString safeBadge = text("safety.safe");
    switch (type) {
    // The locations where a Linux program leaves data carry the names of those folders' roles: application data
    // (~/.local/share), settings (~/.config), caches (~/.cache), and the per-application folders of Flatpak and
    // Snap (containers).
    case LeftoverLocationType::applicationSupport:
        return {QStringLiteral("folder.fill"), text("cleanable.appData"), reviewBadge, palette::orange, review};
    case LeftoverLocationType::preferences:  // needsManualReview
        return {QStringLiteral("gearshape.fill"), text("leftovers.location.preferences"), text("leftovers.badge.manual"),
                palette::red, text("leftovers.locationDesc.preferences")};
    case LeftoverLocationType::caches:
        return {QStringLiteral("archivebox.fill"), text("cleanable.caches"), safeBadge, palette::green, safe};
    case LeftoverLocationType::containers:
        return {QStringLiteral("shippingbox.fill"), text("leftovers.location.containers"), reviewBadge,
                palette::orange, review};
    // The kinds below are found by no scan here; a report of an older version may still hold them.
    case LeftoverLocationType::savedState:
        return {QStringLiteral("doc.fill"), text("leftovers.location.savedState"), safeBadge, palette::green, safe};
    case LeftoverLocationType::httpStorages:
        return {QStringLiteral("network"), text("leftovers.location.httpStorages"), safeBadge, palette::green, safe};
    case LeftoverLocationType::logs:
        return {QStringLiteral("doc.text.fill"), text("cleanable.logs"), safeBadge, palette::green, safe};
    case LeftoverLocationType::crashReporter:
        return {QStringLiteral("exclamationmark.triangle.fill"), text("leftovers.location.crashReporter"), reviewBadge,
                palette::orange, review};
    }
    return {};
}

QString unjudgedNote(const std::vector<QString>& systems)
{
    QStringList sentences;
    for (const char* system : {"dpkg", "flatpak", "snap"}) {
        if (std::find(systems.begin(), systems.end(), QLatin1String(system)) != systems.end())
            sentences << L10n::string(QStringLiteral("leftovers.unjudged.") + QLatin1String(system));
    }
    return sentences.join(QLatin1Char(' '));
}

bool isDefaultPrefix(const QString& prefix)
{
    return LeftoverScanSettings::defaults().excludedPrefixes.contains(prefix, Qt::CaseSensitive);
}

bool isDefaultSuffix(const QString& suffix)
{
    return LeftoverScanSettings::defaults().helperSuffixes.contains(suffix, Qt::CaseSensitive);
}

std::vector<std::pair<QString, QString>> brandRows(const std::map<QString, QStringList>& variations)
{
    // QString's operator< compares UTF-16 code units; sort by code points explicitly.
    std::vector<std::pair<QString, QString>> rows;
    for (const auto& [k, v] : variations) rows.emplace_back(k, v.join(QStringLiteral(", ")));
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        const QList<uint> ua = a.first.toUcs4();
        const QList<uint> ub = b.first.toUcs4();
        return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
    });
    return rows;
}

// ---- Duplicates ----

DuplicateSections duplicateSections(bool hasResult, bool isScanning, bool hasGroups)
{
    DuplicateSections s;
    s.summary = hasResult;
    s.scanningCard = isScanning || !hasResult;
    s.groupList = hasGroups;
    s.emptyState = hasResult && !hasGroups && !isScanning;
    return s;
}

SummaryActions summaryActions(bool hasSelection, bool hasGroups)
{
    if (hasSelection) return SummaryActions::clearAndRemove;
    return hasGroups ? SummaryActions::selectAllSafe : SummaryActions::none;
}

DuplicateSet toggledSelection(const DuplicateSet& selected, const DuplicateFile& file)
{
    DuplicateSet next = selected;
    if (file.fileType != DuplicateFileType::regular) return next;
    if (next.erase(file) == 0) next.insert(file);
    return next;
}

bool isKeeper(const DuplicateGroup& group, const DuplicateFile& file, const KeepPlaces& places)
{
    const std::optional<DuplicateFile> keep = group.suggestedKeep(places);
    return keep && keep->id == file.id;
}

QString folderName(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts.at(parts.size() - 2) : QString();
}

std::optional<QString> fileTypeNote(DuplicateFileType type)
{
    switch (type) {
    case DuplicateFileType::regular: return std::nullopt;
    case DuplicateFileType::symlink: return L10n::string(key("duplicates.fileType.symlink"));
    case DuplicateFileType::hardlink: return L10n::string(key("duplicates.fileType.hardlink"));
    case DuplicateFileType::apfsClone: return L10n::string(key("duplicates.fileType.apfsClone"));
    case DuplicateFileType::package: return L10n::string(key("duplicates.fileType.package"));
    }
    return std::nullopt;
}

QString groupTitle(const DuplicateGroup& group)
{
    return group.files.empty() ? L10n::string(key("duplicates.unknown")) : shownPath(group.files.front().name);
}

qint64 selectedSize(const DuplicateSet& selected)
{
    qint64 total = 0;
    for (const DuplicateFile& f : selected) {
        const qint64 size = std::max<qint64>(0, f.sizeBytes);
        total = size > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max() : total + size;
    }
    return total;
}

std::pair<QString, QString> duplicateDeleteConfirmation(const DuplicateSet& selected, const QString& home)
{
    const qint64 count = qint64(selected.size());
    QStringList paths;
    for (const DuplicateFile& f : selected) paths << f.path;
    return {L10n::format(key("duplicates.deleteConfirmTitle"), {L10n::arg(count)}),
            L10n::format(key("duplicates.deleteConfirmMsg"),
                         {L10n::arg(count), L10n::arg(fmt::byteCount(selectedSize(selected)))}) +
                QStringLiteral("\n\n") + namedItems(paths, home)};
}

FileIcon fileIconFor(const QString& filename)
{
    const int dot = filename.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : filename.mid(dot + 1).toLower();
    struct Row {
        std::initializer_list<const char*> exts;
        const char* symbol;
        QColor color;
    };
    const Row rows[] = {
        {{"pdf"}, "doc.fill", palette::red},
        {{"jpg", "jpeg", "png", "gif", "heic"}, "photo.fill", palette::green},
        {{"mp4", "mov", "avi"}, "film", palette::purple},
        {{"mp3", "wav", "m4a", "aac"}, "music.note", palette::pink},
        {{"zip", "rar", "7z"}, "doc.zipper", palette::gray},
        {{"doc", "docx"}, "doc.text.fill", palette::blue},
        {{"xls", "xlsx"}, "tablecells.fill", palette::green},
        {{"ppt", "pptx"}, "rectangle.fill.on.rectangle.fill", palette::orange},
    };
    if (!ext.isEmpty())
        for (const Row& row : rows)
            for (const char* e : row.exts)
                if (ext == QLatin1String(e)) return {QString::fromLatin1(row.symbol), row.color};
    return {QStringLiteral("doc.fill"), palette::gray};
}

QString scanModeTitle(DuplicateScanMode mode)
{
    return L10n::string(key(mode == DuplicateScanMode::quick ? "duplicates.scanMode.quick" : "duplicates.scanMode.full"));
}

QString scanModeDescription(DuplicateScanMode mode)
{
    return L10n::string(
        key(mode == DuplicateScanMode::quick ? "duplicates.scanMode.quickDesc" : "duplicates.scanMode.fullDesc"));
}

}  // namespace tc::cleanup_screens
