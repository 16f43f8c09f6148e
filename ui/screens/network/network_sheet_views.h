#pragma once

// The two network detail sheets: a local-network device and an application's traffic. Both are window-modal
// dialogs of a fixed size, load their history once when they come on screen and show names that come from
// the network as plain text.

#include "lan/lan_device.h"
#include "network/network_types.h"
#include "ui/screens/network/network_sheet_model.h"

#include <QDialog>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tc {

class DSText;
struct NetworkDetailServices;
struct ScreenEnvironment;

class DeviceDetailSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 480;

    // The services must outlive the sheet.
    DeviceDetailSheet(LANDevice device, const NetworkDetailServices& services, QWidget* parent = nullptr);
    ~DeviceDetailSheet() override;

    const netsheet::DeviceSheetModel& model() const { return model_; }
    const std::optional<PresenceRecord>& presence() const { return presence_; }
    // Re-reads the caches (vendor, open ports) and redraws.
    void refresh();

signals:
    void presenceLoaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct InfoRowView;
    LANDevice device_;
    const NetworkDetailServices& services_;
    std::optional<PresenceRecord> presence_;
    bool loadStarted_ = false;
    netsheet::DeviceSheetModel model_;

    DSText* title_ = nullptr;
    std::vector<InfoRowView*> rows_;
    std::vector<InfoRowView*> lateRows_;
    QWidget* ipv6Block_ = nullptr;
};

class AppDetailSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 560;
    static constexpr int kChartHeight = 130;

    AppDetailSheet(ProcessNetworkUsage process, const NetworkDetailServices& services, QWidget* parent = nullptr);
    ~AppDetailSheet() override;

    const std::vector<AppTrafficPoint>& timeline() const { return timeline_; }
    const std::vector<netsheet::DestinationRow>& destinationRows() const { return destinations_; }
    bool chartShown() const;
    // The bar heights now drawn (tests).
    std::vector<double> chartValues() const;

signals:
    void timelineLoaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTimeline();

    ProcessNetworkUsage process_;
    const NetworkDetailServices& services_;
    std::vector<AppTrafficPoint> timeline_;
    std::vector<netsheet::DestinationRow> destinations_;
    bool loadStarted_ = false;

    QVBoxLayout* chartSlot_ = nullptr;
    QWidget* chart_ = nullptr;
    DSText* noHistory_ = nullptr;
    std::vector<double> chartValues_;
};

// Which sheet a row of the network screen opens.
enum class NetworkSheetKind { application, device };

// Opens (window-modal, deleted on close) the sheet of the live row `key`: an application by pid (decimal) or
// process name, a device by MAC or IP address. Nothing when the environment has no network services or the
// key is in no current snapshot.
QDialog* openNetworkSheet(const ScreenEnvironment& env, NetworkSheetKind kind, const QString& key, QWidget* parent);
QDialog* openNetworkSheet(const NetworkDetailServices& services, NetworkSheetKind kind, const QString& key,
                          QWidget* parent);

}  // namespace tc
