#pragma once

// Signal card, its row, and the statistic card with its two badges.

#include "ui/design/badge.h"
#include "ui/design/primitives.h"
#include "ui/design/style/component_styles.h"

#include <functional>
#include <optional>

class QVariantAnimation;

namespace tc {

// One health signal: symbol and title, state badge, metric and a two-line description. The whole card is
// one click target; an emphasised card takes on its state colour.
class DSSignalCard : public DSClickable {
    Q_OBJECT
public:
    DSSignalCard(const QString& icon, const QString& title, const QString& stateLabel, DSSignalStateLevel stateLevel,
                 const QString& metric, const QString& description, bool isEmphasized, std::function<void()> onTap = {},
                 QWidget* parent = nullptr);

    bool isEmphasized() const { return emphasized_; }
    void setEmphasized(bool emphasized);
    DSBadge* badge() const { return badge_; }
    DSText* descriptionLabel() const { return description_; }
    // The style in force, without animation (emphasis wins over hover).
    SignalCardStyle style() const { return signalCardStyle(level_, scheme(), isHovered(), emphasized_); }
    void finishAnimations() override;

protected:
    void activate() override;
    std::optional<FrameSpec> frameFor(bool hovered) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    FrameSpec frameOf(bool hovered, bool emphasized) const;

    DSSignalStateLevel level_;
    bool emphasized_;
    std::function<void()> onTap_;
    DSBadge* badge_;
    DSText* description_;
    double emphasisProgress_;
    QVariantAnimation* emphasisAnimation_;
};

// Lays signal cards side by side, 12 apart; each takes an equal share of the width.
class DSSignalCardRow : public QWidget {
    Q_OBJECT
public:
    explicit DSSignalCardRow(const QList<QWidget*>& content, QWidget* parent = nullptr);
};

// A small symbol-and-text badge in one colour, no fill (the trend and baseline badges).
class DSSmallBadge : public DSWidget {
    Q_OBJECT
public:
    using Content = std::function<SmallBadgeContent(const DSColors&)>;
    explicit DSSmallBadge(Content content, QWidget* parent = nullptr);
    SmallBadgeContent content() const { return content_(colors()); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content content_;
};

// The trend badge (arrow and text) and the baseline badge (fixed English text) of the statistic card.
DSSmallBadge* makeTrendBadge(const Trend& trend, QWidget* parent = nullptr);
DSSmallBadge* makeBaselineBadge(BaselineIndicator indicator, QWidget* parent = nullptr);

// One measured quantity: title, optional trend badge, optional status-coloured symbol, value, and either the
// baseline badge or the subtitle.
class DSStatCard : public DSWidget {
    Q_OBJECT
public:
    DSStatCard(const QString& title, const QString& value, const std::optional<QString>& subtitle = std::nullopt,
               const std::optional<Trend>& trend = std::nullopt, const std::optional<QString>& icon = std::nullopt,
               StatusType status = StatusType::neutral, const std::optional<BaselineIndicator>& baseline = std::nullopt,
               QWidget* parent = nullptr);

    StatFooter footer() const { return footer_; }
    DSText* subtitleLabel() const { return subtitle_; }  // nullptr unless the footer is the subtitle
    DSSymbol* symbol() const { return symbol_; }         // nullptr without icon

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    StatFooter footer_;
    DSText* subtitle_ = nullptr;
    DSSymbol* symbol_ = nullptr;
};

}  // namespace tc
