#include "ui/design/switch_control.h"

#include "ui/design/keyboard_focus.h"
#include "ui/design/painting.h"
#include "ui/design/style/appearance.h"
#include "ui/design/style/component_styles.h"
#include "ui/design/style/tokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

namespace tc {

DSSettingSwitch::DSSettingSwitch(bool small, QWidget* parent) : QAbstractButton(parent), small_(small)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setProperty(kFocusRingRadiusProperty, -1.0);  // the focus ring follows the capsule
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void DSSettingSwitch::setCheckedSilently(bool on)
{
    const QSignalBlocker block(this);
    setChecked(on);
    update();
}

QSize DSSettingSwitch::sizeHint() const { return small_ ? QSize(28, 16) : QSize(36, 20); }

void DSSettingSwitch::paintEvent(QPaintEvent*)
{
    const SwitchStyle style = switchStyle(DSAppearance::shared().scheme(), isChecked(), isEnabled());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track =
        QRectF(QPointF(0, 0), QSizeF(sizeHint())).translated(0, (height() - sizeHint().height()) / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(style.track);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(style.knob);
    // On sits at the trailing end: the right in a left-to-right layout, the left when mirrored.
    p.drawEllipse(visualRectF(layoutDirection(), track, QRectF(x, track.top() + 2, knob, knob)));
}

namespace {

class SegmentButton : public QAbstractButton {
public:
    SegmentButton(DSSegment segment, QWidget* parent) : QAbstractButton(parent), segment_(std::move(segment))
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const int w = segment_.symbol.isEmpty() ? fontMetrics().horizontalAdvance(segment_.text) + 16 : 28;
        return QSize(w, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const DSColors c = DSAppearance::shared().colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.surface());
            p.drawRoundedRect(r, 5, 5);
        }
        const QColor ink = isChecked() ? c.textPrimary() : c.textSecondary();
        if (!segment_.symbol.isEmpty()) {
            drawSymbol(p, segment_.symbol, r, 13, ink);
        } else {
            p.setPen(ink);
            p.setFont(DSFont::caption());
            p.drawText(r, Qt::AlignCenter, segment_.text);
        }
    }

private:
    DSSegment segment_;
};

}  // namespace

DSSettingSegments::DSSettingSegments(const std::vector<DSSegment>& segments, int width, QWidget* parent)
    : QFrame(parent), group_(new QButtonGroup(this)), width_(width)
{
    group_->setExclusive(true);
    setFixedWidth(width);
    setFixedHeight(26);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    connect(group_, &QButtonGroup::idClicked, this, &DSSettingSegments::selected);
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, qOverload<>(&QWidget::update));
    setSegments(segments);
}

void DSSettingSegments::setSegments(const std::vector<DSSegment>& segments)
{
    const int keep = currentIndex();
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        b->deleteLater();
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        auto* b = new SegmentButton(segments[i], this);
        b->setObjectName(QStringLiteral("segment%1").arg(i));
        group_->addButton(b, int(i));
        layout()->addWidget(b);
    }
    if (keep >= 0 && keep < int(segments.size())) setCurrentIndexSilently(keep);
}

int DSSettingSegments::count() const { return int(group_->buttons().size()); }

int DSSettingSegments::currentIndex() const { return group_->checkedId(); }

void DSSettingSegments::setCurrentIndexSilently(int index)
{
    if (QAbstractButton* b = group_->button(index)) {
        const QSignalBlocker block(group_);
        b->setChecked(true);
    }
    update();
}

QAbstractButton* DSSettingSegments::button(int index) const { return group_->button(index); }

void DSSettingSegments::paintEvent(QPaintEvent*)
{
    const DSColors c = DSAppearance::shared().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border(), 1));
    p.setBrush(c.surfaceSecondary());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace tc
