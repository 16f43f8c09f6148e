#include "ui/screens/dashboard/applications_view.h"

#include "core/l10n.h"
#include "diagnosis/profiles/profile_manager.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/thread_pool.h"
#include "ui/design/badge.h"
#include "ui/design/button.h"
#include "ui/design/containers.h"
#include "ui/design/preflight_view.h"
#include "ui/design/profile_chip.h"
#include "ui/design/quick_wins.h"
#include "ui/design/receipt_toast.h"
#include "ui/design/reveal.h"
#include "ui/screens/dashboard/app_icons.h"
#include "ui/screens/dashboard/app_rows.h"
#include "ui/screens/dashboard/ds_inputs.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace tc {

namespace {
QString l10nText(const char* key) { return L10n::string(QString::fromLatin1(key)); }

ColorRole tinted(StatusTint tint, double opacity = 1.0)
{
    return [tint, opacity](const DSColors& c) { return withOpacity(tintColor(tint, c), opacity); };
}

// The memory bar: a track and a fill of the given fraction in the given tint.
class MemoryBar : public DSWidget {
public:
    MemoryBar(double fraction, StatusTint tint, QWidget* parent) : DSWidget(parent), fraction_(fraction), tint_(tint)
    {
        setFixedHeight(8);
        setObjectName(QStringLiteral("memoryBar"));
    }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const DSColors c = colors();
        paintFrame(p, QRectF(rect()), frame(c.surfaceSecondary(), std::nullopt, 4));
        const double w = width() * fraction_;
        if (w > 0)
            paintFrame(p, QRectF(0, 0, w, height()), frame(tintColor(tint_, c), std::nullopt, 4));
    }

private:
    double fraction_;
    StatusTint tint_;
};

QWidget* sectionHolder(QWidget* parent, QVBoxLayout** column, int spacing = 12)
{
    auto* holder = new QWidget(parent);
    *column = makeColumn(spacing);
    holder->setLayout(*column);
    return holder;
}

QWidget* tableOf(const std::vector<QWidget*>& rows, QWidget* parent)
{
    auto* body = new QWidget();
    auto* column = makeColumn(0);
    body->setLayout(column);
    for (QWidget* row : rows) {
        row->setParent(body);
        column->addWidget(row);
    }
    return new DSTable(body, std::nullopt, parent);
}

Task<void> openQuickWinSheet(QPointer<ApplicationsView> view, std::shared_ptr<QuickWinEngine> engine, QuickWin win)
{
    Task<ActionPreflight> pending = engine->preflight(win);
    ActionPreflight preflight = co_await std::move(pending);
    if (view)
        view->presentQuickWinSheet(win, toDSPreflight(preflight));
}

Task<void> runQuickWin(QPointer<ApplicationsView> view, std::shared_ptr<QuickWinEngine> engine, QuickWin win)
{
    Task<ActionReceipt> pending = engine->execute(win);
    ActionReceipt receipt = co_await std::move(pending);
    if (view)
        view->showQuickWinReceipt(receipt);
}
}  // namespace

DSActionPreflight quitPreflight(const std::vector<AppUsageRow>& rows)
{
    DSActionPreflight p;
    p.actionTitle = l10nText("apps.quitConfirmTitle");
    p.description = l10nText("apps.quitConfirmMessage");
    p.safetyTier = DSSafetyTier::review;
    for (const AppUsageRow& row : rows)
        p.itemsToProcess.push_back({row.id, row.name, row.bundleIdentifier.value_or(QString()), std::nullopt,
                                    DSAffectedItemType::app});
    p.warnings << l10nText("apps.quitConfirmWarning");
    return p;
}

ApplicationsView::ApplicationsView(ScreenEnvironment env, QWidget* parent)
    : ScreenPage(parent), env_(std::move(env)), engine_(env_.quickWins)
{
    setObjectName(QStringLiteral("applicationsScreen"));
    if (!engine_)
        engine_ = std::make_shared<QuickWinEngine>();
    icons_ = new AppIconCache(env_.workspace, this);
    if (env_.profiles)
        chipSource_ = new ScreenProfileChipSource(*env_.profiles, *env_.data, this);
    receipts_ = new ReceiptPresenter(env_.clock ? *env_.clock : Clock::system(), this);
    connect(receipts_, &ReceiptPresenter::changed, this, &ApplicationsView::syncToast);
    backgroundAnimator_ = new DSRevealAnimator(200, showBackgroundServices_, this);
    // A list that finished closing goes away, as a closed list is never built.
    connect(backgroundAnimator_, &DSRevealAnimator::shownChanged, this, [this](bool shown) {
        DSReveal* reveal = backgroundAnimator_->reveal();
        if (shown || !reveal)
            return;
        backgroundAnimator_->setReveal(nullptr);
        reveal->deleteLater();
    });
    connect(env_.data, &ScreenData::changed, this, &ScreenPage::scheduleRebuild);
    if (env_.profiles)
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::scheduleRebuild);
    rebuild();
}

ApplicationsView::~ApplicationsView()
{
    if (sheet_)
        delete sheet_.data();
}

void ApplicationsView::build()
{
    ApplicationsInput input = ApplicationsInput::fromSnapshots(env_.data->snapshots());
    input.profile = env_.profiles ? env_.profiles->currentProfile() : UserProfile::general();
    input.policy = env_.profiles ? OptimizationPolicy::forCurrentProfile(*env_.profiles)
                                 : OptimizationPolicy::forProfileId(input.profile.id);
    input.now = env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc();
    input.own = env_.own;
    model_ = ApplicationsModel::build(input);
    std::vector<QuickWin> memoryWins;
    std::vector<QuickWin> cpuWins;
    if (input.memory)
        memoryWins = engine_->memoryQuickWins(*input.memory, input.policy);
    if (input.cpu)
        cpuWins = engine_->cpuQuickWins(*input.cpu, input.policy);
    quickWins_ = limitQuickWins(std::move(memoryWins), cpuWins);

    sections()->addWidget(buildHeader());
    sections()->addWidget(buildActions());
    if (!quickWins_.empty())
        sections()->addWidget(buildQuickWins());
    sections()->addWidget(buildResourceSummary());
    sections()->addWidget(buildMemoryBar());
    if (!model_.heavyAppRows.empty())
        sections()->addWidget(buildHeavySection());
    sections()->addWidget(buildAppsList());
    sections()->addWidget(buildBackgroundServices());
}

QWidget* ApplicationsView::buildHeader()
{
    QVBoxLayout* column = nullptr;
    QWidget* header = sectionHolder(content(), &column, 8);
    header->setObjectName(QStringLiteral("appsHeader"));
    auto* top = makeRow(12);
    const StatusTint tint = model_.appCountTint;
    auto* badge = new ScreenBox(
        [tint](const DSColors& c, bool) { return frame(withOpacity(tintColor(tint, c), 0.15), std::nullopt, -1); }, header);
    badge->setObjectName(QStringLiteral("appCountBadge"));
    auto* badgeRow = makeRow(4, QMargins(8, 4, 8, 4));
    badge->setLayout(badgeRow);
    badgeRow->addWidget(makeDot(8, tinted(tint), badge), 0, Qt::AlignVCenter);
    auto* label = makeText(model_.appCountLabel, DSFont::small(), tinted(tint), badge);
    label->setSingleLine();
    badgeRow->addWidget(label);
    top->addWidget(badge, 0, Qt::AlignVCenter);
    top->addWidget(makeText(l10nText("apps.title"), DSFont::title(), token(&DSColors::textPrimary), header));
    top->addStretch(1);
    column->addLayout(top);
    auto* summary = makeText(model_.runningSummaryText, DSFont::body(), token(&DSColors::textPrimary), header);
    summary->setObjectName(QStringLiteral("runningSummary"));
    column->addWidget(summary);
    auto* description = makeText(l10nText("apps.description"), DSFont::small(), token(&DSColors::textSecondary), header);
    description->setContentsMargins(0, 2, 0, 0);
    column->addWidget(description);
    if (chipSource_) {
        auto* chipRow = makeRow(0, QMargins(0, 2, 0, 0));
        chipRow->addWidget(new DSProfileChip(QStringLiteral("apps"), chipSource_, header));
        chipRow->addStretch(1);
        column->addLayout(chipRow);
    }
    return header;
}

QWidget* ApplicationsView::buildActions()
{
    auto* holder = new QWidget(content());
    auto* row = makeRow(8);
    holder->setLayout(row);
    if (!model_.idleAppRows.empty()) {
        auto* quitUnused = new DSButton(l10nText("actions.quitUnused"), QStringLiteral("xmark.circle"), DSButtonVariant::secondary,
                                        DSButtonSize::sm, [this] { confirmQuit(model_.idleAppRows); }, holder);
        quitUnused->setObjectName(QStringLiteral("quitUnused"));
        row->addWidget(quitUnused);
    }
    auto* monitor = new DSButton(l10nText("actions.activityMonitor"), QStringLiteral("chart.bar"), DSButtonVariant::secondary,
                                 DSButtonSize::sm, [engine = engine_] { engine->openActivityMonitor(); }, holder);
    monitor->setObjectName(QStringLiteral("activityMonitor"));
    // There is no system monitor to hand over to here: the engine answers "unavailable".
    monitor->setDisabledState(true);
    monitor->setToolTip(l10nText("apps.activityMonitorUnavailable"));
    row->addWidget(monitor);
    row->addStretch(1);
    return holder;
}

QWidget* ApplicationsView::buildQuickWins()
{
    QVBoxLayout* column = nullptr;
    QWidget* section = sectionHolder(content(), &column);
    section->setObjectName(QStringLiteral("quickWinsSection"));
    auto* header = makeRow(8);
    header->addWidget(new DSSymbol(QStringLiteral("sparkles"), 14, token(&DSColors::warning), section));
    header->addWidget(makeText(l10nText("quickWins.title"), DSFont::subheadline(), token(&DSColors::textPrimary), section));
    header->addWidget(new DSBadge(QString::number(quickWins_.size()), DSBadgeVariant::secondary, std::nullopt, section));
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(makeText(l10nText("quickWins.appsDesc"), DSFont::caption(), token(&DSColors::textSecondary), section));
    for (const QuickWin& win : quickWins_) {
        auto* row = new DSQuickWinCompact(toDSQuickWin(win), [this, win] { executeQuickWin(win); }, section);
        row->setObjectName(QStringLiteral("quickWinRow"));
        column->addWidget(row);
    }
    return section;
}

QWidget* ApplicationsView::buildResourceSummary()
{
    auto* holder = new QWidget(content());
    auto* row = makeRow(12);
    holder->setLayout(row);
    const auto card = [&](const char* name, const QString& icon, ColorRole accent, const char* titleKey, const QString& value,
                          ColorRole valueColor, const QString& subtitle) {
        auto* box = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 6); }, holder);
        box->setObjectName(QString::fromLatin1(name));
        auto* column = makeColumn(4, QMargins(12, 12, 12, 12));
        box->setLayout(column);
        auto* top = makeRow(4);
        top->addWidget(new DSSymbol(icon, 12, accent, box));
        top->addWidget(makeText(l10nText(titleKey), DSFont::small(), token(&DSColors::textSecondary), box, 1), 1);
        column->addLayout(top);
        auto* v = makeText(value, DSFont::subheadline(), std::move(valueColor), box, 1);
        v->setObjectName(QStringLiteral("cardValue"));
        column->addWidget(v);
        column->addWidget(makeText(subtitle, DSFont::small(), token(&DSColors::textTertiary), box, 1));
        row->addWidget(box, 1);
    };
    const bool cpuMissing = model_.cpuValueText == QStringLiteral("—");
    card("memoryCard", QStringLiteral("memorychip"), tinted(model_.appCountTint), "resource.memory", model_.memoryValueText,
         token(&DSColors::textPrimary), model_.memoryDetailText);
    card("cpuCard", QStringLiteral("cpu"), tinted(model_.cpuLoadTint), "resource.cpu", model_.cpuValueText,
         cpuMissing ? token(&DSColors::textSecondary) : token(&DSColors::textPrimary), l10nText("apps.averageLoad"));
    card("energyCard", QStringLiteral("bolt.fill"), tinted(model_.energyLevelTint), "resource.energy",
         model_.energyLevelText, token(&DSColors::textPrimary), l10nText("common.estimated"));
    return holder;
}

QWidget* ApplicationsView::buildMemoryBar()
{
    QVBoxLayout* column = nullptr;
    QWidget* holder = sectionHolder(content(), &column, 4);
    column->addWidget(new MemoryBar(model_.memoryFraction, model_.appCountTint, holder));
    return holder;
}

QWidget* ApplicationsView::buildHeavySection()
{
    QVBoxLayout* column = nullptr;
    QWidget* section = sectionHolder(content(), &column);
    section->setObjectName(QStringLiteral("heavySection"));
    auto* header = makeRow(8);
    header->addWidget(new DSSymbol(QStringLiteral("flame.fill"), 14, token(&DSColors::warning), section));
    header->addWidget(makeText(l10nText("apps.heavy"), DSFont::bodySemibold(), token(&DSColors::textPrimary), section));
    header->addWidget(new DSBadge(QString::number(model_.heavyAppRows.size()), DSBadgeVariant::warning, std::nullopt, section));
    header->addStretch(1);
    auto* total = makeText(model_.heavyAppsUsageText, DSFont::small(), token(&DSColors::textSecondary), section);
    total->setSingleLine();
    header->addWidget(total);
    column->addLayout(header);
    column->addWidget(makeText(l10nText("apps.heavyDesc"), DSFont::caption(), token(&DSColors::textSecondary), section));
    std::vector<QWidget*> rows;
    const auto& list = model_.heavyAppRows;
    for (std::size_t i = 0; i < list.size(); ++i) {
        QuitRequest quit;
        if (canOfferQuit(list[i], env_.own))
            quit = [this](const AppUsageRow& row) { confirmQuit({row}); };
        rows.push_back(makeHeavyAppRowView(list[i], i + 1 < list.size(), icons_, quit, nullptr));
    }
    column->addWidget(tableOf(rows, section));
    return section;
}

QWidget* ApplicationsView::buildAppsList()
{
    QVBoxLayout* column = nullptr;
    QWidget* section = sectionHolder(content(), &column);
    section->setObjectName(QStringLiteral("appsListSection"));
    auto* header = makeRow(8);
    header->addWidget(makeText(l10nText("apps.normal"), DSFont::bodySemibold(), token(&DSColors::textPrimary), section));
    header->addStretch(1);
    auto* count = makeText(L10n::format(QStringLiteral("apps.normalCount"), {L10n::arg(qint64(model_.normalApps.size()))}),
                           DSFont::small(), token(&DSColors::textSecondary), section);
    count->setSingleLine();
    header->addWidget(count);
    column->addLayout(header);
    if (model_.normalApps.empty() && model_.heavyAppRows.empty()) {
        column->addWidget(new DSEmptyState(QStringLiteral("app"), l10nText("apps.noAppsTitle"), l10nText("apps.noAppsMessage"), section));
    } else if (!model_.normalApps.empty()) {
        std::vector<QWidget*> rows;
        const auto& list = model_.normalApps;
        for (std::size_t i = 0; i < list.size(); ++i) {
            QuitRequest quit;
            if (canOfferQuit(list[i], env_.own))
                quit = [this](const AppUsageRow& row) { confirmQuit({row}); };
            rows.push_back(makeAppRowView(list[i], i + 1 < list.size(), icons_, quit, nullptr));
        }
        column->addWidget(tableOf(rows, section));
    }
    return section;
}

QWidget* ApplicationsView::buildBackgroundServices()
{
    QVBoxLayout* column = nullptr;
    QWidget* section = sectionHolder(content(), &column);
    section->setObjectName(QStringLiteral("backgroundSection"));
    auto* toggle = new ScreenBox({}, section);
    toggle->setObjectName(QStringLiteral("backgroundToggle"));
    auto* row = makeRow(8);
    toggle->setLayout(row);
    row->addWidget(new DSSymbol(QStringLiteral("gearshape.2"), 14, token(&DSColors::textSecondary), toggle));
    row->addWidget(makeText(l10nText("apps.backgroundServices"), DSFont::bodySemibold(), token(&DSColors::textPrimary), toggle));
    auto* count = makeText(QString::number(model_.backgroundProcessRows.size()), DSFont::small(),
                           token(&DSColors::textSecondary), toggle);
    count->setSingleLine();
    count->setObjectName(QStringLiteral("backgroundCount"));
    row->addWidget(count);
    row->addStretch(1);
    row->addWidget(new DSSymbol(showBackgroundServices_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 12,
                                token(&DSColors::textSecondary), toggle));
    toggle->setOnClick([this] { toggleBackgroundServices(); });
    column->addWidget(toggle);
    column->addWidget(makeText(l10nText("apps.backgroundServicesDesc"), DSFont::caption(), token(&DSColors::textSecondary), section));
    // The list is built while open and, after a close, until its closing animation ends.
    if (showBackgroundServices_ || backgroundAnimator_->isShown()) {
        QWidget* list = nullptr;
        if (model_.backgroundProcessRows.empty()) {
            list = new DSEmptyState(QStringLiteral("gearshape"), l10nText("apps.noProcessesTitle"),
                                    l10nText("apps.noProcessesMessage"), section);
        } else {
            std::vector<QWidget*> rows;
            const auto& processes = model_.backgroundProcessRows;
            for (std::size_t i = 0; i < processes.size(); ++i)
                rows.push_back(makeProcessRowView(processes[i], i + 1 < processes.size(), nullptr));
            list = tableOf(rows, section);
        }
        auto* reveal = new DSReveal(list, section);
        reveal->setObjectName(QStringLiteral("backgroundList"));
        column->addWidget(reveal);
        backgroundAnimator_->setReveal(reveal);
    } else {
        backgroundAnimator_->setReveal(nullptr);
    }
    return section;
}

void ApplicationsView::toggleBackgroundServices()
{
    showBackgroundServices_ = !showBackgroundServices_;
    backgroundAnimator_->setOpen(showBackgroundServices_, isVisible());
    scheduleRebuild();
}

void ApplicationsView::setBackgroundServicesAnimationDuration(int ms)
{
    backgroundAnimator_->setDuration(ms);
}

QVariantAnimation* ApplicationsView::backgroundServicesAnimation() const
{
    return backgroundAnimator_->animation();
}

DSReveal* ApplicationsView::backgroundServicesReveal() const
{
    return backgroundAnimator_->reveal();
}

void ApplicationsView::executeQuickWin(const QuickWin& win)
{
    if (std::holds_alternative<QuickWinAction::QuitApp>(win.action.payload)) {
        showingPreflight_ = win;
        spawn(openQuickWinSheet(QPointer<ApplicationsView>(this), engine_, win));
        return;
    }
    spawn(runQuickWin(QPointer<ApplicationsView>(this), engine_, win));
}

void ApplicationsView::presentQuickWinSheet(const QuickWin& win, const DSActionPreflight& preflight)
{
    if (!showingPreflight_ || showingPreflight_->id != win.id)
        return;
    openSheet(preflight, [this, win] { confirmPreflight(win); }, [this] { cancelPreflight(); });
}

void ApplicationsView::confirmPreflight(const QuickWin& win)
{
    showingPreflight_.reset();
    closeSheet();
    spawn(runQuickWin(QPointer<ApplicationsView>(this), engine_, win));
}

void ApplicationsView::cancelPreflight()
{
    showingPreflight_.reset();
    closeSheet();
}

void ApplicationsView::showQuickWinReceipt(const ActionReceipt& receipt) { receipts_->show(receipt); }

void ApplicationsView::confirmQuit(const std::vector<AppUsageRow>& rows)
{
    std::vector<AppUsageRow> targets;
    for (const AppUsageRow& row : rows)
        if (canOfferQuit(row, env_.own))
            targets.push_back(row);
    if (targets.empty())
        return;
    showingPreflight_.reset();
    openSheet(
        quitPreflight(targets),
        [this, targets] {
            closeSheet();
            QStringList ids;
            for (const AppUsageRow& row : targets)
                ids << *row.bundleIdentifier;
            // The requests read /proc and signal processes: off the main thread, in order.
            dispatchGlobal(QoS::userInitiated, [engine = engine_, ids] {
                for (const QString& id : ids)
                    engine->quitApp(id);
            });
            emit quitRequested(ids);
        },
        [this] { closeSheet(); });
}

void ApplicationsView::openSheet(const DSActionPreflight& preflight, std::function<void()> onConfirm,
                                 std::function<void()> onCancel)
{
    closeSheet();
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("preflightSheet"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = makeColumn(0, QMargins(16, 16, 16, 16));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog->setLayout(layout);
    auto* view = new DSPreflightView(preflight, std::move(onConfirm), std::move(onCancel), dialog);
    view->setFixedWidth(500);
    layout->addWidget(view);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, DSAppearance::shared().colors().background());
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    // Closing the sheet any other way only forgets the quick win.
    connect(dialog, &QDialog::rejected, this, [this] { showingPreflight_.reset(); });
    sheet_ = dialog;
    sheetView_ = view;
    dialog->open();
}

void ApplicationsView::closeSheet()
{
    if (!sheet_)
        return;
    QDialog* dialog = sheet_.data();
    sheet_ = nullptr;
    sheetView_ = nullptr;
    dialog->disconnect(this);
    dialog->hide();
    dialog->deleteLater();
}

void ApplicationsView::syncToast()
{
    const auto& current = receipts_->current();
    if (current && toastReceipt_ == current->id)
        return;
    // Slide and fade the old toast out.
    if (toast_) {
        DSReceiptToast* old = toast_.data();
        toast_ = nullptr;
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(old->graphicsEffect());
        auto* group = new QParallelAnimationGroup(old);
        auto* move = new QPropertyAnimation(old, "pos", group);
        move->setDuration(300);
        move->setEasingCurve(QEasingCurve::InOutQuad);
        move->setEndValue(old->pos() + QPoint(0, old->height() + 16));
        if (effect) {
            auto* fade = new QPropertyAnimation(effect, "opacity", group);
            fade->setDuration(300);
            fade->setEasingCurve(QEasingCurve::InOutQuad);
            fade->setEndValue(0.0);
        }
        connect(group, &QAbstractAnimation::finished, old, &QObject::deleteLater);
        group->start();
    }
    toastReceipt_.reset();
    if (!current)
        return;
    toastReceipt_ = current->id;
    ReceiptPresenter* presenter = receipts_;
    auto* toast = new DSReceiptToast(toDSReceipt(*current), [presenter] { presenter->tap(); }, {}, this);
    toast->setObjectName(QStringLiteral("receiptToast"));
    auto* effect = new QGraphicsOpacityEffect(toast);
    effect->setOpacity(0);
    toast->setGraphicsEffect(effect);
    toast_ = toast;
    placeToast();
    const QPoint end = toast->pos();
    toast->move(end + QPoint(0, toast->height() + 16));
    toast->show();
    toast->raise();
    auto* group = new QParallelAnimationGroup(toast);
    auto* move = new QPropertyAnimation(toast, "pos", group);
    move->setDuration(300);
    move->setEasingCurve(QEasingCurve::InOutQuad);
    move->setEndValue(end);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setDuration(300);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setEndValue(1.0);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ApplicationsView::placeToast()
{
    if (!toast_)
        return;
    const QSize hint = toast_->sizeHint();
    const int w = std::min(hint.width(), std::max(0, viewport()->width() - 32));
    const int h = toast_->hasHeightForWidth() ? toast_->heightForWidth(w) : hint.height();
    toast_->setGeometry((viewport()->width() - w) / 2, viewport()->height() - h - 16, w, h);
}

void ApplicationsView::resizeEvent(QResizeEvent* event)
{
    ScreenPage::resizeEvent(event);
    placeToast();
}

}  // namespace tc
