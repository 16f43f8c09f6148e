#include "ui/screens/common/home_path.h"

#include "platform/path_text.h"

namespace tc {

QString displayPath(const QString& pathIn, const QString& home)
{
    const QString path = shownPath(pathIn);
    if (home.isEmpty() || home == QLatin1String("/")) return path;
    QString h = home;
    while (h.size() > 1 && h.endsWith(QLatin1Char('/'))) h.chop(1);
    if (path == h) return QStringLiteral("~");
    if (path.startsWith(h + QLatin1Char('/'))) return QStringLiteral("~") + path.mid(h.size());
    return path;
}

}  // namespace tc
