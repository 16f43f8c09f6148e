// The network screen's devices tab: the devices found on the local network, sortable, with their details.

#include "ui/screens/network/network_pages.h"

#include "core/l10n.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/design/badge.h"
#include "ui/design/confirmation.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"
#include "ui/screens/network/network_table_parts.h"

#include <QBoxLayout>
#include <QLocale>
#include <QTime>
#include <QTimer>

namespace tc {

using namespace network_table_parts;

namespace {

// What a finished scan found: the devices that answered, none, or no local network to scan at all.
QString lanScanOutcomeText(const QTime& endedAt, int devices, bool hasNetwork)
{
    const L10n::Arg at = L10n::arg(QLocale().toString(endedAt, QLocale::ShortFormat));
    if (!hasNetwork) return L10n::format(QStringLiteral("network.lanScan.noNetwork"), {at});
    if (devices == 0) return L10n::format(QStringLiteral("network.lanScan.nothing"), {at});
    return L10n::format(QStringLiteral("network.lanScan.found"), {at, L10n::arg(qint64(devices))});
}

struct DeviceRowInput {
    LANDevice device;
    bool isGateway = false;
    bool showDivider = false;
    std::vector<double> widths;  // the seven column widths
    std::optional<bool> terminal;
};

class DeviceRowView : public QWidget {
public:
    DeviceRowView(NetworkView& view, QWidget* parent) : QWidget(parent), view_(view)
    {
        setObjectName(QStringLiteral("deviceRow"));
        auto* column = makeColumn(0);
        line_ = new ScreenBox(rowFrame(), this);
        line_->setObjectName(QStringLiteral("rowLine"));
        line_->setHoverAnimation(0);
        auto* row = makeRow(0, QMargins(12, 8, 12, 8));
        const auto cell = [this, row](int spacing) {
            auto* w = new QWidget(line_);
            auto* r = makeRow(spacing);
            w->setLayout(r);
            cells_.push_back(w);
            row->addWidget(w);
            if (cells_.size() < 7) row->addSpacing(4);
            return r;
        };
        auto* typeRow = cell(4);
        typeSymbol_ = new DSSymbol(QStringLiteral("network"), 12, token(&DSColors::textSecondary), cells_.back());
        typeLabel_ = cellText(DSFont::small(), token(&DSColors::textSecondary), cells_.back());
        typeRow->addWidget(typeSymbol_);
        typeRow->addWidget(typeLabel_, 1);
        auto* nameRow = cell(4);
        name_ = cellText(DSFont::body(), token(&DSColors::textPrimary), cells_.back());
        gatewayBadge_ = new ScreenBox(
            [](const DSColors& c, bool) {
                QColor fill = c.primary();
                fill.setAlphaF(0.15);
                return frame(fill, std::nullopt, -1);
            },
            cells_.back());
        gatewayBadge_->setObjectName(QStringLiteral("gatewayBadge"));
        auto* badgeRow = makeRow(0, QMargins(4, 1, 4, 1));
        badgeRow->addWidget(makeText(l10n("network.gateway"), DSFont::system(8, QFont::DemiBold),
                                     token(&DSColors::primary), gatewayBadge_, 1));
        gatewayBadge_->setLayout(badgeRow);
        nameRow->addWidget(name_, 1);
        nameRow->addWidget(gatewayBadge_);
        auto* ipRow = cell(4);
        ip_ = cellText(DSFont::mono(), token(&DSColors::textPrimary), cells_.back());
        copy_ = new SymbolButton(QStringLiteral("doc.on.doc"), 10, cells_.back());
        copy_->setObjectName(QStringLiteral("copyButton"));
        copy_->setToolTip(l10n("network.lan.copyIP"));
        copy_->setOnClick([this] { copyAddress(); });
        ipRow->addWidget(ip_, 1);
        ipRow->addWidget(copy_);
        auto* vendorRow = cell(0);
        vendor_ = cellText(DSFont::small(), token(&DSColors::textPrimary), cells_.back());
        vendorRow->addWidget(vendor_, 1);
        auto* ouiRow = cell(0);
        oui_ = cellText(DSFont::monoSmall(), token(&DSColors::textSecondary), cells_.back());
        oui_->setToolTip(l10n("network.lan.ouiHelp"));
        ouiRow->addWidget(oui_, 1);
        auto* macRow = cell(0);
        mac_ = cellText(DSFont::monoSmall(), token(&DSColors::textSecondary), cells_.back());
        macRow->addWidget(mac_, 1);
        auto* interfaceRow = cell(4);
        interface_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), cells_.back(), 1);
        interface_->setSingleLine();
        router_ = new SymbolButton(QStringLiteral("safari"), 10, cells_.back());
        router_->setObjectName(QStringLiteral("openRouterButton"));
        router_->symbol()->setColorRole(token(&DSColors::primary));
        router_->setToolTip(l10n("network.lan.openRouter"));
        router_->setOnClick([this] { openRouter(); });
        ping_ = new SymbolButton(QStringLiteral("antenna.radiowaves.left.and.right"), 10, cells_.back());
        ping_->setObjectName(QStringLiteral("pingButton"));
        ping_->setOnClick([this] { ping(); });
        interfaceRow->addWidget(interface_);
        interfaceRow->addWidget(router_);
        interfaceRow->addWidget(ping_);
        interfaceRow->addStretch(1);
        row->setStretch(row->count() - 1, 1);
        line_->setLayout(row);
        column->addWidget(line_);
        divider_ = divider(this);
        column->addWidget(divider_);
        setLayout(column);
        line_->onHoverChanged = [this](bool) { showHoverButtons(); };
    }

    void fill(const DeviceRowInput& in, std::function<void()> onTap)
    {
        device_ = in.device;
        isGateway_ = in.isGateway;
        const LANDeviceType type = in.device.resolvedType();
        typeSymbol_->setSymbolName(in.isGateway ? QStringLiteral("wifi.router") : deviceTypeSymbol(type));
        typeSymbol_->setColorRole(in.isGateway ? token(&DSColors::primary) : token(&DSColors::textSecondary));
        typeLabel_->setText(in.isGateway ? l10n("network.lan.router") : deviceTypeLabel(type));
        name_->setText(in.device.displayName());
        gatewayBadge_->setVisible(in.isGateway);
        ip_->setText(in.device.ipAddress);
        const auto vendor = lookupOUIVendor(in.device.macAddress);
        vendor_->setText(vendor ? vendor->vendor : QStringLiteral("-"));
        vendor_->setColorRole(vendor ? token(&DSColors::textPrimary) : token(&DSColors::textTertiary));
        vendor_->setToolTip(
            plainToolTip(vendor ? L10n::format(QStringLiteral("network.lan.manufacturer"), {L10n::arg(vendor->vendor)})
                                : l10n("network.lan.unknownVendor")));
        oui_->setText(in.device.ouiPrefix());
        mac_->setText(in.device.macAddress);
        interface_->setText(in.device.interface);
        for (std::size_t i = 0; i < cells_.size() && i < in.widths.size(); ++i) {
            if (i < 6)
                cells_[i]->setFixedWidth(int(in.widths[i]));
            else
                cells_[i]->setMinimumWidth(int(in.widths[i]));
        }
        divider_->setVisible(in.showDivider);
        line_->setOnClick(std::move(onTap));
        // Ping: only a well-formed address, only with a terminal.
        const bool wellFormed = isWellFormedAddress(in.device.ipAddress);
        const bool terminal = in.terminal.value_or(false);
        ping_->setClickEnabled(wellFormed && terminal && view_.services().actions);
        ping_->setToolTip(!terminal    ? l10n("network.lan.pingUnavailable")
                          : wellFormed ? l10n("network.lan.pingDevice")
                                       : l10n("network.lan.addressInvalid"));
        router_->setClickEnabled(routerUrl(in.device.ipAddress).has_value() && view_.services().actions);
        showHoverButtons();
    }
    bool copiedShowing() const { return copied_; }

private:
    void showHoverButtons()
    {
        const bool hovered = line_->isHovered();
        copy_->setVisible(hovered);
        router_->setVisible(hovered && isGateway_);
        ping_->setVisible(hovered);
        copy_->symbol()->setSymbolName(copied_ ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
        copy_->symbol()->setColorRole(copied_ ? token(&DSColors::success) : token(&DSColors::textSecondary));
    }

    void copyAddress()
    {
        if (auto* actions = view_.services().actions) actions->copyText(device_.ipAddress);
        copied_ = true;
        showHoverButtons();
        // Each copy schedules its own reset; the first one ends the confirmation.
        QTimer::singleShot(1500, this, [this] {
            copied_ = false;
            showHoverButtons();
        });
    }

    void openRouter()
    {
        const auto url = routerUrl(device_.ipAddress);
        if (url && view_.services().actions) view_.services().actions->openUrl(*url);
    }

    void ping()
    {
        const auto argv = pingCommand(device_.ipAddress);
        if (argv && view_.services().actions && view_.terminalAvailable().value_or(false))
            view_.services().actions->startDetached(*argv);
    }

    NetworkView& view_;
    ScreenBox* line_;
    std::vector<QWidget*> cells_;
    DSSymbol* typeSymbol_;
    DSText* typeLabel_;
    DSText* name_;
    ScreenBox* gatewayBadge_;
    DSText* ip_;
    SymbolButton* copy_;
    DSText* vendor_;
    DSText* oui_;
    DSText* mac_;
    DSText* interface_;
    SymbolButton* router_;
    SymbolButton* ping_;
    QWidget* divider_;
    LANDevice device_;
    bool isGateway_ = false;
    bool copied_ = false;
};

}  // namespace

NetworkDevicesPage::NetworkDevicesPage(NetworkView& view, QWidget* parent) : ScreenPage(parent), view_(view)
{
    auto& st = view_.mutableState();
    parts_ = makeTableTabParts(
        *this, QStringLiteral("network"), QStringLiteral("network.devicesOnNetwork"),
        QStringLiteral("network.devicesDesc"), QStringLiteral("network.discoveringDevices"),
        QStringLiteral("network.slash"), QStringLiteral("network.noDevicesFound"),
        QStringLiteral("network.noDevicesFoundDesc"),
        [this, &st](int size) {
            if (size == st.lanPageSize) return;
            st.lanPageSize = size;
            st.lanCurrentPage = 0;
            requestRefresh();
        },
        [this, &st] {
            if (st.lanCurrentPage >= 1) --st.lanCurrentPage;
            requestRefresh();
        },
        [this, &st] {
            const int pages = pageCount(int(view_.services().source->lanData().devices.size()), st.lanPageSize);
            if (st.lanCurrentPage < pages - 1) ++st.lanCurrentPage;
            requestRefresh();
        });
    parts_.titleExtra->hide();
    parts_.progressText->setText(l10n("status.scanning"));
    // The scan button stands before the page-size menu.
    scanButton_ = new ScreenBox({}, parts_.titleRow->parentWidget());
    scanButton_->setObjectName(QStringLiteral("scanButton"));
    scanButton_->setToolTip(l10n("network.scanHelp"));
    auto* scanRow = makeRow(4);
    scanSymbol_ = new DSSymbol(QStringLiteral("arrow.clockwise"), 10, token(&DSColors::primary), scanButton_);
    scanText_ = makeText(l10n("actions.scan"), DSFont::small(), token(&DSColors::primary), scanButton_, 1);
    scanRow->addWidget(scanSymbol_);
    scanRow->addWidget(scanText_);
    scanButton_->setLayout(scanRow);
    // While a scan runs the button cancels it.
    scanButton_->setOnClick([this] {
        NetworkScreenSource* source = view_.services().source;
        if (source && source->isScanningLAN()) {
            scanAsked_ = false;  // a cancelled scan found nothing to tell
            source->cancelLANScan();
        } else if (source) {
            scanAsked_ = true;
            scanEndedAt_.reset();
            source->scanLAN();
        }
        requestRefresh();
    });
    parts_.titleRow->insertWidget(parts_.titleRow->indexOf(parts_.menu), scanButton_);
    // Under the tab's description, beside its error line.
    QWidget* column = parts_.error->parentWidget();
    scanOutcome_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), column, 2);
    scanOutcome_->setObjectName(QStringLiteral("scanOutcome"));
    scanOutcome_->hide();
    if (auto* items = qobject_cast<QBoxLayout*>(column->layout()))
        items->insertWidget(items->indexOf(parts_.error) + 1, scanOutcome_);

    QWidget* headerParent = parts_.headerRow->parentWidget();
    struct Col {
        const char* key;
        LANSortColumn column;
        double NetworkScreenState::*width;
        double minWidth;
    };
    const std::vector<Col> cols{
        {"network.lan.type", LANSortColumn::type, &NetworkScreenState::lanColType, 70},
        {"network.lan.hostname", LANSortColumn::hostname, &NetworkScreenState::lanColHostname, 100},
        {"network.lan.ip", LANSortColumn::ip, &NetworkScreenState::lanColIP, 90},
        {"network.lan.vendor", LANSortColumn::vendor, &NetworkScreenState::lanColVendor, 80},
        {"network.lan.oui", LANSortColumn::oui, &NetworkScreenState::lanColOUI, 60},
        {"network.lan.macAddress", LANSortColumn::mac, &NetworkScreenState::lanColMAC, 100},
        {"network.lan.interface", LANSortColumn::interface, &NetworkScreenState::lanColInterface, 0},
    };
    for (const Col& col : cols) {
        auto* header = addHeader(parts_.headerRow, headerParent, QString::fromLatin1(col.key), col.column,
                                 int(st.*col.width), col.column == LANSortColumn::interface, headers_);
        header->setOnClick([this, column = col.column] {
            auto& s = view_.mutableState();
            selectSortColumn(s.lanSortColumn, s.lanSortAscending, column, true);
            requestRefresh();
        });
        if (col.column == LANSortColumn::interface) continue;
        auto* handle = new ColumnResizeHandle(
            col.minWidth, [this, w = col.width] { return view_.state().*w; },
            [this, w = col.width](double width) {
                view_.mutableState().*w = width;
                layoutHeader();
                requestRefresh();
            },
            headerParent);
        handle->setObjectName(QStringLiteral("resizeHandle.") + rawValue(col.column));
        parts_.headerRow->addWidget(handle);
    }
    layoutHeader();
    rows_ = std::make_unique<KeyedRows<QString>>(parts_.rows);
}

void NetworkDevicesPage::layoutHeader()
{
    // A row cell of width w is followed by a 4 px gap; a header cell is followed by a 12 px handle band whose
    // bar lies over that gap, so the header cells are 4 (first) or 8 (others) narrower than the row cells.
    const NetworkScreenState& st = view_.state();
    const std::vector<double> widths{st.lanColType, st.lanColHostname, st.lanColIP,       st.lanColVendor,
                                     st.lanColOUI,  st.lanColMAC,      st.lanColInterface};
    for (std::size_t i = 0; i < headers_.size(); ++i) {
        SortHeaderView* header = headers_[i].second;
        if (i == 6) {
            header->setMinimumWidth(int(widths[i]));
            continue;
        }
        header->setFixedWidth(std::max(0, int(widths[i]) - (i == 0 ? 4 : 8)));
    }
}

void NetworkDevicesPage::refresh()
{
    const NetworkScreenServices& services = view_.services();
    if (!services.source) return;
    auto& st = view_.mutableState();
    const NetworkScreenSource& source = *services.source;
    const LANDiscoveryData& lan = source.lanData();
    const int n = int(lan.devices.size());
    st.lanCurrentPage = clampedPage(st.lanCurrentPage, n, st.lanPageSize);
    const bool scanning = source.isScanningLAN();
    showTableTabParts(parts_, n, scanning || source.refreshCount() <= 1, st.lanPageSize, st.lanCurrentPage);
    parts_.progress->setVisible(scanning);
    scanSymbol_->setSymbolName(scanning ? QStringLiteral("xmark") : QStringLiteral("arrow.clockwise"));
    scanText_->setText(l10n(scanning ? "actions.cancel" : "actions.scan"));
    scanButton_->setToolTip(scanning ? QString() : l10n("network.scanHelp"));
    for (auto& [column, header] : headers_) header->fill(column == st.lanSortColumn, st.lanSortAscending);
    // A scan that ends says that it ran and what it found, also when that is nothing.
    if (scanAsked_ && !scanning) {
        scanAsked_ = false;
        scanEndedAt_ = QTime::currentTime();
    }
    scanOutcome_->setVisible(scanEndedAt_.has_value() && !scanning);
    if (scanEndedAt_) scanOutcome_->setText(lanScanOutcomeText(*scanEndedAt_, n, lan.localIP.has_value()));

    const auto page = visibleRows(sortedDevices(lan.devices, st.lanSortColumn, st.lanSortAscending), st.lanCurrentPage,
                                  st.lanPageSize);
    const std::vector<double> widths{st.lanColType, st.lanColHostname, st.lanColIP,       st.lanColVendor,
                                     st.lanColOUI,  st.lanColMAC,      st.lanColInterface};
    rows_->sync(
        page, [](const LANDevice& d) { return deviceRowKey(d); },
        [this](const LANDevice&) { return new DeviceRowView(view_, parts_.tableBox); },
        [this, &page, &lan, &widths](QWidget* w, const LANDevice& d, std::size_t index) {
            DeviceRowInput in{d, lan.gatewayIP && *lan.gatewayIP == d.ipAddress, index + 1 < page.size(), widths,
                              view_.terminalAvailable()};
            const QString key = deviceRowKey(d);
            static_cast<DeviceRowView*>(w)->fill(in, [this, key, d] { emit view_.deviceActivated(key, d); });
        });
}

}  // namespace tc
