#include "ui/screens/onboarding/onboarding_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/main_executor.h"
#include "platform/paths.h"
#include "platform/thread_pool.h"
#include "platform/workspace.h"
#include "core/permissions/permission_platform.h"
#include "storage/disk_usage/disk_usage_roots.h"
#include "telemetry/workspace/desktop_workspace.h"
#include "ui/design/primitives.h"
#include "ui/design/security_section.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/onboarding/onboarding_cards.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tc {

using namespace onboarding;

namespace {

const QString kFullDiskAccessAddress =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");

int heightOf(QWidget* w, int width)
{
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}

}  // namespace

OnboardingView::SnapshotReader OnboardingView::machineReader(const Workspace* workspace, const QString& home)
{
    return [workspace, home] {
        MachineSnapshot snapshot;
        const Workspace& apps = workspace ? *workspace : static_cast<const Workspace&>(DesktopWorkspace::shared());
        for (const WorkspaceApplication& app : apps.runningApplications()) {
            if (app.activationPolicy == WorkspaceActivationPolicy::regular) ++snapshot.regularApps;
        }
        // statvfs answers (0, 0) when it fails: a volume of no size is no answer. Linux has no figure of the
        // space available "for important usage"; the space free for unprivileged users stands for it.
        const VolumeSpace space = homeVolumeCapacity(home);
        if (space.totalBytes > 0) snapshot.availableBytes = space.availableBytes;
        // Access to the user's files is the home folder's own permission here: granted when it can be listed.
        snapshot.homeReadable = canListFolder(home);
        return snapshot;
    };
}

OnboardingView::OnboardingView(const ScreenEnvironment& env, std::function<void()> onFinish, QWidget* parent)
    : QWidget(parent), env_(env), onFinish_(std::move(onFinish)), home_(Paths::system().home()),
      flow_(env.clock ? *env.clock : Clock::system(),
            [this](Change change, Animation animation) { applyState(change, animation); })
{
    setObjectName(QStringLiteral("onboarding"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    transition_ = new Tween(
        0, [this] { placePages(); }, this);
    contentReveal_ = new Tween(
        0, [this] { placePages(); }, this);
    buildStep1();
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, [this] { update(); });
}

OnboardingView::~OnboardingView() = default;

GradientCard* OnboardingView::card(int block) const
{
    return block >= 0 && block < int(cards_.size()) ? cards_[std::size_t(block)] : nullptr;
}

void OnboardingView::buildStep1()
{
    step1_ = new QWidget(this);
    step1_->setObjectName(QStringLiteral("onboardingStep1"));
    step1Fade_ = new QGraphicsOpacityEffect(step1_);
    step1Fade_->setEnabled(false);
    step1_->setGraphicsEffect(step1Fade_);

    header_ = new OnboardingHeader(step1_);
    header_->setObjectName(QStringLiteral("onboardingHeader"));

    for (const GuideCard& c : guideCards()) {
        GradientCardContent content{QString::fromLatin1(c.icon), l10n(c.titleKey), l10n(c.subtitleKey), c.gradientStart,
                                    c.gradientEnd};
        GradientCard* card = c.hero ? static_cast<GradientCard*>(new HeroCardLarge(std::move(content), step1_))
                                    : new SecondaryCard(std::move(content), step1_);
        card->setObjectName(QString::fromLatin1(c.objectName));
        cards_.push_back(card);
    }

    snapshot_ = new SnapshotLine(step1_);
    snapshot_->setObjectName(QStringLiteral("snapshotLine"));
    snapshot_->hide();

    continue_ = new GradientButton(l10n("onboarding.continue"), QString(), 240, step1_);
    continue_->setObjectName(QStringLiteral("continueButton"));
    continue_->setRevealed(false, {});
    continue_->onHover = [this](bool inside) { hoverContinue(inside); };
    connect(continue_, &DSClickable::clicked, this, &OnboardingView::showAccessStep);
}

void OnboardingView::buildStep2()
{
    step2_ = new QWidget(this);
    step2_->setObjectName(QStringLiteral("onboardingStep2"));
    step2Content_ = new QWidget(step2_);
    step2Content_->setObjectName(QStringLiteral("onboardingStep2Content"));
    step2Fade_ = new QGraphicsOpacityEffect(step2Content_);
    step2Fade_->setOpacity(0);
    step2Content_->setGraphicsEffect(step2Fade_);

    auto* column = new QVBoxLayout(step2Content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Where the system has no access gate for files (no Full Disk Access page to open), the application reads every
    // file its user can: access is granted when the home folder can be listed, and the button ends the guide. A
    // home folder that cannot be listed is not granted: the step says so, and its button checks again.
    DSUrlOpening* opener = env_.urlOpener ? env_.urlOpener : &DSUrlOpening::standard();
    const std::optional<QString> noGate = opener->unavailableReason(kFullDiskAccessAddress);
    homeUnreadable_ = noGate.has_value() && homeReadable_ == false;
    accessGranted_ = noGate.has_value() && !homeUnreadable_;

    // Heading.
    const QString headingSymbol =
        accessGranted_ ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("shield.checkered");
    auto* symbol = new DSSymbol(
        headingSymbol, 48, accessGranted_ ? token(&DSColors::success) : token(&DSColors::textSecondary), step2Content_);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* title = new DSText(l10n(accessGranted_ ? "onboarding.accessGrantedTitle" : "onboarding.unlockTitle"),
                             DSFont::system(28, QFont::Bold), token(&DSColors::textPrimary), step2Content_);
    title->setTextAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(12);
    const QString description = accessGranted_ ? l10n("onboarding.accessGrantedDesc")
                                : homeUnreadable_
                                    ? L10n::format(QStringLiteral("onboarding.homeUnreadableDesc"), {L10n::arg(home_)})
                                    : l10n("onboarding.unlockDesc");
    auto* desc = new DSText(description, DSFont::system(15), token(&DSColors::textSecondary), step2Content_);
    desc->setObjectName(QStringLiteral("accessDescription"));
    desc->setTextAlignment(Qt::AlignHCenter);
    column->addWidget(desc);
    column->addSpacing(32);

    // Access card.
    auto* card = new ScreenBox(
        [](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 12)); },
        step2Content_);
    card->setObjectName(QStringLiteral("accessCard"));
    card->setHoverAnimation(-1);
    card->setMaximumWidth(420);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* cardColumn = makeColumn(16, QMargins(24, 24, 24, 24));
    card->setLayout(cardColumn);
    auto* rows = makeColumn(12);
    const char* rowKeys[][3] = {
        {"externaldrive.fill", "onboarding.completeAnalysis", "onboarding.completeAnalysisDesc"},
        {"hand.raised.fill", "onboarding.privacyAudit", "onboarding.privacyAuditDesc"},
        {"chart.line.uptrend.xyaxis", "onboarding.growthTracking", "onboarding.growthTrackingDesc"},
    };
    for (const auto& keys : rowKeys)
        rows->addWidget(new OnboardingFeatureRow(QString::fromLatin1(keys[0]), l10n(keys[1]), l10n(keys[2]), card));
    cardColumn->addLayout(rows);
    cardColumn->addWidget(makeDivider(card));
    auto* privacy = makeRow(8);
    privacy->addStretch(1);
    privacy->addWidget(new DSSymbol(QStringLiteral("lock.fill"), 12, token(&DSColors::textSecondary), card));
    auto* privacyText = new DSText(l10n("onboarding.localPrivacy"), DSFont::system(12, QFont::Medium),
                                   token(&DSColors::textSecondary), card);
    privacyText->setSingleLine();
    privacy->addWidget(privacyText);
    privacy->addStretch(1);
    cardColumn->addLayout(privacy);
    column->addWidget(card, 0, Qt::AlignHCenter);

    // Buttons: the gradient button keeps room around its frame for its shadow, taken off the spacings.
    if (accessGranted_) {
        openSettings_ =
            new GradientButton(l10n("onboarding.getStarted"), QStringLiteral("checkmark"), 280, step2Content_);
        connect(openSettings_, &DSClickable::clicked, this, &OnboardingView::completeOnboarding);
    } else if (homeUnreadable_) {
        openSettings_ =
            new GradientButton(l10n("onboarding.checkAgain"), QStringLiteral("arrow.clockwise"), 280, step2Content_);
        connect(openSettings_, &DSClickable::clicked, this, &OnboardingView::takeMachineSnapshot);
    } else {
        openSettings_ =
            new GradientButton(l10n("onboarding.openSystemSettings"), QStringLiteral("gear"), 280, step2Content_);
        connect(openSettings_, &DSClickable::clicked, this, [opener] { opener->open(kFullDiskAccessAddress); });
    }
    openSettings_->setObjectName(QStringLiteral("openSettingsButton"));
    const QMargins room = openSettings_->room();
    column->addSpacing(std::max(0, 32 - room.top()));
    column->addWidget(openSettings_, 0, Qt::AlignHCenter);
    column->addSpacing(std::max(0, 12 - room.bottom()));

    auto* skip = new ScreenBox({}, step2Content_);
    skip->setObjectName(QStringLiteral("skipButton"));
    skip->setHoverAnimation(-1);
    skip->setCursor(Qt::PointingHandCursor);
    auto* skipRow = makeRow(0, QMargins(8, 4, 8, 4));
    skip->setLayout(skipRow);
    auto* skipText = new DSText(l10n("onboarding.skipForNow"), DSFont::system(14, QFont::Medium),
                                token(&DSColors::textSecondary), skip);
    skipText->setSingleLine();
    skipRow->addWidget(skipText);
    skip->setOnClick([this] { completeOnboarding(); });
    skip_ = skip;
    skip->setVisible(!accessGranted_);  // the button above already ends the guide
    column->addWidget(skip, 0, Qt::AlignHCenter);

    step2_->show();
    layoutStep2();
}

void OnboardingView::rebuildStep2()
{
    delete std::exchange(step2_, nullptr);
    openSettings_ = nullptr;
    skip_ = nullptr;
    buildStep2();
    placePages();
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    layoutStep1();
    takeMachineSnapshot();
    flow_.appear();
}

void OnboardingView::takeMachineSnapshot()
{
    SnapshotReader read = reader_ ? reader_ : machineReader(env_.workspace, home_);
    const quint64 generation = ++snapshotGeneration_;
    QPointer<OnboardingView> guard(this);
    dispatchGlobal(QoS::userInitiated, [guard, generation, read = std::move(read)] {
        MachineSnapshot snapshot = read();
        MainExecutor::post([guard, generation, snapshot] {
            if (!guard || guard->snapshotGeneration_ != generation) return;
            applySnapshot(guard->flow_.mutableState(), snapshot);
            if (snapshot.homeReadable && snapshot.homeReadable != guard->homeReadable_) {
                guard->homeReadable_ = snapshot.homeReadable;
                if (guard->step2_) guard->rebuildStep2();
            }
            guard->snapshot_->setText(snapshotText(guard->flow_.state()));
            guard->snapshot_->setVisible(showsSnapshotLine(guard->flow_.state()));
            guard->layoutStep1();
        });
    });
}

void OnboardingView::applyState(Change change, Animation animation)
{
    const OnboardingState& state = flow_.state();
    switch (change) {
    case Change::showHeader: header_->setShown(true, animation); break;
    case Change::revealBlock0:
    case Change::revealBlock1:
    case Change::revealBlock2:
    case Change::revealBlock3:
        cards_[std::size_t(int(change) - int(Change::revealBlock0))]->setAnimated(true, animation);
        break;
    case Change::showCTA:
        continue_->setRevealed(true, animation);
        snapshot_->setShown(true, animation);
        break;
    case Change::ctaBreathing:
        if (state.isHoveringCTA)
            continue_->setScale(ctaScale(state), {Curve::easeOut, 150});
        else
            continue_->startBreathing();
        break;
    case Change::showAccessStep:
        if (!step2_) buildStep2();
        transition_->animateTo(1, animation);
        break;
    case Change::showStep2: contentReveal_->animateTo(1, animation); break;
    }
}

void OnboardingView::hoverContinue(bool inside)
{
    OnboardingState& state = flow_.mutableState();
    setHoveringCTA(state, inside);
    continue_->setScale(ctaScale(state), {Curve::easeOut, 150});
}

void OnboardingView::showAccessStep() { flow_.showAccessStep(); }

void OnboardingView::completeOnboarding()
{
    const QDateTime now = (env_.clock ? *env_.clock : Clock::system()).now();
    if (env_.writes && env_.defaults) {
        UserDefaults* defaults = env_.defaults;
        env_.writes->write([defaults, now] {
            const bool has = defaults->contains(QString::fromLatin1(kFirstLaunchDateKey));
            for (const DateWrite& write : completionWrites(has, now)) defaults->setDate(write.key, write.value);
        });
    }
    if (onFinish_) onFinish_();
}

void OnboardingView::finishAnimations()
{
    header_->finishAnimations();
    for (GradientCard* card : cards_) card->finishAnimations();
    snapshot_->finishAnimations();
    continue_->finishAnimations();
    if (openSettings_) openSettings_->finishAnimations();
    transition_->finish();
    contentReveal_->finish();
}

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutStep1();
    layoutStep2();
    placePages();
}

void OnboardingView::layoutStep1()
{
    if (!step1_) return;
    const int w = width();
    const int h = height();
    const int inner = std::max(0, w - 96);
    const int headerHeight = header_->heightForWidth(inner);
    GradientCard* hero = cards_[0];
    const int heroHeight = hero->frameHeight();
    const int cardHeight = cards_[1]->frameHeight();
    const bool snapshot = showsSnapshotLine(flow_.state());
    const int snapshotHeight = snapshot ? 22 + snapshot_->sizeHint().height() : 0;
    const int fixed = headerHeight + 40 + heroHeight + 28 + cardHeight + snapshotHeight + 48 + 48;
    const int free = std::max(0, h - fixed);
    int y = free / 2;  // the two flexible spacers share the free height

    header_->setGeometry(48, y, inner, headerHeight);
    y += headerHeight + 40;
    const QMargins heroRoom = hero->room();
    hero->setGeometry(QRect(48, y, inner, heroHeight).marginsAdded(heroRoom));
    y += heroHeight + 28;
    const int cardWidth = std::max(0, (inner - 24) / 3);
    for (int i = 1; i <= 3; ++i) {
        GradientCard* card = cards_[std::size_t(i)];
        card->setGeometry(QRect(48 + (i - 1) * (cardWidth + 12), y, cardWidth, cardHeight).marginsAdded(card->room()));
    }
    y += cardHeight;
    if (snapshot) {
        snapshot_->setGeometry(48, y + 22, inner, snapshot_->sizeHint().height());
        y += snapshotHeight;
    }
    y += free - free / 2;
    const QMargins room = continue_->room();
    continue_->setGeometry(QRect((w - 240) / 2, y, 240, 48).marginsAdded(room));
}

void OnboardingView::layoutStep2()
{
    if (!step2_) return;
    step2_->resize(size());
    const int inner = std::max(0, width() - 96);
    const int contentHeight = heightOf(step2Content_, inner);
    const int y = (height() - contentHeight) / 2 + int((1 - contentReveal_->value()) * 15);
    step2Content_->setGeometry(48, std::max(0, y), inner, contentHeight);
}

void OnboardingView::placePages()
{
    const double t = transition_->value();
    const int w = width();
    step1_->resize(size());
    step1_->move(int(-t * w), 0);
    step1Fade_->setOpacity(1 - t);
    step1Fade_->setEnabled(t > 0 && t < 1);
    step1_->setVisible(t < 1);
    if (step2_) {
        step2_->move(int((1 - t) * w), 0);
        layoutStep2();
        step2Fade_->setOpacity(std::clamp(t * contentReveal_->value(), 0.0, 1.0));
        step2Fade_->setEnabled(step2Fade_->opacity() < 1);
    }
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), DSAppearance::shared().colors().background());
}

}  // namespace tc
