#include "ui/screens/onboarding/onboarding_model.h"

#include "core/l10n.h"
#include "platform/clock.h"

namespace tc::onboarding {

using std::chrono::milliseconds;

milliseconds blockDelay(int block) { return milliseconds(450 + 60 * (block - 1)); }

const std::vector<RevealStep>& revealTimetable()
{
    static const std::vector<RevealStep> table = {
        {milliseconds(0), Change::showHeader, animationFor(Change::showHeader)},
        {milliseconds(250), Change::revealBlock0, animationFor(Change::revealBlock0)},
        {blockDelay(1), Change::revealBlock1, animationFor(Change::revealBlock1)},
        {blockDelay(2), Change::revealBlock2, animationFor(Change::revealBlock2)},
        {blockDelay(3), Change::revealBlock3, animationFor(Change::revealBlock3)},
        {milliseconds(700), Change::showCTA, animationFor(Change::showCTA)},
        {milliseconds(1700), Change::ctaBreathing, animationFor(Change::ctaBreathing)},
    };
    return table;
}

Animation animationFor(Change change)
{
    switch (change) {
    case Change::showHeader: return {Curve::easeOut, 400};
    case Change::revealBlock0: return {Curve::easeOut, 500};  // spring, response 0.5
    case Change::revealBlock1:
    case Change::revealBlock2:
    case Change::revealBlock3: return {Curve::easeOut, 400};  // spring, response 0.4
    case Change::showCTA: return {Curve::easeOut, 350};
    case Change::ctaBreathing: return {};  // the button's own animation
    case Change::showAccessStep: return {Curve::easeInOut, 400};
    case Change::showStep2: return {Curve::easeOut, 400};
    }
    return {};
}

namespace {

bool setFlag(bool& flag)
{
    if (flag) return false;
    flag = true;
    return true;
}

}  // namespace

bool apply(OnboardingState& state, Change change)
{
    switch (change) {
    case Change::showHeader: return setFlag(state.showHeader);
    case Change::revealBlock0:
    case Change::revealBlock1:
    case Change::revealBlock2:
    case Change::revealBlock3: return state.animatedBlocks.insert(int(change) - int(Change::revealBlock0)).second;
    case Change::showCTA: return setFlag(state.showCTA);
    case Change::ctaBreathing: return setFlag(state.ctaBreathing);
    case Change::showAccessStep:
        if (state.currentStep == 1) return false;
        state.currentStep = 1;
        return true;
    case Change::showStep2: return setFlag(state.showStep2);
    }
    return false;
}

void setHoveringCTA(OnboardingState& state, bool inside)
{
    state.isHoveringCTA = inside;
    if (inside) state.ctaBreathing = false;
}

double ctaScale(const OnboardingState& state)
{
    if (state.isHoveringCTA) return 1.03;
    return state.ctaBreathing ? 1.015 : 1.0;
}

qint64 snapshotFreeGB(qint64 bytes) { return bytes > 0 ? bytes / 1'000'000'000 : 0; }

bool showsSnapshotLine(const OnboardingState& state) { return state.snapshotApps > 0; }

QString snapshotText(const OnboardingState& state)
{
    return L10n::format(QStringLiteral("onboarding.snapshot"),
                        {L10n::arg(state.snapshotApps), L10n::arg(state.snapshotFreeGB)});
}

void applySnapshot(OnboardingState& state, const MachineSnapshot& snapshot)
{
    state.snapshotApps = snapshot.regularApps;
    if (snapshot.availableBytes) state.snapshotFreeGB = snapshotFreeGB(*snapshot.availableBytes);
}

std::vector<DateWrite> completionWrites(bool hasFirstLaunchDate, const QDateTime& now)
{
    std::vector<DateWrite> writes;
    if (!hasFirstLaunchDate) writes.push_back({QString::fromLatin1(kFirstLaunchDateKey), now});
    writes.push_back({QString::fromLatin1(kOnboardingCompletedDateKey), now});
    return writes;
}

OnboardingFlow::OnboardingFlow(Clock& clock, Listener onChange)
    : clock_(clock), state_(std::make_shared<OnboardingState>()),
      listener_(std::make_shared<Listener>(std::move(onChange)))
{}

OnboardingFlow::~OnboardingFlow() = default;

void OnboardingFlow::change(Change c)
{
    if (apply(*state_, c) && *listener_) (*listener_)(c, animationFor(c));
}

void OnboardingFlow::scheduleChange(milliseconds delay, Change c)
{
    // The timer holds only weak references: a step that falls due after the flow is gone does nothing.
    std::weak_ptr<OnboardingState> state = state_;
    std::weak_ptr<Listener> listener = listener_;
    clock_.schedule(delay, [state, listener, c] {
        const auto s = state.lock();
        const auto l = listener.lock();
        if (!s || !l) return;
        if (apply(*s, c) && *l) (*l)(c, animationFor(c));
    });
}

void OnboardingFlow::appear()
{
    for (const RevealStep& step : revealTimetable()) {
        if (step.delay.count() == 0)
            change(step.change);
        else
            scheduleChange(step.delay, step.change);
    }
}

void OnboardingFlow::showAccessStep()
{
    change(Change::showAccessStep);
    scheduleChange(milliseconds(200), Change::showStep2);
}

}  // namespace tc::onboarding
