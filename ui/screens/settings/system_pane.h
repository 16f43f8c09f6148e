#pragma once

// The base of the settings panes of the network and system categories: a column of sections that refreshes
// in place, once per event-loop turn however many changes were published, and the small pieces they share.

#include "ui/design/ds_widget.h"
#include "ui/screens/dashboard/dashboard_model.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace tc {

class DSText;

class SystemPane : public QWidget {
    Q_OBJECT
public:
    // `spacing` is the room between the pane's parts.
    explicit SystemPane(int spacing, QWidget* parent = nullptr);

    // Coalesces into one refresh from the event loop.
    void requestRefresh();
    // Runs the refresh now.
    void refreshNow();
    bool refreshPending() const { return queued_; }

protected:
    virtual void refresh() = 0;
    QVBoxLayout* parts() const { return parts_; }

private:
    QVBoxLayout* parts_;
    bool queued_ = false;
};

// The localised text of a key (passed through format without arguments).
QString paneText(const char* key);
// The colour of a tint.
ColorRole tintRole(StatusTint tint);
// The line a pane shows instead of its content when its service is missing.
DSText* makeUnavailableText(QWidget* parent);

}  // namespace tc
