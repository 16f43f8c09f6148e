#pragma once

#include "ui/design/primitives.h"
#include "ui/design/style/action_models.h"

namespace tc {

// A small tag in the tier's tint with the tier's symbol and, in the full form, its name.
class DSSafetyBadge : public DSWidget {
    Q_OBJECT
public:
    DSSafetyBadge(DSSafetyTier tier, bool compact, QWidget* parent = nullptr);
    DSSafetyTier tier() const { return tier_; }
    // Shows another tier in place.
    void setTier(DSSafetyTier tier);
    bool isCompact() const { return compact_; }
    // The label drawn (empty in the compact form).
    QString label() const;
    SafetyTierInfo info() const { return safetyTierInfo(tier_, colors()); }
    SafetyBadgeMetrics metrics() const { return safetyBadgeMetrics(compact_, scheme()); }
    // What the label and the symbol are drawn in: the tint, or a shade of it that reads on the badge's fill.
    QColor labelInk() const;
    QColor symbolInk() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DSSafetyTier tier_;
    bool compact_;
};

// The bordered panel that explains the three tiers.
class DSSafetyLegend : public DSWidget {
    Q_OBJECT
public:
    explicit DSSafetyLegend(QWidget* parent = nullptr);
    const std::vector<DSSafetyBadge*>& badges() const { return badges_; }

protected:
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    std::vector<DSSafetyBadge*> badges_;
};

}  // namespace tc
