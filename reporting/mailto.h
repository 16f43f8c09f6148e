#pragma once

// "mailto" addresses (RFC 6068) built item by item: the recipient and each header value are percent-encoded by
// our own encoder, so text typed by the user can never add a header (a description holding "&cc=x" stays in the
// body).

#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace tc {

// UTF-8 percent-encoding that keeps only the unreserved characters (A-Z a-z 0-9 - . _ ~); every other byte,
// "&", "=", "?", "#", "+", "%" and spaces included, becomes %XX (upper-case hex). Line breaks ("\n", "\r\n",
// a lone "\r") are written as %0D%0A.
QString percentEncodeMailtoItem(const QString& text);

// "mailto:<recipient>?subject=...&body=..." in the order given. The recipient is encoded like an item but keeps
// its "@"; an empty recipient gives "mailto:?...". None when the result is not a valid URL.
std::optional<QUrl> buildMailtoUrl(const QString& recipient, const std::vector<std::pair<QString, QString>>& items);

}  // namespace tc
