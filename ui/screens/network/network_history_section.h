#pragma once

// The network-history section placed under the applications, destinations and devices tables: a header with
// the window picker and the two exports, the entity's bars or counts, and the searchable report table.

#include "ui/design/ds_widget.h"
#include "ui/screens/network/network_history_model.h"

#include <QWidget>

#include <memory>

class QLineEdit;

namespace tc {

class DSButton;
class DSSegmentedControl;
class DSText;
class ScreenBox;
struct NetworkDetailServices;
struct ScreenEnvironment;

namespace nethistory {

// A bar list of at most 8 rows (rows made once, shown or hidden), or the "history.empty" line.
class HistoryBarList : public QWidget {
    Q_OBJECT
public:
    explicit HistoryBarList(QWidget* parent = nullptr);
    ~HistoryBarList() override;
    void setRows(const std::vector<BarRow>& rows);
    const std::vector<BarRow>& rows() const { return rows_; }

private:
    struct Row;
    std::vector<Row*> slots_;
    DSText* empty_ = nullptr;
    std::vector<BarRow> rows_;
};

// The 6 px proportion bar: a track at 40 % and the fill max(W × fraction, 3).
class HistoryProportionBar : public DSWidget {
    Q_OBJECT
public:
    explicit HistoryProportionBar(QWidget* parent = nullptr);
    void setFraction(double fraction);
    QSize sizeHint() const override { return {120, 6}; }
    // The filled width now.
    int fillWidth() const { return historyBarFillWidth(width(), fraction_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};

// The report table: header, divider and every filtered row, painted as plain text (cells cut in the middle),
// or the "history.empty" line after the divider.
class HistoryReportTable : public DSWidget {
    Q_OBJECT
public:
    explicit HistoryReportTable(QWidget* parent = nullptr);
    void setContent(const std::array<QString, 4>& headers, std::vector<ReportRow> rows);
    const std::vector<ReportRow>& rows() const { return rows_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int headerHeight() const;
    int rowHeight() const;
    std::array<QString, 4> headers_;
    std::vector<ReportRow> rows_;
};

}  // namespace nethistory

class EntityHistorySection : public QWidget {
    Q_OBJECT
public:
    // The services must outlive the section (answers that arrive after it is gone are dropped).
    EntityHistorySection(nethistory::Entity entity, const NetworkDetailServices& services, QWidget* parent = nullptr);
    // The environment's network services (none: an inert section).
    EntityHistorySection(nethistory::Entity entity, const ScreenEnvironment& env, QWidget* parent = nullptr);
    ~EntityHistorySection() override;

    nethistory::Entity entity() const { return entity_; }
    nethistory::Range range() const { return range_; }
    QString search() const { return search_; }
    const nethistory::HistoryArrays& arrays() const { return arrays_; }

    // As the picker would: loads only when the range changes.
    void selectRange(nethistory::Range range);
    void setSearch(const QString& text);
    // Loads the arrays of the current range (also done each time the section comes on screen, and while the
    // section shows no history, each time the history records rows of its kind).
    void load();
    void exportCSV();
    void exportJSON();

    // For tests and screenshots.
    bool exportFailedShown() const;
    DSSegmentedControl* rangePicker() const { return picker_; }
    QLineEdit* searchField() const { return searchField_; }
    DSButton* csvButton() const { return csvButton_; }
    DSButton* jsonButton() const { return jsonButton_; }
    nethistory::HistoryBarList* barList(int index) const;  // apps: 0; destinations: 0 countries, 1 categories
    nethistory::HistoryReportTable* reportTable() const { return table_; }
    QString totalCountText() const;
    QString onlineCountText() const;
    // Redraws from the arrays (counts take "now" from the clock).
    void refresh();

signals:
    // After each applied answer of a load (tests).
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refreshTable();
    // Nothing of this section's kind is loaded.
    bool showsNoHistory() const;
    void showExportFailed(const QString& why);

    nethistory::Entity entity_;
    const NetworkDetailServices* services_ = nullptr;
    nethistory::Range range_ = nethistory::Range::h24;
    QString search_;
    nethistory::HistoryArrays arrays_;

    DSSegmentedControl* picker_ = nullptr;
    DSButton* csvButton_ = nullptr;
    DSButton* jsonButton_ = nullptr;
    DSText* failedLine_ = nullptr;
    std::vector<nethistory::HistoryBarList*> bars_;
    DSText* totalValue_ = nullptr;
    DSText* onlineValue_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    nethistory::HistoryReportTable* table_ = nullptr;
};

}  // namespace tc
