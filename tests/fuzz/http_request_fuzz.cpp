// Fuzz target: the developer API's reading of a request, as the server does it with the bytes a client sent:
// the check of its Host and Origin headers, the request line, the query, percent-decoding and the volume id of
// a path segment.

#include "devapi/devapi_request.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace request = tc::DevAPIRequest;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)request::admit(text, 48721);
    const request::RequestLine line = request::parseRequest(text);
    const auto query = request::parseQuery(line.query);
    for (const auto& [name, value] : query) {
        (void)request::parseDouble(value);
        (void)request::parseInt64(value);
        (void)request::parseFlag(value);
    }
    (void)request::percentDecode(line.path);
    (void)request::isLoopbackOrigin(line.path);
    const std::set<QString> ids{QStringLiteral("_"), QStringLiteral("_media_ann_My Disk"), QStringLiteral("1234-ABCD")};
    for (const QString& segment : line.path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        (void)request::volumeIdOfSegment(segment, ids);
        (void)request::volumeIdURLForm(segment);
    }
    return 0;
}
