#pragma once

// The developer API's routes, one row each. The router dispatches by this table, the health document lists the
// actions from it and /openapi.json describes every listed row, so a route added here is served, listed and
// described at once.

#include "devapi/http_response.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace tc {

class DevAPIActions;
class DevAPIRouter;

// What a read route is given: the text its "{name}" segment matched, as it came (not percent-decoded; empty for a
// route without one), and the request's query string.
struct DevAPICall {
    QString parameter;
    QString query;
};

struct DevAPIRoute {
    enum class Method { get, post };

    Method method;
    // The path. At most one "{name}" segment, which takes everything between the text before it and the text
    // after it: it may be empty or hold "/".
    const char* path;
    // The operation's summary in /openapi.json; nullptr for a path the document does not list ("/", itself).
    const char* summary;
    // GET: the answer, made on the server's worker thread.
    HTTPResponse (*answer)(const DevAPIRouter&, const DevAPICall&) = nullptr;
    // POST: on the worker, the answer instead of 202 to an action that cannot start (nullptr: every request starts).
    std::optional<HTTPResponse> (*refusal)(const DevAPIRouter&, const QString& parameter) = nullptr;
    // POST: starts the action on the main thread and says in one line what happened.
    QString (*start)(DevAPIActions&, const QString& parameter) = nullptr;

    bool isAction() const { return method == Method::post; }
    // The name inside the path's "{...}", or an empty string.
    QString parameterName() const;
};

struct DevAPIRoutes {
    // Every action's path starts with this, every read route's path does not; the rest is the action's name.
    static constexpr QLatin1String kActionsPrefix{"/v1/actions/"};

    // In the order the health document lists the actions.
    static std::span<const DevAPIRoute> all();

    // The names of the actions (their paths after kActionsPrefix), in table order.
    static const QStringList& actionNames();

    struct Match {
        const DevAPIRoute* route = nullptr;
        QString parameter;  // as in DevAPICall
    };
    // The route of `method` that `path` names: a path without a parameter that equals it, else the route with a
    // parameter that has the most fixed text around it (table order breaks a tie). Any thread.
    static std::optional<Match> find(DevAPIRoute::Method method, const QString& path);
};

}  // namespace tc
