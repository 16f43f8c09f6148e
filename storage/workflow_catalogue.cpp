#include "storage/workflow_catalogue.h"

#include "core/l10n.h"
#include "storage/tool_environment.h"
#include "storage/tree_walker.h"

#include <QHash>

namespace tc {

QString rawValue(SourceSemantics semantics)
{
    switch (semantics) {
    case SourceSemantics::regenerable: return QStringLiteral("regenerable");
    case SourceSemantics::userAsset: return QStringLiteral("userAsset");
    case SourceSemantics::mixed: return QStringLiteral("mixed");
    case SourceSemantics::observeOnly: return QStringLiteral("observeOnly");
    }
    return {};
}

std::optional<SourceSemantics> sourceSemanticsFromRaw(const QString& raw)
{
    for (auto s : {SourceSemantics::regenerable, SourceSemantics::userAsset, SourceSemantics::mixed,
                   SourceSemantics::observeOnly}) {
        if (rawValue(s) == raw) return s;
    }
    return std::nullopt;
}

QString rawValue(WorkflowDomain domain)
{
    switch (domain) {
    case WorkflowDomain::developer: return QStringLiteral("Developer");
    case WorkflowDomain::creative: return QStringLiteral("Creative");
    case WorkflowDomain::media: return QStringLiteral("Media");
    case WorkflowDomain::system: return QStringLiteral("System");
    }
    return {};
}

std::optional<WorkflowDomain> workflowDomainFromRaw(const QString& raw)
{
    for (auto d : allWorkflowDomains()) {
        if (rawValue(d) == raw) return d;
    }
    return std::nullopt;
}

const std::vector<WorkflowDomain>& allWorkflowDomains()
{
    static const std::vector<WorkflowDomain>& all = *new std::vector<WorkflowDomain>{
        WorkflowDomain::developer, WorkflowDomain::creative, WorkflowDomain::media, WorkflowDomain::system};
    return all;
}

QString localizationKey(WorkflowDomain domain)
{
    switch (domain) {
    case WorkflowDomain::developer: return QStringLiteral("domain.developer");
    case WorkflowDomain::creative: return QStringLiteral("domain.creative");
    case WorkflowDomain::media: return QStringLiteral("domain.media");
    case WorkflowDomain::system: return QStringLiteral("domain.system");
    }
    return {};
}

QString localizedName(WorkflowDomain domain) { return L10n::string(localizationKey(domain)); }

QString WorkflowSourceDefinition::basePath(const QString& home) const
{
    if (isAbsolute) return relativePath;
    return home + QLatin1Char('/') + relativePath;
}

QStringList WorkflowSourceDefinition::linuxBasePaths(const ToolEnvironment& env) const
{
    QStringList bases;
    for (const QString& place : linuxPlaces) {
        const QString base = env.resolve(place);
        if (!base.isEmpty()) bases.append(base);
    }
    return bases;
}

QStringList WorkflowSourceDefinition::resolvedPaths(const ToolEnvironment& env) const
{
    QStringList paths;
    for (const QString& place : linuxPlaces) {
        const QString base = env.resolve(place);
        if (base.isEmpty()) continue;
        // Only a "*" of the row itself expands; one in a folder the user named is part of that name.
        if (place.contains(QLatin1Char('*')))
            paths += expandWildcardPath(base);
        else
            paths.append(base);
    }
    return paths;
}

QStringList WorkflowSourceDefinition::resolvedPaths(const QString& home) const
{
    return resolvedPaths(ToolEnvironment::forHome(home));
}

const QStringList& cachePlaceTemplates()
{
    static const QStringList& templates = *new QStringList([] {
        QStringList out;
        for (const DeveloperWorkflow& workflow : DeveloperWorkflow::catalogue())
            for (const WorkflowSourceDefinition& source : workflow.sources)
                if (source.semantics == SourceSemantics::regenerable) out += source.linuxPlaces;
        return out;
    }());
    return templates;
}

QStringList expandWildcardPath(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('*'));
    if (parts.size() != 2) return {path};
    const QString& head = parts[0];
    const QString& tail = parts[1];
    const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
    // A head without "/" has no folder of its own; the walk is then relative to nothing and lists nothing.
    if (slash < 0) return {};
    const QString folder = head.left(slash);
    const QString prefix = head.mid(slash + 1);
    QStringList result;
    const bool listed = listDirectoryNames(folder.isEmpty() ? QStringLiteral("/") : folder, [&](const QString& name) {
        if (name.startsWith(prefix) && name.endsWith(tail)) result.append(folder + QLatin1Char('/') + name);
    });
    if (!listed) return {};
    return result;
}

QStringList guidanceKeys(const QString& workflowId)
{
    static const QHash<QString, std::pair<QString, int>>& table = *new QHash<QString, std::pair<QString, int>>{
        {QStringLiteral("xcode"), {QStringLiteral("xcode"), 4}},
        {QStringLiteral("android"), {QStringLiteral("android"), 4}},
        {QStringLiteral("homebrew"), {QStringLiteral("homebrew"), 3}},
        {QStringLiteral("vscode"), {QStringLiteral("vscode"), 3}},
        {QStringLiteral("jetbrains"), {QStringLiteral("jetbrains"), 3}},
        {QStringLiteral("docker"), {QStringLiteral("docker"), 3}},
        {QStringLiteral("nodejs"), {QStringLiteral("nodejs"), 4}},
        {QStringLiteral("cocoapods"), {QStringLiteral("cocoapods"), 3}},
        {QStringLiteral("carthage"), {QStringLiteral("carthage"), 2}},
        {QStringLiteral("spm"), {QStringLiteral("spm"), 2}},
        {QStringLiteral("rust"), {QStringLiteral("rust"), 3}},
        {QStringLiteral("python"), {QStringLiteral("python"), 3}},
        {QStringLiteral("adobe"), {QStringLiteral("adobe"), 3}},
        {QStringLiteral("figma"), {QStringLiteral("figma"), 2}},
        {QStringLiteral("sketch"), {QStringLiteral("sketch"), 2}},
        {QStringLiteral("finalcut"), {QStringLiteral("finalcut"), 3}},
        {QStringLiteral("davinci"), {QStringLiteral("davinci"), 2}},
        {QStringLiteral("logic"), {QStringLiteral("logic"), 2}},
        {QStringLiteral("ableton"), {QStringLiteral("ableton"), 2}},
        {QStringLiteral("downloads"), {QStringLiteral("downloads"), 2}},
        {QStringLiteral("ios-backups"), {QStringLiteral("iosbackups"), 2}},
        {QStringLiteral("mail"), {QStringLiteral("mail"), 3}},
        {QStringLiteral("photos"), {QStringLiteral("photos"), 3}},
    };
    const auto it = table.constFind(workflowId);
    const QString stem = it == table.constEnd() ? QStringLiteral("default") : it->first;
    const int count = it == table.constEnd() ? 3 : it->second;
    QStringList keys;
    for (int i = 1; i <= count; ++i) keys.append(QStringLiteral("guidance.%1.%2").arg(stem).arg(i));
    return keys;
}

namespace {

// Homebrew on Linux has one prefix whatever the processor; it stands in the row of the processor of this build.
#if defined(__aarch64__)
constexpr bool kArmBuild = true;
#else
constexpr bool kArmBuild = false;
#endif
constexpr const char* kLinuxbrewCellar = "/home/linuxbrew/.linuxbrew/Cellar";

}  // namespace

// Each row holds both forms of a source: the macOS folder (relativePath, isAbsolute) and, last, where the same tool
// keeps the same data on Linux, as place templates (tool_environment.h) taken from the tool's own documentation.
// A row with no Linux place is a tool or data that does not exist there (Xcode, Final Cut Pro, Apple Mail, ...):
// it stays in the catalogue and matches nothing. Where it is not obvious:
// - Android Studio and the JetBrains IDEs follow the XDG folders: caches in $XDG_CACHE_HOME, configuration in
//   $XDG_CONFIG_HOME, plugins in $XDG_DATA_HOME. Their logs are written inside the cache folder
//   (<cache>/JetBrains/<IDE>/log), which jetbrains-caches measures: jetbrains-logs has no folder of its own.
// - VS Code keeps its Electron caches (Cache*, Code Cache, GPUCache, Service Worker) beside its state in
//   $XDG_CONFIG_HOME/Code; the state and workspaces are in Code/User, so the two rows never count a folder twice.
// - Docker Engine's own data is root's (/var/lib/docker); a user's containers, images and volumes are in the data
//   root of rootless Docker, $XDG_DATA_HOME/docker. Docker Desktop's disk image sits in ~/.docker, docker-config.
// - DaVinci Resolve keeps its per-user data in $XDG_DATA_HOME/DaVinciResolve and writes its render cache to a
//   "CacheClip" folder at its first media storage location; the row looks where that location defaults to, in the
//   Videos folder (the Linux counterpart of the Movies folder it uses on macOS).
// - The Downloads folder is the user's XDG download folder (user-dirs.dirs), ~/Downloads by default.
const std::vector<DeveloperWorkflow>& DeveloperWorkflow::catalogue()
{
    // A function-local static: built once, thread-safe on first use, immutable afterwards.
    static const std::vector<DeveloperWorkflow>& list = *new std::vector<DeveloperWorkflow>{
        {"xcode",
         "Xcode",
         "hammer.fill",
         WorkflowDomain::developer,
         {
             {"xcode-derived",
              "DerivedData",
              "Library/Developer/Xcode/DerivedData",
              false,
              "Build artifacts generated during compilation",
              SourceSemantics::regenerable,
              {}},
             {"xcode-archives",
              "Archives",
              "Library/Developer/Xcode/Archives",
              false,
              "App archives for distribution",
              SourceSemantics::mixed,
              {}},
             {"xcode-simulators",
              "iOS Simulators",
              "Library/Developer/CoreSimulator",
              false,
              "Simulator runtimes and device data",
              SourceSemantics::regenerable,
              {}},
             {"xcode-device-support",
              "Device Support",
              "Library/Developer/Xcode/iOS DeviceSupport",
              false,
              "Debug symbols for connected iOS devices",
              SourceSemantics::regenerable,
              {}},
         },
         "Build artifacts and simulators generated by Xcode development"},
        {"android",
         "Android Studio",
         "cpu.fill",
         WorkflowDomain::developer,
         {
             {"gradle-caches",
              "Gradle Caches",
              ".gradle/caches",
              false,
              "Cached dependencies and build outputs",
              SourceSemantics::regenerable,
              {"$GRADLE_USER_HOME/caches | ~/.gradle/caches"}},
             {"gradle-wrapper",
              "Gradle Wrapper",
              ".gradle/wrapper",
              false,
              "Gradle distribution files",
              SourceSemantics::regenerable,
              {"$GRADLE_USER_HOME/wrapper | ~/.gradle/wrapper"}},
             {"android-caches",
              "Android Studio Caches",
              "Library/Caches/Google/AndroidStudio*",
              false,
              "IDE caches and indexes",
              SourceSemantics::regenerable,
              {"$XDG_CACHE_HOME/Google/AndroidStudio*"}},
             {"android-support",
              "Android Studio Support",
              "Library/Application Support/Google/AndroidStudio*",
              false,
              "IDE configuration and plugins",
              SourceSemantics::mixed,
              {"$XDG_CONFIG_HOME/Google/AndroidStudio*", "$XDG_DATA_HOME/Google/AndroidStudio*"}},
             {"android-sdk",
              "Android SDK",
              "Library/Android/sdk",
              false,
              "Android SDK tools, platforms, and emulator images",
              SourceSemantics::mixed,
              {"$ANDROID_HOME | $ANDROID_SDK_ROOT | ~/Android/Sdk"}},
         },
         "Build caches and IDE data for Android development"},
        {"homebrew",
         "Homebrew",
         "shippingbox.fill",
         WorkflowDomain::system,
         {
             {"brew-cellar-arm", "Cellar (Apple Silicon)", "/opt/homebrew/Cellar", true, "Installed package files",
              SourceSemantics::mixed, kArmBuild ? QStringList{kLinuxbrewCellar} : QStringList{}},
             {"brew-cellar-intel", "Cellar (Intel)", "/usr/local/Cellar", true, "Installed package files",
              SourceSemantics::mixed, kArmBuild ? QStringList{} : QStringList{kLinuxbrewCellar}},
             {"brew-caches",
              "Homebrew Caches",
              "Library/Caches/Homebrew",
              false,
              "Downloaded formula archives",
              SourceSemantics::regenerable,
              {"$HOMEBREW_CACHE | $XDG_CACHE_HOME/Homebrew"}},
             {"brew-caskroom-arm",
              "Caskroom (Apple Silicon)",
              "/opt/homebrew/Caskroom",
              true,
              "Installed cask applications",
              SourceSemantics::mixed,
              {}},
             {"brew-caskroom-intel",
              "Caskroom (Intel)",
              "/usr/local/Caskroom",
              true,
              "Installed cask applications",
              SourceSemantics::mixed,
              {}},
         },
         "Package manager installations and download caches"},
        {"vscode",
         "VS Code",
         "chevron.left.forwardslash.chevron.right",
         WorkflowDomain::developer,
         {
             {"vscode-extensions",
              "Extensions",
              ".vscode/extensions",
              false,
              "Installed editor extensions",
              SourceSemantics::mixed,
              {"~/.vscode/extensions"}},
             {"vscode-support",
              "Application Data",
              "Library/Application Support/Code",
              false,
              "Editor state, caches, and workspaces",
              SourceSemantics::mixed,
              {"$XDG_CONFIG_HOME/Code/User"}},
             {"vscode-caches",
              "Caches",
              "Library/Caches/com.microsoft.VSCode",
              false,
              "Editor caches and temporary data",
              SourceSemantics::regenerable,
              {"$XDG_CONFIG_HOME/Code/Cache*", "$XDG_CONFIG_HOME/Code/Code Cache", "$XDG_CONFIG_HOME/Code/GPUCache",
               "$XDG_CONFIG_HOME/Code/Service Worker"}},
             {"vscode-insiders",
              "Insiders Data",
              "Library/Application Support/Code - Insiders",
              false,
              "Insiders edition data",
              SourceSemantics::mixed,
              {"$XDG_CONFIG_HOME/Code - Insiders"}},
         },
         "Editor extensions and workspace data"},
        {"jetbrains",
         "JetBrains IDEs",
         "laptopcomputer",
         WorkflowDomain::developer,
         {
             {"jetbrains-caches",
              "JetBrains Caches",
              "Library/Caches/JetBrains",
              false,
              "IDE caches and indexes",
              SourceSemantics::regenerable,
              {"$XDG_CACHE_HOME/JetBrains"}},
             {"jetbrains-support",
              "Application Support",
              "Library/Application Support/JetBrains",
              false,
              "IDE configuration and plugins",
              SourceSemantics::mixed,
              {"$XDG_CONFIG_HOME/JetBrains", "$XDG_DATA_HOME/JetBrains"}},
             {"jetbrains-logs",
              "Logs",
              "Library/Logs/JetBrains",
              false,
              "IDE log files",
              SourceSemantics::regenerable,
              {}},
         },
         "IntelliJ, WebStorm, PyCharm, and other JetBrains IDE data"},
        {"docker",
         "Docker",
         "shippingbox.2.fill",
         WorkflowDomain::developer,
         {
             {"docker-data",
              "Docker Data",
              "Library/Containers/com.docker.docker/Data",
              false,
              "Container images, volumes, and build cache",
              SourceSemantics::mixed,
              {"$XDG_DATA_HOME/docker"}},
             {"docker-group",
              "Docker Images & Volumes",
              "Library/Group Containers/group.com.docker",
              false,
              "Shared Docker data between processes",
              SourceSemantics::mixed,
              {}},
             {"docker-config",
              "Docker Config",
              ".docker",
              false,
              "Docker CLI configuration",
              SourceSemantics::mixed,
              {"$DOCKER_CONFIG | ~/.docker"}},
         },
         "Container images and volumes"},
        {"nodejs",
         "Node.js",
         "cube.fill",
         WorkflowDomain::developer,
         {
             {"npm-cache",
              "npm Cache",
              ".npm",
              false,
              "Cached npm packages",
              SourceSemantics::regenerable,
              {"$npm_config_cache | ~/.npm"}},
             {"yarn-cache",
              "Yarn Cache",
              "Library/Caches/Yarn",
              false,
              "Cached Yarn packages",
              SourceSemantics::regenerable,
              {"$YARN_CACHE_FOLDER | $XDG_CACHE_HOME/yarn"}},
             {"pnpm-store",
              "pnpm Store",
              "Library/pnpm/store",
              false,
              "pnpm content-addressable store",
              SourceSemantics::regenerable,
              {"$PNPM_HOME/store | $XDG_DATA_HOME/pnpm/store"}},
             {"nvm-versions",
              "nvm Versions",
              ".nvm",
              false,
              "Node version manager installations",
              SourceSemantics::mixed,
              {"$NVM_DIR | ~/.nvm"}},
         },
         "Package manager caches for JavaScript development"},
        {"cocoapods",
         "CocoaPods",
         "puzzlepiece.fill",
         WorkflowDomain::developer,
         {
             {"cocoapods-cache",
              "Pods Cache",
              "Library/Caches/CocoaPods",
              false,
              "Cached pod specifications and sources",
              SourceSemantics::regenerable,
              {}},
             {"cocoapods-repos",
              "Spec Repos",
              ".cocoapods/repos",
              false,
              "Pod index repositories",
              SourceSemantics::regenerable,
              {"~/.cocoapods/repos"}},
         },
         "iOS dependency manager caches"},
        {"carthage",
         "Carthage",
         "puzzlepiece.extension.fill",
         WorkflowDomain::developer,
         {
             {"carthage-cache",
              "Carthage Cache",
              "Library/Caches/org.carthage.CarthageKit",
              false,
              "Cached Carthage builds and dependencies",
              SourceSemantics::regenerable,
              {}},
         },
         "iOS dependency manager build caches"},
        {"spm",
         "Swift Package Manager",
         "shippingbox.fill",
         WorkflowDomain::developer,
         {
             {"spm-cache",
              "SPM Cache",
              "Library/Caches/org.swift.swiftpm",
              false,
              "Cached Swift packages and builds",
              SourceSemantics::regenerable,
              {"$XDG_CACHE_HOME/org.swift.swiftpm"}},
         },
         "Swift dependency caches"},
        {"rust",
         "Rust",
         "gearshape.2.fill",
         WorkflowDomain::developer,
         {
             {"cargo-cache",
              "Cargo Cache",
              ".cargo",
              false,
              "Cargo registry and git checkouts",
              SourceSemantics::regenerable,
              {"$CARGO_HOME | ~/.cargo"}},
             {"rustup",
              "Rustup Toolchains",
              ".rustup",
              false,
              "Rust toolchain installations",
              SourceSemantics::mixed,
              {"$RUSTUP_HOME | ~/.rustup"}},
         },
         "Rust toolchains and dependency caches"},
        {"python",
         "Python",
         "terminal.fill",
         WorkflowDomain::developer,
         {
             {"pip-cache",
              "pip Cache",
              "Library/Caches/pip",
              false,
              "Cached Python packages",
              SourceSemantics::regenerable,
              {"$PIP_CACHE_DIR | $XDG_CACHE_HOME/pip"}},
             {"pyenv",
              "pyenv Versions",
              ".pyenv/versions",
              false,
              "Python version installations",
              SourceSemantics::mixed,
              {"$PYENV_ROOT/versions | ~/.pyenv/versions"}},
             {"conda",
              "Conda Environments",
              ".conda",
              false,
              "Conda environments and packages",
              SourceSemantics::mixed,
              {"~/.conda"}},
         },
         "Python interpreters and package caches"},
        {"adobe",
         "Adobe Creative Cloud",
         "paintbrush.fill",
         WorkflowDomain::creative,
         {
             {"adobe-support",
              "Application Support",
              "Library/Application Support/Adobe",
              false,
              "Adobe app preferences and plugins",
              SourceSemantics::mixed,
              {}},
             {"adobe-caches",
              "Caches",
              "Library/Caches/Adobe",
              false,
              "Adobe application caches",
              SourceSemantics::regenerable,
              {}},
             {"adobe-media-cache",
              "Media Cache",
              "Documents/Adobe/Common/Media Cache Files",
              false,
              "Premiere Pro and After Effects media cache",
              SourceSemantics::regenerable,
              {}},
         },
         "Photoshop, Illustrator, Premiere Pro, After Effects data"},
        {"figma",
         "Figma",
         "rectangle.3.group.fill",
         WorkflowDomain::creative,
         {
             {"figma-support",
              "Application Support",
              "Library/Application Support/Figma",
              false,
              "Figma app data and font cache",
              SourceSemantics::mixed,
              {}},
             {"figma-caches",
              "Caches",
              "Library/Caches/Figma",
              false,
              "Figma document and image caches",
              SourceSemantics::regenerable,
              {}},
         },
         "Figma desktop app data and caches"},
        {"sketch",
         "Sketch",
         "pencil.and.outline",
         WorkflowDomain::creative,
         {
             {"sketch-support",
              "Application Support",
              "Library/Application Support/com.bohemiancoding.sketch3",
              false,
              "Sketch plugins and preferences",
              SourceSemantics::mixed,
              {}},
             {"sketch-caches",
              "Caches",
              "Library/Caches/com.bohemiancoding.sketch3",
              false,
              "Sketch preview and render caches",
              SourceSemantics::regenerable,
              {}},
         },
         "Sketch app data and caches"},
        {"finalcut",
         "Final Cut Pro",
         "film.fill",
         WorkflowDomain::media,
         {
             {"finalcut-support",
              "Application Support",
              "Library/Application Support/Final Cut Pro",
              false,
              "Final Cut Pro preferences and settings",
              SourceSemantics::mixed,
              {}},
             {"finalcut-caches",
              "Caches",
              "Library/Caches/com.apple.FinalCut",
              false,
              "Render cache and analysis files",
              SourceSemantics::regenerable,
              {}},
             {"finalcut-backups",
              "Backups",
              "Movies/Final Cut Pro Backups",
              false,
              "Automatic project backups",
              SourceSemantics::regenerable,
              {},
              true},
         },
         "Final Cut Pro caches, preferences, and backups"},
        {"davinci",
         "DaVinci Resolve",
         "film.stack.fill",
         WorkflowDomain::media,
         {
             {"davinci-cache",
              "Cache",
              "Movies/DaVinci Resolve Cache",
              false,
              "Render cache and optimized media",
              SourceSemantics::regenerable,
              {"$XDG_VIDEOS_DIR/CacheClip"}},
             {"davinci-support",
              "Application Support",
              "Library/Application Support/Blackmagic Design",
              false,
              "DaVinci Resolve databases and preferences",
              SourceSemantics::mixed,
              {"$XDG_DATA_HOME/DaVinciResolve"}},
         },
         "DaVinci Resolve caches and project data"},
        {"logic",
         "Logic Pro",
         "waveform",
         WorkflowDomain::media,
         {
             {"logic-audio",
              "Audio Music Apps",
              "Music/Audio Music Apps",
              false,
              "Logic Pro projects and audio files",
              SourceSemantics::userAsset,
              {}},
             {"logic-support",
              "Application Support",
              "Library/Application Support/Logic",
              false,
              "Logic Pro preferences and plugins",
              SourceSemantics::mixed,
              {}},
         },
         "Logic Pro projects and sound libraries"},
        {"ableton",
         "Ableton Live",
         "waveform.path",
         WorkflowDomain::media,
         {
             {"ableton-projects",
              "Projects",
              "Music/Ableton",
              false,
              "Ableton Live sets and samples",
              SourceSemantics::mixed,
              {}},
             {"ableton-caches",
              "Caches",
              "Library/Caches/Ableton",
              false,
              "Ableton waveform and analysis caches",
              SourceSemantics::regenerable,
              {}},
         },
         "Ableton Live projects and caches"},
        {"downloads",
         "Downloads",
         "arrow.down.circle.fill",
         WorkflowDomain::system,
         {
             {"downloads-folder",
              "Downloads",
              "Downloads",
              false,
              "User download folder",
              SourceSemantics::userAsset,
              {"$XDG_DOWNLOAD_DIR"}},
         },
         "Downloaded files and installers"},
        {"ios-backups",
         "iOS Backups",
         "iphone",
         WorkflowDomain::system,
         {
             {"mobile-backup",
              "Device Backups",
              "Library/Application Support/MobileSync/Backup",
              false,
              "Local iPhone and iPad backups",
              SourceSemantics::userAsset,
              {}},
         },
         "Local iOS device backups"},
        {"mail",
         "Mail",
         "envelope.fill",
         WorkflowDomain::system,
         {
             {"mail-data",
              "Mail Data",
              "Library/Mail",
              false,
              "Email messages and account data",
              SourceSemantics::userAsset,
              {}},
             {"mail-downloads",
              "Mail Attachments",
              "Library/Containers/com.apple.mail/Data/Library/Mail Downloads",
              false,
              "Cached email attachments",
              SourceSemantics::regenerable,
              {}},
         },
         "Email data and cached attachments"},
        {"photos",
         "Photos Library",
         "photo.fill",
         WorkflowDomain::system,
         {
             {"photos-library",
              "Photos Library",
              "Pictures/Photos Library.photoslibrary",
              false,
              "Apple Photos library",
              SourceSemantics::observeOnly,
              {}},
         },
         "Apple Photos library (observation only)"},
    };
    return list;
}

}  // namespace tc
