#include "cleanup/model/quick_win.h"

#include "cleanup/model/saturating.h"
#include "core/format.h"
#include "core/l10n.h"

#include <array>
#include <utility>

namespace tc {

namespace {

template <class E, std::size_t N> QString rawOf(const std::array<std::pair<E, const char*>, N>& table, E v)
{
    for (const auto& [e, s] : table)
        if (e == v) return QString::fromLatin1(s);
    return {};
}

template <class E, std::size_t N>
std::optional<E> fromRaw(const std::array<std::pair<E, const char*>, N>& table, const QString& raw)
{
    for (const auto& [e, s] : table)
        if (raw == QLatin1String(s)) return e;
    return std::nullopt;
}

constexpr std::array<std::pair<SafetyTier, const char*>, 3> kSafety{
    {{SafetyTier::safe, "safe"}, {SafetyTier::review, "review"}, {SafetyTier::dangerous, "dangerous"}}};
constexpr std::array<std::pair<QuickWinCategory, const char*>, 5> kCategory{
    {{QuickWinCategory::storage, "storage"},
     {QuickWinCategory::memory, "memory"},
     {QuickWinCategory::performance, "performance"},
     {QuickWinCategory::startup, "startup"},
     {QuickWinCategory::cleanup, "cleanup"}}};
constexpr std::array<std::pair<QuickWinConfidence, const char*>, 3> kConfidence{
    {{QuickWinConfidence::high, "high"},
     {QuickWinConfidence::medium, "medium"},
     {QuickWinConfidence::review, "review"}}};
constexpr std::array<std::pair<AffectedItemType, const char*>, 5> kItemType{{{AffectedItemType::file, "file"},
                                                                             {AffectedItemType::folder, "folder"},
                                                                             {AffectedItemType::cache, "cache"},
                                                                             {AffectedItemType::app, "app"},
                                                                             {AffectedItemType::process, "process"}}};
constexpr std::array<std::pair<CleanableCategory, const char*>, 6> kCleanable{
    {{CleanableCategory::caches, "caches"},
     {CleanableCategory::logs, "logs"},
     {CleanableCategory::tempFiles, "tempFiles"},
     {CleanableCategory::downloads, "downloads"},
     {CleanableCategory::devTools, "devTools"},
     {CleanableCategory::appSupport, "appSupport"}}};

}  // namespace

QString rawValue(SafetyTier v) { return rawOf(kSafety, v); }
QString rawValue(QuickWinCategory v) { return rawOf(kCategory, v); }
QString rawValue(QuickWinConfidence v) { return rawOf(kConfidence, v); }
QString rawValue(AffectedItemType v) { return rawOf(kItemType, v); }
QString rawValue(CleanableCategory v) { return rawOf(kCleanable, v); }

std::optional<SafetyTier> safetyTierFromRaw(const QString& raw) { return fromRaw(kSafety, raw); }
std::optional<QuickWinCategory> quickWinCategoryFromRaw(const QString& raw) { return fromRaw(kCategory, raw); }
std::optional<QuickWinConfidence> quickWinConfidenceFromRaw(const QString& raw) { return fromRaw(kConfidence, raw); }
std::optional<AffectedItemType> affectedItemTypeFromRaw(const QString& raw) { return fromRaw(kItemType, raw); }
std::optional<CleanableCategory> cleanableCategoryFromRaw(const QString& raw) { return fromRaw(kCleanable, raw); }

const std::vector<SafetyTier>& allSafetyTiers()
{
    static const std::vector<SafetyTier>& all =
        *new std::vector<SafetyTier>{SafetyTier::safe, SafetyTier::review, SafetyTier::dangerous};
    return all;
}

const std::vector<QuickWinCategory>& allQuickWinCategories()
{
    static const std::vector<QuickWinCategory>& all = *new std::vector<QuickWinCategory>{
        QuickWinCategory::storage, QuickWinCategory::memory, QuickWinCategory::performance, QuickWinCategory::startup,
        QuickWinCategory::cleanup};
    return all;
}

const std::vector<CleanableCategory>& allCleanableCategories()
{
    static const std::vector<CleanableCategory>& all = *new std::vector<CleanableCategory>{
        CleanableCategory::caches,    CleanableCategory::logs,     CleanableCategory::tempFiles,
        CleanableCategory::downloads, CleanableCategory::devTools, CleanableCategory::appSupport};
    return all;
}

SafetyTier safetyTier(CleanableCategory category)
{
    switch (category) {
    case CleanableCategory::caches:
    case CleanableCategory::logs:
    case CleanableCategory::tempFiles: return SafetyTier::safe;
    case CleanableCategory::downloads:
    case CleanableCategory::devTools: return SafetyTier::review;
    case CleanableCategory::appSupport: return SafetyTier::dangerous;
    }
    return SafetyTier::dangerous;
}

QString descriptionKey(SafetyTier tier)
{
    switch (tier) {
    case SafetyTier::safe: return QStringLiteral("safety.safe.desc");
    case SafetyTier::review: return QStringLiteral("safety.review.desc");
    case SafetyTier::dangerous: return QStringLiteral("safety.manual.desc");
    }
    return {};
}

QString labelKey(QuickWinCategory category) { return QStringLiteral("category.") + rawValue(category); }

QString labelKey(CleanableCategory category)
{
    if (category == CleanableCategory::appSupport) return QStringLiteral("cleanable.appData");
    return QStringLiteral("cleanable.") + rawValue(category);
}

QString descriptionKey(CleanableCategory category) { return labelKey(category) + QStringLiteral(".desc"); }

QString descriptionText(SafetyTier tier) { return L10n::string(descriptionKey(tier)); }
QString label(QuickWinCategory category) { return L10n::string(labelKey(category)); }
QString label(CleanableCategory category) { return L10n::string(labelKey(category)); }
QString descriptionText(CleanableCategory category) { return L10n::string(descriptionKey(category)); }

QString QuickWinImpact::summaryText() const
{
    if (freedBytes) return fmt::byteCount(*freedBytes, fmt::ByteStyle::file);
    if (freedMemoryBytes) return fmt::byteCount(*freedMemoryBytes, fmt::ByteStyle::memory);
    if (reducedStartupItems) {
        const qint64 n = *reducedStartupItems;
        if (n == 1) return L10n::format(QStringLiteral("impact.itemSingular"), {L10n::arg(qint64(1))});
        return L10n::format(QStringLiteral("impact.itemPlural"), {L10n::arg(n)});
    }
    if (note) return *note;
    return {};
}

QString QuickWinAction::labelKey() const
{
    static constexpr const char* kKeys[] = {"action.moveToTrash",  "action.quit",  "action.showInFinder",
                                            "action.openSettings", "action.clean", "action.run"};
    return QString::fromLatin1(kKeys[payload.index()]);
}

QString QuickWinAction::label() const { return L10n::string(labelKey()); }

bool operator==(const QuickWinAction& a, const QuickWinAction& b)
{
    if (a.payload.index() != b.payload.index()) return false;
    return std::visit(
        [&b](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b.payload);
            if constexpr (std::is_same_v<T, QuickWinAction::MoveToTrash>)
                return x.paths == y.paths;
            else if constexpr (std::is_same_v<T, QuickWinAction::QuitApp>)
                return x.bundleId == y.bundleId;
            else if constexpr (std::is_same_v<T, QuickWinAction::RevealInFinder>)
                return x.path == y.path;
            else if constexpr (std::is_same_v<T, QuickWinAction::OpenSystemPreference>)
                return x.pane == y.pane;
            else if constexpr (std::is_same_v<T, QuickWinAction::CleanCache>)
                return x.toolId == y.toolId;
            else
                return x.id == y.id;
        },
        a.payload);
}

qint64 CleanableGroup::totalBytes() const
{
    qint64 sum = 0;
    for (const auto& item : items) sum = saturatingAdd(sum, item.sizeBytes);
    return sum;
}

QString CleanableGroup::formattedSize() const { return fmt::byteCount(totalBytes(), fmt::ByteStyle::file); }

}  // namespace tc
