#include "compatibility/software_catalog.h"

#include "compatibility/model_spec.h"
#include "core/l10n.h"
#include "core/looked_up_text.h"

namespace tc {

const QString softwareCatalogDate = QStringLiteral("2026-06");

namespace {

// The desktop systems a publisher ships a program for.
enum Ships : unsigned { kMac = 1, kWindows = 2, kLinux = 4 };

struct Row {
    const char* name;
    SoftwareCategory kind;
    double minRAM;
    double recRAM;
    qint64 minMajor;
    const char* minLabel;
    bool requiresAppleSilicon;
    bool needsStrongGPU;
    double vram;  // 0: not stated
    double disk;
    const char* notes;     // the key of the notes' text; nullptr: none
    const char* expected;  // the key of the expected performance's text; nullptr: none
    const char* url;
    unsigned ships;  // Ships bits
};

// The published requirements, in catalogue order. Sizes in GB.
const Row kRows[] = {
    {"DaVinci Resolve", SoftwareCategory::video, 8, 32, 13, "macOS 13 Ventura", false, true, 8, 5,
     "compat.catalog.davinciResolve.notes", "compat.catalog.davinciResolve.expected",
     "https://www.blackmagicdesign.com/products/davinciresolve", kMac | kWindows | kLinux},
    {"Adobe Premiere Pro", SoftwareCategory::video, 16, 32, 13, "macOS 13 Ventura", false, true, 6, 8,
     "compat.catalog.premierePro.notes", nullptr, "https://helpx.adobe.com/premiere-pro/system-requirements.html",
     kMac | kWindows},
    {"Adobe After Effects", SoftwareCategory::video, 16, 64, 13, "macOS 13 Ventura", false, true, 4, 8,
     "compat.catalog.afterEffects.notes", "compat.catalog.afterEffects.expected",
     "https://helpx.adobe.com/after-effects/system-requirements.html", kMac | kWindows},
    {"Final Cut Pro", SoftwareCategory::video, 8, 16, 13, "macOS 13 Ventura", false, true, 0, 5,
     "compat.catalog.finalCutPro.notes", nullptr, "https://www.apple.com/final-cut-pro/specs/", kMac},
    {"HandBrake", SoftwareCategory::video, 4, 8, 12, "macOS 12 Monterey", false, false, 0, 1,
     "compat.catalog.handBrake.notes", nullptr,
     "https://handbrake.fr/docs/en/latest/technical/system-requirements.html", kMac | kWindows | kLinux},
    {"ScreenFlow", SoftwareCategory::video, 8, 16, 13, "macOS 13 Ventura", false, false, 0, 1, nullptr, nullptr,
     "https://www.telestream.net/screenflow/overview.htm", kMac},
    {"Adobe Photoshop", SoftwareCategory::photo, 8, 16, 12, "macOS 12 Monterey", false, false, 0, 10,
     "compat.catalog.photoshop.notes", nullptr, "https://helpx.adobe.com/photoshop/system-requirements.html",
     kMac | kWindows},
    {"Adobe Lightroom Classic", SoftwareCategory::photo, 8, 16, 12, "macOS 12 Monterey", false, false, 0, 4,
     "compat.catalog.lightroomClassic.notes", nullptr,
     "https://helpx.adobe.com/lightroom-classic/system-requirements.html", kMac | kWindows},
    {"Affinity Photo", SoftwareCategory::photo, 4, 16, 12, "macOS 12 Monterey", false, false, 0, 3, nullptr, nullptr,
     "https://affinity.serif.com/en-us/photo/", kMac | kWindows},
    {"Capture One", SoftwareCategory::photo, 8, 16, 13, "macOS 13 Ventura", false, true, 0, 3, nullptr, nullptr,
     "https://www.captureone.com/en/technical-specifications", kMac | kWindows},
    {"Pixelmator Pro", SoftwareCategory::photo, 4, 8, 13, "macOS 13 Ventura", false, false, 0, 1, nullptr, nullptr,
     "https://www.pixelmator.com/pro/", kMac},
    {"Blender", SoftwareCategory::threeD, 8, 32, 12, "macOS 12 Monterey", false, true, 8, 3,
     "compat.catalog.blender.notes", nullptr, "https://www.blender.org/download/requirements/",
     kMac | kWindows | kLinux},
    {"Cinema 4D", SoftwareCategory::threeD, 16, 32, 13, "macOS 13 Ventura", false, true, 8, 5, nullptr, nullptr,
     "https://www.maxon.net/en/requirements", kMac | kWindows},
    {"Autodesk Maya", SoftwareCategory::threeD, 16, 32, 13, "macOS 13 Ventura", false, true, 8, 10, nullptr, nullptr,
     "https://www.autodesk.com/support/technical/article/caas/sfdcarticles/sfdcarticles/"
     "System-requirements-for-Autodesk-Maya-2025.html",
     kMac | kWindows | kLinux},
    {"SideFX Houdini", SoftwareCategory::threeD, 16, 64, 13, "macOS 13 Ventura", false, true, 8, 8,
     "compat.catalog.houdini.notes", nullptr, "https://www.sidefx.com/Support/system-requirements/",
     kMac | kWindows | kLinux},
    {"ZBrush", SoftwareCategory::threeD, 8, 32, 12, "macOS 12 Monterey", false, false, 0, 5,
     "compat.catalog.zbrush.notes", nullptr, "https://www.maxon.net/en/zbrush", kMac | kWindows},
    {"Logic Pro", SoftwareCategory::audio, 8, 16, 13, "macOS 13 Ventura", false, false, 0, 6,
     "compat.catalog.logicPro.notes", nullptr, "https://www.apple.com/logic-pro/specs/", kMac},
    {"Ableton Live", SoftwareCategory::audio, 8, 16, 12, "macOS 12 Monterey", false, false, 0, 8, nullptr, nullptr,
     "https://www.ableton.com/en/live/system-requirements/", kMac | kWindows},
    {"Pro Tools", SoftwareCategory::audio, 16, 32, 13, "macOS 13 Ventura", false, false, 0, 15, nullptr, nullptr,
     "https://www.avid.com/pro-tools", kMac | kWindows},
    {"Xcode", SoftwareCategory::dev, 8, 16, 14, "macOS 14 Sonoma", false, false, 0, 40, "compat.catalog.xcode.notes",
     nullptr, "https://developer.apple.com/xcode/system-requirements/", kMac},
    {"Docker Desktop", SoftwareCategory::dev, 8, 16, 13, "macOS 13 Ventura", false, false, 0, 6,
     "compat.catalog.dockerDesktop.notes", nullptr, "https://docs.docker.com/desktop/setup/install/mac-install/",
     kMac | kWindows | kLinux},
    {"Android Studio", SoftwareCategory::dev, 8, 16, 13, "macOS 13 Ventura", false, false, 0, 12,
     "compat.catalog.androidStudio.notes", nullptr, "https://developer.android.com/studio/install",
     kMac | kWindows | kLinux},
    {"Visual Studio Code", SoftwareCategory::dev, 4, 8, 12, "macOS 12 Monterey", false, false, 0, 1, nullptr, nullptr,
     "https://code.visualstudio.com/docs/supporting/requirements", kMac | kWindows | kLinux},
    {"IntelliJ IDEA", SoftwareCategory::dev, 8, 16, 13, "macOS 13 Ventura", false, false, 0, 4, nullptr, nullptr,
     "https://www.jetbrains.com/help/idea/installation-guide.html", kMac | kWindows | kLinux},
    {"Baldur's Gate 3", SoftwareCategory::games, 8, 16, 13, "macOS 13 Ventura", false, true, 8, 150,
     "compat.catalog.baldursGate3.notes", "compat.catalog.baldursGate3.expected", "https://baldursgate3.game/",
     kMac | kWindows},
    {"Cyberpunk 2077", SoftwareCategory::games, 16, 24, 15, "macOS 15 Sequoia", true, true, 12, 90,
     "compat.catalog.cyberpunk2077.notes", "compat.catalog.cyberpunk2077.expected", "https://www.cyberpunk.net/",
     kMac | kWindows},
    {"Minecraft", SoftwareCategory::games, 4, 8, 12, "macOS 12 Monterey", false, false, 0, 4, nullptr,
     "compat.catalog.minecraft.expected", "https://www.minecraft.net/", kMac | kWindows | kLinux},
    {"Microsoft Office", SoftwareCategory::productivity, 4, 8, 13, "macOS 13 Ventura", false, false, 0, 10, nullptr,
     nullptr, "https://www.microsoft.com/microsoft-365/microsoft-365-and-office-resources", kMac | kWindows},
    {"Notion", SoftwareCategory::productivity, 4, 8, 12, "macOS 12 Monterey", false, false, 0, 1, nullptr, nullptr,
     "https://www.notion.com/desktop", kMac | kWindows},
};

// The English text of a key of the string tables: the catalogue as data (the developer API lists it).
std::optional<QString> englishText(const char* key)
{
    if (!key) return std::nullopt;
    return LookedUpText(key).english();
}

// The text of a key of the string tables in the interface language: the catalogue as the screen shows it.
std::optional<QString> shownText(const char* key)
{
    if (!key) return std::nullopt;
    return L10n::string(QString::fromLatin1(key));
}

SoftwareRequirements requirementsOf(const Row& row)
{
    SoftwareRequirements r;
    r.name = QString::fromUtf8(row.name);
    r.categoryKind = row.kind;
    r.minRAMGB = row.minRAM;
    r.recommendedRAMGB = row.recRAM;
    r.minMacOSMajor = row.minMajor;
    r.minMacOSLabel = QString::fromUtf8(row.minLabel);
    if (row.requiresAppleSilicon) r.requiresAppleSilicon = true;
    if (row.needsStrongGPU) r.needsStrongGPU = true;
    if (row.vram > 0) r.recommendedVRAMGB = row.vram;
    r.diskGB = row.disk;
    r.notes = englishText(row.notes);
    r.expected = englishText(row.expected);
    r.sourceURL = QString::fromUtf8(row.url);
    r.source = RequirementProvenance::catalog;
    std::vector<SoftwarePlatform> platforms;
    if (row.ships & kMac) platforms.push_back(SoftwarePlatform::macOS);
    if (row.ships & kWindows) platforms.push_back(SoftwarePlatform::windows);
    if (row.ships & kLinux) platforms.push_back(SoftwarePlatform::linuxOS);
    r.platforms = std::move(platforms);
    return r;
}

}  // namespace

const std::vector<SoftwareRequirements>& softwareCatalog()
{
    static const std::vector<SoftwareRequirements>& catalog = *new std::vector<SoftwareRequirements>([] {
        std::vector<SoftwareRequirements> rows;
        for (const Row& row : kRows) rows.push_back(requirementsOf(row));
        return rows;
    }());
    return catalog;
}

namespace {

// The catalogue's row `index` with its notes and expected performance in the interface language.
SoftwareRequirements shownRow(std::size_t index)
{
    SoftwareRequirements r = softwareCatalog()[index];
    r.notes = shownText(kRows[index].notes);
    r.expected = shownText(kRows[index].expected);
    return r;
}

}  // namespace

std::optional<SoftwareRequirements> lookupSoftwareRequirements(const QString& name)
{
    const QString key = normalizeSoftwareName(name);
    if (key.isEmpty()) return std::nullopt;
    const auto& rows = softwareCatalog();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (normalizeSoftwareName(rows[i].name) == key) return shownRow(i);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString rowKey = normalizeSoftwareName(rows[i].name);
        if (rowKey.contains(key) || key.contains(rowKey)) return shownRow(i);
    }
    return std::nullopt;
}

std::vector<SoftwareRequirements> catalogEntries(SoftwareCategory category)
{
    std::vector<SoftwareRequirements> out;
    const auto& rows = softwareCatalog();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].categoryKind == category) out.push_back(shownRow(i));
    }
    return out;
}

std::vector<SoftwareCategory> categoriesWithCatalogEntries()
{
    std::vector<SoftwareCategory> out;
    for (SoftwareCategory category : allSoftwareCategories()) {
        if (!catalogEntries(category).empty()) out.push_back(category);
    }
    return out;
}

}  // namespace tc
