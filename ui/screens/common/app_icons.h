#pragma once

// Application icons by desktop-entry id: looked up off the main thread (desktop entry, then the icon file
// in the icon themes or at its absolute path), kept in memory, and announced when they arrive. Rows draw
// the "app" symbol until then, and for good when no icon is found.

#include "ui/design/ds_widget.h"

#include <QImage>
#include <QObject>
#include <QStringList>

#include <map>
#include <optional>

namespace tc {

class Workspace;

class AppIconCache : public QObject {
    Q_OBJECT
public:
    // `workspace` may be null (no icons); it must outlive every lookup started here.
    explicit AppIconCache(const Workspace* workspace, QObject* parent = nullptr);

    // The icon when it has arrived; starts its lookup on first request. Main thread.
    std::optional<QImage> icon(const QString& bundleId);

    // The file of an icon: an absolute path as it is, else the first match of the name in the icon themes
    // (`themes` in order, sizes large to small, then scalable) below `iconRoots`, else in the pixmaps folders.
    // Blocking (file-system reads).
    static std::optional<QString> resolveIconFile(const QString& icon, const QStringList& themes,
                                                  const QStringList& iconRoots, const QStringList& pixmapRoots);

signals:
    void iconReady(const QString& bundleId);

private:
    const Workspace* workspace_;
    std::map<QString, std::optional<QImage>> done_;
    std::map<QString, bool> pending_;
};

// An application's icon scaled to fit its size, or the "app" symbol in textSecondary.
class AppIconView : public DSWidget {
    Q_OBJECT
public:
    AppIconView(std::optional<QString> bundleId, AppIconCache* cache, int side, QWidget* parent = nullptr);
    bool hasIcon() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> bundleId_;
    QImage image_;
};

}  // namespace tc
