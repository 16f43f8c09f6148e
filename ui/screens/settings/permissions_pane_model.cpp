#include "ui/screens/settings/permissions_pane_model.h"

namespace tc::permissions_pane {

bool fullDiskAccessGranted(const std::vector<AppPermission>& permissions)
{
    for (const AppPermission& p : permissions)
        if (p.id == QLatin1String(kFullDiskAccessId)) return p.isGranted;
    return false;
}

FullDiskAccessCard fullDiskAccessCard(bool granted)
{
    FullDiskAccessCard card;
    card.granted = granted;
    card.badgeSymbol = granted ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("shield.fill");
    card.tint = granted ? StatusTint::success : StatusTint::textSecondary;
    card.badgeOpacity = granted ? 0.2 : 0.1;
    card.stateKey =
        granted ? QStringLiteral("settings.fullDiskAccessEnabled") : QStringLiteral("settings.fullDiskAccessDisabled");
    card.showsCheckmark = granted;
    card.showsActions = !granted;
    return card;
}

bool instructionsShown(bool shown, bool wasGranted, bool isGranted)
{
    if (isGranted && !wasGranted) return false;
    return shown;
}

std::vector<AppPermission> folderPermissions(const std::vector<AppPermission>& permissions)
{
    std::vector<AppPermission> out;
    for (const AppPermission& p : permissions)
        if (p.id != QLatin1String(kFullDiskAccessId)) out.push_back(p);
    return out;
}

FolderRowState folderRowState(bool granted)
{
    if (granted) return {QStringLiteral("checkmark.circle.fill"), StatusTint::success, false};
    return {QStringLiteral("circle"), StatusTint::textSecondary, true};
}

std::vector<SummaryLine> summaryLines(const std::vector<AppPermission>& permissions)
{
    std::vector<SummaryLine> lines;
    for (const AppPermission& p : permissions) {
        SummaryLine line;
        line.id = p.id;
        line.nameKey = p.nameKey;
        line.symbol = p.isGranted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle");
        line.stateKey = p.isGranted ? QStringLiteral("status.ok") : QStringLiteral("status.notSet");
        line.tint = p.isGranted ? StatusTint::success : StatusTint::textSecondary;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tc::permissions_pane
