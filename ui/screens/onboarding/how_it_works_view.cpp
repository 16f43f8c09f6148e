#include "ui/screens/onboarding/how_it_works_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "diagnosis/profiles/profile_manager.h"
#include "ui/design/painting.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/onboarding/how_it_works_blocks.h"
#include "ui/screens/onboarding/how_it_works_model.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tc {

using namespace howitworks;

namespace {

QString l10n(const QString& key) { return L10n::string(key); }

ColorRole tintRole(Tint tint)
{
    switch (tint) {
    case Tint::success: return token(&DSColors::success);
    case Tint::warning: return token(&DSColors::warning);
    case Tint::error: return token(&DSColors::error);
    case Tint::primary: break;
    }
    return token(&DSColors::primary);
}

QColor tintNow(Tint tint) { return tintRole(tint)(DSAppearance::shared().colors()); }

ScreenBox* tinted(ColorRole fill, double radius, QWidget* parent, std::optional<ColorRole> border = std::nullopt)
{
    auto* box = new ScreenBox(
        [fill, border, radius](const DSColors& c, bool) {
            std::optional<QColor> outline;
            if (border) outline = (*border)(c);
            return std::optional<FrameSpec>(frame(fill(c), outline, radius));
        },
        parent);
    box->setHoverAnimation(-1);
    return box;
}

ColorRole at(ColorRole role, double opacity)
{
    return [role, opacity](const DSColors& c) { return withOpacity(role(c), opacity); };
}

// The content stack of a section: vertical, spacing 16; blocks of natural width are centred.
QWidget* contentStack(QWidget* parent, QVBoxLayout** layout)
{
    auto* stack = new QWidget(parent);
    *layout = makeColumn(16);
    stack->setLayout(*layout);
    return stack;
}

// A row of a symbol (size 14, in `color`) and a title in bodyMedium.
QHBoxLayout* symbolTitle(const QString& symbol, ColorRole color, const QString& title, QWidget* owner)
{
    auto* row = makeRow(8);
    row->addWidget(new DSSymbol(symbol, 14, std::move(color), owner));
    row->addWidget(new DSText(title, DSFont::bodyMedium(), token(&DSColors::textPrimary), owner), 1);
    return row;
}

// Two flexible columns, 12 between rows, filled row by row.
QGridLayout* twoColumnGrid()
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 10);
    grid->setColumnMinimumWidth(1, 10);
    return grid;
}

// The header row of the thresholds table: filled, its top corners rounded like the table's.
class TableHeaderRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
        QPainterPath path = roundedRectPath(r.adjusted(0, 0, 0, 12), 6);
        QPainterPath clip;
        clip.addRect(r);
        p.fillPath(path.intersected(clip), DSAppearance::shared().colors().surfaceSecondary());
    }
};

}  // namespace

HowItWorksView::HowItWorksView(const ScreenEnvironment& env, QWidget* parent)
    : ScreenPage(parent), env_(env), expanded_(initialSection())
{
    setObjectName(QStringLiteral("howItWorks"));

    auto* header = new QWidget(content());
    auto* headerColumn = makeColumn(8, QMargins(0, 0, 0, 12));
    header->setLayout(headerColumn);
    auto* title = new DSText(l10n("howItWorks.title"), DSFont::title(), token(&DSColors::textPrimary), header);
    title->setObjectName(QStringLiteral("howItWorksTitle"));
    headerColumn->addWidget(title);
    headerColumn->addWidget(
        new DSText(l10n("howItWorks.subtitle"), DSFont::body(), token(&DSColors::textSecondary), header));
    addSection(header);

    auto* list = new QWidget(content());
    auto* column = makeColumn(12);
    list->setLayout(column);
    for (const Section& s : sections()) {
        const QString id = s.id;
        auto* section = new ExpandableSection(
            l10n(s.titleKey), s.symbol, tintRole(s.tint), [this, id] { toggle(id); },
            [this, id](QWidget* parent) { return buildContent(id, parent); }, list);
        section->setObjectName(QStringLiteral("section_") + id);
        column->addWidget(section);
        sections_.emplace_back(id, section);
    }
    addSection(list);

    // The profile-dependent sections and the badges' colours (taken when built) are built again.
    const auto rebuildOpen = [this](std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            if (expanded_ == QLatin1String(id))
                if (ExpandableSection* s = section(QString::fromLatin1(id))) s->rebuildContent();
        }
    };
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, [rebuildOpen] {
            rebuildOpen({"metrics", "thresholds"});
        });
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, [rebuildOpen] { rebuildOpen({"network"}); });

    refreshNow();
}

ExpandableSection* HowItWorksView::section(const QString& id) const
{
    for (const auto& [key, s] : sections_)
        if (key == id) return s;
    return nullptr;
}

void HowItWorksView::toggle(const QString& id)
{
    expanded_ = toggled(expanded_, id);
    refreshNow();
}

void HowItWorksView::refresh()
{
    // Close first, then open: two sections are never open together.
    for (const auto& [id, s] : sections_)
        if (expanded_ != id) s->setExpanded(false);
    for (const auto& [id, s] : sections_)
        if (expanded_ == id) s->setExpanded(true);
}

QWidget* HowItWorksView::buildContent(const QString& id, QWidget* parent)
{
    if (id == QLatin1String("privacy")) return privacyContent(parent);
    if (id == QLatin1String("metrics")) return metricsContent(parent);
    if (id == QLatin1String("storage")) return storageContent(parent);
    if (id == QLatin1String("network")) return networkContent(parent);
    if (id == QLatin1String("thresholds")) return thresholdsContent(parent);
    if (id == QLatin1String("profiles")) return profilesContent(parent);
    return nullptr;
}

QWidget* HowItWorksView::privacyContent(QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* stack = contentStack(parent, &column);

    ScreenBox* hero = tinted(tokenAt(&DSColors::success, 0.05), 8, stack);
    auto* heroRow = makeRow(16, QMargins(16, 16, 16, 16));
    hero->setLayout(heroRow);
    ScreenBox* badge = tinted(tokenAt(&DSColors::success, 0.15), -1, hero);
    badge->setFixedSize(64, 64);
    auto* badgeLayout = makeRow(0);
    badge->setLayout(badgeLayout);
    badgeLayout->addWidget(new DSSymbol(QStringLiteral("checkmark.shield.fill"), 28, token(&DSColors::success), badge),
                           0, Qt::AlignCenter);
    heroRow->addWidget(badge);
    auto* heroTexts = makeColumn(4);
    heroTexts->addStretch(1);
    heroTexts->addWidget(
        new DSText(l10n("howItWorks.privacy.heroTitle"), DSFont::subheadline(), token(&DSColors::textPrimary), hero));
    heroTexts->addWidget(
        new DSText(l10n("howItWorks.privacy.heroDesc"), DSFont::body(), token(&DSColors::textSecondary), hero));
    heroTexts->addStretch(1);
    heroRow->addLayout(heroTexts, 1);
    column->addWidget(hero);

    auto* gridHost = new QWidget(stack);
    QGridLayout* grid = twoColumnGrid();
    gridHost->setLayout(grid);
    int i = 0;
    for (const FeatureCard& card : privacyCards()) {
        grid->addWidget(makePrivacyFeatureCard(card.symbol, l10n(card.titleKey), l10n(card.descriptionKey), gridHost),
                        i / 2, i % 2);
        ++i;
    }
    column->addWidget(gridHost);

    ScreenBox* note = tinted(tokenAt(&DSColors::primary, 0.08), 6, stack);
    auto* noteRow = makeRow(8, QMargins(12, 12, 12, 12));
    note->setLayout(noteRow);
    noteRow->addWidget(new DSSymbol(QStringLiteral("info.circle.fill"), 14, token(&DSColors::primary), note));
    QFont italic = DSFont::caption();
    italic.setItalic(true);
    noteRow->addWidget(new DSText(l10n("howItWorks.privacy.note"), italic, token(&DSColors::textSecondary), note), 1);
    column->addWidget(note);
    return stack;
}

QWidget* HowItWorksView::metricsContent(QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* stack = contentStack(parent, &column);
    const QString percentage =
        profilePercentage(env_.profiles ? env_.profiles->currentProfile().normalMemoryUsagePercent
                                        : UserProfile().normalMemoryUsagePercent);
    for (const MetricRow& row : metricRows()) {
        column->addWidget(makeMetricCard(l10n(row.titleKey), row.symbol, l10n(row.sourceKey), l10n(row.formulaKey),
                                         l10n(row.intervalKey), percentage, stack));
    }
    ScreenBox* why = tinted(tokenAt(&DSColors::warning, 0.08), 6, stack);
    auto* whyColumn = makeColumn(8, QMargins(12, 12, 12, 12));
    why->setLayout(whyColumn);
    whyColumn->addLayout(symbolTitle(QStringLiteral("lightbulb.fill"), token(&DSColors::warning),
                                     l10n("howItWorks.metrics.whyPressure"), why));
    whyColumn->addWidget(new DSText(l10n("howItWorks.metrics.whyPressureDesc"), DSFont::caption(),
                                    token(&DSColors::textSecondary), why));
    column->addWidget(why);
    return stack;
}

QWidget* HowItWorksView::storageContent(QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* stack = contentStack(parent, &column);
    const auto card = [stack](ColorRole color, const QString& symbol, const QString& title,
                              std::optional<QString> description, const std::vector<SymbolText>& items,
                              bool isProtected) {
        ScreenBox* box = tinted(at(color, 0.05), 6, stack, at(color, 0.2));
        auto* rows = makeColumn(12, QMargins(12, 12, 12, 12));
        box->setLayout(rows);
        rows->addLayout(symbolTitle(symbol, color, title, box));
        if (description)
            rows->addWidget(new DSText(*description, DSFont::small(), token(&DSColors::textSecondary), box));
        auto* list = makeColumn(8);
        for (const SymbolText& item : items)
            list->addWidget(makeStorageItemRow(l10n(item.textKey), item.symbol, isProtected, box));
        rows->addLayout(list);
        return box;
    };
    column->addWidget(card(token(&DSColors::success), QStringLiteral("magnifyingglass"),
                           l10n("howItWorks.storage.whatWeScan"), std::nullopt, scannedItems(), false));
    column->addWidget(card(token(&DSColors::error), QStringLiteral("hand.raised.fill"),
                           l10n("howItWorks.storage.neverSuggestDeleting"),
                           l10n("howItWorks.storage.neverSuggestDeletingDesc"), protectedItems(), true));
    return stack;
}

QWidget* HowItWorksView::networkContent(QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* stack = contentStack(parent, &column);

    ScreenBox* passive = tinted(tokenAt(&DSColors::primary, 0.08), 6, stack);
    auto* passiveRow = makeRow(12, QMargins(12, 12, 12, 12));
    passive->setLayout(passiveRow);
    auto* eye = new DSSymbol(QStringLiteral("eye.fill"), 24, token(&DSColors::primary), passive);
    eye->setFrameWidth(40);
    passiveRow->addWidget(eye);
    auto* passiveTexts = makeColumn(4);
    passiveTexts->addWidget(new DSText(l10n("howItWorks.network.passiveObservation"), DSFont::bodyMedium(),
                                       token(&DSColors::textPrimary), passive));
    passiveTexts->addWidget(new DSText(l10n("howItWorks.network.passiveObservationDesc"), DSFont::caption(),
                                       token(&DSColors::textSecondary), passive));
    passiveRow->addLayout(passiveTexts, 1);
    column->addWidget(passive);

    auto* baseline = new QWidget(stack);
    auto* baselineColumn = makeColumn(12);
    baseline->setLayout(baselineColumn);
    baselineColumn->addWidget(new DSText(l10n("howItWorks.network.baselineCalculation"), DSFont::bodyMedium(),
                                         token(&DSColors::textPrimary), baseline));
    auto* steps = makeColumn(8);
    int n = 1;
    for (const QString& key : baselineStepKeys())
        steps->addWidget(makeBaselineStep(QString::number(n++), l10n(key), baseline));
    baselineColumn->addLayout(steps);
    column->addWidget(baseline, 0, Qt::AlignHCenter);

    auto* levels = makeRow(12);
    for (const LevelBadge& level : trafficLevels())
        levels->addWidget(
            makeThresholdBadge(l10n(level.labelKey), l10n(level.descriptionKey), tintNow(level.tint), stack), 1);
    column->addLayout(levels);

    auto* lan = new QWidget(stack);
    auto* lanColumn = makeColumn(8);
    lan->setLayout(lanColumn);
    lanColumn->addWidget(
        new DSText(l10n("howItWorks.network.lanDiscovery"), DSFont::bodyMedium(), token(&DSColors::textPrimary), lan));
    auto* features = makeRow(16);
    for (const LanFeature& feature : lanFeatures())
        features->addWidget(makeLANFeature(feature.symbol, l10n(feature.textKey), feature.isPositive, lan));
    lanColumn->addLayout(features);
    column->addWidget(lan, 0, Qt::AlignHCenter);
    return stack;
}

QWidget* HowItWorksView::thresholdsContent(QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* stack = contentStack(parent, &column);

    if (env_.profiles) {
        const UserProfile& profile = env_.profiles->currentProfile();
        ScreenBox* pill = tinted(tokenAt(&DSColors::primary, 0.1), -1, stack);
        pill->setObjectName(QStringLiteral("profilePill"));
        auto* pillRow = makeRow(8, QMargins(12, 8, 12, 8));
        pill->setLayout(pillRow);
        pillRow->addWidget(new DSSymbol(profile.icon, 14, token(&DSColors::primary), pill));
        auto* label =
            new DSText(profilePillText(profile.displayName()), DSFont::bodyMedium(), token(&DSColors::primary), pill);
        label->setObjectName(QStringLiteral("profilePillText"));
        label->setSingleLine();
        pillRow->addWidget(label);
        column->addWidget(pill, 0, Qt::AlignHCenter);
    }

    ScreenBox* table = tinted(fixedColor(Qt::transparent), 6, stack, token(&DSColors::border));
    table->setObjectName(QStringLiteral("thresholdTable"));
    auto* rows = makeColumn(0, QMargins(1, 1, 1, 1));
    table->setLayout(rows);
    auto* header = new TableHeaderRow(table);
    QHBoxLayout* headerLayout = makeThresholdRowLayout();
    header->setLayout(headerLayout);
    auto* metric =
        new DSText(l10n("howItWorks.thresholds.metric"), DSFont::small(), token(&DSColors::textSecondary), header);
    metric->setFixedWidth(kThresholdMetricWidth);
    headerLayout->addWidget(metric);
    for (const QString& key : thresholdColumnKeys()) {
        auto* name = new DSText(l10n(key), DSFont::small(), token(&DSColors::textSecondary), header);
        name->setTextAlignment(Qt::AlignHCenter);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        headerLayout->addWidget(name, 1);
    }
    rows->addWidget(header);
    bool first = true;
    for (const ThresholdRow& row : thresholdRows()) {
        if (!first) rows->addWidget(makeDivider(table));
        first = false;
        QStringList values(row.values.begin(), row.values.end());
        rows->addWidget(makeThresholdTableRow(l10n(row.metricKey), values, table));
    }
    column->addWidget(table);

    column->addWidget(
        new DSText(l10n("howItWorks.thresholds.explanation"), DSFont::small(), token(&DSColors::textSecondary), stack));
    return stack;
}

QWidget* HowItWorksView::profilesContent(QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* stack = contentStack(parent, &column);
    column->addWidget(
        new DSText(l10n("howItWorks.profiles.description"), DSFont::body(), token(&DSColors::textSecondary), stack));

    auto* gridHost = new QWidget(stack);
    QGridLayout* grid = twoColumnGrid();
    gridHost->setLayout(grid);
    int i = 0;
    for (const SymbolText& feature : profileFeatures()) {
        grid->addWidget(makeProfileFeature(feature.symbol, l10n(feature.textKey), gridHost), i / 2, i % 2);
        ++i;
    }
    column->addWidget(gridHost);

    auto* examples = new QWidget(stack);
    auto* examplesColumn = makeColumn(12);
    examples->setLayout(examplesColumn);
    examplesColumn->addWidget(new DSText(l10n("howItWorks.profiles.sameSituation"), DSFont::bodyMedium(),
                                         token(&DSColors::textPrimary), examples));
    auto* bubbles = makeColumn(8);
    for (const Bubble& bubble : exampleBubbles())
        bubbles->addWidget(
            makeMessageBubble(l10n(bubble.profileKey), bubble.symbol, l10n(bubble.messageKey), examples));
    examplesColumn->addLayout(bubbles);
    column->addWidget(examples);
    return stack;
}

}  // namespace tc
