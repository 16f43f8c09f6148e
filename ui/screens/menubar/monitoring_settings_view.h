#pragma once

// The two monitoring settings pages: which metrics the tray panel shows, where and how
// (MonitoringSettingsView with one MetricConfigRow per metric), and when a metric raises alerts
// (MetricAlertsView with one ThresholdAlertRow per alerting metric). Every change is written at once
// through MonitoringWrites; the rows read their item afresh at each refresh and keep only `expanded`.

#include "ui/screens/common/screen_frame.h"
#include "ui/screens/menubar/monitoring_inputs.h"
#include "ui/screens/menubar/monitoring_writes.h"

#include <QScrollArea>
#include <QWidget>

#include <memory>

class QComboBox;
class QSlider;

class QVariantAnimation;

namespace tc {

class DSSettingSegments;
class DSSettingSwitch;
class RowSlide;

// The header shared by both row kinds: symbol, name, second line, switch and chevron.
class SettingsRowHeader : public ScreenBox {
    Q_OBJECT
public:
    explicit SettingsRowHeader(QWidget* parent);
    // `animated`: the chevron turns over 0.15 s instead of at once (a change the user asked for).
    void fill(MetricKind kind, bool on, bool expanded, const QString& secondLine, bool animated = false);
    DSSettingSwitch* toggle() const { return switch_; }
    ScreenBox* chevron() const { return chevron_; }

private:
    DSSymbol* symbol_;
    DSText* name_;
    DSText* second_;
    DSSettingSwitch* switch_;
    ScreenBox* chevron_;
    DSSymbol* chevronIcon_;
    QVariantAnimation* turn_;
    double turnTarget_ = 0;
};

class MetricConfigRow : public QWidget {
    Q_OBJECT
public:
    MetricConfigRow(MetricKind kind, MonitoringWrites& writes, QWidget* parent = nullptr);
    // Reads the item afresh and shows it; never writes.
    void fill(bool divider);
    bool expanded() const { return expanded_; }
    MetricKind kind() const { return kind_; }

private:
    void setExpanded(bool expanded);

    MetricKind kind_;
    MonitoringWrites& writes_;
    bool expanded_ = false;
    QWidget* divider_;
    SettingsRowHeader* header_;
    QWidget* detail_;
    RowSlide* slide_;  // opens and closes detail_ over 0.15 s when the user expands or collapses the row
    bool animateNext_ = false;
    std::vector<std::pair<MonitorTab, ScreenBox*>> chips_;
    DSSettingSegments* styles_;
    std::vector<MetricStyle> styleChoices_;
};

class MonitoringSettingsView : public QWidget {
    Q_OBJECT
public:
    MonitoringSettingsView(MonitoringInputs inputs, std::vector<MonitorTab> groups, QWidget* parent = nullptr);
    void requestRefresh();
    void refreshNow();
    bool refreshPending() const { return queued_; }
    MetricConfigRow* row(MetricKind kind) const;

private:
    void refresh();

    MonitoringInputs in_;
    std::shared_ptr<MonitoringWrites> writes_;
    std::vector<MonitorTab> groups_;
    DSSymbol* profileIcon_;
    DSText* banner_;
    DSSettingSwitch* menuBar_;
    DSSymbol* previewIcon_;
    DSText* previewText_;
    QComboBox* labelMetric_;
    std::vector<MetricConfigRow*> rows_;
    bool queued_ = false;
};

class ThresholdAlertRow : public QWidget {
    Q_OBJECT
public:
    ThresholdAlertRow(MetricKind kind, MonitoringWrites& writes, std::function<void()> requestAuthorization,
                      QWidget* parent = nullptr);
    void fill(bool divider);
    bool expanded() const { return expanded_; }

private:
    struct Level {
        QWidget* box = nullptr;
        DSText* value = nullptr;
        DSSettingSwitch* toggle = nullptr;
        QSlider* slider = nullptr;
    };
    Level makeLevel(bool critical, QWidget* parent);
    void setExpanded(bool expanded);
    void write(const std::function<void(AlertRule&)>& change);

    MetricKind kind_;
    MonitoringWrites& writes_;
    std::function<void()> requestAuthorization_;
    bool expanded_ = false;
    QWidget* divider_;
    SettingsRowHeader* header_;
    QWidget* detail_;
    RowSlide* slide_;  // opens and closes detail_ over 0.15 s when the user expands or collapses the row
    bool animateNext_ = false;
    DSSettingSegments* comparator_;
    Level warning_;
    Level critical_;
};

class MetricAlertsView : public QWidget {
    Q_OBJECT
public:
    MetricAlertsView(MonitoringInputs inputs, std::vector<MonitorTab> groups, QWidget* parent = nullptr);
    void requestRefresh();
    void refreshNow();
    bool refreshPending() const { return queued_; }
    ThresholdAlertRow* row(MetricKind kind) const;

private:
    void refresh();

    MonitoringInputs in_;
    std::shared_ptr<MonitoringWrites> writes_;
    DSText* banner_;
    std::vector<std::pair<MetricKind, ThresholdAlertRow*>> rows_;
    bool queued_ = false;
};

// Both pages in a scroll area with 24 of margin (the monitoring category of the settings).
class MonitoringSettingsScreen : public QScrollArea {
    Q_OBJECT
public:
    explicit MonitoringSettingsScreen(MonitoringInputs inputs, QWidget* parent = nullptr);
    MonitoringSettingsView* settings() const { return settings_; }
    MetricAlertsView* alerts() const { return alerts_; }

private:
    MonitoringSettingsView* settings_;
    MetricAlertsView* alerts_;
};

}  // namespace tc
