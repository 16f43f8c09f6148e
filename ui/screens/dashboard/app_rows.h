#pragma once

// The rows of the applications screen: an application of the normal list, an application of the heavy
// list, and a background process. Each is a surface row that turns surfaceSecondary under the pointer,
// with an optional divider below it. A row is made once for its key and refilled on every publication.

#include "ui/screens/common/screen_frame.h"
#include "ui/screens/dashboard/applications_model.h"

#include <functional>

namespace tc {

class AppIconCache;

// Called with the row whose quit button was pressed; null leaves the button out.
using QuitRequest = std::function<void(const AppUsageRow&)>;

// The stable key of an application row: its pid, else its desktop id, else its name.
QString appRowKey(const AppUsageRow& row);

// An application row. Normal: icon, name with level badge, running-for line, memory and CPU, quit button
// (shown while hovered, always for heavy and critical rows). Heavy: larger icon, badge always, figures in
// bodyMedium, quit button always, hint line below.
class AppRowView : public ScreenBox {
    Q_OBJECT
public:
    AppRowView(const AppUsageRow& app, bool heavy, AppIconCache* icons, QWidget* parent);
    void fill(const AppUsageRow& app, bool showDivider, QuitRequest onQuit);
    const AppUsageRow& row() const { return app_; }

private:
    void syncQuitVisibility();

    bool heavy_;
    AppUsageRow app_;
    QuitRequest onQuit_;
    bool strongQuit_ = false;
    DSText* name_;
    QWidget* badge_;
    DSSymbol* badgeSymbol_;
    DSText* badgeLabel_;
    DSText* uptime_;
    DSText* memory_;
    DSText* cpu_;
    QHBoxLayout* line_;
    ScreenBox* quit_ = nullptr;
    DSSymbol* quitSymbol_ = nullptr;
    DSText* quitText_ = nullptr;
    QHBoxLayout* quitRow_ = nullptr;
    DSText* hint_ = nullptr;
    QWidget* divider_;
};

// Background process: gear symbol, name, memory and CPU, "PID n".
class ProcessRowView : public ScreenBox {
    Q_OBJECT
public:
    explicit ProcessRowView(QWidget* parent);
    void fill(const ProcessUsageRow& process, bool showDivider);

private:
    DSText* name_;
    DSText* memory_;
    DSText* cpu_;
    DSText* pid_;
    QWidget* divider_;
};

// The capsule badge of a level other than normal.
QWidget* makeLevelBadge(ResourceLevel level, QWidget* parent);

}  // namespace tc
