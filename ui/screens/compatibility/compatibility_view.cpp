#include "ui/screens/compatibility/compatibility_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "compatibility/compatibility_store.h"
#include "compatibility/llm_fit.h"
#include "compatibility/software_catalog.h"
#include "core/l10n.h"
#include "platform/async_task.h"
#include "platform/defaults.h"
#include "platform/thread_pool.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/design/security_section.h"
#include "ui/design/style/appearance.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_environment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QLocale>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace tc {

using namespace compat;

namespace {

// The width a one-line label takes whole.
int labelColumnWidth(const QString& text, const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
}

std::atomic<int> gPendingLookUps{0};

QString l10n(const QString& key) { return L10n::string(key); }
// A 1 px line in the border colour at 0.4 opacity.
class Divider : public DSWidget {
public:
    explicit Divider(QWidget* parent) : DSWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), withOpacity(colors().border(), 0.4)); }
};

// The small captions: smallMedium, 0.6 of letter spacing, secondary text.
DSText* makeCaption(const QString& text, QWidget* parent)
{
    auto* caption = makeText(text, DSFont::smallMedium(), token(&DSColors::textSecondary), parent, 1);
    caption->setUpperCase(false, 0.6);
    return caption;
}

// A card: surface, 1 px border, corner radius 8.
FrameFn cardFrame()
{
    return [](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 8)); };
}

// A row button of the Check tab: surface, 1 px border, corner radius 6.
FrameFn rowFrame()
{
    return [](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 6)); };
}

ScreenBox* makeDotOf(int side, QWidget* parent)
{
    auto* dot = new ScreenBox({}, parent);
    dot->setFixedSize(side, side);
    dot->setHoverAnimation(-1);
    return dot;
}

void paintDot(ScreenBox* dot, const QColor& color)
{
    dot->setFrame([color](const DSColors&, bool) { return std::optional<FrameSpec>(frame(color, std::nullopt, -1)); });
}

}  // namespace

namespace compat {

// ---------------------------------------------------------------------------------------------------------------

TextButton::TextButton(const QString& text, const QFont& font, ColorRole color, std::function<void()> action,
                       QWidget* parent)
    : ScreenBox({}, parent)
{
    setHoverAnimation(-1);
    auto* row = makeRow(0);
    setLayout(row);
    text_ = makeText(text, font, std::move(color), this, 1);
    text_->setSingleLine();
    row->addWidget(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setOnClick(std::move(action));
}

void TextButton::setText(const QString& text)
{
    text_->setText(text);
    setAccessibleName(text);
}

QString TextButton::text() const { return text_->text(); }

FigureView::FigureView(QWidget* parent) : QWidget(parent)
{
    auto* column = makeColumn(1);
    setLayout(column);
    label_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    label_->setSingleLine();
    value_ = makeText({}, DSFont::captionMedium(), token(&DSColors::textPrimary), this, 1);
    value_->setSingleLine();
    column->addWidget(label_);
    column->addWidget(value_);
}

void FigureView::fill(const Figure& figure)
{
    label_->setText(l10n(figure.labelKey));
    value_->setText(figure.value);
}

QString FigureView::value() const { return value_->text(); }

namespace {

// A row of `count` figure cells at the leading edge; the cells are kept in `cells`.
QHBoxLayout* makeFigureRow(int count, QWidget* parent, std::vector<FigureView*>& cells)
{
    auto* row = makeRow(16);
    for (int i = 0; i < count; ++i) {
        auto* figure = new FigureView(parent);
        cells.push_back(figure);
        row->addWidget(figure, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return row;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

MeasuredCard::MeasuredCard(QWidget* parent)
    : ScreenBox([](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surfaceSecondary(), std::nullopt, 6)); },
                parent)
{
    setHoverAnimation(-1);
    auto* column = makeColumn(6, QMargins(8, 8, 8, 8));
    setLayout(column);
    auto* title = makeRow(8);
    title->addWidget(new DSSymbol(QStringLiteral("waveform.path.ecg"), 13, token(&DSColors::accent), this), 0,
                     Qt::AlignVCenter);
    title_ = named(makeText({}, DSFont::captionMedium(), token(&DSColors::textPrimary), this, 1), "measuredTitle");
    title->addWidget(title_, 1, Qt::AlignVCenter);
    throttled_ = named(makeText(l10n("compat.measured.throttled"), DSFont::small(), token(&DSColors::warning), this, 1),
                       "measuredThrottled");
    throttled_->setSingleLine();
    title->addWidget(throttled_, 0, Qt::AlignVCenter);
    column->addLayout(title);
    column->addLayout(makeFigureRow(4, this, figures_));
}

void MeasuredCard::fill(const MeasuredRunProfile& profile)
{
    title_->setText(L10n::format(QStringLiteral("compat.measured.cardTitle"), {L10n::arg(profile.softwareName)}));
    throttled_->setVisible(profile.throttled);
    const std::vector<Figure> figures = measuredFigures(profile);
    for (std::size_t i = 0; i < figures.size() && i < figures_.size(); ++i)
        figures_[i]->fill(figures[i]);
}

// ---------------------------------------------------------------------------------------------------------------

VerdictCard::VerdictCard(CompatContext context, QWidget* parent) : ScreenBox(cardFrame(), parent), context_(context)
{
    setHoverAnimation(-1);
    auto* column = makeColumn(12, QMargins(16, 16, 16, 16));
    setLayout(column);

    // 1. Header.
    auto* header = makeRow(8);
    dot_ = makeDotOf(9, this);
    header->addWidget(dot_, 0, Qt::AlignTop);
    header->setAlignment(dot_, Qt::AlignTop);
    auto* names = makeColumn(1);
    software_ = named(makeText({}, DSFont::subheadline(), token(&DSColors::textPrimary), this), "verdictSoftware");
    category_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this);
    names->addWidget(software_);
    names->addWidget(category_);
    header->addLayout(names, 1);
    headline_ = named(makeText({}, DSFont::captionMedium(), fixedColor(Qt::gray), this), "verdictHeadline");
    headline_->setTextAlignment(Qt::AlignRight);
    headline_->setMaximumWidth(260);
    header->addWidget(headline_, 0, Qt::AlignTop);
    column->addLayout(header);

    // 2. Bottleneck badge.
    badgeBox_ = named(new ScreenBox({}, this), "verdictBadge");
    auto* badgeRow = makeRow(0, QMargins(8, 2, 8, 2));
    badgeBox_->setLayout(badgeRow);
    badge_ = makeText({}, DSFont::small(), fixedColor(Qt::gray), badgeBox_, 1);
    badge_->setSingleLine();
    badgeRow->addWidget(badge_);
    badgeBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(badgeBox_, 0, Qt::AlignLeft);

    // 3.-5. Explanations.
    observation_ = named(makeText({}, DSFont::body(), token(&DSColors::textPrimary), this), "verdictObservation");
    interpretation_ = named(makeText({}, DSFont::body(), token(&DSColors::textSecondary), this), "verdictInterpretation");
    cause_ = named(makeText({}, DSFont::small(), token(&DSColors::textTertiary), this), "verdictCause");
    column->addWidget(observation_);
    column->addWidget(interpretation_);
    column->addWidget(cause_);

    // 6. Requirements.
    requirements_ = named(new QWidget(this), "verdictRequirements");
    {
        auto* box = makeColumn(12);
        requirements_->setLayout(box);
        box->addWidget(new Divider(requirements_));
        auto* heading = makeRow(6);
        heading->addWidget(makeText(l10n("compat.card.requirements"), DSFont::smallMedium(),
                                    token(&DSColors::textSecondary), requirements_, 1));
        heading->addStretch(1);
        auto* yours = makeText(l10n("compat.card.yours"), DSFont::small(), token(&DSColors::textTertiary), requirements_, 1);
        yours->setSingleLine();
        heading->addWidget(yours);
        box->addLayout(heading);
        requirementRows_ = makeColumn(5);
        box->addLayout(requirementRows_);
    }
    column->addWidget(requirements_);

    // 7. Expected speed.
    expected_ = named(new QWidget(this), "verdictExpected");
    {
        auto* row = makeRow(8);
        expected_->setLayout(row);
        auto* gauge = new DSSymbol(QStringLiteral("gauge.with.dots.needle.bottom.50percent"), 11,
                                   token(&DSColors::textSecondary), expected_);
        gauge->setContentsMargins(0, 2, 0, 0);
        row->addWidget(gauge, 0, Qt::AlignTop);
        expectedText_ = makeText({}, DSFont::small(), token(&DSColors::textPrimary), expected_);
        row->addWidget(expectedText_, 1, Qt::AlignTop);
    }
    column->addWidget(expected_);

    // 8. Language-model fit.
    fit_ = named(new ScreenBox([](const DSColors& c, bool) {
        return std::optional<FrameSpec>(frame(c.surfaceSecondary(), std::nullopt, 6));
    }, this), "verdictFit");
    fit_->setHoverAnimation(-1);
    {
        auto* box = makeColumn(4, QMargins(8, 8, 8, 8));
        fit_->setLayout(box);
        box->addLayout(makeFigureRow(3, fit_, fitFigures_));
        fitDetail_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), fit_);
        box->addWidget(fitDetail_);
    }
    column->addWidget(fit_);

    // 9. Levers.
    levers_ = named(new QWidget(this), "verdictLevers");
    {
        auto* box = makeColumn(12);
        levers_->setLayout(box);
        box->addWidget(new Divider(levers_));
        box->addWidget(makeText(l10n("compat.card.levers"), DSFont::smallMedium(), token(&DSColors::textSecondary),
                                levers_, 1));
        leverRows_ = makeColumn(6);
        box->addLayout(leverRows_);
    }
    column->addWidget(levers_);

    // 10. Measurement.
    column->addWidget(new Divider(this));
    measured_ = named(new MeasuredCard(this), "verdictMeasured");
    column->addWidget(measured_);
    measuring_ = named(new QWidget(this), "verdictMeasuring");
    {
        auto* row = makeRow(8);
        measuring_->setLayout(row);
        row->addWidget(new DSSpinner(14, 1.0, token(&DSColors::textSecondary), measuring_), 0, Qt::AlignVCenter);
        row->addWidget(makeText(l10n("compat.card.measuring"), DSFont::small(), token(&DSColors::textSecondary),
                                measuring_, 1),
                       1, Qt::AlignVCenter);
    }
    column->addWidget(measuring_);
    notRunning_ = named(makeText(l10n("compat.card.notRunning"), DSFont::small(), token(&DSColors::textTertiary), this),
                        "verdictNotRunning");
    column->addWidget(notRunning_);
    measure_ = named(new DSButton(measureButtonText(10), QStringLiteral("waveform.path.ecg"), DSButtonVariant::secondary,
                                  DSButtonSize::sm, [this] {
                                      if (!context_.store)
                                          return;
                                      qint64 seconds = 10;
                                      if (context_.defaults)
                                          seconds = context_.defaults->intValue(QString::fromLatin1(kMeasureDurationKey))
                                                        .value_or(10);
                                      context_.store->measure(verdict_, double(seconds));
                                  },
                                  this),
                     "verdictMeasure");
    column->addWidget(measure_, 0, Qt::AlignLeft);

    // 11. Certainty and source.
    auto* line = makeRow(8);
    sourcePlain_ = named(makeText({}, DSFont::small(), token(&DSColors::textTertiary), this, 1), "verdictSource");
    line->addWidget(sourcePlain_, 0, Qt::AlignVCenter);
    sourceLink_ = named(new TextButton({}, DSFont::small(), token(&DSColors::accent), {}, this), "verdictSourceLink");
    line->addWidget(sourceLink_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    certaintySymbol_ = named(new DSSymbol({}, 10, fixedColor(Qt::gray), this), "verdictCertaintySymbol");
    line->addWidget(certaintySymbol_, 0, Qt::AlignVCenter);
    certaintyText_ = named(makeText({}, DSFont::small(), token(&DSColors::textTertiary), this, 1), "verdictCertainty");
    certaintyText_->setSingleLine();
    line->addWidget(certaintyText_, 0, Qt::AlignVCenter);
    column->addLayout(line);

    if (context_.store) {
        connect(context_.store, &CompatibilityStore::isMeasuringChanged, this, [this] {
            refreshMeasurement();
            lookUpRunning();
        });
        connect(context_.store, &CompatibilityStore::recentChecksChanged, this, &VerdictCard::lookUpRunning);
    }
    if (context_.defaults) {
        connect(context_.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == QLatin1String(kMeasureDurationKey))
                refreshMeasurement();
        });
    }
}

VerdictCard::~VerdictCard() = default;

int VerdictCard::pendingLookUps() { return gPendingLookUps.load(); }

VerdictRegions VerdictCard::regions() const
{
    VerdictRegions r;
    r.badge = !badgeBox_->isHidden();
    r.interpretation = !interpretation_->isHidden();
    r.possibleCause = !cause_->isHidden();
    r.requirements = !requirements_->isHidden();
    r.expected = !expected_->isHidden();
    r.fit = !fit_->isHidden();
    r.levers = !levers_->isHidden();
    return r;
}

void VerdictCard::fill(const RunVerdict& verdict)
{
    const bool newSoftware = verdict.software != verdict_.software || verdict.id != verdict_.id;
    verdict_ = verdict;
    const QColor tier = verdictStatusColor(verdict.tierRaw);
    const VerdictRegions regions = verdictRegions(verdict);

    paintDot(dot_, tier);
    software_->setText(verdict.software);
    category_->setVisible(verdict.category.has_value());
    category_->setText(verdict.category.value_or(QString()));
    headline_->setText(verdict.headline);
    headline_->setColorRole(fixedColor(tier));

    badgeBox_->setVisible(regions.badge);
    badge_->setText(bottleneckBadgeText(verdict.bottleneck));
    badge_->setColorRole(fixedColor(tier));
    badgeBox_->setFrame([tier](const DSColors&, bool) {
        return std::optional<FrameSpec>(frame(withOpacity(tier, 0.12), std::nullopt, -1));
    });

    observation_->setText(verdict.observation);
    interpretation_->setVisible(regions.interpretation);
    interpretation_->setText(verdict.interpretation.value_or(QString()));
    cause_->setVisible(regions.possibleCause);
    cause_->setText(verdict.possibleCause.value_or(QString()));

    // Requirement and lever rows change only with another verdict: made again from it.
    requirements_->setVisible(regions.requirements);
    while (QLayoutItem* item = requirementRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (regions.requirements) {
        // The label column is as wide as the widest label of this verdict (70 at least): no label is cut.
        int labelWidth = 70;
        for (const RequirementCheck& r : *verdict.requirements)
            labelWidth = std::max(labelWidth, labelColumnWidth(r.label, DSFont::small()));
        for (const RequirementCheck& r : *verdict.requirements) {
            auto* row = new QWidget(requirements_);
            row->setObjectName(QStringLiteral("requirementRow"));
            auto* h = makeRow(8);
            row->setLayout(h);
            auto* dot = makeDotOf(7, row);
            paintDot(dot, verdictStatusColor(r.statusRaw));
            h->addWidget(dot, 0, Qt::AlignVCenter);
            auto* label = makeText(r.label, DSFont::small(), token(&DSColors::textSecondary), row, 1);
            label->setFixedWidth(labelWidth);
            h->addWidget(label, 0, Qt::AlignVCenter);
            h->addWidget(makeText(r.required, DSFont::small(), token(&DSColors::textPrimary), row), 1, Qt::AlignVCenter);
            h->addSpacing(8);
            auto* yours = makeText(r.yours, DSFont::smallMedium(), token(&DSColors::textPrimary), row, 1);
            yours->setSingleLine();
            h->addWidget(yours, 0, Qt::AlignVCenter);
            requirementRows_->addWidget(row);
        }
    }

    expected_->setVisible(regions.expected);
    expectedText_->setText(
        L10n::format(QStringLiteral("compat.card.expected"), {L10n::arg(verdict.expected.value_or(QString()))}));

    fit_->setVisible(regions.fit);
    if (verdict.llmFit) {
        const std::vector<Figure> figures = fitFigures(*verdict.llmFit);
        for (std::size_t i = 0; i < fitFigures_.size(); ++i) {
            fitFigures_[i]->setVisible(i < figures.size());
            if (i < figures.size())
                fitFigures_[i]->fill(figures[i]);
        }
        fitDetail_->setText(fitDetail(*verdict.llmFit));
    }

    levers_->setVisible(regions.levers);
    while (QLayoutItem* item = leverRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& lever : verdict.levers) {
        auto* row = new QWidget(levers_);
        row->setObjectName(QStringLiteral("leverRow"));
        auto* h = makeRow(8);
        row->setLayout(h);
        auto* arrow = new DSSymbol(QStringLiteral("arrow.right.circle.fill"), 11, token(&DSColors::accent), row);
        arrow->setContentsMargins(0, 2, 0, 0);
        h->addWidget(arrow, 0, Qt::AlignTop);
        h->addWidget(makeText(lever, DSFont::small(), token(&DSColors::textPrimary), row), 1, Qt::AlignTop);
        leverRows_->addWidget(row);
    }

    // Source: a link only for an http(s) address; stored texts are shown as plain text.
    const QString source = sourceText(verdict.source);
    const std::optional<QUrl> link = sourceLink(verdict.sourceURL);
    sourcePlain_->setVisible(!link);
    sourcePlain_->setText(source);
    sourceLink_->setVisible(link.has_value());
    sourceLink_->setText(source);
    if (link) {
        sourceLink_->setToolTip(link->toString());
        DSUrlOpening* opener = context_.opener ? context_.opener : &DSUrlOpening::standard();
        const QString address = link->toString();
        sourceLink_->setOnClick([opener, address] { opener->open(address); });
    } else {
        sourceLink_->setOnClick({});
    }
    const CertaintyInfo certainty = certaintyInfo(verdict.certainty, verdict.source, verdict.measured.has_value());
    certaintySymbol_->setSymbolName(certainty.symbol);
    certaintySymbol_->setColorRole(fixedColor(certainty.color));
    certaintyText_->setText(certainty.text);

    if (newSoftware) {
        running_ = false;
        lookUpRunning();
    }
    refreshMeasurement();
}

void VerdictCard::lookUpRunning()
{
    if (!context_.store || verdict_.software.isEmpty() || verdict_.measured)
        return;
    const quint64 generation = ++lookUp_;
    QPointer<VerdictCard> guard(this);
    CompatibilityStore* store = context_.store;
    const QString software = verdict_.software;
    ++gPendingLookUps;
    // The workspace reads /proc: off the UI thread.
    dispatchGlobal(QoS::userInitiated, [guard, generation, store, software] {
        const bool running = store->findRunningAppPID(software).has_value();
        MainExecutor::post([guard, generation, running] {
            --gPendingLookUps;
            if (guard)
                guard->applyRunning(generation, running);
        });
    });
}

void VerdictCard::applyRunning(quint64 generation, bool running)
{
    if (generation != lookUp_)
        return;  // a newer look-up is under way
    running_ = running;
    refreshMeasurement();
}

void VerdictCard::refreshMeasurement()
{
    const bool isMeasuring = context_.store && context_.store->isMeasuring();
    const std::optional<QString> name = context_.store ? context_.store->measuringName() : std::nullopt;
    state_ = compat::measurementState(verdict_, isMeasuring, name, running_);
    measured_->setVisible(state_ == MeasurementState::measured);
    if (verdict_.measured)
        measured_->fill(*verdict_.measured);
    measuring_->setVisible(state_ == MeasurementState::measuring);
    notRunning_->setVisible(state_ == MeasurementState::notRunning);
    measure_->setVisible(state_ == MeasurementState::measureButton);
    qint64 seconds = 10;
    if (context_.defaults)
        seconds = context_.defaults->intValue(QString::fromLatin1(kMeasureDurationKey)).value_or(10);
    measure_->setTitle(measureButtonText(seconds));
    measure_->setDisabledState(isMeasuring);
}

// ---------------------------------------------------------------------------------------------------------------

CategoryChip::CategoryChip(const QString& symbol, const QString& title, std::function<void()> action, QWidget* parent)
    : ScreenBox({}, parent)
{
    setHoverAnimation(-1);
    auto* row = makeRow(5, QMargins(12, 6, 12, 6));
    setLayout(row);
    symbol_ = new DSSymbol(symbol, 11, token(&DSColors::textPrimary), this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    title_ = makeText(title, DSFont::captionMedium(), token(&DSColors::textPrimary), this, 1);
    title_->setSingleLine();
    row->addWidget(title_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setOnClick(std::move(action));
    setSelected(false);
}

void CategoryChip::setSelected(bool selected)
{
    selected_ = selected;
    const ColorRole content = selected ? fixedColor(Qt::white) : token(&DSColors::textPrimary);
    symbol_->setColorRole(content);
    title_->setColorRole(content);
    setFrame([selected](const DSColors& c, bool) {
        FrameSpec look = frame(selected ? c.primary() : c.surface(), selected ? std::nullopt : std::optional<QColor>(c.border()), -1);
        return std::optional<FrameSpec>(look);
    });
}

// ---------------------------------------------------------------------------------------------------------------

RecentRow::RecentRow(CompatContext context, std::function<void(const QString&)> toggle, QWidget* parent)
    : QWidget(parent), context_(context)
{
    auto* column = makeColumn(0);
    setLayout(column);
    button_ = named(new ScreenBox(rowFrame(), this), "recentRowButton");
    button_->setHoverAnimation(-1);
    button_->setCursor(Qt::PointingHandCursor);
    auto* row = makeRow(8, QMargins(12, 8, 12, 8));
    button_->setLayout(row);
    dot_ = makeDotOf(8, button_);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    auto* names = makeColumn(1);
    software_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), button_, 1);
    category_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), button_, 1);
    names->addWidget(software_);
    names->addWidget(category_);
    row->addLayout(names, 1);
    headline_ = named(makeText({}, DSFont::small(), fixedColor(Qt::gray), button_, 1), "recentHeadline");
    headline_->setTextAlignment(Qt::AlignRight);
    row->addWidget(headline_, 1, Qt::AlignVCenter);
    chevron_ = new DSSymbol(QStringLiteral("chevron.down"), 10, token(&DSColors::textTertiary), button_);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    button_->setOnClick([this, toggle = std::move(toggle)] { toggle(id_); });
    column->addWidget(button_);
}

void RecentRow::fill(const RunVerdict& verdict, bool expanded)
{
    id_ = verdict.id;
    const QColor tier = verdictStatusColor(verdict.tierRaw);
    paintDot(dot_, tier);
    software_->setText(verdict.software);
    category_->setVisible(verdict.category.has_value());
    category_->setText(verdict.category.value_or(QString()));
    headline_->setText(verdict.headline);
    headline_->setColorRole(fixedColor(tier));
    chevron_->setSymbolName(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    button_->setAccessibleName(verdict.software);
    if (expanded) {
        if (!card_) {
            layout()->addItem(new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Fixed));
            card_ = new VerdictCard(context_, this);
            layout()->addWidget(card_);
        }
        card_->fill(verdict);
    } else if (card_) {
        // One open card at a time; a closed one is dropped with its spacer.
        while (layout()->count() > 1) {
            QLayoutItem* item = layout()->takeAt(1);
            delete item->widget();
            delete item;
        }
        card_ = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------------

CheckTab::CheckTab(CompatContext context, std::function<void()> changed, QWidget* parent)
    : TabView(parent), context_(context), changed_(std::move(changed))
{
    auto* column = makeColumn(16);
    setLayout(column);

    // Search row.
    auto* searchRow = makeRow(8);
    searchRow->addWidget(new DSSymbol(QStringLiteral("magnifyingglass"), 14, token(&DSColors::textSecondary), this), 0,
                         Qt::AlignVCenter);
    field_ = named(new QLineEdit(this), "checkField");
    field_->setPlaceholderText(l10n("compat.search.placeholder"));
    searchRow->addWidget(field_, 1);
    searchButton_ = named(new DSButton(l10n("compat.search.button"), std::nullopt, DSButtonVariant::secondary,
                                       DSButtonSize::md, [this] { search(); }, this),
                          "checkButton");
    searchRow->addWidget(searchButton_);
    column->addLayout(searchRow);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.query = text;
        searchButton_->setDisabledState(trimBlanks(text).isEmpty());
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { search(); });

    // Chips, scrolling sideways without bars.
    auto* chipScroll = named(new QScrollArea(this), "chipScroll");
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* chipStrip = new QWidget(chipScroll);
    auto* chipRow = makeRow(8, QMargins(0, 1, 0, 1));
    chipStrip->setLayout(chipRow);
    auto addChip = [&](std::optional<SoftwareCategory> category, const QString& symbol, const QString& title) {
        auto* chip = new CategoryChip(symbol, title, [this, category] { openCategory(category); }, chipStrip);
        chip->setObjectName(QStringLiteral("chip.") + (category ? tc::rawValue(*category) : QStringLiteral("all")));
        chips_.emplace_back(category, chip);
        chipRow->addWidget(chip, 0, Qt::AlignVCenter);
    };
    addChip(std::nullopt, kAllCategoriesSymbol, l10n("compat.cat.all"));
    for (SoftwareCategory category : categoriesWithCatalogEntries())
        addChip(category, categorySymbol(category), displayName(category));
    chipRow->addStretch(1);
    chipScroll->setWidget(chipStrip);
    chipScroll->setFixedHeight(chipStrip->sizeHint().height());
    column->addWidget(chipScroll);

    // Category caption and catalogue rows.
    categoryCaption_ = named(makeCaption({}, this), "categoryCaption");
    column->addWidget(categoryCaption_);
    catalogue_ = named(new QWidget(this), "catalogue");
    auto* catalogueColumn = makeColumn(4);
    catalogue_->setLayout(catalogueColumn);
    catalogueRows_ = std::make_unique<KeyedRows<QString, ScreenBox>>(catalogueColumn);
    column->addWidget(catalogue_);

    // Recent checks: header, then one row per verdict, 16 apart.
    recent_ = named(new QWidget(this), "recent");
    auto* recentColumn = makeColumn(16);
    recent_->setLayout(recentColumn);
    auto* header = makeRow(6);
    header->addWidget(makeCaption(l10n("compat.recent.title"), recent_), 1, Qt::AlignVCenter);
    header->addWidget(named(new TextButton(l10n("compat.recent.clear"), DSFont::small(), token(&DSColors::accent),
                                           [this] {
                                               if (context_.store)
                                                   clearRecentChecks(*context_.store);
                                           },
                                           recent_),
                            "clearRecent"),
                      0, Qt::AlignVCenter);
    recentColumn->addLayout(header);
    recentRows_ = std::make_unique<KeyedRows<QString, RecentRow>>(recentColumn, 1);
    column->addWidget(recent_);

    // Empty state.
    empty_ = named(new QWidget(this), "recentEmpty");
    auto* emptyColumn = makeColumn(6, QMargins(0, 16, 0, 16));
    empty_->setLayout(emptyColumn);
    emptyColumn->addWidget(makeText(l10n("compat.recent.empty"), DSFont::body(), token(&DSColors::textSecondary), empty_));
    emptyColumn->addWidget(
        makeText(l10n("compat.recent.examples"), DSFont::small(), token(&DSColors::textTertiary), empty_));
    column->addWidget(empty_);

    searchButton_->setDisabledState(true);
}

void CheckTab::search()
{
    if (!context_.store)
        return;
    state_.query = field_->text();
    if (!runSearch(state_, *context_.store))
        return;
    field_->clear();
    refresh();
}

void CheckTab::openCategory(std::optional<SoftwareCategory> category)
{
    state_.category = category;
    refresh();
    if (changed_)
        changed_();
}

void CheckTab::refresh()
{
    for (auto& [category, chip] : chips_)
        chip->setSelected(category == state_.category);
    categoryCaption_->setVisible(state_.category.has_value());
    catalogue_->setVisible(state_.category.has_value());
    std::vector<SoftwareRequirements> entries;
    if (state_.category) {
        categoryCaption_->setText(QLocale().toUpper(displayName(*state_.category)));
        entries = catalogEntries(*state_.category);
    }
    catalogueRows_->sync(
        entries, [](const SoftwareRequirements& r) { return r.name; },
        [this](const SoftwareRequirements&) {
            auto* row = new ScreenBox(rowFrame(), catalogue_);
            row->setObjectName(QStringLiteral("catalogueRow"));
            row->setHoverAnimation(-1);
            row->setCursor(Qt::PointingHandCursor);
            auto* h = makeRow(8, QMargins(12, 8, 12, 8));
            row->setLayout(h);
            h->addWidget(makeText({}, DSFont::body(), token(&DSColors::textPrimary), row, 1), 1, Qt::AlignVCenter);
            h->addWidget(new DSSymbol(QStringLiteral("chevron.right"), 11, token(&DSColors::textTertiary), row), 0,
                         Qt::AlignVCenter);
            return row;
        },
        [this](ScreenBox* row, const SoftwareRequirements& r, std::size_t) {
            row->findChild<DSText*>()->setText(r.name);
            row->setAccessibleName(r.name);
            const QString name = r.name;
            row->setOnClick([this, name] {
                if (!context_.store)
                    return;
                pickCatalogueEntry(state_, *context_.store, name);
                refresh();
                if (changed_)
                    changed_();
            });
        });

    static const std::vector<RunVerdict> none;
    const std::vector<RunVerdict>& recent = context_.store ? context_.store->recentChecks() : none;
    const RecentSection section = recentSection(!recent.empty(), state_.category.has_value());
    recent_->setVisible(section == RecentSection::list);
    empty_->setVisible(section == RecentSection::empty);
    recentRows_->sync(
        recent, [](const RunVerdict& v) { return v.id; },
        [this](const RunVerdict&) {
            auto* row = new RecentRow(context_, [this](const QString& id) {
                toggleVerdict(state_, id);
                refresh();
            }, recent_);
            row->setObjectName(QStringLiteral("recentRow"));
            return row;
        },
        [this](RecentRow* row, const RunVerdict& v, std::size_t) { row->fill(v, state_.expandedID == v.id); });
}

void CheckTab::reappeared()
{
    for (RecentRow* row : recentRows_->widgets())
        if (row->card())
            row->card()->lookUpRunning();
}

// ---------------------------------------------------------------------------------------------------------------

ParamsSpinBox::ParamsSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    setRange(kCustomMin, kCustomMax);
    setSingleStep(kCustomStep);
    setDecimals(1);
    setValue(8.0);
}

QString ParamsSpinBox::textFromValue(double value) const { return formatParams(value) + QStringLiteral(" B"); }

double ParamsSpinBox::valueFromText(const QString& text) const
{
    QString digits = text;
    digits.remove(QStringLiteral("B")).remove(QLatin1Char(' '));
    bool ok = false;
    const double v = QLocale::c().toDouble(digits, &ok);
    return ok ? std::round(v * 2) / 2 : value();
}

QValidator::State ParamsSpinBox::validate(QString& input, int&) const
{
    QString digits = input;
    digits.remove(QStringLiteral("B")).remove(QLatin1Char(' '));
    if (digits.isEmpty())
        return QValidator::Intermediate;
    bool ok = false;
    const double v = QLocale::c().toDouble(digits, &ok);
    if (!ok)
        return digits.endsWith(QLatin1Char('.')) ? QValidator::Intermediate : QValidator::Invalid;
    return v >= kCustomMin && v <= kCustomMax ? QValidator::Acceptable : QValidator::Intermediate;
}

namespace {

// A label on the left, a control on the right.
QWidget* labelled(const QString& title, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = makeRow(8);
    row->setLayout(h);
    auto* label = makeText(title, DSFont::body(), token(&DSColors::textPrimary), row, 1);
    label->setSingleLine();
    h->addWidget(label, 0, Qt::AlignVCenter);
    h->addStretch(1);
    control->setParent(row);
    h->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace

AIModelsTab::AIModelsTab(CompatContext context, std::function<void()> changed, QWidget* parent)
    : TabView(parent), context_(context), changed_(std::move(changed))
{
    readSettings();
    auto* column = makeColumn(16);
    setLayout(column);
    column->addWidget(makeCaption(l10n("compat.aiModels.title"), this));

    auto* form = named(new ScreenBox(cardFrame(), this), "modelForm");
    form->setHoverAnimation(-1);
    auto* rows = makeColumn(12, QMargins(16, 16, 16, 16));
    form->setLayout(rows);

    custom_ = named(new QCheckBox(l10n("compat.aiModels.custom"), form), "customToggle");
    custom_->setFont(DSFont::body());
    rows->addWidget(custom_);
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, &AIModelsTab::refresh);
    connect(custom_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_)
            return;
        useCustom_ = on;
        refresh();
    });

    params_ = named(new ParamsSpinBox(form), "customParams");
    customRow_ = labelled(l10n("compat.aiModels.params"), params_, form);
    rows->addWidget(customRow_);
    connect(params_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!filling_)
            customParams_ = v;
    });

    hubRow_ = named(new QWidget(form), "hubRow");
    {
        auto* h = makeRow(8);
        hubRow_->setLayout(h);
        hubField_ = named(new QLineEdit(hubRow_), "hubField");
        hubField_->setPlaceholderText(l10n("compat.aiModels.hfSearch"));
        h->addWidget(hubField_, 1);
        hubButton_ = named(new DSButton(QString(), QStringLiteral("arrow.clockwise"), DSButtonVariant::secondary,
                                        DSButtonSize::icon, [this] { hubSearch(); }, hubRow_),
                           "hubButton");
        h->addWidget(hubButton_);
        connect(hubField_, &QLineEdit::returnPressed, this, &AIModelsTab::hubSearch);
    }
    rows->addWidget(hubRow_);

    hubFailed_ = named(makeText(l10n("compat.aiModels.hfFailed"), DSFont::small(), token(&DSColors::warning), form),
                       "hubFailed");
    rows->addWidget(hubFailed_);

    picker_ = named(new QComboBox(form), "modelPicker");
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pickerRow_ = labelled(l10n("compat.aiModels.preset"), picker_, form);
    rows->addWidget(pickerRow_);
    connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_ && index >= 0)
            selectedModel_ = picker_->itemData(index).toString();
    });

    QStringList quants;
    for (LLMQuant q : allLLMQuants())
        quants << tc::rawValue(q);
    quant_ = named(new DSSegmentedControl(quants, 0, {}, form), "quantPicker");
    rows->addWidget(labelled(l10n("compat.aiModels.quant"), quant_, form));
    quant_->setOnSelect([this](int index) {
        const QString raw = tc::rawValue(allLLMQuants().at(std::size_t(index)));
        quantRaw_ = raw;
        if (context_.writes && context_.defaults) {
            UserDefaults* defaults = context_.defaults;
            context_.writes->write([defaults, raw] { defaults->setString(QString::fromLatin1(kDefaultQuantKey), raw); });
        }
    });

    contextPicker_ = named(new QComboBox(form), "contextPicker");
    for (qint64 n : contextOptions())
        contextPicker_->addItem(contextLabel(n), QVariant::fromValue(n));
    rows->addWidget(labelled(l10n("compat.aiModels.context"), contextPicker_, form));
    connect(contextPicker_, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        const qint64 n = contextPicker_->itemData(index).toLongLong();
        context_tokens_ = n;
        if (context_.writes && context_.defaults) {
            UserDefaults* defaults = context_.defaults;
            context_.writes->write([defaults, n] { defaults->setInt(QString::fromLatin1(kDefaultContextKey), n); });
        }
    });

    rows->addWidget(named(new DSButton(l10n("compat.aiModels.check"), std::nullopt, DSButtonVariant::primary,
                                       DSButtonSize::md, [this] { runCheck(); }, form),
                          "modelCheck"),
                    0, Qt::AlignLeft);
    column->addWidget(form);

    hint_ = named(makeText(l10n("compat.aiModels.hfHint"), DSFont::small(), token(&DSColors::textTertiary), this),
                  "hubHint");
    column->addWidget(hint_);

    card_ = named(new VerdictCard(context_, this), "modelVerdict");
    card_->hide();
    column->addWidget(card_);

    if (context_.defaults) {
        connect(context_.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == QLatin1String(kDefaultQuantKey) || key == QLatin1String(kDefaultContextKey) ||
                key == QLatin1String(kAllowHuggingFaceKey)) {
                readSettings();
                refresh();
            }
        });
    }
    if (context_.store) {
        connect(context_.store, &CompatibilityStore::hfModelsChanged, this, [this] {
            ensureSelection();
            refresh();
        });
    }
    reappeared();
}

void AIModelsTab::readSettings()
{
    if (!context_.defaults)
        return;
    quantRaw_ = context_.defaults->stringValue(QString::fromLatin1(kDefaultQuantKey));
    context_tokens_ = context_.defaults->intValue(QString::fromLatin1(kDefaultContextKey)).value_or(8192);
    hfEnabled_ = context_.defaults->boolValue(QString::fromLatin1(kAllowHuggingFaceKey)).value_or(false);
}

std::vector<ModelChoice> AIModelsTab::choices() const
{
    static const std::vector<HFModel> none;
    return modelChoices(hfEnabled_, context_.store ? context_.store->hfModels() : none);
}

void AIModelsTab::ensureSelection() { selectedModel_ = compat::ensureSelection(selectedModel_, choices()); }

void AIModelsTab::reappeared()
{
    // On appearance: one load without search text when the hub is on and its list is empty, then a selection.
    if (context_.store && hfEnabled_ && context_.store->hfModels().empty())
        context_.store->loadHuggingFaceModels(std::nullopt);
    ensureSelection();
    if (card_->isVisible())
        card_->lookUpRunning();
}

void AIModelsTab::hubSearch()
{
    if (!context_.store || context_.store->isLoadingHF())
        return;
    context_.store->loadHuggingFaceModels(hubField_->text());
    refresh();
}

void AIModelsTab::runCheck()
{
    if (!context_.store)
        return;
    CheckInputs inputs;
    inputs.useCustom = useCustom_;
    inputs.customParams = customParams_;
    inputs.selectedModel = selectedModel_;
    inputs.quantRaw = quantRaw_;
    inputs.context = context_tokens_;
    const LLMModelSpec model = buildSpec(inputs, choices());
    RunVerdict verdict = llmVerdict(model, context_.store->machine());
    context_.store->addRecentCheck(verdict);
    lastVerdict_ = std::move(verdict);
    refresh();
    if (changed_)
        changed_();
}

void AIModelsTab::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !hubField_->hasFocus()) {
        runCheck();
        return;
    }
    TabView::keyPressEvent(event);
}

void AIModelsTab::refresh()
{
    filling_ = true;
    // The check box draws its label with the palette: keep it in the current appearance's text colour.
    QPalette palette = custom_->palette();
    palette.setColor(QPalette::WindowText, DSAppearance::shared().colors().textPrimary());
    custom_->setPalette(palette);
    const bool loading = context_.store && context_.store->isLoadingHF();
    custom_->setChecked(useCustom_);
    customRow_->setVisible(useCustom_);
    params_->setValue(customParams_);
    hubRow_->setVisible(!useCustom_ && hfEnabled_);
    hubButton_->setLoading(loading);
    hubButton_->setDisabledState(loading);
    const bool failed = context_.store && context_.store->lastListingFailed();
    hubFailed_->setVisible(!useCustom_ && hfEnabled_ && failed && context_.store->hfModels().empty());
    pickerRow_->setVisible(!useCustom_);

    const std::vector<ModelChoice> list = choices();
    bool same = picker_->count() == int(list.size());
    for (int i = 0; same && i < picker_->count(); ++i)
        same = picker_->itemText(i) == pickerEntryText(list[std::size_t(i)]) &&
               picker_->itemData(i).toString() == list[std::size_t(i)].name;
    if (!same) {
        picker_->clear();
        for (const ModelChoice& c : list)
            picker_->addItem(pickerEntryText(c), c.name);
    }
    picker_->setCurrentIndex(picker_->findData(selectedModel_));

    const QString quant = tc::rawValue(quantFromSetting(quantRaw_));
    const auto& all = allLLMQuants();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (tc::rawValue(all[i]) == quant)
            quant_->setCurrentIndex(int(i));
    // A stored context outside the list shows no selection; the check still uses it.
    contextPicker_->setCurrentIndex(contextPicker_->findData(QVariant::fromValue(context_tokens_)));
    hint_->setVisible(!hfEnabled_);

    if (lastVerdict_ && context_.store) {
        // The same verdict as the store keeps it (a measurement attaches its result there).
        for (const RunVerdict& v : context_.store->recentChecks())
            if (v.id == lastVerdict_->id)
                lastVerdict_ = v;
    }
    card_->setVisible(lastVerdict_.has_value());
    if (lastVerdict_)
        card_->fill(*lastVerdict_);
    filling_ = false;
}

// ---------------------------------------------------------------------------------------------------------------

MeasuredTab::MeasuredTab(CompatContext context, QWidget* parent) : TabView(parent), context_(context)
{
    auto* column = makeColumn(16);
    setLayout(column);
    title_ = named(makeCaption(l10n("compat.measured.title"), this), "measuredTabTitle");
    column->addWidget(title_);
    list_ = new QWidget(this);
    auto* listColumn = makeColumn(16);
    list_->setLayout(listColumn);
    cards_ = std::make_unique<KeyedRows<QString, MeasuredCard>>(listColumn);
    column->addWidget(list_);
    empty_ = named(makeText(l10n("compat.measured.empty"), DSFont::body(), token(&DSColors::textSecondary), this),
                   "measuredEmpty");
    empty_->setContentsMargins(0, 16, 0, 16);
    column->addWidget(empty_);
}

void MeasuredTab::refresh()
{
    static const std::vector<MeasuredRunProfile> none;
    const auto& history = context_.store ? context_.store->measuredHistory() : none;
    title_->setVisible(!history.empty());
    list_->setVisible(!history.empty());
    empty_->setVisible(history.empty());
    cards_->sync(
        history, [](const MeasuredRunProfile& p) { return p.softwareName; },
        [this](const MeasuredRunProfile&) {
            auto* card = new MeasuredCard(list_);
            card->setObjectName(QStringLiteral("measuredCard"));
            return card;
        },
        [](MeasuredCard* card, const MeasuredRunProfile& p, std::size_t) { card->fill(p); });
}

}  // namespace compat

// ---------------------------------------------------------------------------------------------------------------

CompatibilityView::CompatibilityView(const ScreenEnvironment& env, CompatibilityStore* store, QWidget* parent)
    : ScreenPage(parent)
{
    context_.store = store;
    context_.defaults = env.defaults;
    context_.writes = env.writes;
    context_.opener = env.urlOpener;

    auto* header = new QWidget(content());
    auto* headerColumn = makeColumn(4);
    header->setLayout(headerColumn);
    headerColumn->addWidget(makeText(l10n("compat.title"), DSFont::title(), token(&DSColors::textPrimary), header));
    headerColumn->addWidget(makeText(l10n("compat.subtitle"), DSFont::body(), token(&DSColors::textSecondary), header));
    addSection(header);

    addSection(makeMachineCard());

    QStringList titles;
    for (Tab t : allTabs())
        titles << l10n(tabTitleKey(t));
    tabs_ = named(new DSSegmentedControl(titles, 0, [this](int index) { selectTab(allTabs().at(std::size_t(index))); },
                                         content()),
                  "compatTabs");
    auto* tabBar = new QWidget(content());
    auto* tabRow = makeRow(0);
    tabBar->setLayout(tabRow);
    tabRow->addWidget(tabs_);
    tabRow->addStretch(1);
    addSection(tabBar);

    auto* holder = new QWidget(content());
    tabHolder_ = makeColumn(0);
    holder->setLayout(tabHolder_);
    addSection(holder);

    auto* disclaimer = new QWidget(content());
    auto* disclaimerColumn = makeColumn(0, QMargins(0, 8, 0, 0));
    disclaimer->setLayout(disclaimerColumn);
    disclaimerColumn->addWidget(
        makeText(l10n("compat.disclaimer"), DSFont::small(), token(&DSColors::textTertiary), disclaimer));
    addSection(disclaimer);

    if (context_.store) {
        CompatibilityStore* store = context_.store;
        for (auto signal : {&CompatibilityStore::machineChanged, &CompatibilityStore::recentChecksChanged,
                            &CompatibilityStore::measuredHistoryChanged, &CompatibilityStore::isMeasuringChanged,
                            &CompatibilityStore::hfModelsChanged, &CompatibilityStore::isLoadingHFChanged,
                            &CompatibilityStore::lastListingFailedChanged, &CompatibilityStore::loaded})
            connect(store, signal, this, &CompatibilityView::requestRefresh);
    }
    selectTab(Tab::check);
    refreshNow();
}

QWidget* CompatibilityView::makeMachineCard()
{
    auto* card = named(new ScreenBox([](const DSColors& c, bool) {
        return std::optional<FrameSpec>(frame(c.surface(), c.border(), 8));
    }, content()), "machineCard");
    card->setHoverAnimation(-1);
    auto* column = makeColumn(8, QMargins(16, 16, 16, 16));
    card->setLayout(column);

    auto* title = makeRow(8);
    title->addWidget(new DSSymbol(QStringLiteral("cpu"), 14, token(&DSColors::accent), card), 0, Qt::AlignVCenter);
    title->addWidget(makeCaption(l10n("compat.thisMac"), card), 0, Qt::AlignVCenter);
    title->addStretch(1);
    more_ = named(new TextButton(l10n("compat.thisMac.more"), DSFont::small(), token(&DSColors::accent),
                                 [this] { setMachineExpanded(!machineExpanded_); }, card),
                  "machineMore");
    title->addWidget(more_, 0, Qt::AlignVCenter);
    column->addLayout(title);

    summary_ = named(makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), card), "machineSummary");
    column->addWidget(summary_);

    details_ = named(new QWidget(card), "machineDetails");
    auto* detailColumn = makeColumn(8);
    details_->setLayout(detailColumn);
    detailColumn->addWidget(new Divider(details_));
    auto* table = makeColumn(6);
    const auto keys = {"compat.mac.chip", "compat.mac.cores", "compat.mac.gpu", "compat.mac.memory",
                       "compat.mac.bandwidth", "compat.mac.disk", "compat.mac.macos", "compat.mac.media"};
    int labelWidth = 120;  // at least; wider when a label needs it
    for (const char* key : keys)
        labelWidth = std::max(labelWidth, labelColumnWidth(l10n(key), DSFont::small()));
    for (const char* key : keys) {
        auto* row = new QWidget(details_);
        row->setObjectName(QString::fromLatin1(key));
        auto* h = makeRow(8);
        row->setLayout(h);
        auto* label = makeText(l10n(key), DSFont::small(), token(&DSColors::textSecondary), row, 1);
        label->setFixedWidth(labelWidth);
        h->addWidget(label, 0, Qt::AlignTop);
        auto* value = makeText({}, DSFont::small(), token(&DSColors::textPrimary), row);
        h->addWidget(value, 1, Qt::AlignTop);
        table->addWidget(row);
        rows_.emplace_back(QString::fromLatin1(key), std::make_pair(row, value));
    }
    detailColumn->addLayout(table);
    column->addWidget(details_);
    details_->hide();
    return card;
}

void CompatibilityView::setMachineExpanded(bool expanded)
{
    machineExpanded_ = expanded;
    details_->setVisible(expanded);
    more_->setText(l10n(expanded ? "compat.thisMac.less" : "compat.thisMac.more"));
}

void CompatibilityView::selectTab(Tab tab)
{
    tab_ = tab;
    tabs_->setCurrentIndex(int(std::find(allTabs().begin(), allTabs().end(), tab) - allTabs().begin()));
    // Only the chosen tab exists: the one left behind goes with its view state.
    // (Never called from inside a tab, so the tab can go at once.)
    if (tabView_) {
        tabHolder_->removeWidget(tabView_);
        delete tabView_.data();
    }
    QWidget* holder = tabHolder_->parentWidget();
    auto changed = [this] { requestRefresh(); };
    switch (tab) {
    case Tab::check: tabView_ = new CheckTab(context_, changed, holder); break;
    case Tab::aiModels: tabView_ = new AIModelsTab(context_, changed, holder); break;
    case Tab::measured: tabView_ = new MeasuredTab(context_, holder); break;
    }
    tabView_->setObjectName(QStringLiteral("tab.") + rawValue(tab));
    tabHolder_->addWidget(tabView_);
    tabView_->refresh();
}

void CompatibilityView::refresh()
{
    const MachineProfile machine = context_.store ? context_.store->machine() : MachineProfile{};
    summary_->setText(machineSummary(machine));
    const std::vector<MachineRow> rows = machineRows(machine);
    for (auto& [key, widgets] : rows_) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const MachineRow& r) { return r.labelKey == key; });
        widgets.first->setVisible(it != rows.end());
        if (it != rows.end())
            widgets.second->setText(it->value);
    }
    setMachineExpanded(machineExpanded_);
    if (tabView_)
        tabView_->refresh();
}

void CompatibilityView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    // Each time the screen is shown: a fresh probe (off the UI thread) and fresh running-application answers.
    if (context_.store)
        context_.store->refreshMachine();
    if (tabView_)
        tabView_->reappeared();
}

}  // namespace tc
