#include "reporting/mailto.h"

namespace tc {

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

QString encodeBytes(const QByteArray& bytes, bool keepAt)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        if (isUnreserved(ch) || (keepAt && ch == '@')) {
            out += QLatin1Char(ch);
        } else {
            const auto b = static_cast<unsigned char>(ch);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

}  // namespace

QString percentEncodeMailtoItem(const QString& text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normalised.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return encodeBytes(normalised.toUtf8(), false);
}

std::optional<QUrl> buildMailtoUrl(const QString& recipient, const std::vector<std::pair<QString, QString>>& items)
{
    QString text = QStringLiteral("mailto:") + encodeBytes(recipient.toUtf8(), true);
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += i == 0 ? QLatin1Char('?') : QLatin1Char('&');
        text += percentEncodeMailtoItem(items[i].first) + QLatin1Char('=') + percentEncodeMailtoItem(items[i].second);
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

}  // namespace tc
