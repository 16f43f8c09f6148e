#include "devapi/devapi_actions.h"
#include "devapi/devapi_router.h"
#include "devapi/devapi_routes.h"
#include "tests/devapi/fake_backend.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <set>

namespace tc {
namespace {

using Method = DevAPIRoute::Method;

// Which route a path reaches: a fixed path before a parameter, the most fixed text around a parameter next; the
// parameter takes what lies between, "/" and nothing included, and never overlaps the text around it.
TEST(DevAPIRoutesTest, FindPrefersFixedPathsThenTheMostFixedText)
{
    struct Case {
        Method method;
        const char* path;
        const char* route;  // nullptr: none
        const char* parameter;
    };
    const Case cases[] = {
        {Method::get, "/v1/compatibility/check", "/v1/compatibility/check", ""},
        {Method::get, "/v1/compatibility/check/", "/v1/compatibility/{software}", "check/"},
        {Method::get, "/v1/compatibility/measured/a/b", "/v1/compatibility/measured/{software}", "a/b"},
        {Method::get, "/v1/compatibility/measured", "/v1/compatibility/{software}", "measured"},
        {Method::get, "/v1/compatibility/", "/v1/compatibility/{software}", ""},
        {Method::get, "/v1/reports/volumes/a/duplicates", "/v1/reports/volumes/{id}/duplicates", "a"},
        {Method::get, "/v1/reports/volumes//duplicates", "/v1/reports/volumes/{id}/duplicates", ""},
        {Method::get, "/v1/reports/volumes/duplicates", "/v1/reports/volumes/{id}", "duplicates"},
        {Method::get, "/v1/reports/volumes", "/v1/reports/volumes", ""},
        {Method::post, "/v1/actions/scan/volume/{id}", "/v1/actions/scan/volume/{id}", "{id}"},
        {Method::get, "/v1/compatibility", nullptr, ""},
        {Method::get, "/v1/actions/refresh", nullptr, ""},
        {Method::post, "/v1/reports/storage", nullptr, ""},
        {Method::post, "/v1/actions/refresh/", nullptr, ""},
    };
    for (const Case& c : cases) {
        const auto found = DevAPIRoutes::find(c.method, QString::fromUtf8(c.path));
        if (!c.route) {
            EXPECT_FALSE(found) << c.path << " reached " << found->route->path;
            continue;
        }
        ASSERT_TRUE(found) << c.path;
        EXPECT_STREQ(found->route->path, c.route) << c.path;
        EXPECT_EQ(found->parameter, QString::fromUtf8(c.parameter)) << c.path;
    }
}

// Every row of the table is served: reached by its own path and method and by no other method, an action under the
// actions prefix (or no request could reach it), handed over and then started on the main thread.
TEST(DevAPIRoutesTest, EveryRouteIsServedByItsOwnMethodOnly)
{
    test::FakeBackend backend;
    backend.setMountedVolumes({QStringLiteral("x")});
    QStringList handed;
    const DevAPIRouter router{backend, [&](const QString& path) { handed << path; }};
    DevAPIActions actions{backend};
    std::set<std::pair<Method, QString>> seen;

    for (const DevAPIRoute& route : DevAPIRoutes::all()) {
        QString path = QString::fromUtf8(route.path);
        const QString name = route.parameterName();
        if (!name.isEmpty()) path.replace(QLatin1Char('{') + name + QLatin1Char('}'), QStringLiteral("x"));
        SCOPED_TRACE(route.path);
        EXPECT_TRUE(seen.insert({route.method, QString::fromUtf8(route.path)}).second) << "listed twice";
        EXPECT_EQ(path.startsWith(DevAPIRoutes::kActionsPrefix), route.isAction());
        EXPECT_EQ(route.answer != nullptr, !route.isAction());
        EXPECT_EQ(route.start != nullptr, route.isAction());
        EXPECT_TRUE(route.isAction() || !route.refusal);

        const auto found = DevAPIRoutes::find(route.method, path);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->route, &route) << "reached " << found->route->path << " instead";
        EXPECT_EQ(found->parameter, name.isEmpty() ? QString() : QStringLiteral("x"));

        const QString method = route.isAction() ? QStringLiteral("POST") : QStringLiteral("GET");
        const QString other = route.isAction() ? QStringLiteral("GET") : QStringLiteral("POST");
        EXPECT_EQ(router.route(other, path, {}).status, 405);
        const HTTPResponse answer = router.route(method, path, {});
        if (route.isAction()) {
            EXPECT_EQ(answer.status, 202);
            ASSERT_FALSE(handed.isEmpty());
            EXPECT_EQ(handed.takeLast(), path);
            const QString started = actions.handle(path);
            EXPECT_FALSE(started.startsWith(QStringLiteral("Unknown"))) << started.toStdString();
        } else {
            const QString error =
                QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("error")).toString();
            EXPECT_FALSE(error.startsWith(QStringLiteral("No route for"))) << error.toStdString();
        }
    }
}

}  // namespace
}  // namespace tc
