#pragma once

// Reading a developer-API request: the request line, the two headers the server checks before routing,
// and the query values of the compatibility check.

#include "devapi/http_response.h"

#include <QString>

#include <map>
#include <optional>
#include <set>

namespace tc::DevAPIRequest {

struct RequestLine {
    QString method;
    QString path;
    QString query;
};

// The request line of `text` (the whole request decoded as UTF-8): split at CR LF, empty lines skipped; the
// first line split at runs of spaces (tabs do not separate). Fewer than two pieces read as GET "/". The method
// keeps its case; the target is split at its first "?" into path and query, neither decoded.
RequestLine parseRequest(const QString& text);

// What the header check decided for one request.
struct Admission {
    // The 403 answer of a request that may not be routed; none when it may.
    std::optional<HTTPResponse> refusal;
    // The request's Origin when it is one of the server's own (echoed in Access-Control-Allow-Origin); empty
    // when the request carried none.
    QString origin;
};

// Checks the Host and Origin headers of `text` against this loopback server. Host must appear once and be
// "127.0.0.1:<port>" or "localhost:<port>" (blanks around the value ignored, "localhost" in any letter case).
// An Origin, when present, must appear once and be the server's own: "http://127.0.0.1:<port>" or
// "http://localhost:<port>" (scheme and host in any letter case). A page of any other origin, another loopback
// port included, is refused whatever the method: it could otherwise read the user's reports or start actions
// through the user's own browser. Only header lines up to the first empty line are read; names are
// case-insensitive.
Admission admitRequest(const QString& text, quint16 port);
// admitRequest(text, port).refusal.
std::optional<HTTPResponse> admit(const QString& text, quint16 port);

// True for "http://127.0.0.1:<port>" and "http://localhost:<port>" (scheme and host in any letter case).
bool isOwnOrigin(const QString& origin, quint16 port);

// The refusal (400) of a request target that holds a control byte (U+0000-U+001F, U+007F), sent as it is or
// percent-encoded ("%00", "%0a", "%7F"); none for a clean target. Such a byte could cut or bend a file name
// built from the target.
std::optional<HTTPResponse> targetRefusal(const RequestLine& line);

// Strict percent-decoding: none for a "%" not followed by two hex digits or for bytes that are not UTF-8.
std::optional<QString> percentDecode(const QString& text);

// Query parameters: pieces split at "&" (empty ones skipped), each at its first "="; an empty name before the
// "=" is no name (the piece "=v" gives the name "v" with an empty value). In a value "+" becomes a space and
// the result is percent-decoded, so "C%2B%2B" gives "C++"; a malformed escape leaves the value exactly as sent.
// Names are not decoded; a later piece replaces an earlier one with the same name.
std::map<QString, QString> parseQuery(const QString& query);

// The whole text as a C-locale floating-point number (as strtod reads it, without leading blanks).
std::optional<double> parseDouble(const QString& text);
// An optional sign and decimal digits only, within the 64-bit range.
std::optional<qint64> parseInt64(const QString& text);
// "1", "true", "yes" -> true; "0", "false", "no" -> false (any case); anything else or absent -> none.
std::optional<bool> parseFlag(const std::optional<QString>& value);

// A volume id in the form a URL path segment carries: every "/" becomes "_" (as in the volume's report file
// names), then every byte outside A-Z a-z 0-9 "-" "." "_" "~" is percent-encoded. A file-system UUID stays as
// it is; the volume mounted at "/" is "_", one at "/media/ann/My Disk" is "_media_ann_My%20Disk".
QString volumeIdURLForm(const QString& id);

// The volume of `ids` that the path segment names: the id that equals the segment exactly, else the first id
// whose URL form is the segment; none when no volume matches. No other decoding happens.
std::optional<QString> volumeIdOfSegment(const QString& segment, const std::set<QString>& ids);

}  // namespace tc::DevAPIRequest
