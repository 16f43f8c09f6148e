// Fuzz target: the developer API's reading of a request, as the server does it with the bytes a client sent:
// the check of its Host and Origin headers, the request line and its target, the query, percent-decoding and the
// volume id of a path segment. A target the server lets through must not decode to a control character (it
// could cut or bend a file name built from it).

#include "devapi/devapi_request.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <set>

namespace {

bool holdsControl(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace request = tc::DevAPIRequest;
    constexpr quint16 kPort = 48721;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const request::Admission admission = request::admitRequest(text, kPort);
    if (!admission.origin.isEmpty()) (void)request::isOwnOrigin(admission.origin, kPort);
    const request::RequestLine line = request::parseRequest(text);
    const bool refused = request::targetRefusal(line).has_value();
    const auto query = request::parseQuery(line.query);
    for (const auto& [name, value] : query) {
        if (!refused && holdsControl(value)) {
            std::fprintf(stderr, "a query value the server lets through decodes to a control character\n");
            __builtin_trap();
        }
        (void)request::parseDouble(value);
        (void)request::parseInt64(value);
        (void)request::parseFlag(value);
    }
    if (const auto path = request::percentDecode(line.path); path && !refused && holdsControl(*path)) {
        std::fprintf(stderr, "a path the server lets through decodes to a control character\n");
        __builtin_trap();
    }
    const std::set<QString> ids{QStringLiteral("_"), QStringLiteral("_media_ann_My Disk"), QStringLiteral("1234-ABCD")};
    for (const QString& segment : line.path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        (void)request::volumeIdOfSegment(segment, ids);
        (void)request::volumeIdURLForm(segment);
    }
    return 0;
}
