#include "ui/screens/common/home_path.h"

namespace tc {

QString displayPath(const QString& path, const QString& home)
{
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    QString h = home;
    while (h.size() > 1 && h.endsWith(QLatin1Char('/')))
        h.chop(1);
    if (path == h)
        return QStringLiteral("~");
    if (path.startsWith(h + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(h.size());
    return path;
}

}  // namespace tc
