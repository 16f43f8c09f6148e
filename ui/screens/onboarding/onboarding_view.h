#pragma once

// The first-launch guide, shown over the whole window until the user ends it. Step 1 presents the
// application (header, hero card, three feature cards, the machine snapshot and the continue button, revealed
// by the timetable of `OnboardingFlow` on the environment's clock); step 2 asks for access to all files and
// offers the way out, or, where the system has no such gate (Linux), says access is granted and its button ends
// the guide. Ending the guide stores the dates (through the environment's writer) and calls `onFinish`, which sets
// the shell's flag.

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/onboarding/onboarding_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace tc {

class DSText;
class DSUrlOpening;

namespace onboarding {
class GradientButton;
class GradientCard;
class OnboardingHeader;
class SnapshotLine;
class Tween;
}  // namespace onboarding

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    // Reads the machine snapshot (blocks; called off the UI thread).
    using SnapshotReader = std::function<onboarding::MachineSnapshot()>;

    OnboardingView(const ScreenEnvironment& env, std::function<void()> onFinish, QWidget* parent = nullptr);
    ~OnboardingView() override;

    // Replaces the machine's reader (tests, screenshots); takes effect at the next appearance.
    void setSnapshotReader(SnapshotReader reader) { reader_ = std::move(reader); }
    // The machine's reader: regular running applications of `workspace` and the free space of `home`.
    static SnapshotReader machineReader(const Workspace* workspace, const QString& home);

    const onboarding::OnboardingState& state() const { return flow_.state(); }

    // The continue button's action and the skip button's.
    void showAccessStep();
    void completeOnboarding();

    // Jumps every running animation to its end (screenshots).
    void finishAnimations();

    onboarding::OnboardingHeader* header() const { return header_; }
    onboarding::GradientCard* card(int block) const;
    onboarding::SnapshotLine* snapshotLine() const { return snapshot_; }
    onboarding::GradientButton* continueButton() const { return continue_; }
    onboarding::GradientButton* openSettingsButton() const { return openSettings_; }
    QWidget* skipButton() const { return skip_; }
    // Whether step 2 says access is granted (the system has no access gate for files to open).
    bool accessGranted() const { return accessGranted_; }
    QWidget* step1() const { return step1_; }
    QWidget* step2() const { return step2_; }
    QWidget* step2Content() const { return step2Content_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildStep1();
    void buildStep2();
    void layoutStep1();
    void layoutStep2();
    void placePages();
    void takeMachineSnapshot();
    void rebuildStep2();
    void applyState(onboarding::Change change, onboarding::Animation animation);
    void hoverContinue(bool inside);

    ScreenEnvironment env_;
    std::function<void()> onFinish_;
    QString home_;
    SnapshotReader reader_;
    onboarding::OnboardingFlow flow_;
    quint64 snapshotGeneration_ = 0;

    QWidget* step1_ = nullptr;
    onboarding::OnboardingHeader* header_ = nullptr;
    std::vector<onboarding::GradientCard*> cards_;
    onboarding::SnapshotLine* snapshot_ = nullptr;
    onboarding::GradientButton* continue_ = nullptr;

    QWidget* step2_ = nullptr;
    QWidget* step2Content_ = nullptr;
    QGraphicsOpacityEffect* step2Fade_ = nullptr;
    onboarding::GradientButton* openSettings_ = nullptr;
    QWidget* skip_ = nullptr;
    bool accessGranted_ = false;
    bool homeUnreadable_ = false;       // no access gate, and the home folder cannot be listed
    std::optional<bool> homeReadable_;  // from the latest machine snapshot

    QGraphicsOpacityEffect* step1Fade_ = nullptr;
    QGraphicsOpacityEffect* step2PageFade_ = nullptr;
    onboarding::Tween* transition_ = nullptr;     // 0: step 1 shown, 1: step 2 shown
    onboarding::Tween* contentReveal_ = nullptr;  // step 2's content
};

}  // namespace tc
