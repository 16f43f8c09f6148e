#include "devapi/devapi_request.h"

#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <limits>

namespace tc::DevAPIRequest {

namespace {

const QString kCrlf = QStringLiteral("\r\n");

QStringList spacePieces(const QString& line)
{
    QStringList pieces;
    for (const QString& piece : line.split(QLatin1Char(' '))) {
        if (!piece.isEmpty()) pieces.append(piece);
    }
    return pieces;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool isAllowedHost(const QString& value, quint16 port)
{
    const QString trimmed = value.trimmed();
    const QString suffix = QStringLiteral(":%1").arg(port);
    if (!trimmed.endsWith(suffix)) return false;
    const QString host = trimmed.left(trimmed.size() - suffix.size());
    return host == QLatin1String("127.0.0.1") || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

}  // namespace

RequestLine parseRequest(const QString& text)
{
    QString line;
    for (const QString& piece : text.split(kCrlf)) {
        if (!piece.isEmpty()) {
            line = piece;
            break;
        }
    }
    const QStringList pieces = spacePieces(line);
    if (pieces.size() < 2) return {QStringLiteral("GET"), QStringLiteral("/"), QString()};
    RequestLine result;
    result.method = pieces[0];
    const QString& target = pieces[1];
    const qsizetype mark = target.indexOf(QLatin1Char('?'));
    if (mark < 0) {
        result.path = target;
    } else {
        result.path = target.left(mark);
        result.query = target.mid(mark + 1);
    }
    return result;
}

bool isOwnOrigin(const QString& origin, quint16 port)
{
    const QString suffix = QStringLiteral(":%1").arg(port);
    if (!origin.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) || !origin.endsWith(suffix)) return false;
    const QString host = origin.mid(7, origin.size() - 7 - suffix.size());
    return host == QLatin1String("127.0.0.1") || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

Admission admitRequest(const QString& text, quint16 port)
{
    const QStringList lines = text.split(kCrlf);
    qsizetype i = 0;
    while (i < lines.size() && lines[i].isEmpty()) ++i;  // blank lines before the request line
    ++i;                                                 // the request line itself
    QStringList hosts;
    QStringList origins;
    for (; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty()) break;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0) continue;
        const QString name = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1);
        if (name.compare(QLatin1String("Host"), Qt::CaseInsensitive) == 0) hosts.append(value);
        if (name.compare(QLatin1String("Origin"), Qt::CaseInsensitive) == 0) origins.append(value.trimmed());
    }
    Admission result;
    if (hosts.size() != 1 || !isAllowedHost(hosts.front(), port)) {
        result.refusal = HTTPResponse::error(403, QStringLiteral("Host not allowed"));
        return result;
    }
    if (origins.isEmpty()) return result;
    if (origins.size() > 1 || !isOwnOrigin(origins.front(), port)) {
        result.refusal = HTTPResponse::error(403, QStringLiteral("Origin not allowed"));
        return result;
    }
    result.origin = origins.front();
    return result;
}

std::optional<HTTPResponse> admit(const QString& text, quint16 port) { return admitRequest(text, port).refusal; }

std::optional<HTTPResponse> targetRefusal(const RequestLine& line)
{
    const auto isControl = [](int c) { return c < 0x20 || c == 0x7f; };
    for (const QString* part : {&line.path, &line.query}) {
        for (qsizetype i = 0; i < part->size(); ++i) {
            const char16_t c = part->at(i).unicode();
            bool bad = isControl(c);
            if (!bad && c == '%' && i + 2 < part->size()) {
                const int hi = hexValue(part->at(i + 1));
                const int lo = hexValue(part->at(i + 2));
                bad = hi >= 0 && lo >= 0 && isControl(hi * 16 + lo);
            }
            if (bad) return HTTPResponse::error(400, QStringLiteral("The request target holds a control character"));
        }
    }
    return std::nullopt;
}

std::optional<QString> percentDecode(const QString& text)
{
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        if (i + 2 >= utf8.size()) return std::nullopt;
        const int hi = hexValue(QLatin1Char(utf8[i + 1]));
        const int lo = hexValue(QLatin1Char(utf8[i + 2]));
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.append(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    // Refuse bytes that are not UTF-8 rather than silently replacing them.
    QString decoded = QString::fromUtf8(bytes);
    if (decoded.toUtf8() != bytes) return std::nullopt;
    return decoded;
}

std::map<QString, QString> parseQuery(const QString& query)
{
    std::map<QString, QString> out;
    for (const QString& piece : query.split(QLatin1Char('&'))) {
        if (piece.isEmpty()) continue;
        QString name;
        QString value;
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0) {
            name = piece;
        } else if (eq == 0) {
            name = piece.mid(1);
        } else {
            name = piece.left(eq);
            value = piece.mid(eq + 1);
        }
        QString spaced = value;
        spaced.replace(QLatin1Char('+'), QLatin1Char(' '));
        out[name] = percentDecode(spaced).value_or(value);
    }
    return out;
}

std::optional<double> parseDouble(const QString& text)
{
    if (text.isEmpty() || text.front().isSpace()) return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    if (bytes.contains('\0')) return std::nullopt;
    // strtod follows LC_NUMERIC; the API reads numbers in the C locale whatever the process locale is.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (!c) return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, c);
    freelocale(c);
    if (end != bytes.constData() + bytes.size()) return std::nullopt;
    return value;
}

std::optional<qint64> parseInt64(const QString& text)
{
    if (text.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    if (i == text.size()) return std::nullopt;
    // Accumulate negatively so that the minimum fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < '0' || u > '9') return std::nullopt;
        const int digit = u - '0';
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<bool> parseFlag(const std::optional<QString>& value)
{
    if (!value) return std::nullopt;
    const QString lower = value->toLower();
    if (lower == QLatin1String("1") || lower == QLatin1String("true") || lower == QLatin1String("yes")) return true;
    if (lower == QLatin1String("0") || lower == QLatin1String("false") || lower == QLatin1String("no")) return false;
    return std::nullopt;
}

QString volumeIdURLForm(const QString& id)
{
    QString reportForm = id;
    reportForm.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QString::fromLatin1(QUrl::toPercentEncoding(reportForm));
}

std::optional<QString> volumeIdOfSegment(const QString& segment, const std::set<QString>& ids)
{
    if (ids.count(segment) != 0) return segment;
    for (const QString& id : ids) {
        if (volumeIdURLForm(id) == segment) return id;
    }
    return std::nullopt;
}

}  // namespace tc::DevAPIRequest
