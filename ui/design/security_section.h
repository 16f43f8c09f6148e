#pragma once

#include "ui/design/primitives.h"
#include "ui/design/style/security_models.h"

#include <QSet>

#include <functional>

class QVariantAnimation;

namespace tc {

class DSReveal;
class DSRevealAnimator;

// Opens addresses for the security rows. The default refuses the other platform's settings-pane
// addresses and a missing address (with a reason the row shows as tooltip) and hands others to the
// desktop's URL handler.
class DSUrlOpening {
public:
    virtual ~DSUrlOpening() = default;
    virtual std::optional<QString> unavailableReason(const std::optional<QString>& address) const;
    virtual void open(const QString& address);
    static DSUrlOpening& standard();
};

// One protection as a row: collapsed line (icon, name, description, state, chevron); a click expands it
// into details, the issue box of an inactive feature and, for the firewall, a link to the network screen.
// A click opens or closes that block over 0.2 s, fading it while it slides from or to the top edge.
class ExpandableSecurityFeatureRow : public DSWidget {
    Q_OBJECT
public:
    ExpandableSecurityFeatureRow(const DSSecurityFeature& feature, bool isLast, QWidget* parent = nullptr);

    const DSSecurityFeature& feature() const { return feature_; }
    bool isExpanded() const { return expanded_; }
    // Opens or closes the expanded block; `animated` (a click) runs the block's animation while the row
    // is on screen, otherwise the block shows or hides at once. The chevron switches at once.
    void setExpanded(bool expanded, bool animated = false);
    void toggle() { setExpanded(!expanded_, true); }
    // True while the expanded block is on screen (a closing block counts until its animation ends).
    bool isBlockShown() const;
    void finishAnimations() override;
    // The duration of the block's animation in ms (200 by default; 0 switches at once).
    void setExpandAnimationDuration(int ms);
    // The block's open/close animation and its container (for tests).
    QVariantAnimation* expandAnimation() const;
    DSReveal* blockReveal() const { return reveal_; }
    SecurityRowStyle style() const { return securityRowStyle(feature_, colors()); }

    DSClickable* line() const { return line_; }
    DSSymbol* chevron() const { return chevron_; }
    QWidget* detailsBox() const { return details_; }
    QWidget* issueBox() const { return issue_; }           // nullptr unless inactive
    DSClickable* actionButton() const { return action_; }  // nullptr unless inactive
    DSClickable* networkLink() const { return network_; }  // nullptr unless firewall
    QWidget* separator() const { return separator_; }      // nullptr for the last row
    // The children of the expanded block in order (for tests).
    QList<QWidget*> expandedParts() const;

signals:
    void expandedChanged(bool expanded);

private:
    DSSecurityFeature feature_;
    bool expanded_ = false;
    DSClickable* line_;
    DSSymbol* chevron_;
    QWidget* block_;
    DSReveal* reveal_;
    DSRevealAnimator* animator_;
    QWidget* details_;
    QWidget* issue_ = nullptr;
    DSClickable* action_ = nullptr;
    DSClickable* network_ = nullptr;
    QWidget* separator_ = nullptr;
};

// The security status: a header card with the overall verdict, then the protections in two groups of
// expandable rows. Rows keep their expansion across setStatus() while their feature id stays.
class DSSecuritySection : public DSWidget {
    Q_OBJECT
public:
    explicit DSSecuritySection(const DSSecurityStatus& status, QWidget* parent = nullptr);
    void setStatus(const DSSecurityStatus& status);

    SecurityHeaderStyle headerStyle() const { return securityHeaderStyle(status_.overallStatus, colors()); }
    const QList<ExpandableSecurityFeatureRow*>& rows() const { return rows_; }
    QStringList groupTitles() const;  // as displayed (upper case)

private:
    void build();

    DSSecurityStatus status_;
    QWidget* body_ = nullptr;
    QList<ExpandableSecurityFeatureRow*> rows_;
    QList<DSText*> groupTitles_;
    QSet<QString> expandedIds_;
};

}  // namespace tc
