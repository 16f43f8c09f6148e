// The compatibility screen's tabs: Check (search, categories, recent checks), AI models and Measured.

#include "ui/screens/compatibility/compatibility_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "compatibility/compatibility_store.h"
#include "compatibility/llm_fit.h"
#include "compatibility/software_catalog.h"
#include "core/l10n.h"
#include "platform/defaults.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/compatibility/compatibility_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tc::compat {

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
    searchButton_ = named(new DSButton(
                              l10n("compat.search.button"), std::nullopt, DSButtonVariant::secondary, DSButtonSize::md,
                              [this] { search(); }, this),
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
        auto* chip = new CategoryChip(
            symbol, title, [this, category] { openCategory(category); }, chipStrip);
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
    header->addWidget(named(new TextButton(
                                l10n("compat.recent.clear"), DSFont::small(), token(&DSColors::accent),
                                [this] {
                                    if (context_.store) clearRecentChecks(*context_.store);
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
    emptyColumn->addWidget(
        makeText(l10n("compat.recent.empty"), DSFont::body(), token(&DSColors::textSecondary), empty_));
    emptyColumn->addWidget(
        makeText(l10n("compat.recent.examples"), DSFont::small(), token(&DSColors::textTertiary), empty_));
    column->addWidget(empty_);

    searchButton_->setDisabledState(true);
}

void CheckTab::search()
{
    if (!context_.store) return;
    state_.query = field_->text();
    if (!runSearch(state_, *context_.store)) return;
    field_->clear();
    refresh();
}

void CheckTab::openCategory(std::optional<SoftwareCategory> category)
{
    state_.category = category;
    refresh();
    if (changed_) changed_();
}

void CheckTab::refresh()
{
    for (auto& [category, chip] : chips_) chip->setSelected(category == state_.category);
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
                if (!context_.store) return;
                pickCatalogueEntry(state_, *context_.store, name);
                refresh();
                if (changed_) changed_();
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
            auto* row = new RecentRow(
                context_,
                [this](const QString& id) {
                    toggleVerdict(state_, id);
                    refresh();
                },
                recent_);
            row->setObjectName(QStringLiteral("recentRow"));
            return row;
        },
        [this](RecentRow* row, const RunVerdict& v, std::size_t) { row->fill(v, state_.expandedID == v.id); });
}

void CheckTab::reappeared()
{
    for (RecentRow* row : recentRows_->widgets())
        if (row->card()) row->card()->lookUpRunning();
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
    if (digits.isEmpty()) return QValidator::Intermediate;
    bool ok = false;
    const double v = QLocale::c().toDouble(digits, &ok);
    if (!ok) return digits.endsWith(QLatin1Char('.')) ? QValidator::Intermediate : QValidator::Invalid;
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
        if (filling_) return;
        useCustom_ = on;
        refresh();
    });

    params_ = named(new ParamsSpinBox(form), "customParams");
    customRow_ = labelled(l10n("compat.aiModels.params"), params_, form);
    rows->addWidget(customRow_);
    connect(params_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!filling_) customParams_ = v;
    });

    hubRow_ = named(new QWidget(form), "hubRow");
    {
        auto* h = makeRow(8);
        hubRow_->setLayout(h);
        hubField_ = named(new QLineEdit(hubRow_), "hubField");
        hubField_->setPlaceholderText(l10n("compat.aiModels.hfSearch"));
        h->addWidget(hubField_, 1);
        hubButton_ = named(new DSButton(
                               QString(), QStringLiteral("arrow.clockwise"), DSButtonVariant::secondary,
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
        if (!filling_ && index >= 0) selectedModel_ = picker_->itemData(index).toString();
    });

    QStringList quants;
    for (LLMQuant q : allLLMQuants()) quants << tc::rawValue(q);
    quant_ = named(new DSSegmentedControl(quants, 0, {}, form), "quantPicker");
    rows->addWidget(labelled(l10n("compat.aiModels.quant"), quant_, form));
    quant_->setOnSelect([this](int index) {
        const QString raw = tc::rawValue(allLLMQuants().at(std::size_t(index)));
        quantRaw_ = raw;
        if (context_.writes && context_.defaults) {
            UserDefaults* defaults = context_.defaults;
            context_.writes->write(
                [defaults, raw] { defaults->setString(QString::fromLatin1(kDefaultQuantKey), raw); });
        }
    });

    contextPicker_ = named(new QComboBox(form), "contextPicker");
    for (qint64 n : contextOptions()) contextPicker_->addItem(contextLabel(n), QVariant::fromValue(n));
    rows->addWidget(labelled(l10n("compat.aiModels.context"), contextPicker_, form));
    connect(contextPicker_, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        const qint64 n = contextPicker_->itemData(index).toLongLong();
        context_tokens_ = n;
        if (context_.writes && context_.defaults) {
            UserDefaults* defaults = context_.defaults;
            context_.writes->write([defaults, n] { defaults->setInt(QString::fromLatin1(kDefaultContextKey), n); });
        }
    });

    rows->addWidget(named(new DSButton(
                              l10n("compat.aiModels.check"), std::nullopt, DSButtonVariant::primary, DSButtonSize::md,
                              [this] { runCheck(); }, form),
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
    if (!context_.defaults) return;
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
    if (card_->isVisible()) card_->lookUpRunning();
}

void AIModelsTab::hubSearch()
{
    if (!context_.store || context_.store->isLoadingHF()) return;
    context_.store->loadHuggingFaceModels(hubField_->text());
    refresh();
}

void AIModelsTab::runCheck()
{
    if (!context_.store) return;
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
    if (changed_) changed_();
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
        for (const ModelChoice& c : list) picker_->addItem(pickerEntryText(c), c.name);
    }
    picker_->setCurrentIndex(picker_->findData(selectedModel_));

    const QString quant = tc::rawValue(quantFromSetting(quantRaw_));
    const auto& all = allLLMQuants();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (tc::rawValue(all[i]) == quant) quant_->setCurrentIndex(int(i));
    // A stored context outside the list shows no selection; the check still uses it.
    contextPicker_->setCurrentIndex(contextPicker_->findData(QVariant::fromValue(context_tokens_)));
    hint_->setVisible(!hfEnabled_);

    if (lastVerdict_ && context_.store) {
        // The same verdict as the store keeps it (a measurement attaches its result there).
        for (const RunVerdict& v : context_.store->recentChecks())
            if (v.id == lastVerdict_->id) lastVerdict_ = v;
    }
    card_->setVisible(lastVerdict_.has_value());
    if (lastVerdict_) card_->fill(*lastVerdict_);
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

}  // namespace tc::compat
