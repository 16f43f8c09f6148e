#pragma once

// The pages and row widgets of the network screen (see network_view.h).

#include "ui/screens/network/network_view.h"

#include <QComboBox>
#include <QPointer>

namespace tc {

class DSBadge;
class DSSpinner;
class DSStatCard;
class DSText;
class DSSymbol;
class HeightSlide;

// A sortable column header: caption, chevron while active, hover fill, tooltip.
class SortHeaderView : public ScreenBox {
    Q_OBJECT
public:
    SortHeaderView(const QString& caption, const QString& tooltip, QWidget* parent);
    void fill(bool active, bool ascending);
    DSSymbol* chevron() const { return chevron_; }

private:
    DSText* caption_;
    DSText* activeCaption_;
    DSSymbol* chevron_;
};

// The page-size menu ("network.show" and a menu of 5, 10, 15, 20, all).
class PageSizeMenu : public QWidget {
    Q_OBJECT
public:
    PageSizeMenu(std::function<void(int)> onChoose, QWidget* parent);
    void setPageSize(int size);
    QComboBox* combo() const { return combo_; }

private:
    QComboBox* combo_;
    std::function<void(int)> onChoose_;
    bool filling_ = false;
};

// Previous, "page x of n", next.
class PaginationBar : public QWidget {
    Q_OBJECT
public:
    PaginationBar(std::function<void()> previous, std::function<void()> next, QWidget* parent);
    void fill(int currentPage, int pageCount);
    ScreenBox* previousButton() const { return previous_; }
    ScreenBox* nextButton() const { return next_; }
    DSText* pageText() const { return text_; }

private:
    ScreenBox* previous_;
    ScreenBox* next_;
    DSText* previousLabel_;
    DSText* nextLabel_;
    DSSymbol* previousSymbol_;
    DSSymbol* nextSymbol_;
    DSText* text_;
};

// The drag handle after a resizable column header: a 4 px bar in a 12 px hit band. Nothing moves during a
// drag; the new width (start + translation, at least the minimum) is written on release.
class ColumnResizeHandle : public DSWidget {
    Q_OBJECT
public:
    ColumnResizeHandle(double minWidth, std::function<double()> width, std::function<void(double)> setWidth,
                       QWidget* parent);
    bool isDragging() const { return dragging_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double minWidth_;
    std::function<double()> width_;
    std::function<void(double)> setWidth_;
    bool pressed_ = false;
    bool dragging_ = false;
    double pressX_ = 0;
};

// The parts every table tab shares: title row, description, rule error line, table box with header and
// rows, pagination bar, placeholder, empty state and the history slot.
struct TableTabParts {
    DSSymbol* icon = nullptr;
    DSText* title = nullptr;
    DSBadge* count = nullptr;
    QWidget* titleExtra = nullptr;  // top app, dominant category
    QWidget* progress = nullptr;    // gathering or scanning indicator
    DSText* progressText = nullptr;
    QHBoxLayout* titleRow = nullptr;
    PageSizeMenu* menu = nullptr;
    DSText* error = nullptr;
    ScreenBox* tableBox = nullptr;
    QHBoxLayout* headerRow = nullptr;
    QVBoxLayout* rows = nullptr;
    PaginationBar* pager = nullptr;
    QWidget* placeholder = nullptr;
    QWidget* empty = nullptr;
    QWidget* history = nullptr;
};

class NetworkOverviewPage : public ScreenPage {
    Q_OBJECT
public:
    explicit NetworkOverviewPage(NetworkView& view, QWidget* parent);

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshFirewall();
    void setCard(QHBoxLayout* row, std::vector<DSStatCard*>& cards, std::vector<StatCardValues>& shown,
                 const std::vector<StatCardValues>& values, const QString& prefix);

    NetworkView& view_;
    ScreenBox* pill_;
    ScreenBox* pillDot_;
    DSText* pillText_;
    DSText* summary_;
    ScreenBox* firewallCard_;
    ScreenBox* firewallIcon_;
    DSSymbol* firewallSymbol_;
    ScreenBox* firewallBadge_;
    ScreenBox* firewallBadgeDot_;
    DSText* firewallBadgeText_;
    DSText* firewallSentence_;
    QWidget* firewallEnable_;
    QWidget* firewallDetails_;
    DSSymbol* stealthIcon_;
    DSBadge* stealthBadge_;
    DSText* stealthDesc_;
    DSSymbol* blockAllIcon_;
    DSBadge* blockAllBadge_;
    DSText* blockAllDesc_;
    QWidget* firewallApps_;
    ScreenBox* firewallAppsHeader_;
    DSText* firewallAppsEmpty_;
    DSText* firewallAppsCount_;
    DSText* firewallAppsSplit_;
    DSSymbol* firewallAppsChevron_;
    QWidget* firewallAppsBox_;
    HeightSlide* firewallAppsSlide_;  // opens and closes the list box over 0.2 s
    bool animateFirewallApps_ = false;
    QVBoxLayout* firewallAppsRows_;
    DSText* firewallAppsMore_;
    QHBoxLayout* liveRow_;
    QHBoxLayout* totalsRow_;
    std::vector<DSStatCard*> liveCards_;
    std::vector<DSStatCard*> totalsCards_;
    std::vector<StatCardValues> liveShown_;
    std::vector<StatCardValues> totalsShown_;
    ScreenBox* consumersBox_;
    DSText* consumersEmpty_;
    std::unique_ptr<KeyedRows<QString>> consumerRows_;
    std::unique_ptr<KeyedRows<QString>> insightRows_;
    QWidget* banner_;
};

class NetworkAppsPage : public ScreenPage {
    Q_OBJECT
public:
    explicit NetworkAppsPage(NetworkView& view, QWidget* parent);
    const TableTabParts& parts() const { return parts_; }

protected:
    void refresh() override;

private:
    void toggleBlock(const QString& ruleName);

    NetworkView& view_;
    TableTabParts parts_;
    DSText* topApp_;
    std::vector<std::pair<AppsSortColumn, SortHeaderView*>> headers_;
    std::unique_ptr<KeyedRows<QString>> rows_;
};

class NetworkDestinationsPage : public ScreenPage {
    Q_OBJECT
public:
    explicit NetworkDestinationsPage(NetworkView& view, QWidget* parent);
    const TableTabParts& parts() const { return parts_; }

protected:
    void refresh() override;

private:
    void toggleBlock(const QString& host);

    NetworkView& view_;
    TableTabParts parts_;
    DSSymbol* chipSymbol_;
    DSText* chipText_;
    std::vector<std::pair<DestSortColumn, SortHeaderView*>> headers_;
    std::unique_ptr<KeyedRows<QString>> rows_;
};

class NetworkDevicesPage : public ScreenPage {
    Q_OBJECT
public:
    explicit NetworkDevicesPage(NetworkView& view, QWidget* parent);
    const TableTabParts& parts() const { return parts_; }

protected:
    void refresh() override;

private:
    void layoutHeader();

    NetworkView& view_;
    TableTabParts parts_;
    ScreenBox* scanButton_;
    DSSymbol* scanSymbol_;
    DSText* scanText_;
    // What the last scan the user asked for found (also nothing, also without a network), until the next one.
    DSText* scanOutcome_;
    bool scanAsked_ = false;  // a scan was asked for and has not been seen to end
    std::optional<QTime> scanEndedAt_;
    std::vector<std::pair<LANSortColumn, SortHeaderView*>> headers_;
    std::unique_ptr<KeyedRows<QString>> rows_;
};

// Builds the parts every table tab shares into `page`.
TableTabParts makeTableTabParts(ScreenPage& page, const QString& icon, const QString& titleKey, const QString& descKey,
                                const QString& placeholderKey, const QString& emptyIcon, const QString& emptyTitleKey,
                                const QString& emptyMessageKey, std::function<void(int)> onPageSize,
                                std::function<void()> previous, std::function<void()> next);
// Shows the parts for a list of `count` items (table, placeholder or empty state; pager; menu; badge).
void showTableTabParts(TableTabParts& parts, int count, bool placeholder, int pageSize, int currentPage);

}  // namespace tc
