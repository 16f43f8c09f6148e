#include "ui/design/security_section.h"

#include "core/l10n.h"
#include "ui/design/confirmation.h"
#include "ui/design/painting.h"
#include "ui/design/reveal.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace tc {
namespace {

// A plain button whose frame is a filled rounded rectangle; it can be unavailable (drawn faded, ignores
// clicks, explains why in its tooltip).
class FilledButton : public DSClickable {
public:
    FilledButton(ColorRole fill, std::function<void()> onTap, QWidget* parent)
        : DSClickable(parent), fill_(std::move(fill)), onTap_(std::move(onTap))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setUnavailable(const QString& reason)
    {
        unavailable_ = true;
        setAcceptsClicks(false);
        setCursor(Qt::ArrowCursor);
        setToolTip(plainToolTip(reason));
        setAccessibleDescription(reason);
    }
    bool isUnavailable() const { return unavailable_; }

protected:
    void activate() override
    {
        if (onTap_) onTap_();
    }
    std::optional<FrameSpec> frameFor(bool) const override
    {
        const QColor fill = fill_(colors());
        return FrameSpec{unavailable_ ? withOpacity(fill, 0.5) : fill, std::nullopt, 0, 6, {}};
    }

private:
    ColorRole fill_;
    std::function<void()> onTap_;
    bool unavailable_ = false;
};

class Separator : public DSWidget {
public:
    explicit Separator(QWidget* parent) : DSWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect().adjusted(40, 0, 0, 0), colors().border());
    }
};

QVBoxLayout* column(int spacing)
{
    auto* box = new QVBoxLayout();
    box->setSpacing(spacing);
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

}  // namespace

std::optional<QString> DSUrlOpening::unavailableReason(const std::optional<QString>& address) const
{
    return addressUnavailableReason(address);
}

void DSUrlOpening::open(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid()) return;
    QDesktopServices::openUrl(url);
}

DSUrlOpening& DSUrlOpening::standard()
{
    static DSUrlOpening opener;
    return opener;
}

ExpandableSecurityFeatureRow::ExpandableSecurityFeatureRow(const DSSecurityFeature& feature, bool isLast,
                                                           QWidget* parent)
    : DSWidget(parent), feature_(feature)
{
    const DSSecurityFeature f = feature;
    auto role = [f](QColor SecurityRowStyle::*member) -> ColorRole {
        return [f, member](const DSColors& c) { return securityRowStyle(f, c).*member; };
    };
    const SecurityRowStyle initial = securityRowStyle(f, DSColors());

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    // Collapsed line.
    line_ = new DSClickable(this);
    auto* row = new QHBoxLayout(line_);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* disc = new DSBox(role(&SecurityRowStyle::iconBackground), std::nullopt, -1, line_);
    disc->setFixedSize(36, 36);
    auto* discBox = new QHBoxLayout(disc);
    discBox->setContentsMargins(0, 0, 0, 0);
    discBox->addWidget(new DSSymbol(f.icon, 16, role(&SecurityRowStyle::iconColor), disc), 0, Qt::AlignCenter);
    row->addWidget(disc, 0, Qt::AlignVCenter);
    auto* names = column(2);
    names->addWidget(new DSText(f.humanName, DSFont::bodyMedium(), token(&DSColors::textPrimary), line_));
    auto* description = new DSText(f.humanDescription, DSFont::small(), token(&DSColors::textSecondary), line_);
    description->setMaxLines(1);
    description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(description);
    row->addLayout(names, 1);
    auto* state = new QHBoxLayout();
    state->setSpacing(4);
    state->addWidget(new DSSymbol(initial.stateSymbol, 12, role(&SecurityRowStyle::stateSymbolColor), line_), 0,
                     Qt::AlignVCenter);
    auto* stateLabel =
        new DSText(initial.stateLabel, DSFont::caption(), role(&SecurityRowStyle::statusIndicatorColor), line_);
    stateLabel->setSingleLine();
    state->addWidget(stateLabel, 0, Qt::AlignVCenter);
    row->addLayout(state);
    row->addSpacing(8 - row->spacing() + 0);
    chevron_ = new DSSymbol(QStringLiteral("chevron.down"), 10, token(&DSColors::textSecondary), line_);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    line_->setAccessibleName(f.humanName + QStringLiteral(", ") + f.humanDescription + QStringLiteral(", ") +
                             initial.stateLabel);
    connect(line_, &DSClickable::clicked, this, &ExpandableSecurityFeatureRow::toggle);
    box->addWidget(line_);

    // Expanded block.
    block_ = new QWidget(this);
    auto* blockBox = new QVBoxLayout(block_);
    blockBox->setContentsMargins(visualMargins(QGuiApplication::layoutDirection(), QMargins(48, 0, 16, 12)));
    blockBox->setSpacing(12);

    details_ = new DSBox(tokenAt(&DSColors::surfaceSecondary, 0.3), std::nullopt, 4, block_);
    auto* detailsBox = new QVBoxLayout(details_);
    detailsBox->setContentsMargins(8, 8, 8, 8);
    detailsBox->setSpacing(4);
    detailsBox->addWidget(
        new DSText(securityTechnicalLine(f), DSFont::monoCaption(), token(&DSColors::textPrimary), details_));
    if (f.lastUpdatedRelative) {
        auto* updated = column(2);
        auto* when = new QHBoxLayout();
        when->setSpacing(4);
        when->addWidget(new DSSymbol(QStringLiteral("clock"), 10, token(&DSColors::textSecondary), details_), 0,
                        Qt::AlignVCenter);
        when->addWidget(new DSText(L10n::format(QStringLiteral("ds.lastUpdated"), {L10n::Arg(*f.lastUpdatedRelative)}),
                                   DSFont::small(), token(&DSColors::textSecondary), details_),
                        1, Qt::AlignVCenter);
        updated->addLayout(when);
        detailsBox->addLayout(updated);
    }
    if (f.technicalNote)
        detailsBox->addWidget(new DSText(*f.technicalNote, DSFont::small(), token(&DSColors::textTertiary), details_));
    blockBox->addWidget(details_);

    if (initial.showsIssueBox) {
        issue_ = new DSBox([f](const DSColors& c) { return withOpacity(securityRowStyle(f, c).issueColor, 0.1); },
                           std::nullopt, 4, block_);
        auto* issueBox = new QVBoxLayout(issue_);
        issueBox->setContentsMargins(8, 8, 8, 8);
        issueBox->setSpacing(8);
        auto* top = new QHBoxLayout();
        top->setSpacing(8);
        top->addWidget(new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                    role(&SecurityRowStyle::issueColor), issue_),
                       0, Qt::AlignTop);
        auto* texts = column(2);
        texts->addWidget(
            new DSText(securityIssueTitle(f), DSFont::bodyMedium(), token(&DSColors::textPrimary), issue_));
        texts->addWidget(new DSText(securityIssueMessage(f.technicalName), DSFont::caption(),
                                    token(&DSColors::textSecondary), issue_));
        top->addLayout(texts, 1);
        issueBox->addLayout(top);

        if (const std::optional<QString> pane = securityActionSettingsPane(f)) {
            auto* button = new FilledButton(
                role(&SecurityRowStyle::issueColor), [pane] { DSNavigation::shared().requestSettings(*pane); }, issue_);
            auto* label = new QHBoxLayout(button);
            label->setContentsMargins(12, 8, 12, 8);
            label->setSpacing(4);
            label->addWidget(new DSSymbol(QStringLiteral("gear"), 12, fixedColor(DSColors::white()), button), 0,
                             Qt::AlignVCenter);
            const QString title = securityActionTitle(f.technicalName);
            label->addWidget(new DSText(title, DSFont::caption(), fixedColor(DSColors::white()), button), 0,
                             Qt::AlignVCenter);
            button->setAccessibleName(title);
            action_ = button;
            issueBox->addWidget(button, 0, Qt::AlignLeft);
        }
        blockBox->addWidget(issue_);
    }

    if (securityShowsNetworkLink(f)) {
        auto* link = new FilledButton(
            tokenAt(&DSColors::primary, 0.1),
            [] { DSNavigation::shared().requestSelection(QStringLiteral("network")); }, block_);
        auto* label = new QHBoxLayout(link);
        label->setContentsMargins(12, 8, 12, 8);
        label->setSpacing(4);
        label->addWidget(new DSSymbol(QStringLiteral("network"), 12, token(&DSColors::primary), link), 0,
                         Qt::AlignVCenter);
        const QString text = L10n::format(QStringLiteral("ds.viewInNetwork"), {});
        label->addWidget(new DSText(text, DSFont::caption(), token(&DSColors::primary), link), 0, Qt::AlignVCenter);
        label->addWidget(new DSSymbol(QStringLiteral("arrow.forward"), 10, token(&DSColors::primary), link), 0,
                         Qt::AlignVCenter);
        link->setAccessibleName(text);
        network_ = link;
        blockBox->addWidget(link, 0, Qt::AlignLeft);
    }
    reveal_ = new DSReveal(block_, this);
    animator_ = new DSRevealAnimator(200, false, this);
    animator_->setReveal(reveal_);
    box->addWidget(reveal_);

    if (!isLast) {
        separator_ = new Separator(this);
        box->addWidget(separator_);
    }
    setAccessibleName(line_->accessibleName());
}

QList<QWidget*> ExpandableSecurityFeatureRow::expandedParts() const
{
    QList<QWidget*> parts{details_};
    if (issue_) parts << issue_;
    if (network_) parts << network_;
    return parts;
}

bool ExpandableSecurityFeatureRow::isBlockShown() const { return !reveal_->isHidden(); }

void ExpandableSecurityFeatureRow::finishAnimations()
{
    DSWidget::finishAnimations();
    animator_->finish();
}

void ExpandableSecurityFeatureRow::setExpandAnimationDuration(int ms) { animator_->setDuration(ms); }

QVariantAnimation* ExpandableSecurityFeatureRow::expandAnimation() const { return animator_->animation(); }

void ExpandableSecurityFeatureRow::setExpanded(bool expanded, bool animated)
{
    if (expanded == expanded_) return;
    expanded_ = expanded;
    animator_->setOpen(expanded, animated && isVisible());
    chevron_->setSymbolName(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    emit expandedChanged(expanded);
}

DSSecuritySection::DSSecuritySection(const DSSecurityStatus& status, QWidget* parent)
    : DSWidget(parent), status_(status)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    build();
}

void DSSecuritySection::setStatus(const DSSecurityStatus& status)
{
    status_ = status;
    QSet<QString> ids;
    for (const auto& f : status_.features) ids.insert(f.id);
    expandedIds_.intersect(ids);
    build();
}

QStringList DSSecuritySection::groupTitles() const
{
    QStringList out;
    for (DSText* t : groupTitles_) out << t->displayedText();
    return out;
}

void DSSecuritySection::build()
{
    if (body_) {
        layout()->removeWidget(body_);
        delete body_;
    }
    rows_.clear();
    groupTitles_.clear();
    body_ = new QWidget(this);
    layout()->addWidget(body_);
    auto* box = new QVBoxLayout(body_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(16);

    const DSSecurityOverall overall = status_.overallStatus;
    auto status = [overall](double opacity) -> ColorRole {
        return [overall, opacity](const DSColors& c) {
            return withOpacity(securityHeaderStyle(overall, c).status, opacity);
        };
    };
    const SecurityHeaderStyle header = securityHeaderStyle(overall, colors());

    auto* card = new DSBox(token(&DSColors::surface), status(0.3), 8, body_);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 16, 16, 16);
    cardRow->setSpacing(12);
    auto* badge = new DSBox(status(0.15), std::nullopt, -1, card);
    badge->setFixedSize(48, 48);
    auto* badgeBox = new QHBoxLayout(badge);
    badgeBox->setContentsMargins(0, 0, 0, 0);
    badgeBox->addWidget(new DSSymbol(header.symbol, 24, status(1), badge), 0, Qt::AlignCenter);
    cardRow->addWidget(badge, 0, Qt::AlignVCenter);
    auto* texts = column(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    titleRow->addWidget(new DSText(header.title, DSFont::headline(), token(&DSColors::textPrimary), card), 0,
                        Qt::AlignVCenter);
    auto* dotCapsule = new DSBox(status(0.1), std::nullopt, -1, card);
    auto* dotBox = new QHBoxLayout(dotCapsule);
    dotBox->setContentsMargins(8, 4, 8, 4);
    dotBox->setSpacing(4);
    auto* dot = new DSBox(status(1), std::nullopt, -1, dotCapsule);
    dot->setFixedSize(6, 6);
    dotBox->addWidget(dot);
    dotCapsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titleRow->addWidget(dotCapsule, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(new DSText(status_.summaryText, DSFont::body(), token(&DSColors::textSecondary), card));
    texts->addWidget(new DSText(L10n::format(QStringLiteral("security.builtInFeatures"), {}), DSFont::small(),
                                token(&DSColors::textTertiary), card));
    cardRow->addLayout(texts, 1);
    card->setAccessibleName(header.title + QStringLiteral(", ") + status_.summaryText);
    box->addWidget(card);

    auto* groups = column(12);
    for (DSSecurityCategory category : {DSSecurityCategory::malwareProtection, DSSecurityCategory::systemProtection}) {
        const std::vector<DSSecurityFeature> features =
            category == DSSecurityCategory::malwareProtection ? status_.malwareFeatures() : status_.systemFeatures();
        if (features.empty()) continue;
        auto* group = column(8);
        auto* title = new DSText(securityGroupTitle(category), DSFont::small(), token(&DSColors::textSecondary), body_);
        title->setUpperCase(true, 0.5);
        groupTitles_ << title;
        group->addWidget(title);
        auto* rowsCard = new DSBox(token(&DSColors::surface), token(&DSColors::border), 8, body_);
        auto* rowsBox = new QVBoxLayout(rowsCard);
        rowsBox->setContentsMargins(0, 0, 0, 0);
        rowsBox->setSpacing(0);
        for (size_t i = 0; i < features.size(); ++i) {
            auto* row = new ExpandableSecurityFeatureRow(features[i], i + 1 == features.size(), rowsCard);
            if (expandedIds_.contains(features[i].id)) row->setExpanded(true);
            const QString id = features[i].id;
            connect(row, &ExpandableSecurityFeatureRow::expandedChanged, this, [this, id](bool expanded) {
                if (expanded)
                    expandedIds_.insert(id);
                else
                    expandedIds_.remove(id);
            });
            rows_ << row;
            rowsBox->addWidget(row);
        }
        group->addWidget(rowsCard);
        groups->addLayout(group);
    }
    box->addLayout(groups);
    setAccessibleName(header.title + QStringLiteral(", ") + status_.summaryText);
}

}  // namespace tc
