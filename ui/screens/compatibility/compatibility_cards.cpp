// The compatibility screen's cards and rows: text buttons, figures, the measured card, the verdict card, the
// category chips and the rows of recent checks.

#include "ui/screens/compatibility/compatibility_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "compatibility/compatibility_store.h"
#include "core/l10n.h"
#include "platform/async_task.h"
#include "platform/defaults.h"
#include "platform/thread_pool.h"
#include "ui/design/button.h"
#include "ui/design/security_section.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/compatibility/compatibility_parts.h"

#include <algorithm>
#include <atomic>

namespace tc {

namespace {

std::atomic<int> gPendingLookUps{0};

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
    : ScreenBox([](const DSColors& c,
                   bool) { return std::optional<FrameSpec>(frame(c.surfaceSecondary(), std::nullopt, 6)); },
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
    for (std::size_t i = 0; i < figures.size() && i < figures_.size(); ++i) figures_[i]->fill(figures[i]);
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
    interpretation_ =
        named(makeText({}, DSFont::body(), token(&DSColors::textSecondary), this), "verdictInterpretation");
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
        auto* yours =
            makeText(l10n("compat.card.yours"), DSFont::small(), token(&DSColors::textTertiary), requirements_, 1);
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
    fit_ =
        named(new ScreenBox([](const DSColors& c,
                               bool) { return std::optional<FrameSpec>(frame(c.surfaceSecondary(), std::nullopt, 6)); },
                            this),
              "verdictFit");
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
        box->addWidget(
            makeText(l10n("compat.card.levers"), DSFont::smallMedium(), token(&DSColors::textSecondary), levers_, 1));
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
        row->addWidget(
            makeText(l10n("compat.card.measuring"), DSFont::small(), token(&DSColors::textSecondary), measuring_, 1), 1,
            Qt::AlignVCenter);
    }
    column->addWidget(measuring_);
    notRunning_ = named(makeText(l10n("compat.card.notRunning"), DSFont::small(), token(&DSColors::textTertiary), this),
                        "verdictNotRunning");
    column->addWidget(notRunning_);
    measure_ = named(
        new DSButton(
            measureButtonText(10), QStringLiteral("waveform.path.ecg"), DSButtonVariant::secondary, DSButtonSize::sm,
            [this] {
                if (!context_.store) return;
                qint64 seconds = 10;
                if (context_.defaults)
                    seconds = context_.defaults->intValue(QString::fromLatin1(kMeasureDurationKey)).value_or(10);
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
            if (key == QLatin1String(kMeasureDurationKey)) refreshMeasurement();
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
            h->addWidget(makeText(r.required, DSFont::small(), token(&DSColors::textPrimary), row), 1,
                         Qt::AlignVCenter);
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
            if (i < figures.size()) fitFigures_[i]->fill(figures[i]);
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
    if (!context_.store || verdict_.software.isEmpty() || verdict_.measured) return;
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
            if (guard) guard->applyRunning(generation, running);
        });
    });
}

void VerdictCard::applyRunning(quint64 generation, bool running)
{
    if (generation != lookUp_) return;  // a newer look-up is under way
    running_ = running;
    refreshMeasurement();
}

void VerdictCard::refreshMeasurement()
{
    const bool isMeasuring = context_.store && context_.store->isMeasuring();
    const std::optional<QString> name = context_.store ? context_.store->measuringName() : std::nullopt;
    state_ = compat::measurementState(verdict_, isMeasuring, name, running_);
    measured_->setVisible(state_ == MeasurementState::measured);
    if (verdict_.measured) measured_->fill(*verdict_.measured);
    measuring_->setVisible(state_ == MeasurementState::measuring);
    notRunning_->setVisible(state_ == MeasurementState::notRunning);
    measure_->setVisible(state_ == MeasurementState::measureButton);
    qint64 seconds = 10;
    if (context_.defaults) seconds = context_.defaults->intValue(QString::fromLatin1(kMeasureDurationKey)).value_or(10);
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
        FrameSpec look = frame(selected ? c.primary() : c.surface(),
                               selected ? std::nullopt : std::optional<QColor>(c.border()), -1);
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

}  // namespace compat
}  // namespace tc
