#include "reporting/support_settings.h"

#include "core/logger.h"
#include "platform/defaults.h"

namespace tc {

bool isAcceptableServiceUrl(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost");
}

bool isAcceptableSupportEndpoint(const QUrl& url)
{
    return isAcceptableServiceUrl(url) && url.path().endsWith(QLatin1String("/sendSupportEmail"));
}

namespace {

std::optional<QUrl> readUrl(const UserDefaults& defaults, const char* key, bool support, TesmirLogger& logger)
{
    const std::optional<QString> text = defaults.stringValue(QString::fromLatin1(key));
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    const QUrl url(text->trimmed(), QUrl::StrictMode);
    const bool ok = support ? isAcceptableSupportEndpoint(url) : isAcceptableServiceUrl(url);
    if (!ok) {
        logger.warning(
            LogCategory::app, QStringLiteral("Support endpoint rejected; reports fall back to e-mail"),
            LogMetadata{{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("scheme"), url.scheme()}});
        return std::nullopt;
    }
    return url;
}

}  // namespace

SupportSettings SupportSettings::fromDefaults(const UserDefaults& defaults, TesmirLogger& logger)
{
    SupportSettings settings;
    settings.endpoint = readUrl(defaults, endpointKey, true, logger);
    settings.authEndpoint = readUrl(defaults, authEndpointKey, false, logger);
    settings.fallbackAddress =
        defaults.stringValue(QString::fromLatin1(fallbackAddressKey)).value_or(QString()).trimmed();
    return settings;
}

}  // namespace tc
