// The self-description served at "/openapi.json": every listed row of the route table.

#include "devapi/devapi_backend.h"
#include "devapi/devapi_router.h"
#include "devapi/devapi_routes.h"
#include "devapi/devapi_settings.h"
#include "platform/defaults.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tc {

namespace {

// One required string path parameter for the path's "{name}" segment: OpenAPI requires every templated segment
// to be declared, and clients generated from the document need it.
QJsonArray pathParameters(const DevAPIRoute& route)
{
    const QString name = route.parameterName();
    if (name.isEmpty()) return {};
    return QJsonArray{
        QJsonObject{{QStringLiteral("name"), name},
                    {QStringLiteral("in"), QStringLiteral("path")},
                    {QStringLiteral("required"), true},
                    {QStringLiteral("schema"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}}};
}

QJsonObject operation(const DevAPIRoute& route)
{
    const QString summary = QString::fromUtf8(route.summary);
    QJsonObject result;
    if (route.isAction()) {
        result = QJsonObject{{QStringLiteral("summary"), summary},
                             {QStringLiteral("responses"),
                              QJsonObject{{QStringLiteral("202"),
                                           QJsonObject{{QStringLiteral("description"), QStringLiteral("Accepted")}}}}}};
    } else {
        const QJsonObject content{
            {QStringLiteral("application/json"),
             QJsonObject{{QStringLiteral("schema"), QJsonObject{{QStringLiteral("type"), QStringLiteral("object")}}}}}};
        result = QJsonObject{
            {QStringLiteral("summary"), summary},
            {QStringLiteral("responses"),
             QJsonObject{{QStringLiteral("200"), QJsonObject{{QStringLiteral("description"), QStringLiteral("OK")},
                                                             {QStringLiteral("content"), content}}}}}};
    }
    if (const QJsonArray parameters = pathParameters(route); !parameters.isEmpty())
        result.insert(QStringLiteral("parameters"), parameters);
    return result;
}

}  // namespace

HTTPResponse DevAPIRouter::openAPIResponse() const
{
    const qint64 port = DevAPISettings::effectivePort(
        backend_.defaults().intValue(QString::fromLatin1(DevAPISettings::kPortKey)).value_or(0));
    QJsonObject paths;
    for (const DevAPIRoute& route : DevAPIRoutes::all()) {
        if (!route.summary) continue;
        const QString path = QString::fromUtf8(route.path);
        QJsonObject item = paths.value(path).toObject();
        item.insert(route.isAction() ? QStringLiteral("post") : QStringLiteral("get"), operation(route));
        paths.insert(path, item);
    }
    const QJsonObject document{
        {QStringLiteral("openapi"), QStringLiteral("3.1.0")},
        {QStringLiteral("info"),
         QJsonObject{{QStringLiteral("title"), QStringLiteral("Tesmir Control Developer API")},
                     {QStringLiteral("version"), QStringLiteral("1.0.0")},
                     {QStringLiteral("description"),
                      QStringLiteral("Localhost-only, read-only access to Tesmir Control's reports and state for AI "
                                     "tools and scripts. Only the user's own programs are served: a connection of "
                                     "another user of the computer is closed at once with a TCP reset, before "
                                     "anything is read or sent. A browser page "
                                     "is served only from the API's own origin (http://127.0.0.1:%1 or "
                                     "http://localhost:%1), never from any other.")
                          .arg(port)}}},
        {QStringLiteral("servers"),
         QJsonArray{QJsonObject{{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:%1").arg(port)}}}},
        {QStringLiteral("paths"), paths}};
    return HTTPResponse::built(200, document);
}

}  // namespace tc
