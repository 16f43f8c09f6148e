#pragma once

// The storage hub's growth tab: how full the home volume is, used space over the chosen range (only recorded
// points), the folders that grew, the categories with their largest entries, insights and cleanup suggestions,
// the cleanup receipt and the history sheet. Everything shown is the published state of the screen's own
// StorageGrowthViewModel; the sections are made once and redrawn in place when it publishes. Reveal and Move
// to Trash run off the UI thread; moves finish in the order they were confirmed.

#include "storage/stores/storage_growth_view_model.h"
#include "ui/design/ds_widget.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/storage/storage_growth_model.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>

class QPushButton;

namespace tc {

class DSSegmentedControl;
class DSSymbol;
class DSText;
class FailureNote;
class ReceiptPresenter;
class ReceiptToastSlot;
class SerialQueue;

// The ring of how full the volume is: track, arc from the top in the reading direction, the number and "%" under it.
class StorageGauge : public DSWidget {
    Q_OBJECT
public:
    explicit StorageGauge(QWidget* parent = nullptr);
    void setUsedPercent(double usedPercent);
    double usedPercent() const { return usedPercent_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double usedPercent_ = 0;
};

// One entry of the chart legend: a dot, or a dashed line with a white gap, then the label in the same colour.
class LegendItem : public DSWidget {
    Q_OBJECT
public:
    LegendItem(ColorRole color, QString label, bool dashed, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRole color_;
    QString label_;
    bool dashed_;
};

class GrowthChart;
// The growth screen's own rows and cards (the insights screen has an unrelated InsightCard).
namespace growth {
class GrowthSourceRow;
class ExpandableCategoryRow;
class InsightCard;
class CleanupSuggestionCard;
}  // namespace growth

class StorageGrowthView : public ScreenPage {
    Q_OBJECT
public:
    // env.growth is required; env.revealer may be null (nothing is revealed).
    explicit StorageGrowthView(const ScreenEnvironment& env, QWidget* parent = nullptr);
    ~StorageGrowthView() override;

    StorageGrowthViewModel& viewModel() const { return *vm_; }

    // Actions.
    void selectRange(StorageTimeRange range);
    void selectTopFilesLimit(int limit);
    void toggleCategory(const QString& id);
    void requestTrash(const StorageCategoryFile& file, const QString& categoryId);
    void confirmTrash();
    void cancelTrash();
    void revealFile(const QString& path);
    void clean(const CleanupSuggestion& suggestion);
    void showHistory();

    // Widgets (tests, screenshots).
    QMessageBox* trashDialog() const { return dialog_; }
    GrowthChart* chart() const { return chart_; }
    QWidget* chartPlaceholder() const { return placeholder_; }
    QWidget* sourcesList() const { return sourcesBox_; }
    QWidget* sourcesEmpty() const { return sourcesEmpty_; }
    QWidget* sourcesCollecting() const { return sourcesCollecting_; }
    QWidget* scanBanner() const { return banner_; }
    QWidget* insightsSection() const { return insightsSection_; }
    QWidget* suggestionsSection() const { return suggestionsSection_; }
    QWidget* categoryRow(const QString& id) const;
    QWidget* suggestionCard(const QString& id) const;
    QWidget* historySheet() const { return history_; }
    QWidget* receiptToast() const;
    int pendingMoves() const { return pendingMoves_; }
    // What went wrong with the last move to the Trash (hidden when nothing did).
    FailureNote* failureNote() const { return failure_; }

signals:
    // A confirmed move finished (applied or logged).
    void trashFinished(bool moved);

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSummary();
    QWidget* makeChartSection();
    QWidget* makeSourcesSection();
    QWidget* makeCategorySection();
    QWidget* makeInsightsSection();
    QWidget* makeSuggestionsSection();
    void syncReceipt();

    ScreenEnvironment env_;
    GrowthEnvironment& growth_;
    std::unique_ptr<StorageGrowthViewModel> vm_;
    std::shared_ptr<SerialQueue> moves_;
    std::unique_ptr<ReceiptPresenter> presenter_;
    std::unique_ptr<ReceiptToastSlot> toastSlot_;
    std::optional<QUuid> shownReceipt_;
    std::optional<std::pair<StorageCategoryFile, QString>> pendingDelete_;
    int pendingMoves_ = 0;
    QPointer<QMessageBox> dialog_;
    FailureNote* failure_ = nullptr;
    QPointer<QWidget> history_;

    DSSegmentedControl* range_ = nullptr;
    StorageGauge* gauge_ = nullptr;
    DSText* used_ = nullptr;
    DSText* available_ = nullptr;
    DSText* total_ = nullptr;
    DSSymbol* trendArrow_ = nullptr;
    DSText* growthText_ = nullptr;
    DSText* fullIn_ = nullptr;
    GrowthChart* chart_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* sourcesBox_ = nullptr;
    QWidget* sourcesEmpty_ = nullptr;
    QWidget* sourcesCollecting_ = nullptr;
    std::unique_ptr<KeyedRows<QString, growth::GrowthSourceRow>> sources_;
    DSSegmentedControl* limit_ = nullptr;
    QWidget* banner_ = nullptr;
    DSText* bannerText_ = nullptr;
    std::unique_ptr<KeyedRows<QString, growth::ExpandableCategoryRow>> categories_;
    QWidget* insightsSection_ = nullptr;
    std::unique_ptr<KeyedRows<QString, growth::InsightCard>> insights_;
    QWidget* suggestionsSection_ = nullptr;
    DSText* savings_ = nullptr;
    std::unique_ptr<KeyedRows<QString, growth::CleanupSuggestionCard>> suggestions_;
};

}  // namespace tc
