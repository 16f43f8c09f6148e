#include "devapi/devapi_router.h"
#include "devapi/devapi_routes.h"
#include "tests/devapi/fake_backend.h"
#include "tests/devapi/json_schema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace tc {
namespace {

QJsonObject openAPISchema()
{
    QFile file(QStringLiteral(TC_FIXTURES_DIR "/openapi/schema-3.1.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// OpenAPI's rule that the schema cannot express: every "{name}" of a path is declared by each of its operations
// (or by the path item) as a required path parameter, and no path parameter is declared without its template.
QStringList undeclaredTemplates(const QJsonObject& document)
{
    QStringList problems;
    const QJsonObject paths = document.value(QStringLiteral("paths")).toObject();
    for (auto path = paths.begin(); path != paths.end(); ++path) {
        QStringList templates;
        for (const auto& match : QRegularExpression(QStringLiteral("\\{([^}/]+)\\}")).globalMatch(path.key()))
            templates << match.captured(1);
        const QJsonObject item = path.value().toObject();
        for (const char* method : {"get", "put", "post", "delete", "options", "head", "patch", "trace"}) {
            if (!item.contains(QLatin1String(method))) continue;
            QStringList declared;
            for (const QJsonValue& list : {item.value(QStringLiteral("parameters")),
                                           item.value(QLatin1String(method))[QStringLiteral("parameters")]}) {
                for (const QJsonValue& parameter : list.toArray()) {
                    if (parameter[QStringLiteral("in")].toString() != QLatin1String("path")) continue;
                    const QString name = parameter[QStringLiteral("name")].toString();
                    declared << name;
                    if (!templates.contains(name))
                        problems << path.key() + QStringLiteral(" declares a path parameter it has no template for: ") +
                                        name;
                    if (parameter[QStringLiteral("required")] != QJsonValue(true) ||
                        parameter[QStringLiteral("schema")][QStringLiteral("type")].toString() !=
                            QLatin1String("string"))
                        problems << path.key() + QStringLiteral(": ") + name +
                                        QStringLiteral(" is not a required string");
                }
            }
            for (const QString& name : templates) {
                if (!declared.contains(name))
                    problems << path.key() + QStringLiteral(" ") + QLatin1String(method) +
                                    QStringLiteral(" does not declare ") + name;
            }
        }
    }
    return problems;
}

class OpenAPITest : public ::testing::Test {
protected:
    QJsonObject served() const
    {
        return QJsonDocument::fromJson(router.route(QStringLiteral("GET"), QStringLiteral("/openapi.json"), {}).body)
            .object();
    }

    test::FakeBackend backend;
    DevAPIRouter router{backend, {}};
    test::JsonSchema schema{openAPISchema()};
};

// The served document is valid OpenAPI 3.1, whatever routes it lists: it passes the published schema, and each
// templated path declares its parameters.
TEST_F(OpenAPITest, ServedDocumentIsValidOpenAPI31)
{
    ASSERT_FALSE(openAPISchema().isEmpty()) << "the schema fixture is missing";
    const QJsonObject document = served();
    EXPECT_EQ(schema.validate(document), QStringList());
    EXPECT_EQ(undeclaredTemplates(document), QStringList());

    // The declarations themselves, and nothing else added to the operations.
    const QJsonObject volumeScan =
        document[QStringLiteral("paths")][QStringLiteral("/v1/actions/scan/volume/{id}")][QStringLiteral("post")]
            .toObject();
    EXPECT_EQ(volumeScan.value(QStringLiteral("parameters")).toArray(),
              QJsonArray({QJsonObject{
                  {QStringLiteral("name"), QStringLiteral("id")},
                  {QStringLiteral("in"), QStringLiteral("path")},
                  {QStringLiteral("required"), true},
                  {QStringLiteral("schema"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}}}));
    EXPECT_EQ(volumeScan.keys(),
              QStringList({QStringLiteral("parameters"), QStringLiteral("responses"), QStringLiteral("summary")}));
    const QJsonObject health =
        document[QStringLiteral("paths")][QStringLiteral("/v1/health")][QStringLiteral("get")].toObject();
    EXPECT_EQ(health.keys(), QStringList({QStringLiteral("responses"), QStringLiteral("summary")}));
    int templated = 0;
    for (const QString& path : document.value(QStringLiteral("paths")).toObject().keys())
        templated += path.contains(u'{');
    EXPECT_EQ(templated, 5);
}

// The document is the route table: each listed route under its path and method, with its summary, its answer
// and its path parameter; an unlisted route is not there, and nothing is there that the table does not list.
TEST_F(OpenAPITest, DocumentDescribesTheRouteTableAndNothingElse)
{
    const QJsonObject paths = served().value(QStringLiteral("paths")).toObject();
    std::map<QString, QStringList> listed;  // path -> methods the table lists for it
    for (const DevAPIRoute& route : DevAPIRoutes::all()) {
        const QString path = QString::fromUtf8(route.path);
        if (!route.summary) {
            EXPECT_FALSE(paths.contains(path)) << route.path;
            continue;
        }
        const QString method = route.isAction() ? QStringLiteral("post") : QStringLiteral("get");
        listed[path] << method;
        const QJsonObject operation = paths.value(path)[method].toObject();
        ASSERT_FALSE(operation.isEmpty()) << route.path << " has no " << method.toStdString() << " operation";
        EXPECT_EQ(operation.value(QStringLiteral("summary")).toString(), QString::fromUtf8(route.summary))
            << route.path;
        EXPECT_EQ(operation.value(QStringLiteral("responses")).toObject().keys(),
                  QStringList{route.isAction() ? QStringLiteral("202") : QStringLiteral("200")})
            << route.path;
        QStringList parameters;
        for (const QJsonValue& parameter : operation.value(QStringLiteral("parameters")).toArray())
            parameters << parameter[QStringLiteral("name")].toString();
        const QString name = route.parameterName();
        EXPECT_EQ(parameters, name.isEmpty() ? QStringList() : QStringList{name}) << route.path;
    }
    for (auto item = paths.begin(); item != paths.end(); ++item) {
        QStringList methods = listed[item.key()];
        methods.sort();
        EXPECT_EQ(item.value().toObject().keys(), methods)
            << item.key().toStdString() << " is not as the table lists it";
    }
}

// The checks refuse the faults that matter, so that a passing document means something.
TEST_F(OpenAPITest, ChecksRefuseBrokenDocuments)
{
    const QJsonObject good = served();
    ASSERT_EQ(schema.validate(good), QStringList());
    const auto path = [](QJsonObject& document, const char* name) -> QJsonObject {
        return document[QStringLiteral("paths")][QLatin1String(name)].toObject();
    };
    const auto setPath = [](QJsonObject& document, const char* name, const QJsonObject& item) {
        QJsonObject paths = document.value(QStringLiteral("paths")).toObject();
        paths.insert(QLatin1String(name), item);
        document.insert(QStringLiteral("paths"), paths);
    };
    const QJsonObject volumeItem = good[QStringLiteral("paths")][QStringLiteral("/v1/reports/volumes/{id}")].toObject();
    // The volume report's "id" parameter changed by `change`; none removes the declaration.
    const auto changeParameter = [&](const std::function<void(QJsonObject&)>& change) {
        return [&, change](QJsonObject& document) {
            QJsonObject get = volumeItem.value(QStringLiteral("get")).toObject();
            QJsonObject parameter = get[QStringLiteral("parameters")][0].toObject();
            if (change) {
                change(parameter);
                get.insert(QStringLiteral("parameters"), QJsonArray{parameter});
            } else {
                get.remove(QStringLiteral("parameters"));
            }
            setPath(document, "/v1/reports/volumes/{id}", QJsonObject{{QStringLiteral("get"), get}});
        };
    };

    struct Fault {
        const char* name;
        std::function<void(QJsonObject&)> apply;
        bool schemaCatches;  // else the template rule does
    };
    const Fault faults[] = {
        {"no info", [](QJsonObject& d) { d.remove(QStringLiteral("info")); }, true},
        {"an OpenAPI 3.0 version", [](QJsonObject& d) { d.insert(QStringLiteral("openapi"), QStringLiteral("3.0.3")); },
         true},
        {"an unknown top-level member", [](QJsonObject& d) { d.insert(QStringLiteral("extra"), 1); }, true},
        {"a path that does not start with /", [&](QJsonObject& d) { setPath(d, "v1/other", path(d, "/v1/health")); },
         true},
        {"a response without its description",
         [&](QJsonObject& d) {
             setPath(d, "/v1/health",
                     QJsonObject{
                         {QStringLiteral("get"), QJsonObject{{QStringLiteral("responses"),
                                                              QJsonObject{{QStringLiteral("200"), QJsonObject{}}}}}}});
         },
         true},
        {"a path parameter that is not required",
         changeParameter([](QJsonObject& p) { p.remove(QStringLiteral("required")); }), true},
        {"a parameter in the body",
         changeParameter([](QJsonObject& p) { p.insert(QStringLiteral("in"), QStringLiteral("body")); }), true},
        {"a templated path without its parameter", changeParameter({}), false},
        {"a parameter of another name",
         changeParameter([](QJsonObject& p) { p.insert(QStringLiteral("name"), QStringLiteral("volume")); }), false},
    };
    for (const Fault& fault : faults) {
        QJsonObject document = good;
        fault.apply(document);
        const QStringList schemaErrors = schema.validate(document);
        const QStringList templateErrors = undeclaredTemplates(document);
        EXPECT_EQ(!schemaErrors.isEmpty(), fault.schemaCatches)
            << fault.name << ": " << schemaErrors.join(u'\n').toStdString();
        EXPECT_FALSE(schemaErrors.isEmpty() && templateErrors.isEmpty()) << fault.name << " passed every check";
        for (const QString& error : schemaErrors)
            EXPECT_FALSE(error.startsWith(QStringLiteral("unsupported"))) << error.toStdString();
    }

    // Extensions are allowed where OpenAPI allows them.
    QJsonObject extended = good;
    extended.insert(QStringLiteral("x-note"), QStringLiteral("fine"));
    EXPECT_EQ(schema.validate(extended), QStringList());
}

}  // namespace
}  // namespace tc
