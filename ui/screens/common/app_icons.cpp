#include "ui/screens/common/app_icons.h"

#include "platform/main_executor.h"
#include "platform/thread_pool.h"
#include "platform/workspace.h"
#include "ui/design/painting.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>

namespace tc {

namespace {
constexpr int kIconPixels = 64;

QImage loadIcon(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kIconPixels * 2 || size.height() > kIconPixels * 2 ||
                           path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)))
        reader.setScaledSize(size.scaled(kIconPixels * 2, kIconPixels * 2, Qt::KeepAspectRatio));
    else if (!size.isValid() && path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        reader.setScaledSize(QSize(kIconPixels * 2, kIconPixels * 2));
    return reader.read();
}
}  // namespace

AppIconCache::AppIconCache(const Workspace* workspace, QObject* parent) : QObject(parent), workspace_(workspace) {}

std::optional<QString> AppIconCache::resolveIconFile(const QString& icon, const QStringList& themes,
                                                     const QStringList& iconRoots, const QStringList& pixmapRoots)
{
    if (icon.isEmpty()) return std::nullopt;
    if (QDir::isAbsolutePath(icon)) return QFileInfo(icon).isFile() ? std::optional(icon) : std::nullopt;
    if (icon.contains(QLatin1Char('/'))) return std::nullopt;
    static const QStringList sizes = {QStringLiteral("64x64"),   QStringLiteral("48x48"), QStringLiteral("128x128"),
                                      QStringLiteral("256x256"), QStringLiteral("32x32"), QStringLiteral("scalable")};
    static const QStringList extensions = {QStringLiteral(".png"), QStringLiteral(".svg")};
    for (const QString& theme : themes)
        for (const QString& root : iconRoots)
            for (const QString& size : sizes)
                for (const QString& ext : extensions) {
                    const QString path = root + QLatin1Char('/') + theme + QLatin1Char('/') + size +
                                         QStringLiteral("/apps/") + icon + ext;
                    if (QFileInfo(path).isFile()) return path;
                }
    for (const QString& root : pixmapRoots)
        for (const QString& ext : extensions) {
            const QString path = root + QLatin1Char('/') + icon + ext;
            if (QFileInfo(path).isFile()) return path;
        }
    return std::nullopt;
}

std::optional<QImage> AppIconCache::icon(const QString& bundleId)
{
    if (const auto it = done_.find(bundleId); it != done_.end()) return it->second;
    if (!workspace_ || pending_.count(bundleId)) return std::nullopt;
    pending_[bundleId] = true;
    // The roots and theme names are read here, on the main thread; the file work runs off it.
    QStringList themes;
    if (!QIcon::themeName().isEmpty()) themes << QIcon::themeName();
    themes << QStringLiteral("hicolor");
    QStringList iconRoots;
    QStringList pixmapRoots;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        iconRoots << data + QStringLiteral("/icons");
        pixmapRoots << data + QStringLiteral("/pixmaps");
    }
    const Workspace* workspace = workspace_;
    QPointer<AppIconCache> self(this);
    dispatchGlobal(QoS::utility, [workspace, bundleId, themes, iconRoots, pixmapRoots, self] {
        QImage image;
        if (const auto app = workspace->applicationForBundleIdentifier(bundleId); app && app->icon)
            if (const auto file = resolveIconFile(*app->icon, themes, iconRoots, pixmapRoots)) image = loadIcon(*file);
        MainExecutor::post([self, bundleId, image] {
            if (!self) return;
            self->pending_.erase(bundleId);
            self->done_[bundleId] = image.isNull() ? std::nullopt : std::optional(image);
            emit self->iconReady(bundleId);
        });
    });
    return std::nullopt;
}

AppIconView::AppIconView(std::optional<QString> bundleId, AppIconCache* cache, int side, QWidget* parent)
    : DSWidget(parent), bundleId_(std::move(bundleId))
{
    setFixedSize(side, side);
    if (!bundleId_ || !cache) return;
    if (const auto image = cache->icon(*bundleId_)) {
        image_ = *image;
        return;
    }
    connect(cache, &AppIconCache::iconReady, this, [this, cache](const QString& id) {
        if (id != *bundleId_) return;
        if (const auto image = cache->icon(id)) {
            image_ = *image;
            update();
        }
    });
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (!image_.isNull()) {
        const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.drawImage(target, image_);
        return;
    }
    drawSymbol(p, QStringLiteral("app"), QRectF(rect()), height() * 0.75, withOpacity(colors().textSecondary(), 0.8));
}

}  // namespace tc
