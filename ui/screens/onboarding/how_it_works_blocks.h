#pragma once

// The how-it-works explainer's building blocks: the collapsible section card and the cards and rows its
// sections are made of. Each is built from what it shows (texts already looked up, symbol names, colours)
// and recolours itself with the appearance; none keeps state of its own beyond what it was given.

#include "ui/screens/common/screen_frame.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tc {

class DSSymbol;
class DSText;

namespace howitworks {

// A section card: header (tinted badge, title, chevron) and, while expanded, the content the builder makes.
// Activating the header calls `toggle` only; the caller decides and calls setExpanded. A collapsed section
// never calls the builder; collapsing drops the content, expanding builds it anew.
class ExpandableSection : public ScreenBox {
    Q_OBJECT
public:
    ExpandableSection(const QString& title, const QString& icon, ColorRole iconColor, std::function<void()> toggle,
                      std::function<QWidget*(QWidget* parent)> content, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // Drops the content and builds it again (while expanded).
    void rebuildContent();
    QWidget* content() const { return content_; }
    ScreenBox* header() const { return header_; }
    DSSymbol* chevron() const { return chevron_; }
    int builds() const { return builds_; }

private:
    ScreenBox* header_;
    DSSymbol* chevron_;
    std::function<QWidget*(QWidget*)> makeContent_;
    QWidget* content_ = nullptr;
    QBoxLayout* box_;
    bool expanded_ = false;
    int builds_ = 0;
};

QWidget* makePrivacyFeatureCard(const QString& icon, const QString& title, const QString& description, QWidget* parent);
// Title row with the threshold pill ("howItWorks.metrics.threshold" with `threshold`), then source, formula
// and interval under their captions.
QWidget* makeMetricCard(const QString& title, const QString& icon, const QString& source, const QString& formula,
                        const QString& interval, const QString& threshold, QWidget* parent);
QWidget* makeStorageItemRow(const QString& text, const QString& icon, bool isProtected, QWidget* parent);
QWidget* makeBaselineStep(const QString& number, const QString& text, QWidget* parent);
// `color` is taken as given (the token's value when the content is built).
QWidget* makeThresholdBadge(const QString& label, const QString& description, const QColor& color, QWidget* parent);
QWidget* makeLANFeature(const QString& icon, const QString& text, bool isPositive, QWidget* parent);
// An 80 wide metric column, then one equal column per value.
QWidget* makeThresholdTableRow(const QString& metric, const QStringList& values, QWidget* parent);
QWidget* makeProfileFeature(const QString& icon, const QString& title, QWidget* parent);
QWidget* makeMessageBubble(const QString& profile, const QString& icon, const QString& message, QWidget* parent);

// The padding, width and spacing the table's header row shares with its value rows.
inline constexpr int kThresholdMetricWidth = 80;
QHBoxLayout* makeThresholdRowLayout();

}  // namespace howitworks
}  // namespace tc
