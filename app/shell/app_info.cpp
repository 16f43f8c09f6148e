#include "app/shell/app_info.h"

#include <QCoreApplication>
#include <QVariant>

namespace tc {

QString applicationVersion()
{
#ifdef TC_APP_VERSION
    const QString v = QStringLiteral(TC_APP_VERSION);
    return v.isEmpty() ? QStringLiteral("unknown") : v;
#else
    return QStringLiteral("unknown");
#endif
}

QString applicationBuild()
{
#ifdef TC_APP_BUILD
    const QString v = QStringLiteral(TC_APP_BUILD);
    return v.isEmpty() ? QStringLiteral("unknown") : v;
#else
    return QStringLiteral("unknown");
#endif
}

void applyApplicationIdentity()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QCoreApplication::setApplicationName(QStringLiteral("TesmirControl"));
    QCoreApplication::setApplicationVersion(applicationVersion());
    app->setProperty(kApplicationBuildProperty, applicationBuild());
}

}  // namespace tc
