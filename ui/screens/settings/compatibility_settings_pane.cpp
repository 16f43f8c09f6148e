#include "ui/screens/settings/compatibility_settings_pane.h"

#include "platform/defaults.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/design/switch_control.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tc {

namespace {

using namespace compat_settings;

constexpr int kSliderScale = 1000;  // the slider moves in steps of 0.001

QString keyText(const char* key) { return QString::fromLatin1(key); }

// A card: surface, border, radius 8, 16 in, 12 between its parts.
DSBox* sectionCard(QWidget* parent, QVBoxLayout** column)
{
    auto* card = new DSBox(token(&DSColors::surface), token(&DSColors::border), 8, parent);
    *column = makeColumn(12, QMargins(16, 16, 16, 16));
    card->setLayout(*column);
    return card;
}

// A heading: the title over its description, 2 apart.
QWidget* paneSectionHeader(const char* titleKey, const char* descriptionKey, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = makeColumn(2);
    box->setLayout(column);
    column->addWidget(makeText(paneText(titleKey), DSFont::bodyMedium(), token(&DSColors::textPrimary), box));
    column->addWidget(makeText(paneText(descriptionKey), DSFont::small(), token(&DSColors::textSecondary), box));
    return box;
}

// A check box whose label is a two-line heading; a click on the heading toggles it too.
QWidget* checkRow(const char* titleKey, const char* descriptionKey, QCheckBox** box, QWidget* parent)
{
    auto* row = new ScreenBox({}, parent);
    auto* layout = makeRow(8);
    row->setLayout(layout);
    *box = new QCheckBox(row);
    layout->addWidget(*box, 0, Qt::AlignTop);
    layout->addWidget(paneSectionHeader(titleKey, descriptionKey, row), 1);
    QCheckBox* check = *box;
    row->setOnClick([check] { check->click(); });
    return row;
}

int sliderPosition(double factor)
{
    if (!std::isfinite(factor)) return int(kWiredFactorMin * kSliderScale);
    const double clamped = std::clamp(factor, kWiredFactorMin, kWiredFactorMax);
    return int(std::lround(clamped * kSliderScale));
}

}  // namespace

CompatibilitySettingsPane::CompatibilitySettingsPane(UserDefaults* defaults, ScreenWriter* writes, QWidget* parent)
    : SystemPane(16, parent), defaults_(defaults), writes_(writes)
{
    setObjectName(QStringLiteral("compatibilitySettingsPane"));
    parts()->addWidget(
        makeText(paneText("compat.settings.title"), DSFont::bodySemibold(), token(&DSColors::textPrimary), this));
    if (!defaults_) {
        parts()->addWidget(makeUnavailableText(this));
        return;
    }

    // Measured runs.
    QVBoxLayout* column = nullptr;
    auto* measure = sectionCard(this, &column);
    column->addWidget(paneSectionHeader("compat.settings.measure.title", "compat.settings.measure.desc", measure));
    std::vector<DSSegment> segments;
    for (qint64 d : durations()) segments.push_back({durationLabel(d), {}});
    durations_ = new DSSettingSegments(segments, 80 * int(segments.size()), measure);
    durations_->setObjectName(QStringLiteral("measureDuration"));
    connect(durations_, &DSSettingSegments::selected, this, [this](int index) {
        if (index < 0 || index >= int(durations().size())) return;
        const qint64 seconds = durations()[std::size_t(index)];
        values_.measureDuration = seconds;
        store([seconds](UserDefaults& d) { d.setInt(keyText(kMeasureDurationKey), seconds); });
    });
    column->addWidget(durations_);
    parts()->addWidget(measure);

    // Memory and defaults.
    auto* memory = sectionCard(this, &column);
    column->addWidget(paneSectionHeader("compat.settings.wired.title", "compat.settings.wired.desc", memory));
    auto* sliderRow = makeRow(8);
    factor_ = new QSlider(Qt::Horizontal, memory);
    factor_->setObjectName(QStringLiteral("wiredFactor"));
    factor_->setRange(int(kWiredFactorMin * kSliderScale), int(std::lround(kWiredFactorMax * kSliderScale)));
    factor_->setSingleStep(10);
    factor_->setPageStep(50);
    sliderRow->addWidget(factor_, 1, Qt::AlignVCenter);
    percent_ = makeText({}, DSFont::captionMedium(), token(&DSColors::textPrimary), memory);
    percent_->setObjectName(QStringLiteral("wiredPercent"));
    percent_->setTextAlignment(Qt::AlignHCenter);
    percent_->setFixedWidth(44);
    sliderRow->addWidget(percent_, 0, Qt::AlignVCenter);
    column->addLayout(sliderRow);
    // The percentage follows the knob; the value is stored when the knob is let go (or at once for keys).
    connect(factor_, &QSlider::valueChanged, this, [this](int value) {
        percent_->setText(percentText(double(value) / kSliderScale));
        if (!factor_->isSliderDown()) storeFactor(value);
    });
    connect(factor_, &QSlider::sliderReleased, this, [this] { storeFactor(factor_->value()); });

    auto* faint = new DSBox(tokenAt(&DSColors::border, 0.3), std::nullopt, 0, memory);
    faint->setFixedHeight(1);
    column->addWidget(faint);
    column->addWidget(paneSectionHeader("compat.settings.defaults.title", "compat.settings.defaults.desc", memory));

    auto* quantRow = makeRow(8);
    quantRow->addWidget(
        makeText(paneText("compat.settings.quant"), DSFont::body(), token(&DSColors::textPrimary), memory), 0,
        Qt::AlignVCenter);
    quantRow->addStretch(1);
    quant_ = new QComboBox(memory);
    quant_->setObjectName(QStringLiteral("defaultQuant"));
    quant_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const QString& q : quantOptions()) quant_->addItem(q);
    connect(quant_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= int(quantOptions().size())) return;
        const QString quant = quantOptions()[std::size_t(index)];
        values_.quant = quant;
        store([quant](UserDefaults& d) { d.setString(keyText(kDefaultQuantKey), quant); });
    });
    quantRow->addWidget(quant_, 0, Qt::AlignVCenter);
    column->addLayout(quantRow);

    auto* contextRow = makeRow(8);
    contextRow->addWidget(
        makeText(paneText("compat.settings.context"), DSFont::body(), token(&DSColors::textPrimary), memory), 0,
        Qt::AlignVCenter);
    contextRow->addStretch(1);
    context_ = new QComboBox(memory);
    context_->setObjectName(QStringLiteral("defaultContext"));
    context_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (qint64 c : contexts()) context_->addItem(contextLabel(c));
    connect(context_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= int(contexts().size())) return;
        const qint64 context = contexts()[std::size_t(index)];
        values_.context = context;
        store([context](UserDefaults& d) { d.setInt(keyText(kDefaultContextKey), context); });
    });
    contextRow->addWidget(context_, 0, Qt::AlignVCenter);
    column->addLayout(contextRow);
    parts()->addWidget(memory);

    // Model hub.
    auto* hubCard = sectionCard(this, &column);
    column->addWidget(checkRow("compat.settings.hf.title", "compat.settings.hf.desc", &hub_, hubCard));
    hub_->setObjectName(QStringLiteral("allowHuggingFace"));
    connect(hub_, &QCheckBox::clicked, this, [this](bool on) {
        values_.allowHuggingFace = on;
        store([on](UserDefaults& d) { d.setBool(keyText(kAllowHuggingFaceKey), on); });
    });
    parts()->addWidget(hubCard);

    // AI fill.
    auto* aiCard = sectionCard(this, &column);
    column->addWidget(checkRow("compat.settings.aiFill.title", "compat.settings.aiFill.desc", &aiFill_, aiCard));
    aiFill_->setObjectName(QStringLiteral("allowAIFill"));
    connect(aiFill_, &QCheckBox::clicked, this, [this](bool on) {
        values_.allowAIFill = on;
        store([on](UserDefaults& d) { d.setBool(keyText(kAllowAIFillKey), on); });
    });
    parts()->addWidget(aiCard);

    connect(defaults_, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("compat."))) requestRefresh();
    });
    refreshNow();
}

void CompatibilitySettingsPane::store(std::function<void(UserDefaults&)> write)
{
    if (!writes_) return;
    UserDefaults* defaults = defaults_;
    writes_->write([defaults, write = std::move(write)] { write(*defaults); });
}

void CompatibilitySettingsPane::storeFactor(int sliderValue)
{
    const double factor = double(sliderValue) / kSliderScale;
    if (factor == values_.wiredFactor) return;
    values_.wiredFactor = factor;
    store([factor](UserDefaults& d) { d.setDouble(keyText(kWiredFactorKey), factor); });
}

void CompatibilitySettingsPane::refresh()
{
    if (!defaults_) return;
    values_ = read(*defaults_);
    const int duration = indexOf(durations(), values_.measureDuration);
    if (duration >= 0) durations_->setCurrentIndexSilently(duration);
    if (!factor_->isSliderDown()) {
        const QSignalBlocker block(factor_);
        factor_->setValue(sliderPosition(values_.wiredFactor));
    }
    // The text always shows the stored factor, also one outside the slider's range.
    percent_->setText(percentText(values_.wiredFactor));
    {
        const QSignalBlocker block(quant_);
        quant_->setCurrentIndex(indexOf(quantOptions(), values_.quant));
    }
    {
        const QSignalBlocker block(context_);
        context_->setCurrentIndex(indexOf(contexts(), values_.context));
    }
    {
        const QSignalBlocker blockHub(hub_);
        hub_->setChecked(values_.allowHuggingFace);
        const QSignalBlocker blockAI(aiFill_);
        aiFill_->setChecked(values_.allowAIFill);
    }
}

}  // namespace tc
