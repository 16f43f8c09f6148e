#include "ui/screens/system/performance_view.h"

#include "core/l10n.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/clock.h"
#include "platform/main_executor.h"
#include "platform/thread_pool.h"
#include "ui/design/action_hints.h"
#include "ui/design/badge.h"
#include "ui/design/cards.h"
#include "ui/design/confirmation.h"
#include "ui/design/containers.h"
#include "ui/design/profile_chip.h"
#include "ui/design/quick_wins.h"
#include "ui/design/receipt_toast.h"
#include "ui/screens/common/ds_inputs.h"
#include "ui/screens/system/battery_widgets.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tc {

namespace {

QString t(const char* key) { return L10n::string(QString::fromLatin1(key)); }

QWidget* box(QBoxLayout* layout, QWidget* parent = nullptr)
{
    auto* w = new QWidget(parent);
    w->setLayout(layout);
    return w;
}

// The page's one-line notice for missing or empty data.
QWidget* infoNote(DSText** text, QWidget* parent)
{
    auto* row = makeRow(8, QMargins(0, 8, 0, 8));
    auto* w = box(row, parent);
    row->addWidget(new DSSymbol(QStringLiteral("info.circle"), 14, token(&DSColors::textTertiary), w));
    *text = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), w);
    row->addWidget(*text, 1);
    return w;
}

DSSignalStateLevel signalLevel(CardLevel level) { return DSSignalStateLevel(int(level)); }

DSBannerLevel bannerLevel(BannerLevelKind kind)
{
    switch (kind) {
    case BannerLevelKind::monitoring: return DSBannerLevel::monitoring;
    case BannerLevelKind::attention: return DSBannerLevel::attention;
    case BannerLevelKind::normal: break;
    }
    return DSBannerLevel::normal;
}

Task<void> openSheetFor(QPointer<PerformanceView> view, std::shared_ptr<QuickWinEngine> engine, QuickWin win)
{
    Task<ActionPreflight> pending = engine->preflight(win);
    ActionPreflight preflight = co_await std::move(pending);
    if (view) view->presentSheet(win, toDSPreflight(preflight));
}

Task<void> execute(QPointer<PerformanceView> view, std::shared_ptr<QuickWinEngine> engine, QuickWin win)
{
    Task<ActionReceipt> pending = engine->execute(win);
    ActionReceipt receipt = co_await std::move(pending);
    if (!view) co_return;
    view->showReceipt(receipt);
    if (const auto* quit = std::get_if<QuickWinAction::QuitApp>(&win.action.payload))
        if (quit->pid && receipt.status == ActionReceiptStatus::success) view->watchQuit(*quit->pid);
}

ColorRole classificationColor(ProcessClassification c)
{
    switch (c) {
    case ProcessClassification::essential: return token(&DSColors::success);
    case ProcessClassification::optional: return token(&DSColors::primary);
    case ProcessClassification::uncommon: break;
    }
    return token(&DSColors::warning);
}

}  // namespace

// ---- TopProcessRowView ----

TopProcessRowView::TopProcessRowView(bool primary, QWidget* parent) : ScreenBox({}, parent), primary_(primary)
{
    setHoverAnimation(150);
    const double hoverOpacity = primary ? 0.3 : 0.2;
    setFrame([hoverOpacity](const DSColors& c, bool hovered) {
        return frame(hovered ? withOpacity(c.surfaceSecondary(), hoverOpacity) : QColor(Qt::transparent), std::nullopt,
                     4);
    });
    row_ = makeRow(8, primary ? QMargins(4, 4, 4, 4) : QMargins(4, 2, 4, 2));
    setLayout(row_);
    if (primary) {
        row_->addWidget(makeDot(6, token(&DSColors::warning), this), 0, Qt::AlignVCenter);
    } else {
        row_->addSpacing(14);
    }
    name_ = makeText({}, primary ? DSFont::bodyMedium() : DSFont::body(),
                     token(primary ? &DSColors::textPrimary : &DSColors::textSecondary), this, 1);
    name_->setObjectName(QStringLiteral("processName"));
    row_->addWidget(name_, 0);
    badgeBox_ = new ScreenBox(
        [primary](const DSColors& c, bool) {
            return frame(primary ? c.surfaceSecondary() : withOpacity(c.surfaceSecondary(), 0.5), std::nullopt, -1);
        },
        this);
    badgeBox_->setHoverAnimation(-1);
    auto* badgeRow = makeRow(0, QMargins(4, 2, 4, 2));
    badgeBox_->setLayout(badgeRow);
    badge_ =
        makeText({}, DSFont::small(), token(primary ? &DSColors::textSecondary : &DSColors::textTertiary), badgeBox_);
    badge_->setSingleLine();
    badge_->setObjectName(QStringLiteral("behaviorBadge"));
    badgeRow->addWidget(badge_);
    row_->addWidget(badgeBox_, 0, Qt::AlignVCenter);
    row_->addStretch(1);
    value_ = makeText({}, primary ? DSFont::mono() : DSFont::monoCaption(),
                      token(primary ? &DSColors::textPrimary : &DSColors::textSecondary), this);
    value_->setSingleLine();
    value_->setObjectName(QStringLiteral("processValue"));
    row_->addWidget(value_);
    onHoverChanged = [this](bool) { syncQuit(); };
}

void TopProcessRowView::fill(const ProcessUsage& process, std::optional<ProcessBehavior> behavior,
                             std::function<void()> onQuit)
{
    process_ = process;
    onQuit_ = std::move(onQuit);
    name_->setText(process.name);
    badgeBox_->setVisible(behavior.has_value());
    badge_->setText(behavior ? label(*behavior) : QString());
    value_->setText(process.formattedValue());
    syncQuit();
}

void TopProcessRowView::syncQuit()
{
    const bool want = isHovered() && process_.processType == ProcessType::userApp;
    if (want && !quit_) {
        auto* button = new ScreenBox({}, this);
        button->setObjectName(QStringLiteral("quitButton"));
        auto* layout = makeRow(2, primary_ ? QMargins(8, 2, 8, 2) : QMargins(0, 0, 0, 0));
        button->setLayout(layout);
        if (primary_) {
            button->setFrame(
                [](const DSColors& c, bool) { return frame(withOpacity(c.error(), 0.1), std::nullopt, -1); });
            layout->addWidget(new DSSymbol(QStringLiteral("xmark.circle.fill"), 12, token(&DSColors::error), button));
            auto* text = makeText(t("actions.quit"), DSFont::small(), token(&DSColors::error), button);
            text->setSingleLine();
            layout->addWidget(text);
        } else {
            layout->addWidget(
                new DSSymbol(QStringLiteral("xmark.circle.fill"), 11, tokenAt(&DSColors::error, 0.8), button));
        }
        button->setOnClick([this] {
            if (onQuit_) onQuit_();
        });
        row_->addWidget(button, 0, Qt::AlignVCenter);
        quit_ = button;
    } else if (!want && quit_) {
        row_->removeWidget(quit_);
        quit_->hide();
        quit_->deleteLater();
        quit_ = nullptr;
    }
}

// ---- PerformanceView ----

PerformanceView::PerformanceView(const ScreenEnvironment& env, QWidget* parent)
    : ScreenPage(parent), env_(env), engine_(env.quickWins)
{
    setObjectName(QStringLiteral("performanceScreen"));
    if (!engine_) engine_ = std::make_shared<QuickWinEngine>();
    if (env_.profiles && env_.data) chipSource_ = new ScreenProfileChipSource(*env_.profiles, *env_.data, this);
    receipts_ = new ReceiptPresenter(env_.clock ? *env_.clock : Clock::system(), this);
    toastSlot_.emplace(*receipts_, *this);
    connect(receipts_, &ReceiptPresenter::changed, this, [this] { toastSlot_->sync(); });
    topExpanded_ = new DSBoolBinding(false, this);
    backgroundExpanded_ = new DSBoolBinding(false, this);
    startupExpanded_ = new DSBoolBinding(false, this);

    auto* bannerLayout = makeColumn(0);
    addSection(box(bannerLayout, content()));
    banner_ = std::make_unique<KeyedRows<QString>>(bannerLayout);
    if (chipSource_) {
        auto* chipRow = makeRow(0);
        chipRow->addWidget(new DSProfileChip(QStringLiteral("memory"), chipSource_, content()));
        chipRow->addStretch(1);
        addSection(box(chipRow, content()));
    }
    addSection(makeQuickWins());
    auto* cardsRow = makeRow(12);
    auto* cards = box(cardsRow, content());
    cards->setObjectName(QStringLiteral("signalCards"));
    signalCards_ = std::make_unique<KeyedRows<QString>>(cardsRow, 0, 1);
    signalCardsRow_ = cardsRow;
    addSection(cards);
    auto* hintsLayout = makeColumn(0);
    hintsHolder_ = box(hintsLayout, content());
    hints_ = std::make_unique<KeyedRows<QString>>(hintsLayout);
    addSection(hintsHolder_);
    auto* sections = makeColumn(12);
    auto* sectionsBox = box(sections, content());
    sections->addWidget(new DSCollapsibleSection(topExpanded_, t("performance.topConsumer"), std::nullopt,
                                                 QStringLiteral("chart.bar"), makeTopConsumers(), sectionsBox));
    sections->addWidget(new DSCollapsibleSection(backgroundExpanded_, t("apps.backgroundServices"), std::nullopt,
                                                 QStringLiteral("square.stack.3d.up"), makeBackground(), sectionsBox));
    auto* startupContent = makeStartup();
    // The subtitle follows the snapshot; the section is made again only when that text changes.
    startupSection_ = new DSCollapsibleSection(startupExpanded_, t("memory.startupItems"), std::nullopt,
                                               QStringLiteral("power"), startupContent, sectionsBox);
    sections->addWidget(startupSection_);
    addSection(sectionsBox);
    if (env_.data) connect(env_.data, &ScreenData::changed, this, &ScreenPage::requestRefresh);
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::requestRefresh);
    refreshNow();
}

PerformanceView::~PerformanceView() { closeSheet(); }

QWidget* PerformanceView::makeQuickWins()
{
    auto* column = makeColumn(12);
    quickWinSection_ = box(column, content());
    quickWinSection_->setObjectName(QStringLiteral("quickWins"));
    auto* header = makeRow(8);
    header->addWidget(new DSSymbol(QStringLiteral("sparkles"), 14, token(&DSColors::warning), quickWinSection_));
    header->addWidget(
        makeText(t("quickWins.title"), DSFont::subheadline(), token(&DSColors::textPrimary), quickWinSection_));
    quickWinCount_ = new DSBadge(QString(), DSBadgeVariant::secondary, std::nullopt, quickWinSection_);
    quickWinCount_->setObjectName(QStringLiteral("quickWinCount"));
    header->addWidget(quickWinCount_);
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(
        makeText(t("quickWins.perfDesc"), DSFont::caption(), token(&DSColors::textSecondary), quickWinSection_));
    auto* first = makeColumn(0);
    column->addLayout(first);
    recommended_ = std::make_unique<KeyedRows<QString>>(first);
    auto* scroll = new QScrollArea(quickWinSection_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The strip shows the page behind it in both appearances.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* row = makeRow(12);
    auto* strip = box(row);
    strip->setObjectName(QStringLiteral("quickWinStrip"));
    strip->setAutoFillBackground(false);
    row->addStretch(1);
    quickWinCards_ = std::make_unique<KeyedRows<QString>>(row);
    scroll->setWidget(strip);
    quickWinScroll_ = scroll;
    column->addWidget(scroll);
    return quickWinSection_;
}

QWidget* PerformanceView::makeTopConsumers()
{
    auto* column = makeColumn(12);
    auto* content = box(column);
    auto block = [&](const char* heading, QWidget** holder, std::unique_ptr<KeyedRows<QString>>* rows) {
        auto* inner = makeColumn(4);
        *holder = box(inner, content);
        inner->addWidget(makeText(t(heading), DSFont::caption(), token(&DSColors::textSecondary), *holder));
        auto* list = makeColumn(2);
        inner->addLayout(list);
        *rows = std::make_unique<KeyedRows<QString>>(list);
    };
    block("performance.byCpu", &cpuBlock_, &cpuRows_);
    cpuBlock_->setObjectName(QStringLiteral("byCpu"));
    column->addWidget(cpuBlock_);
    memoryDivider_ = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, content);
    memoryDivider_->setFixedHeight(1);
    column->addWidget(memoryDivider_);
    block("performance.byMemory", &memoryBlock_, &memoryRows_);
    memoryBlock_->setObjectName(QStringLiteral("byMemory"));
    column->addWidget(memoryBlock_);
    DSText* text = nullptr;
    resourceUnavailable_ = infoNote(&text, content);
    text->setText(t("performance.resourceDataUnavailable"));
    column->addWidget(resourceUnavailable_);
    return content;
}

QWidget* PerformanceView::makeBackground()
{
    auto* column = makeColumn(4);
    auto* content = box(column);
    content->setObjectName(QStringLiteral("backgroundServices"));
    bgNote_ = infoNote(&bgNoteText_, content);
    column->addWidget(bgNote_);
    auto* list = makeColumn(0);
    bgList_ = box(list, content);
    auto* description =
        makeText(t("performance.bgServicesDesc"), DSFont::caption(), token(&DSColors::textSecondary), bgList_);
    description->setContentsMargins(0, 0, 0, 4);
    list->addWidget(description);
    bgRows_ = std::make_unique<KeyedRows<QString>>(list, 1);
    bgMore_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), bgList_);
    bgMore_->setObjectName(QStringLiteral("moreServices"));
    list->addWidget(bgMore_);
    column->addWidget(bgList_);
    return content;
}

QWidget* PerformanceView::makeStartup()
{
    auto* column = makeColumn(8);
    auto* content = box(column);
    content->setObjectName(QStringLiteral("startupItems"));
    auto* info = makeRow(8, QMargins(8, 8, 8, 8));
    auto* infoBox =
        new ScreenBox([](const DSColors& c,
                         bool) { return frame(withOpacity(c.primary(), c.isDark() ? 0.1 : 0.05), std::nullopt, 6); },
                      content);
    infoBox->setHoverAnimation(-1);
    infoBox->setLayout(info);
    info->addWidget(new DSSymbol(QStringLiteral("info.circle"), 12, token(&DSColors::primary), infoBox));
    info->addWidget(
        makeText(t("performance.startupItemsDesc"), DSFont::caption(), token(&DSColors::textSecondary), infoBox), 1);
    column->addWidget(infoBox);
    stNote_ = infoNote(&stNoteText_, content);
    column->addWidget(stNote_);
    auto* list = makeColumn(0);
    stList_ = box(list, content);
    auto* buttonRow = makeRow(4);
    auto* open = new ScreenBox({}, stList_);
    open->setObjectName(QStringLiteral("openLoginItems"));
    open->setLayout(buttonRow);
    buttonRow->addWidget(new DSSymbol(QStringLiteral("gear"), 12, token(&DSColors::textTertiary), open));
    buttonRow->addWidget(
        makeText(t("startup.openSystemSettings"), DSFont::caption(), token(&DSColors::textTertiary), open));
    // The startup items are managed on this program's own Startup Items screen.
    open->setOnClick([this] { env_.navigate(SidebarItem::startup); });
    auto* openRow = makeRow(0);
    openRow->addWidget(open);
    openRow->addStretch(1);
    list->addLayout(openRow);
    stRows_ = std::make_unique<KeyedRows<QString>>(list, 1);
    column->addWidget(stList_);
    return content;
}

void PerformanceView::refresh()
{
    const dashboard::SnapshotMap empty;
    PerformanceInputs in = PerformanceInputs::from(env_.data ? env_.data->snapshots() : empty);
    // A process seen ending stays out until the snapshots no longer hold it (a fresh pass has run).
    const auto listed = [](const auto& t, qint32 pid) {
        return t && std::any_of(t->topProcesses.begin(), t->topProcesses.end(),
                                [pid](const ProcessUsage& p) { return p.pid == pid; });
    };
    ended_.prune([&](qint32 pid) { return listed(in.cpu, pid) || listed(in.memory, pid); },
                 env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc());
    const auto drop = [this](auto& t) {
        if (t) std::erase_if(t->topProcesses, [this](const ProcessUsage& p) { return ended_.contains(p.pid); });
    };
    drop(in.cpu);
    drop(in.memory);
    const PerformanceStates states = performanceStates(in);

    const BannerModel banner = bannerModel(states.state);
    const QString bannerKey = QString::number(int(banner.level)) + QLatin1Char('|') + banner.title + QLatin1Char('|') +
                              banner.subtitle + QLatin1Char('|') + QString::number(banner.useRedStyling);
    banner_->sync(
        std::vector<BannerModel>{banner}, [bannerKey](const BannerModel&) { return bannerKey; },
        [this](const BannerModel& b) -> QWidget* {
            auto* w = new DSSystemBanner(bannerLevel(b.level), b.title, b.subtitle, b.useRedStyling, content());
            w->setObjectName(QStringLiteral("stateBanner"));
            return w;
        },
        [](QWidget*, const BannerModel&, std::size_t) {});

    // Quick wins.
    quickWins_ =
        env_.profiles ? performanceQuickWins(in, *engine_, env_.profiles->currentProfile()) : std::vector<QuickWin>{};
    quickWinSection_->setVisible(!quickWins_.empty());
    quickWinCount_->setText(QString::number(quickWins_.size()));
    std::vector<QuickWin> first(quickWins_.begin(), quickWins_.begin() + std::min<std::size_t>(1, quickWins_.size()));
    std::vector<QuickWin> rest(quickWins_.begin() + first.size(), quickWins_.end());
    recommended_->sync(
        first, [](const QuickWin& w) { return w.title; },
        [this](const QuickWin& w) -> QWidget* {
            return new DSRecommendedAction(
                toDSQuickWin(w), [this, w] { showPreflight(w); }, [this, w] { showPreflight(w); }, quickWinSection_);
        },
        [](QWidget*, const QuickWin&, std::size_t) {});
    quickWinScroll_->setVisible(!rest.empty());
    quickWinCards_->sync(
        rest, [](const QuickWin& w) { return w.title; },
        [this](const QuickWin& w) -> QWidget* {
            auto* card = new DSQuickWinCard(
                toDSQuickWin(w), [this, w] { showPreflight(w); }, [this, w] { showPreflight(w); });
            card->setFixedWidth(240);
            return card;
        },
        [](QWidget*, const QuickWin&, std::size_t) {});
    if (auto* scroll = static_cast<QScrollArea*>(quickWinScroll_); scroll->widget())
        scroll->setFixedHeight(scroll->widget()->sizeHint().height());

    // Signal cards: a card is made again only when what it shows changes.
    const auto cards = signalCards(in, states);
    signalCards_->sync(
        cards,
        [](const SignalCardModel& c) {
            return QString::number(int(c.kind)) + QLatin1Char('|') + c.stateLabel + QLatin1Char('|') + c.metric +
                   QLatin1Char('|') + c.description + QLatin1Char('|') + QString::number(int(c.level));
        },
        [this](const SignalCardModel& c) -> QWidget* {
            std::function<void()> tap;
            switch (c.kind) {
            case SignalCardKind::cpu:
            case SignalCardKind::memory: tap = [this] { expandTopConsumers(); }; break;
            case SignalCardKind::background: tap = [this] { expandBackgroundServices(); }; break;
            case SignalCardKind::startup: tap = [this] { expandStartupItems(); }; break;
            }
            auto* card = new DSSignalCard(c.icon, c.title, c.stateLabel, signalLevel(c.level), c.metric, c.description,
                                          c.emphasized, tap, content());
            card->setObjectName(QStringLiteral("signalCard%1").arg(int(c.kind)));
            return card;
        },
        [](QWidget* w, const SignalCardModel& c, std::size_t) {
            static_cast<DSSignalCard*>(w)->setEmphasized(c.emphasized);
        });
    fitSignalCards();

    // Hints.
    const auto hints = actionHints(states, engine_->canOpenActivityMonitor());
    QString hintsKey;
    for (const HintModel& h : hints) hintsKey += h.title + QLatin1Char('|') + h.subtitle + QLatin1Char(';');
    std::vector<QString> hintKeys;
    if (!hints.empty()) hintKeys.push_back(hintsKey);
    hintsHolder_->setVisible(!hints.empty());
    hints_->sync(
        hintKeys, [](const QString& k) { return k; },
        [this, hints](const QString&) -> QWidget* {
            std::vector<ActionHintItem> items;
            for (const HintModel& h : hints) {
                ActionHintItem item;
                item.title = h.title;
                item.icon = h.icon;
                item.subtitle = h.subtitle;
                switch (h.action) {
                case HintAction::topConsumers: item.action = [this] { expandTopConsumers(); }; break;
                case HintAction::backgroundServices: item.action = [this] { expandBackgroundServices(); }; break;
                case HintAction::startupItems: item.action = [this] { expandStartupItems(); }; break;
                case HintAction::activityMonitor:
                    item.action = [engine = engine_] { engine->openActivityMonitor(); };
                    break;
                }
                items.push_back(std::move(item));
            }
            auto* bar = new DSActionHintsBar(items, hintsHolder_);
            bar->setObjectName(QStringLiteral("actionHints"));
            return bar;
        },
        [](QWidget*, const QString&, std::size_t) {});

    refreshProcesses(in);

    // Background services.
    const BackgroundServices bg = backgroundServices(in.runningApps);
    bgNote_->setVisible(bg.kind != BackgroundServices::Kind::list);
    bgList_->setVisible(bg.kind == BackgroundServices::Kind::list);
    bgNoteText_->setText(bg.kind == BackgroundServices::Kind::unavailable ? t("performance.serviceDataUnavailable")
                                                                          : t("performance.noBackgroundServices"));
    const QDateTime now = env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc();
    bgRows_->sync(
        bg.rows, [](const RunningApp& a) { return QString::number(a.pid.value_or(0)) + QLatin1Char(':') + a.name; },
        [this](const RunningApp&) -> QWidget* {
            auto* row = makeRow(8, QMargins(0, 2, 0, 2));
            auto* w = box(row, bgList_);
            auto* name = makeText({}, DSFont::body(), token(&DSColors::textPrimary), w, 1);
            name->setObjectName(QStringLiteral("serviceName"));
            auto* uptime = makeText({}, DSFont::small(), token(&DSColors::textTertiary), w);
            uptime->setSingleLine();
            uptime->setObjectName(QStringLiteral("serviceUptime"));
            row->addWidget(name, 1);
            row->addWidget(uptime);
            return w;
        },
        [now](QWidget* w, const RunningApp& a, std::size_t) {
            w->findChild<DSText*>(QStringLiteral("serviceName"))->setText(a.name);
            const auto uptime = a.uptimeText(now);
            auto* u = w->findChild<DSText*>(QStringLiteral("serviceUptime"));
            u->setVisible(uptime.has_value());
            u->setText(uptime.value_or(QString()));
        });
    bgMore_->setVisible(bg.more > 0);
    bgMore_->setText(L10n::format(QStringLiteral("performance.moreServices"), {L10n::arg(bg.more)}));

    // Startup items.
    const bool startupAvailable = in.startup && in.startup->isAvailable;
    const bool hasItems = startupAvailable && !in.startup->items.empty();
    stList_->setVisible(hasItems);
    stNote_->setVisible(!hasItems);
    stNoteText_->setText(startupAvailable ? t("startup.noLoginItems") : t("performance.startupDataUnavailable"));
    stRows_->sync(
        hasItems ? in.startup->items : std::vector<StartupItem>{},
        [](const StartupItem& i) { return rawText(i.source) + QLatin1Char(':') + i.name; },
        [this](const StartupItem&) -> QWidget* {
            auto* row = makeRow(8, QMargins(0, 2, 0, 2));
            auto* w = box(row, stList_);
            auto* badge = new ScreenBox({}, w);
            badge->setHoverAnimation(-1);
            badge->setObjectName(QStringLiteral("classBadge"));
            auto* badgeRow = makeRow(0, QMargins(4, 2, 4, 2));
            badge->setLayout(badgeRow);
            auto* label = makeText({}, DSFont::small(), token(&DSColors::primary), badge);
            label->setSingleLine();
            label->setObjectName(QStringLiteral("classLabel"));
            badgeRow->addWidget(label);
            auto* name = makeText({}, DSFont::body(), token(&DSColors::textPrimary), w, 1);
            name->setObjectName(QStringLiteral("itemName"));
            auto* impact = makeText({}, DSFont::small(), token(&DSColors::textTertiary), w);
            impact->setSingleLine();
            impact->setObjectName(QStringLiteral("itemImpact"));
            row->addWidget(badge, 0, Qt::AlignVCenter);
            row->addWidget(name, 1);
            row->addWidget(impact);
            return w;
        },
        [](QWidget* w, const StartupItem& item, std::size_t) {
            const ProcessClassification c = startupItemClassification(item);
            const ColorRole color = classificationColor(c);
            auto* badge = w->findChild<ScreenBox*>(QStringLiteral("classBadge"));
            badge->setFrame(
                [color](const DSColors& cs, bool) { return frame(withOpacity(color(cs), 0.2), std::nullopt, -1); });
            auto* label = w->findChild<DSText*>(QStringLiteral("classLabel"));
            label->setText(processClassificationLabel(c));
            label->setColorRole(color);
            w->findChild<DSText*>(QStringLiteral("itemName"))->setText(item.name);
            w->findChild<DSText*>(QStringLiteral("itemImpact"))->setText(startupImpactWord(item.source));
        });
}

void PerformanceView::refreshProcesses(const PerformanceInputs& in)
{
    resourceUnavailable_->setVisible(!in.cpu && !in.memory);
    const bool cpuRows = in.cpu && !in.cpu->topProcesses.empty();
    const bool memoryRows = in.memory && !in.memory->topProcesses.empty();
    cpuBlock_->setVisible(cpuRows);
    memoryBlock_->setVisible(memoryRows);
    memoryDivider_->setVisible(memoryRows && in.cpu.has_value());
    const auto crossSignals = memoryDiskCrossSignals(in);
    struct Shown {
        ProcessUsage process;
        bool primary;
    };
    // Rows are kept by pid (and kind): the telemetry makes new record ids on every pass.
    auto sync = [this, &crossSignals](std::unique_ptr<KeyedRows<QString>>& rows, const std::vector<ProcessUsage>& all,
                                      bool memory, QWidget* parent) {
        std::vector<Shown> shown;
        for (std::size_t i = 0; i < all.size() && i < 3; ++i) shown.push_back({all[i], i == 0});
        rows->sync(
            shown,
            [](const Shown& s) {
                return QString::fromLatin1(s.primary ? "p:" : "s:") + QString::number(s.process.pid) +
                       QLatin1Char(':') + s.process.name;
            },
            [parent](const Shown& s) -> QWidget* {
                auto* holder = new QWidget(parent);
                auto* column = makeColumn(0);
                holder->setLayout(column);
                TopProcessRowView* row = s.primary ? static_cast<TopProcessRowView*>(new PrimaryProcessRowView(holder))
                                                   : new SecondaryProcessRowView(holder);
                row->setObjectName(QStringLiteral("processRow"));
                column->addWidget(row);
                auto* line = makeRow(8, QMargins(8, 2, 0, 2));
                auto* disk = box(line, holder);
                disk->setObjectName(QStringLiteral("alsoOnDisk"));
                line->addSpacing(14);
                line->addWidget(
                    new DSSymbol(QStringLiteral("arrow.turn.down.right"), 10, token(&DSColors::textTertiary), disk));
                auto* text = makeText({}, DSFont::small(), token(&DSColors::textTertiary), disk);
                text->setObjectName(QStringLiteral("alsoOnDiskText"));
                line->addWidget(text, 1);
                column->addWidget(disk);
                holder->setProperty("pid", s.process.pid);
                return holder;
            },
            [this, memory, &crossSignals](QWidget* holder, const Shown& s, std::size_t) {
                const ProcessUsage& p = s.process;
                auto* row = holder->findChild<TopProcessRowView*>(QStringLiteral("processRow"));
                row->fill(p, processBehavior(p), [this, p, memory] { quitProcess(p, memory); });
                const MemoryDiskCrossSignal* match = nullptr;
                if (memory)
                    for (const auto& sig : crossSignals)
                        if (crossSignalMatches(sig, p)) {
                            match = &sig;
                            break;
                        }
                auto* disk = holder->findChild<QWidget*>(QStringLiteral("alsoOnDisk"));
                disk->setVisible(match != nullptr);
                if (match)
                    holder->findChild<DSText*>(QStringLiteral("alsoOnDiskText"))
                        ->setText(L10n::format(QStringLiteral("performance.alsoOnDisk"), {L10n::arg(match->diskSize)}));
            });
    };
    sync(cpuRows_, cpuRows ? in.cpu->topProcesses : std::vector<ProcessUsage>{}, false, cpuBlock_);
    sync(memoryRows_, memoryRows ? in.memory->topProcesses : std::vector<ProcessUsage>{}, true, memoryBlock_);
}

TopProcessRowView* PerformanceView::processRow(const QString& list, qint32 pid) const
{
    const auto& rows = list == QStringLiteral("memory") ? memoryRows_ : cpuRows_;
    for (QWidget* holder : rows->widgets())
        if (holder->property("pid").toInt() == pid)
            return holder->findChild<TopProcessRowView*>(QStringLiteral("processRow"));
    return nullptr;
}

void PerformanceView::quitProcess(const ProcessUsage& process, bool fromMemoryList)
{
    if (process.processType != ProcessType::userApp) return;
    // The running applications are read off the UI thread; the quit is offered in the pre-flight sheet.
    QPointer<PerformanceView> self(this);
    const Workspace* workspace = env_.workspace;
    const OwnApplication own = env_.own;
    const QDateTime now = env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc();
    dispatchGlobal(QoS::userInitiated, [self, workspace, own, now, process, fromMemoryList] {
        std::vector<WorkspaceApplication> running;
        if (workspace) running = workspace->runningApplications();
        auto win = quitQuickWin(process, fromMemoryList, running, own, now);
        MainExecutor::post([self, win = std::move(win)] {
            if (self && win) self->showPreflight(*win);
        });
    });
}

void PerformanceView::showPreflight(const QuickWin& win)
{
    showingPreflight_ = win;
    spawn(openSheetFor(QPointer<PerformanceView>(this), engine_, win));
}

void PerformanceView::presentSheet(const QuickWin& win, const DSActionPreflight& preflight)
{
    if (!showingPreflight_ || showingPreflight_->id != win.id) return;
    closeSheet();
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("preflightSheet"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = makeColumn(0, QMargins(16, 16, 16, 16));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog->setLayout(layout);
    auto* view = new DSPreflightView(
        preflight, [this, win] { confirmPreflight(win); }, [this] { cancelPreflight(); }, dialog);
    view->setFixedWidth(500);
    layout->addWidget(view);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, DSAppearance::shared().colors().background());
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    connect(dialog, &QDialog::rejected, this, [this] { showingPreflight_.reset(); });
    guardConfirmationSheet(dialog, view->cancelButton(), view->proceedButton());
    sheet_ = dialog;
    sheetView_ = view;
    dialog->open();
}

void PerformanceView::confirmPreflight(const QuickWin& win)
{
    showingPreflight_.reset();
    closeSheet();
    runQuickWin(win);
}

void PerformanceView::cancelPreflight()
{
    showingPreflight_.reset();
    closeSheet();
}

void PerformanceView::runQuickWin(const QuickWin& win)
{
    spawn(execute(QPointer<PerformanceView>(this), engine_, win));
}

void PerformanceView::showReceipt(const ActionReceipt& receipt) { receipts_->show(receipt); }

void PerformanceView::watchQuit(qint32 pid)
{
    whenProcessEnds(this, engine_, pid, [this, pid] {
        ended_.add(pid, env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc());
        requestRefresh();
        if (env_.data) env_.data->requestRefresh();
    });
}

void PerformanceView::closeSheet()
{
    if (!sheet_) return;
    QDialog* dialog = sheet_.data();
    sheet_ = nullptr;
    sheetView_ = nullptr;
    dialog->disconnect(this);
    dialog->hide();
    dialog->deleteLater();
}

void PerformanceView::resizeEvent(QResizeEvent* event)
{
    ScreenPage::resizeEvent(event);
    if (toastSlot_) toastSlot_->place();
    fitSignalCards();
}

void PerformanceView::fitSignalCards()
{
    // Side by side where the page has room for each card's least width, else one under the other: four cards in
    // a row made the page wider than the smallest window (and cut what stood past its edge).
    int need = 0, count = 0;
    for (int i = 0; i < signalCardsRow_->count(); ++i)
        if (QWidget* card = signalCardsRow_->itemAt(i)->widget(); card && !card->isHidden()) {
            need += card->minimumSizeHint().width();
            ++count;
        }
    need += std::max(0, count - 1) * signalCardsRow_->spacing();
    const QMargins margins = content()->layout() ? content()->layout()->contentsMargins() : QMargins();
    const int room = viewport()->width() - margins.left() - margins.right();
    const auto direction = need > room ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (signalCardsRow_->direction() != direction) signalCardsRow_->setDirection(direction);
}

}  // namespace tc
