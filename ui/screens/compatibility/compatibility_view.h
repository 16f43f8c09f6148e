#pragma once

// The compatibility screen: header, the machine card, the tab bar with the Check, AI models and Measured tabs,
// and the disclaimer; the verdict card and the measured card the tabs show.
//
// Everything reads and changes the shared CompatibilityStore through the environment. The machine probe (each
// time the screen is shown) and the running-application look-ups of the verdict cards run off the UI thread.

#include "compatibility/compat_records.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/compatibility/compatibility_model.h"

#include <QDoubleSpinBox>
#include <QPointer>

#include <atomic>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tc {

class CompatibilityStore;
class DSButton;
class DSSegmentedControl;
class DSSpinner;
class DSUrlOpening;
class ScreenWriter;
class UserDefaults;
struct ScreenEnvironment;

namespace compat {

// What the cards and tabs are built from.
struct CompatContext {
    CompatibilityStore* store = nullptr;
    UserDefaults* defaults = nullptr;
    ScreenWriter* writes = nullptr;
    DSUrlOpening* opener = nullptr;
};

// A plain-style text button: a text in a colour, the whole text clickable.
class TextButton : public ScreenBox {
    Q_OBJECT
public:
    TextButton(const QString& text, const QFont& font, ColorRole color, std::function<void()> action,
               QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    DSText* text_;
};

// Two lines: a label over a value.
class FigureView : public QWidget {
    Q_OBJECT
public:
    explicit FigureView(QWidget* parent = nullptr);
    void fill(const Figure& figure);
    QString value() const;

private:
    DSText* label_;
    DSText* value_;
};

class MeasuredCard : public ScreenBox {
    Q_OBJECT
public:
    explicit MeasuredCard(QWidget* parent = nullptr);
    void fill(const MeasuredRunProfile& profile);

private:
    DSText* title_;
    DSText* throttled_;
    std::vector<FigureView*> figures_;
};

class VerdictCard : public ScreenBox {
    Q_OBJECT
public:
    VerdictCard(CompatContext context, QWidget* parent = nullptr);
    ~VerdictCard() override;

    // A verdict (the same id again after a measurement) and the store's state; draws from the last
    // running-application answer.
    void fill(const RunVerdict& verdict);
    // Asks again (off the UI thread) whether the verdict's application runs; the region follows the answer.
    void lookUpRunning();

    MeasurementState measurementState() const { return state_; }
    VerdictRegions regions() const;
    const RunVerdict& verdict() const { return verdict_; }

    // Look-ups still under way in the whole application (tests wait for none before their store goes).
    static int pendingLookUps();

private:
    void applyRunning(quint64 generation, bool running);
    void refreshMeasurement();

    CompatContext context_;
    RunVerdict verdict_;
    bool running_ = false;
    quint64 lookUp_ = 0;
    MeasurementState state_ = MeasurementState::notRunning;

    ScreenBox* dot_;
    DSText* software_;
    DSText* category_;
    DSText* headline_;
    ScreenBox* badgeBox_;
    DSText* badge_;
    DSText* observation_;
    DSText* interpretation_;
    DSText* cause_;
    QWidget* requirements_;
    QVBoxLayout* requirementRows_;
    QWidget* expected_;
    DSText* expectedText_;
    ScreenBox* fit_;
    std::vector<FigureView*> fitFigures_;
    DSText* fitDetail_;
    QWidget* levers_;
    QVBoxLayout* leverRows_;
    MeasuredCard* measured_;
    QWidget* measuring_;
    DSText* notRunning_;
    DSButton* measure_;
    DSText* sourcePlain_;
    TextButton* sourceLink_;
    DSSymbol* certaintySymbol_;
    DSText* certaintyText_;
};

// One category chip.
class CategoryChip : public ScreenBox {
    Q_OBJECT
public:
    CategoryChip(const QString& symbol, const QString& title, std::function<void()> action, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

private:
    bool selected_ = false;
    DSSymbol* symbol_;
    DSText* title_;
};

// One recent check: the row that opens and closes its verdict card, and the card.
class RecentRow : public QWidget {
    Q_OBJECT
public:
    RecentRow(CompatContext context, std::function<void(const QString&)> toggle, QWidget* parent = nullptr);
    void fill(const RunVerdict& verdict, bool expanded);
    ScreenBox* button() const { return button_; }
    VerdictCard* card() const { return card_; }

private:
    CompatContext context_;
    QString id_;
    ScreenBox* button_;
    ScreenBox* dot_;
    DSText* software_;
    DSText* category_;
    DSText* headline_;
    DSSymbol* chevron_;
    VerdictCard* card_ = nullptr;
};

// The tab views: made anew each time their tab is chosen; refresh() brings them up to date with the store.
class TabView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void refresh() = 0;
    // The screen is shown again: look up running applications afresh.
    virtual void reappeared() {}
};

class CheckTab : public TabView {
    Q_OBJECT
public:
    CheckTab(CompatContext context, std::function<void()> changed, QWidget* parent = nullptr);
    void refresh() override;
    void reappeared() override;
    const CheckTabState& state() const { return state_; }

private:
    void search();
    void openCategory(std::optional<SoftwareCategory> category);

    CompatContext context_;
    std::function<void()> changed_;
    CheckTabState state_;
    QLineEdit* field_;
    DSButton* searchButton_;
    std::vector<std::pair<std::optional<SoftwareCategory>, CategoryChip*>> chips_;
    DSText* categoryCaption_;
    QWidget* catalogue_;
    std::unique_ptr<KeyedRows<QString, ScreenBox>> catalogueRows_;
    QWidget* recent_;
    std::unique_ptr<KeyedRows<QString, RecentRow>> recentRows_;
    QWidget* empty_;
};

// The custom size: formatParams + " B".
class ParamsSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit ParamsSpinBox(QWidget* parent = nullptr);
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};

class AIModelsTab : public TabView {
    Q_OBJECT
public:
    AIModelsTab(CompatContext context, std::function<void()> changed, QWidget* parent = nullptr);
    void refresh() override;
    void reappeared() override;
    void runCheck();
    void hubSearch();
    QString selectedModel() const { return selectedModel_; }
    const std::optional<RunVerdict>& lastVerdict() const { return lastVerdict_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void readSettings();
    void ensureSelection();
    std::vector<ModelChoice> choices() const;

    CompatContext context_;
    std::function<void()> changed_;
    // Persisted settings as last read (or chosen here; the write follows through the screen writer).
    std::optional<QString> quantRaw_;
    qint64 context_tokens_ = 8192;
    bool hfEnabled_ = false;
    // View state.
    double customParams_ = 8.0;
    bool useCustom_ = false;
    std::optional<RunVerdict> lastVerdict_;
    QString selectedModel_;
    bool filling_ = false;

    QCheckBox* custom_;
    QWidget* customRow_;
    ParamsSpinBox* params_;
    QWidget* hubRow_;
    QLineEdit* hubField_;
    DSButton* hubButton_;
    DSText* hubFailed_;
    QWidget* pickerRow_;
    QComboBox* picker_;
    DSSegmentedControl* quant_;
    QComboBox* contextPicker_;
    DSText* hint_;
    VerdictCard* card_;
};

class MeasuredTab : public TabView {
    Q_OBJECT
public:
    MeasuredTab(CompatContext context, QWidget* parent = nullptr);
    void refresh() override;

private:
    CompatContext context_;
    DSText* title_;
    DSText* empty_;
    QWidget* list_;
    std::unique_ptr<KeyedRows<QString, MeasuredCard>> cards_;
};

}  // namespace compat

class CompatibilityView : public ScreenPage {
    Q_OBJECT
public:
    // `store`: the shared compatibility store (main thread); null shows the frame only.
    CompatibilityView(const ScreenEnvironment& env, CompatibilityStore* store, QWidget* parent = nullptr);

    compat::Tab tab() const { return tab_; }
    void selectTab(compat::Tab tab);
    bool machineExpanded() const { return machineExpanded_; }
    void setMachineExpanded(bool expanded);
    compat::TabView* tabView() const { return tabView_; }

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeMachineCard();

    compat::CompatContext context_;
    compat::Tab tab_ = compat::Tab::check;
    bool machineExpanded_ = false;

    DSText* summary_ = nullptr;
    compat::TextButton* more_ = nullptr;
    QWidget* details_ = nullptr;
    std::vector<std::pair<QString, std::pair<QWidget*, DSText*>>> rows_;
    DSSegmentedControl* tabs_ = nullptr;
    QVBoxLayout* tabHolder_ = nullptr;
    QPointer<compat::TabView> tabView_;
};

}  // namespace tc
