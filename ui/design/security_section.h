#pragma once

#include "ui/design/primitives.h"
#include "ui/design/style/security_models.h"

#include <QSet>

#include <functional>

namespace tc {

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
class ExpandableSecurityFeatureRow : public DSWidget {
    Q_OBJECT
public:
    ExpandableSecurityFeatureRow(const DSSecurityFeature& feature, bool isLast, DSUrlOpening* opener = nullptr,
                                 QWidget* parent = nullptr);

    const DSSecurityFeature& feature() const { return feature_; }
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!expanded_); }
    SecurityRowStyle style() const { return securityRowStyle(feature_, colors()); }

    DSClickable* line() const { return line_; }
    DSSymbol* chevron() const { return chevron_; }
    QWidget* detailsBox() const { return details_; }
    QWidget* issueBox() const { return issue_; }              // nullptr unless inactive
    DSClickable* actionButton() const { return action_; }     // nullptr unless inactive
    DSClickable* networkLink() const { return network_; }     // nullptr unless firewall
    QWidget* separator() const { return separator_; }         // nullptr for the last row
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
    explicit DSSecuritySection(const DSSecurityStatus& status, DSUrlOpening* opener = nullptr,
                               QWidget* parent = nullptr);
    void setStatus(const DSSecurityStatus& status);

    SecurityHeaderStyle headerStyle() const { return securityHeaderStyle(status_.overallStatus, colors()); }
    const QList<ExpandableSecurityFeatureRow*>& rows() const { return rows_; }
    QStringList groupTitles() const;  // as displayed (upper case)

private:
    void build();

    DSSecurityStatus status_;
    DSUrlOpening* opener_;
    QWidget* body_ = nullptr;
    QList<ExpandableSecurityFeatureRow*> rows_;
    QList<DSText*> groupTitles_;
    QSet<QString> expandedIds_;
};

}  // namespace tc
