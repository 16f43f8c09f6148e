#pragma once

// The startup screen: header, the uptime card (uptime, login items, agents), the login items, the agents
// with the All/User/System filter, and the recommendations. Lists update in place by id.

#include "ui/screens/common/screen_frame.h"
#include "ui/screens/startup/startup_model.h"

#include <memory>

namespace tc {

class AppIconCache;
class DSButton;
class DSSegmentedControl;
class DSUrlOpening;
struct ScreenEnvironment;

// The impact of a login item as a capsule.
class ImpactBadge : public DSWidget {
    Q_OBJECT
public:
    explicit ImpactBadge(QWidget* parent = nullptr);
    void setImpact(startup::StartupImpact impact);
    DSText* label() const { return text_; }

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    DSText* text_;
    startup::StartupImpact impact_ = startup::StartupImpact::unknown;
};

class LoginItemRow : public QWidget {
    Q_OBJECT
public:
    LoginItemRow(AppIconCache* icons, QWidget* parent = nullptr);
    void fill(const startup::LoginItem& item, bool isLast);
    DSText* stateLabel() const { return state_; }
    ImpactBadge* badge() const { return badge_; }

private:
    AppIconCache* icons_;
    class ItemIcon* icon_;
    DSText* name_;
    DSText* path_;
    ImpactBadge* badge_;
    DSText* state_;
    QWidget* divider_;
};

class LaunchAgentRow : public QWidget {
    Q_OBJECT
public:
    explicit LaunchAgentRow(QWidget* parent = nullptr);
    void fill(const startup::LaunchAgent& agent, bool isLast);
    DSSymbol* kindSymbol() const { return kind_; }
    QWidget* runsAtBoot() const { return runsAtBoot_; }
    ScreenBox* runningDot() const { return dot_; }

private:
    DSSymbol* kind_;
    DSText* label_;
    DSText* detail_;
    QWidget* runsAtBoot_;
    ScreenBox* dot_;
    QWidget* divider_;
};

class RecommendationCard : public ScreenBox {
    Q_OBJECT
public:
    explicit RecommendationCard(QWidget* parent = nullptr);
    void fill(const startup::StartupRecommendation& recommendation, DSUrlOpening* opener);
    DSButton* actionButton() const { return action_; }

private:
    DSSymbol* icon_;
    DSText* title_;
    DSText* description_;
    QHBoxLayout* actionHolder_;
    DSButton* action_ = nullptr;
};

class StartupView : public ScreenPage {
    Q_OBJECT
public:
    StartupView(const ScreenEnvironment& env, QWidget* parent = nullptr);
    startup::StartupViewModel* model() const { return model_; }

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader(const ScreenEnvironment& env);
    QWidget* makeUptimeCard();
    QWidget* makeLoginItems();
    QWidget* makeAgents();
    QWidget* makeRecommendations();

    DSUrlOpening* opener_;
    startup::StartupViewModel* model_;
    AppIconCache* icons_;
    bool loaded_ = false;

    DSText* uptime_ = nullptr;
    DSText* loginCount_ = nullptr;
    DSText* agentCount_ = nullptr;
    QWidget* loginEmpty_ = nullptr;
    QWidget* loginList_ = nullptr;
    std::unique_ptr<KeyedRows<QString, LoginItemRow>> loginRows_;
    DSSegmentedControl* filter_ = nullptr;
    QWidget* agentEmpty_ = nullptr;
    QWidget* agentList_ = nullptr;
    std::unique_ptr<KeyedRows<QString, LaunchAgentRow>> agentRows_;
    QWidget* recommendations_ = nullptr;
    std::unique_ptr<KeyedRows<QString, RecommendationCard>> recommendationRows_;
};

}  // namespace tc
