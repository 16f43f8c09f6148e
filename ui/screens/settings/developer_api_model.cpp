#include "ui/screens/settings/developer_api_model.h"

#include "core/l10n.h"

#include <QStringList>

#include <limits>

namespace tc::devapi_pane {

const std::vector<QString>& endpointPaths()
{
    static const std::vector<QString> paths = {
        QStringLiteral("/v1/health"),
        QStringLiteral("/v1/reports"),
        QStringLiteral("/v1/reports/storage"),
        QStringLiteral("/v1/reports/duplicates"),
        QStringLiteral("/v1/reports/leftovers"),
        QStringLiteral("/v1/reports/workflows"),
    };
    return paths;
}

QString openAPIAddress(const QString& baseURL) { return baseURL + QStringLiteral("/openapi.json"); }

QString healthAddress(const QString& baseURL) { return baseURL + QStringLiteral("/v1/health"); }

std::optional<qint64> parsePortText(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    // Accumulate towards the negative side so that the smallest value reads too.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = int(c - u'0');
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == lowest) return std::nullopt;
        value = -value;
    }
    return value;
}

qint64 clampPort(qint64 value)
{
    if (value < 1024) return 1024;
    if (value > 65535) return 65535;
    return value;
}

StatusLine statusLine(const std::optional<QString>& lastError, bool isRunning, bool enabled, const QString& baseURL)
{
    if (lastError)
        return {L10n::format(QStringLiteral("settings.statusError"), {L10n::arg(*lastError)}), StatusTint::error};
    if (isRunning)
        return {L10n::format(QStringLiteral("devapi.statusRunning"), {L10n::arg(baseURL)}), StatusTint::success};
    if (enabled) return {L10n::string(QStringLiteral("devapi.statusStarting")), StatusTint::textSecondary};
    return {L10n::string(QStringLiteral("devapi.statusStopped")), StatusTint::textSecondary};
}

QString testResultText(int statusCode, const QByteArray& body)
{
    // fromUtf8 replaces every invalid sequence, a cut one at the end included, with U+FFFD.
    const QString text = QString::fromUtf8(body.left(kTestBodyBytes));
    return QStringLiteral("HTTP %1 \u2014 ").arg(statusCode) + text;
}

QString testFailureText(const QString& description)
{
    return L10n::format(QStringLiteral("devapi.testFailed"), {L10n::arg(description)});
}

QString assistantPrompt(const QString& baseURL)
{
    const QString& b = baseURL;
    const QStringList lines = {
        QStringLiteral(
            "Tesmir Control exposes a localhost HTTP API (its POST actions change files). Discover endpoints from its OpenAPI "
            "spec at ") +
            b + QStringLiteral("/openapi.json, then GET the reports you need, e.g.:"),
        QStringLiteral("  curl ") + b + QStringLiteral("/v1/reports/storage     # disk usage breakdown"),
        QStringLiteral("  curl ") + b + QStringLiteral("/v1/reports/duplicates  # duplicate files"),
        QStringLiteral("  curl ") + b + QStringLiteral("/v1/reports/leftovers   # leftover app data"),
        QStringLiteral("  curl ") + b + QStringLiteral("/v1/reports/workflows   # developer caches"),
        QStringLiteral("All responses are JSON. The server is loopback-only."),
    };
    return lines.join(u'\n');
}

}  // namespace tc::devapi_pane
