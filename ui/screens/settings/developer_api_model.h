#pragma once

// What the developer API pane shows and does, without widgets: the endpoint list, the status line, the
// reading and clamping of the port text, the test request's result text and the assistant prompt.

#include "ui/screens/dashboard/dashboard_model.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tc::devapi_pane {

// The read-only paths listed on the endpoints card, in order (each shown with "GET").
const std::vector<QString>& endpointPaths();

// The OpenAPI document's address: base + "/openapi.json".
QString openAPIAddress(const QString& baseURL);
// The address the test button fetches: base + "/v1/health".
QString healthAddress(const QString& baseURL);

// The port text as a whole decimal number: an optional "+" or "-" and one or more ASCII digits, nothing else
// (no blanks), within the 64-bit signed range. None for any other text; Apply stays disabled then.
std::optional<qint64> parsePortText(const QString& text);
// 1024 through 65535: smaller values give 1024, larger ones 65535.
qint64 clampPort(qint64 value);

struct StatusLine {
    QString text;
    StatusTint tint = StatusTint::textSecondary;
};
// The first that holds: an error ("Error: " + text), running ("Running at " + base), enabled ("Starting…"),
// otherwise "Stopped". Fixed English texts.
StatusLine statusLine(const std::optional<QString>& lastError, bool isRunning, bool enabled, const QString& baseURL);

// How many bytes of the answer the result shows.
inline constexpr int kTestBodyBytes = 200;
// "HTTP <code> — <body>": the first 200 bytes of the body, cut even inside a character, decoded as UTF-8 with
// invalid sequences replaced.
QString testResultText(int statusCode, const QByteArray& body);
// "Failed: " + the error's description.
QString testFailureText(const QString& description);

// The six-line text for an AI assistant, with `baseURL` in every address; no line feed at the end.
QString assistantPrompt(const QString& baseURL);

}  // namespace tc::devapi_pane
