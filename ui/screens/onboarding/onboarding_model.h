#pragma once

// What the first-launch guide does, worked out without widgets: the reveal timetable of step 1, the step
// state and what each change does to it, the machine snapshot's arithmetic and line, the continue button's
// scale and what ending the guide stores. `OnboardingFlow` runs the timetable on an injected Clock.

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tc {

class Clock;

namespace onboarding {

// The user-defaults keys the guide writes when it ends.
inline constexpr const char* kFirstLaunchDateKey = "firstLaunchDate";
inline constexpr const char* kOnboardingCompletedDateKey = "onboardingCompletedDate";

// The view state of the guide. Starts as the screen is made.
struct OnboardingState {
    int currentStep = 0;           // 0: step 1, otherwise step 2
    std::set<int> animatedBlocks;  // 0 hero, 1 free space, 2 smart fixes, 3 private
    bool showHeader = false;
    bool showCTA = false;
    bool isHoveringCTA = false;
    bool ctaBreathing = false;
    bool showStep2 = false;
    int snapshotApps = 0;
    qint64 snapshotFreeGB = 0;
};

// One change of the state that the timetable or a button makes.
enum class Change {
    showHeader,
    revealBlock0,
    revealBlock1,
    revealBlock2,
    revealBlock3,
    showCTA,
    ctaBreathing,
    showAccessStep,  // currentStep becomes 1
    showStep2,
};

// How a change is animated: an ease-out curve (springs are approximated by an ease-out over their
// response time), an ease-in-out curve, or none of its own.
enum class Curve { none, easeOut, easeInOut };
struct Animation {
    Curve curve = Curve::none;
    int durationMs = 0;
    bool operator==(const Animation&) const = default;
};

struct RevealStep {
    std::chrono::milliseconds delay;
    Change change;
    Animation animation;
};

// The delay of gradient card `block` (1...3): 0.45 s + 0.06 s x (block - 1).
std::chrono::milliseconds blockDelay(int block);

// The reveal timetable of step 1, every delay measured from the moment the screen comes into view:
// header at once, hero card 0.25, cards 0.45 / 0.51 / 0.57, button and snapshot line 0.7, breathing 1.7.
const std::vector<RevealStep>& revealTimetable();

// The animation of each change (the timetable's, and 0.4 s ease-in-out / ease-out for the step switch
// and step 2's content).
Animation animationFor(Change change);

// Applies a change; answers whether the state changed (a block already revealed, a flag already set).
bool apply(OnboardingState& state, Change change);

// Pointer over the continue button or not: entering also stops the breathing for good.
void setHoveringCTA(OnboardingState& state, bool inside);

// The continue button's scale: 1.03 hovered, else 1.015 while breathing, else 1.0.
double ctaScale(const OnboardingState& state);

// Free space in whole decimal gigabytes (10^9 bytes), rounded down; 0 for a negative figure.
qint64 snapshotFreeGB(qint64 bytes);

// The snapshot line exists only while applications were counted (count above 0).
bool showsSnapshotLine(const OnboardingState& state);
// "onboarding.snapshot" with the count and the free gigabytes.
QString snapshotText(const OnboardingState& state);

// What the machine snapshot read: the number of running applications with the regular activation
// policy, the home volume's available bytes (none when the query failed) and whether the home folder can be listed.
struct MachineSnapshot {
    int regularApps = 0;
    std::optional<qint64> availableBytes;
    std::optional<bool> homeReadable;  // whether the home folder can be listed; none when not asked
};
// Applies a snapshot: the count always, the free space only when it was read.
void applySnapshot(OnboardingState& state, const MachineSnapshot& snapshot);

// One value the skip button stores.
struct DateWrite {
    QString key;
    QDateTime value;
    bool operator==(const DateWrite&) const = default;
};
// What ending the guide stores: "firstLaunchDate" only when it holds nothing yet (the first launch keeps
// its date), and the time of the press under "onboardingCompletedDate".
std::vector<DateWrite> completionWrites(bool hasFirstLaunchDate, const QDateTime& now);

// Runs the guide's timed steps on a clock. The steps scheduled are never withdrawn; once the flow is gone
// they do nothing. `onChange` hears every change that altered the state, with its animation.
class OnboardingFlow {
public:
    using Listener = std::function<void(Change change, Animation animation)>;
    OnboardingFlow(Clock& clock, Listener onChange);
    ~OnboardingFlow();

    const OnboardingState& state() const { return *state_; }
    OnboardingState& mutableState() { return *state_; }

    // The screen came into view: the header at once, the rest of the timetable scheduled.
    void appear();
    // The continue button: step 2 at once (0.4 s ease-in-out), its content 0.2 s later (0.4 s ease-out).
    void showAccessStep();

private:
    void change(Change change);
    void scheduleChange(std::chrono::milliseconds delay, Change change);

    Clock& clock_;
    std::shared_ptr<OnboardingState> state_;
    std::shared_ptr<Listener> listener_;
};

}  // namespace onboarding
}  // namespace tc
