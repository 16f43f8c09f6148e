#include "network/geo/geoip_service.h"
#include "network/network_types.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

using C = DestinationCategory;

TEST(NetworkRecordsTest, CategorizeDestination)
{
    struct Case {
        const char* host;
        std::optional<QString> owner;
        C expected;
    };
    const Case cases[] = {
        // The distributions' and software stores' infrastructure (the platform vendor's category).
        {"1.2.3.4", QStringLiteral("Canonical Group Limited"), C::apple},  // owner groups tried in order
        {"1.2.3.4", QStringLiteral("Red Hat, Inc."), C::apple},
        {"security.debian.org", std::nullopt, C::apple},
        {"deb.debian.org", QStringLiteral("Some Carrier"), C::apple},
        {"archive.ubuntu.com", std::nullopt, C::apple},
        {"api.snapcraft.io", std::nullopt, C::apple},
        {"dl.flathub.org", std::nullopt, C::apple},
        {"mirrors.fedoraproject.org", std::nullopt, C::apple},
        {"gateway.icloud.com", std::nullopt, C::unknown},  // another system's vendor is no longer this one
        {"1.2.3.4", QStringLiteral("Apple Inc."), C::unknown},
        {"1.2.3.4", QStringLiteral("Akamai and Amazon"), C::cdn},
        {"1.2.3.4", QStringLiteral("Cloudflare, Inc."), C::cdn},
        {"www.cloudflare.com", std::nullopt, C::cloud},                    // the same word in the host stage
        {"1.2.3.4", QStringLiteral("   "), C::unknown},                    // blank owner goes on to the host stage
        {"api.github.com", QStringLiteral("Some Carrier"), C::developer},  // owner without keyword: host decides
        {"1.2.3.4", QStringLiteral("GITHUB, INC."), C::developer},
        {"cdn.segment.io", std::nullopt, C::cdn},  // CDN before analytics
        {"api.segment.io", std::nullopt, C::analytics},
        {"203.0.113.7", std::nullopt, C::unknown},
        {"Registry.NPMJS.org", std::nullopt, C::developer},
        {"x.discord.gg", std::nullopt, C::social},
        {"1.2.3.4", QStringLiteral("Meta Platforms"), C::social},
        {"1.2.3.4", QStringLiteral("OVH SAS"), C::cloud},
    };
    for (const Case& c : cases)
        EXPECT_EQ(categorizeDestination(QString::fromUtf8(c.host), c.owner), c.expected) << c.host;
}

TEST(NetworkRecordsTest, LabelsAndFriendlyNames)
{
    EXPECT_EQ(destinationCategoryLabel(C::unknown), "Other");
    EXPECT_EQ(destinationCategoryLabel(C::cdn), "CDN");
    // The platform vendor's category is shown by what it is here and stored by the word stored rows have.
    EXPECT_EQ(destinationCategoryLabel(C::apple), "Distro & stores");
    EXPECT_EQ(destinationCategoryWord(C::apple), "Apple");
    EXPECT_EQ(destinationCategoryWord(C::cdn), "CDN");
    EXPECT_EQ(destinationCategoryLabelOfWord(QStringLiteral("Apple")), "Distro & stores");
    EXPECT_EQ(destinationCategoryLabelOfWord(QStringLiteral("Other")), "Other");
    EXPECT_EQ(destinationCategoryLabelOfWord(QStringLiteral("Something else")), "Something else");
    EXPECT_EQ(networkConnectionStateLabel(NetworkConnectionState::highTraffic), "High Traffic");

    const std::pair<const char*, const char*> names[] = {
        {"systemd-resolved", "DNS resolver"},
        {"systemd-resolve", "DNS resolver"},  // the kernel's 15-byte short name
        {"systemd-timesyn", "Time sync"},
        {"NetworkManager", "Network config"},
        {"avahi-daemon", "Local discovery (mDNS)"},
        {"unattended-upgr", "Automatic updates"},
        {"packagekitd", "Software updates"},
        {"snapd", "Snap Store"},
        {"fwupd", "Firmware updates"},
        {"networkmanager", "networkmanager"},  // names are compared as they are
        {"systemd-re", "systemd-re"},          // only a 15-byte name stands for a longer one
        {"firefox", "firefox"},
    };
    for (const auto& [name, shown] : names)
        EXPECT_EQ(friendlyProcessName(QString::fromLatin1(name)), QString::fromLatin1(shown)) << name;
}

TEST(NetworkRecordsTest, FormatByteRate)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0 B/s"},          {1023.9, "1024 B/s"},  {1024, "1 KB/s"}, {1048575, "1024 KB/s"},
        {1048576, "1.0 MB/s"}, {5000000, "4.8 MB/s"}, {-5, "-5 B/s"},
    };
    for (const auto& [rate, text] : cases) EXPECT_EQ(formatByteRate(rate), QString::fromUtf8(text)) << rate;
}

TEST(NetworkRecordsTest, DisplayHostAndGeoSummary)
{
    AggregatedDestination d;
    d.host = QStringLiteral("10.0.0.5:443");
    EXPECT_EQ(d.displayHost(), "10.0.0.5");
    d.resolvedHost = QString();
    EXPECT_EQ(d.displayHost(), "10.0.0.5");
    d.resolvedHost = QStringLiteral("host.example");
    EXPECT_EQ(d.displayHost(), "host.example");
    d.resolvedHost.reset();
    d.host = QStringLiteral(":80");
    EXPECT_EQ(d.displayHost(), "");
    d.host = QStringLiteral("2001:db8::1");
    EXPECT_EQ(d.displayHost(), "2001:db8::1");

    EXPECT_FALSE(d.geoSummary());
    d.asnOrg = QStringLiteral("Example Net");
    EXPECT_EQ(d.geoSummary(), QStringLiteral("Example Net"));
    d.countryName = QStringLiteral("Germany");
    EXPECT_EQ(d.geoSummary(), QStringLiteral("Germany \u00B7 Example Net"));
    d.asnOrg.reset();
    d.countryName = QString();
    EXPECT_EQ(d.geoSummary(), QString());
}

TEST(NetworkRecordsTest, DestinationEqualityIgnoresCountsAndIds)
{
    NetworkDestination a{QUuid::createUuid(), QStringLiteral("1.2.3.4"), 443, 1, 0, false};
    NetworkDestination b{QUuid::createUuid(), QStringLiteral("1.2.3.4"), 443, 7, 5, true};
    NetworkDestination c{QUuid::createUuid(), QStringLiteral("1.2.3.4"), 80, 1, 0, false};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_FALSE(a == c);
}

TEST(NetworkRecordsTest, BuildAggregatedDestinationsUsesCachedNameAndGeo)
{
    std::map<QString, DestinationTally> tally;
    tally[QStringLiteral("140.82.112.3")] = DestinationTally{0, 3, {QStringLiteral("git"), QStringLiteral("curl")}};
    tally[QStringLiteral("203.0.113.9")] = DestinationTally{0, 1, {QStringLiteral("x")}};
    DestinationLookups lookups;
    lookups.cachedReverseName = [](const QString& host) -> std::optional<QString> {
        if (host == QLatin1String("140.82.112.3")) return QStringLiteral("lb-140-82-112-3-iad.github.com");
        return std::nullopt;
    };
    lookups.geo = [](const QString& host) -> std::optional<GeoInfo> {
        if (host != QLatin1String("203.0.113.9")) return std::nullopt;
        GeoInfo info;
        info.countryCode = QStringLiteral("DE");
        info.countryName = QStringLiteral("Germany");
        info.asnOrg = QStringLiteral("Hetzner Online GmbH");
        return info;
    };
    const std::vector<AggregatedDestination> out = buildAggregatedDestinations(tally, lookups);
    ASSERT_EQ(out.size(), 2u);
    const auto& gh = out[0].host == QLatin1String("140.82.112.3") ? out[0] : out[1];
    const auto& de = out[0].host == QLatin1String("140.82.112.3") ? out[1] : out[0];
    EXPECT_EQ(gh.category, C::developer);  // by the cached name, not the address
    EXPECT_EQ(gh.resolvedHost, QStringLiteral("lb-140-82-112-3-iad.github.com"));
    EXPECT_EQ(gh.connectionCount, 3);
    EXPECT_EQ(gh.totalBytes, 0);
    EXPECT_EQ(QSet<QString>(gh.processes.begin(), gh.processes.end()),
              (QSet<QString>{QStringLiteral("git"), QStringLiteral("curl")}));
    EXPECT_FALSE(gh.countryCode);
    EXPECT_EQ(de.category, C::cloud);
    EXPECT_EQ(de.countryCode, QStringLiteral("DE"));
    EXPECT_EQ(de.asnOrg, QStringLiteral("Hetzner Online GmbH"));
    EXPECT_FALSE(de.isNew);
    EXPECT_TRUE(buildAggregatedDestinations({}, lookups).empty());
}

}  // namespace
}  // namespace tc
