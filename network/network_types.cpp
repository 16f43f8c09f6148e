#include "network/network_types.h"

#include "core/format.h"
#include "core/l10n.h"
#include "lan/reverse_dns.h"
#include "network/geo/geoip_service.h"
#include "telemetry/running_application.h"

#include <initializer_list>

namespace tc {

QString networkConnectionStateLabel(NetworkConnectionState state)
{
    switch (state) {
    case NetworkConnectionState::idle: return QStringLiteral("Idle");
    case NetworkConnectionState::normal: return QStringLiteral("Normal");
    case NetworkConnectionState::active: return QStringLiteral("Active");
    case NetworkConnectionState::highTraffic: break;
    }
    return QStringLiteral("High Traffic");
}

QString destinationCategoryLabel(DestinationCategory category)
{
    switch (category) {
    case DestinationCategory::apple: return QStringLiteral("Distro & stores");
    case DestinationCategory::cloud: return QStringLiteral("Cloud");
    case DestinationCategory::cdn: return QStringLiteral("CDN");
    case DestinationCategory::developer: return QStringLiteral("Developer");
    case DestinationCategory::social: return QStringLiteral("Social");
    case DestinationCategory::analytics: return QStringLiteral("Analytics");
    case DestinationCategory::unknown: break;
    }
    return QStringLiteral("Other");
}

QString destinationCategoryWord(DestinationCategory category)
{
    if (category == DestinationCategory::apple) return QStringLiteral("Apple");
    return destinationCategoryLabel(category);
}

namespace {

std::optional<DestinationCategory> categoryOfWord(const QString& word)
{
    using C = DestinationCategory;
    for (C category : {C::apple, C::cloud, C::cdn, C::developer, C::social, C::analytics, C::unknown}) {
        if (destinationCategoryWord(category) == word) return category;
    }
    return std::nullopt;
}

}  // namespace

QString destinationCategoryLabelOfWord(const QString& word)
{
    const auto category = categoryOfWord(word);
    return category ? destinationCategoryLabel(*category) : word;
}

QString destinationCategoryShownLabel(DestinationCategory category)
{
    const auto shown = [](const char* key) { return L10n::string(QString::fromLatin1(key)); };
    switch (category) {
    case DestinationCategory::apple: return shown("network.category.distro");
    case DestinationCategory::cloud: return shown("network.category.cloud");
    case DestinationCategory::cdn: return QStringLiteral("CDN");
    case DestinationCategory::developer: return shown("network.category.developer");
    case DestinationCategory::social: return shown("network.category.social");
    case DestinationCategory::analytics: return shown("network.category.analytics");
    case DestinationCategory::unknown: break;
    }
    return shown("network.category.other");
}

QString destinationCategoryShownLabelOfWord(const QString& word)
{
    const auto category = categoryOfWord(word);
    return category ? destinationCategoryShownLabel(*category) : word;
}

size_t qHash(const NetworkDestination& destination, size_t seed) noexcept
{
    return qHashMulti(seed, destination.host, destination.port);
}

QString AggregatedDestination::displayHost() const
{
    if (resolvedHost && !resolvedHost->isEmpty()) return *resolvedHost;
    if (host.count(QLatin1Char(':')) == 1) return host.section(QLatin1Char(':'), 0, 0);
    return host;
}

std::optional<QString> AggregatedDestination::geoSummary() const
{
    QStringList parts;
    if (countryName) parts << *countryName;
    if (asnOrg) parts << *asnOrg;
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" \u00B7 "));
}

const NetworkConnectionData& NetworkConnectionData::empty()
{
    static const NetworkConnectionData value = [] {
        NetworkConnectionData data;
        data.timestamp = QDateTime::currentDateTimeUtc();
        return data;
    }();
    return value;
}

namespace {

struct KeywordGroup {
    std::initializer_list<const char*> keywords;
    DestinationCategory category;
};

std::optional<DestinationCategory> firstMatch(const QString& lowered, std::initializer_list<KeywordGroup> groups)
{
    for (const KeywordGroup& group : groups) {
        for (const char* keyword : group.keywords) {
            if (lowered.contains(QLatin1String(keyword))) return group.category;
        }
    }
    return std::nullopt;
}

}  // namespace

DestinationCategory categorizeDestination(const QString& host, const std::optional<QString>& asnOrg)
{
    using C = DestinationCategory;
    if (asnOrg) {
        const QString owner = asnOrg->toLower();
        if (!owner.isEmpty()) {
            const auto byOwner = firstMatch(
                owner, {{{"canonical", "red hat", "suse", "debian"}, C::apple},
                        {{"cloudflare", "akamai", "fastly", "edgecast", "limelight", "cdn"}, C::cdn},
                        {{"google", "amazon", "microsoft", "azure", "oracle", "digitalocean", "hetzner", "ovh",
                          "linode", "anthropic", "openai"},
                         C::cloud},
                        {{"meta", "facebook", "tiktok", "bytedance", "snap", "twitter", "automattic"}, C::social},
                        {{"github", "gitlab"}, C::developer}});
            if (byOwner) return *byOwner;
        }
    }
    const QString name = host.toLower();
    const auto byHost = firstMatch(
        name,
        {{{"debian.org",      "ubuntu.com",           "canonical.com", "launchpad.net",  "launchpadcontent.net",
           "snapcraft.io",    "snapcraftcontent.com", "flathub.org",   "flatpak.org",    "fedoraproject.org",
           "getfedora.org",   "opensuse.org",         "archlinux.org", "linuxmint.com",  "elementary.io",
           "pop-os.org",      "manjaro.org",          "almalinux.org", "rockylinux.org", "centos.org",
           "alpinelinux.org", "gentoo.org",           "nixos.org",     "kde.org",        "gnome.org"},
          C::apple},
         {{"amazonaws.com", "aws.", "azure.", "microsoft.com", "googleapis.com", "google.com", "gcp.", "cloudflare"},
          C::cloud},
         {{"akamai", "fastly", "cloudfront", "cdn", "edgecast"}, C::cdn},
         {{"github", "gitlab", "npmjs", "cocoapods", "brew.sh", "docker", "pypi", "rubygems"}, C::developer},
         {{"facebook", "twitter", "instagram", "linkedin", "slack", "discord"}, C::social},
         {{"analytics", "telemetry", "crashlytics", "sentry", "segment", "mixpanel"}, C::analytics}});
    return byHost.value_or(C::unknown);
}

DestinationLookups DestinationLookups::system()
{
    return DestinationLookups{[](const QString& host) { return cachedReverseDNSName(host); },
                              [](const QString& host) { return GeoIPService::shared().lookup(host); }};
}

std::vector<AggregatedDestination> buildAggregatedDestinations(const std::map<QString, DestinationTally>& tally,
                                                               const DestinationLookups& lookups)
{
    std::vector<AggregatedDestination> out;
    out.reserve(tally.size());
    for (const auto& [host, entry] : tally) {
        const std::optional<QString> name = lookups.cachedReverseName ? lookups.cachedReverseName(host) : std::nullopt;
        const std::optional<GeoInfo> geo = lookups.geo ? lookups.geo(host) : std::nullopt;
        AggregatedDestination d;
        d.host = host;
        d.totalBytes = entry.bytes;
        d.connectionCount = entry.connectionCount;
        d.processes = QStringList(entry.processNames.begin(), entry.processNames.end());
        d.isNew = false;
        const std::optional<QString> owner = geo ? geo->asnOrg : std::nullopt;
        d.category = categorizeDestination(name ? *name : host, owner);
        if (geo) {
            d.countryCode = geo->countryCode;
            d.countryName = geo->countryName;
            d.asnOrg = geo->asnOrg;
        }
        d.resolvedHost = name;
        out.push_back(std::move(d));
    }
    return out;
}

QString formatByteRate(double bytesPerSecond)
{
    if (bytesPerSecond >= 1048576.0) return fmt::fixed(bytesPerSecond / 1048576.0, 1) + QStringLiteral(" MB/s");
    if (bytesPerSecond >= 1024.0) return fmt::fixed(bytesPerSecond / 1024.0, 0) + QStringLiteral(" KB/s");
    return fmt::fixed(bytesPerSecond, 0) + QStringLiteral(" B/s");
}

QString friendlyProcessName(const QString& processName)
{
    // A key of the string tables, or (a name of a program or a technology, the same in every language) the name.
    struct Known {
        const char* process;
        const char* key;
        const char* name;
    };
    static const Known names[] = {
        {"systemd-resolved", "network.process.dnsResolver", nullptr},
        {"systemd-timesyncd", "network.process.timeSync", nullptr},
        {"chronyd", "network.process.timeSync", nullptr},
        {"systemd-networkd", "network.process.networkConfig", nullptr},
        {"NetworkManager", "network.process.networkConfig", nullptr},
        {"dhclient", "network.process.dhcp", nullptr},
        {"dhcpcd", "network.process.dhcp", nullptr},
        {"wpa_supplicant", nullptr, "Wi-Fi"},
        {"avahi-daemon", "network.process.localDiscovery", nullptr},
        {"cupsd", "network.process.printing", nullptr},
        {"cups-browsed", "network.process.printing", nullptr},
        {"apt", "network.process.packageUpdates", nullptr},
        {"apt-get", "network.process.packageUpdates", nullptr},
        {"unattended-upgrade", "network.process.automaticUpdates", nullptr},
        {"packagekitd", "network.process.softwareUpdates", nullptr},
        {"snapd", nullptr, "Snap Store"},
        {"flatpak", nullptr, "Flatpak"},
        {"flatpak-system-helper", nullptr, "Flatpak"},
        {"fwupd", "network.process.firmwareUpdates", nullptr},
        {"gnome-software", nullptr, "Software (GNOME)"},
        {"plasma-discover", nullptr, "Discover (KDE)"},
        {"geoclue", "network.process.locationService", nullptr},
        {"sshd", "network.process.remoteLogin", nullptr},
        {"smbd", "network.process.windowsSharing", nullptr},
        {"nmbd", "network.process.windowsSharing", nullptr},
        {"gvfsd-smb", "network.process.windowsSharing", nullptr},
        {"evolution-source-registry", "network.process.mailCalendars", nullptr},
        {"goa-daemon", "network.process.onlineAccounts", nullptr},
    };
    for (const Known& known : names) {
        if (!isProcessName(processName, QLatin1StringView(known.process))) continue;
        return known.key ? L10n::string(QString::fromLatin1(known.key)) : QString::fromUtf8(known.name);
    }
    return processName;
}

}  // namespace tc
