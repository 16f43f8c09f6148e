#include "compatibility/software_catalog.h"

#include "compatibility/model_spec.h"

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
    const char* notes;     // nullptr: none
    const char* expected;  // nullptr: none
    const char* url;
    unsigned ships;  // Ships bits
};

// The published requirements, in catalogue order. Sizes in GB.
const Row kRows[] = {
    {"DaVinci Resolve", SoftwareCategory::video, 8, 32, 13, "macOS 13 Ventura", false, true, 8, 5,
     "GPU- and media-engine bound. 4K/HEVC timelines need a strong GPU; a hardware video engine "
     "accelerates exports.",
     "1080p edits smooth on most computers; 4K/HEVC playback and grading want a high-end GPU.",
     "https://www.blackmagicdesign.com/products/davinciresolve", kMac | kWindows | kLinux},
    {"Adobe Premiere Pro", SoftwareCategory::video, 16, 32, 13, "macOS 13 Ventura", false, true, 6, 8,
     "16 GB for HD, 32 GB+ for 4K.", nullptr, "https://helpx.adobe.com/premiere-pro/system-requirements.html",
     kMac | kWindows},
    {"Adobe After Effects", SoftwareCategory::video, 16, 64, 13, "macOS 13 Ventura", false, true, 4, 8,
     "RAM-preview hungry \u2014 more memory buys longer previews.",
     "RAM previews scale directly with memory \u2014 32 GB+ for 4K comps.",
     "https://helpx.adobe.com/after-effects/system-requirements.html", kMac | kWindows},
    {"Final Cut Pro", SoftwareCategory::video, 8, 16, 13, "macOS 13 Ventura", false, true, 0, 5,
     "Tuned for Apple Silicon media engines; smooth ProRes on Pro/Max.", nullptr,
     "https://www.apple.com/final-cut-pro/specs/", kMac},
    {"HandBrake", SoftwareCategory::video, 4, 8, 12, "macOS 12 Monterey", false, false, 0, 1,
     "Transcoding is CPU/media-engine bound; hardware video encoders are fast.", nullptr,
     "https://handbrake.fr/docs/en/latest/technical/system-requirements.html", kMac | kWindows | kLinux},
    {"ScreenFlow", SoftwareCategory::video, 8, 16, 13, "macOS 13 Ventura", false, false, 0, 1, nullptr, nullptr,
     "https://www.telestream.net/screenflow/overview.htm", kMac},
    {"Adobe Photoshop", SoftwareCategory::photo, 8, 16, 12, "macOS 12 Monterey", false, false, 0, 10,
     "Large canvases and many layers want 16 GB+.", nullptr,
     "https://helpx.adobe.com/photoshop/system-requirements.html", kMac | kWindows},
    {"Adobe Lightroom Classic", SoftwareCategory::photo, 8, 16, 12, "macOS 12 Monterey", false, false, 0, 4,
     "Catalog/preview generation is CPU + disk bound.", nullptr,
     "https://helpx.adobe.com/lightroom-classic/system-requirements.html", kMac | kWindows},
    {"Affinity Photo", SoftwareCategory::photo, 4, 16, 12, "macOS 12 Monterey", false, false, 0, 3, nullptr, nullptr,
     "https://affinity.serif.com/en-us/photo/", kMac | kWindows},
    {"Capture One", SoftwareCategory::photo, 8, 16, 13, "macOS 13 Ventura", false, true, 0, 3, nullptr, nullptr,
     "https://www.captureone.com/en/technical-specifications", kMac | kWindows},
    {"Pixelmator Pro", SoftwareCategory::photo, 4, 8, 13, "macOS 13 Ventura", false, false, 0, 1, nullptr, nullptr,
     "https://www.pixelmator.com/pro/", kMac},
    {"Blender", SoftwareCategory::threeD, 8, 32, 12, "macOS 12 Monterey", false, true, 8, 3,
     "The viewport and GPU rendering scale with GPU cores and memory.", nullptr,
     "https://www.blender.org/download/requirements/", kMac | kWindows | kLinux},
    {"Cinema 4D", SoftwareCategory::threeD, 16, 32, 13, "macOS 13 Ventura", false, true, 8, 5, nullptr, nullptr,
     "https://www.maxon.net/en/requirements", kMac | kWindows},
    {"Autodesk Maya", SoftwareCategory::threeD, 16, 32, 13, "macOS 13 Ventura", false, true, 8, 10, nullptr, nullptr,
     "https://www.autodesk.com/support/technical/article/caas/sfdcarticles/sfdcarticles/"
     "System-requirements-for-Autodesk-Maya-2025.html",
     kMac | kWindows | kLinux},
    {"SideFX Houdini", SoftwareCategory::threeD, 16, 64, 13, "macOS 13 Ventura", false, true, 8, 8,
     "Simulation is heavily RAM + CPU bound.", nullptr, "https://www.sidefx.com/Support/system-requirements/",
     kMac | kWindows | kLinux},
    {"ZBrush", SoftwareCategory::threeD, 8, 32, 12, "macOS 12 Monterey", false, false, 0, 5,
     "High-poly sculpts are RAM bound.", nullptr, "https://www.maxon.net/en/zbrush", kMac | kWindows},
    {"Logic Pro", SoftwareCategory::audio, 8, 16, 13, "macOS 13 Ventura", false, false, 0, 6,
     "Large sample libraries benefit from fast SSD + RAM.", nullptr, "https://www.apple.com/logic-pro/specs/", kMac},
    {"Ableton Live", SoftwareCategory::audio, 8, 16, 12, "macOS 12 Monterey", false, false, 0, 8, nullptr, nullptr,
     "https://www.ableton.com/en/live/system-requirements/", kMac | kWindows},
    {"Pro Tools", SoftwareCategory::audio, 16, 32, 13, "macOS 13 Ventura", false, false, 0, 15, nullptr, nullptr,
     "https://www.avid.com/pro-tools", kMac | kWindows},
    {"Xcode", SoftwareCategory::dev, 8, 16, 14, "macOS 14 Sonoma", false, false, 0, 40,
     "Builds are CPU + disk heavy; simulators add RAM pressure.", nullptr,
     "https://developer.apple.com/xcode/system-requirements/", kMac},
    {"Docker Desktop", SoftwareCategory::dev, 8, 16, 13, "macOS 13 Ventura", false, false, 0, 6,
     "Reserves a slice of RAM for the Linux VM \u2014 competes with other apps.", nullptr,
     "https://docs.docker.com/desktop/setup/install/mac-install/", kMac | kWindows | kLinux},
    {"Android Studio", SoftwareCategory::dev, 8, 16, 13, "macOS 13 Ventura", false, false, 0, 12,
     "The emulator + Gradle want 16 GB+.", nullptr, "https://developer.android.com/studio/install",
     kMac | kWindows | kLinux},
    {"Visual Studio Code", SoftwareCategory::dev, 4, 8, 12, "macOS 12 Monterey", false, false, 0, 1, nullptr, nullptr,
     "https://code.visualstudio.com/docs/supporting/requirements", kMac | kWindows | kLinux},
    {"IntelliJ IDEA", SoftwareCategory::dev, 8, 16, 13, "macOS 13 Ventura", false, false, 0, 4, nullptr, nullptr,
     "https://www.jetbrains.com/help/idea/installation-guide.html", kMac | kWindows | kLinux},
    {"Baldur's Gate 3", SoftwareCategory::games, 8, 16, 13, "macOS 13 Ventura", false, true, 8, 150,
     "Native Apple Silicon; demanding GPU at high settings.",
     "~1080p High playable on M-series Pro; 4K/Ultra wants Max/Ultra.", "https://baldursgate3.game/", kMac | kWindows},
    {"Cyberpunk 2077", SoftwareCategory::games, 16, 24, 15, "macOS 15 Sequoia", true, true, 12, 90,
     "Apple Silicon only; heavy GPU + memory at higher presets.",
     "1440p with MetalFX upscaling on Pro/Max; native 4K needs Max/Ultra + 16 GB+.", "https://www.cyberpunk.net/",
     kMac | kWindows},
    {"Minecraft", SoftwareCategory::games, 4, 8, 12, "macOS 12 Monterey", false, false, 0, 4, nullptr,
     "Runs on any modern computer; shaders and large render distance want more RAM and GPU.",
     "https://www.minecraft.net/", kMac | kWindows | kLinux},
    {"Microsoft Office", SoftwareCategory::productivity, 4, 8, 13, "macOS 13 Ventura", false, false, 0, 10, nullptr,
     nullptr, "https://www.microsoft.com/microsoft-365/microsoft-365-and-office-resources", kMac | kWindows},
    {"Notion", SoftwareCategory::productivity, 4, 8, 12, "macOS 12 Monterey", false, false, 0, 1, nullptr, nullptr,
     "https://www.notion.com/desktop", kMac | kWindows},
};

std::optional<QString> text(const char* s)
{
    if (!s) return std::nullopt;
    return QString::fromUtf8(s);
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
    r.notes = text(row.notes);
    r.expected = text(row.expected);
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

std::optional<SoftwareRequirements> lookupSoftwareRequirements(const QString& name)
{
    const QString key = normalizeSoftwareName(name);
    if (key.isEmpty()) return std::nullopt;
    const auto& rows = softwareCatalog();
    for (const SoftwareRequirements& row : rows) {
        if (normalizeSoftwareName(row.name) == key) return row;
    }
    for (const SoftwareRequirements& row : rows) {
        const QString rowKey = normalizeSoftwareName(row.name);
        if (rowKey.contains(key) || key.contains(rowKey)) return row;
    }
    return std::nullopt;
}

std::vector<SoftwareRequirements> catalogEntries(SoftwareCategory category)
{
    std::vector<SoftwareRequirements> out;
    for (const SoftwareRequirements& row : softwareCatalog()) {
        if (row.categoryKind == category) out.push_back(row);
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
