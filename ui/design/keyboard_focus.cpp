#include "ui/design/keyboard_focus.h"

#include "ui/design/ds_widget.h"
#include "ui/design/painting.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace tc {

namespace {

constexpr int kRingWidth = 2;
constexpr int kRingGap = 1;                         // between the control and the ring
constexpr int kRingOutset = kRingWidth + kRingGap;  // how far the ring reaches outside the control

DSKeyboardFocus* gRing = nullptr;

bool takesText(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w)) return !static_cast<const QLineEdit*>(w)->isReadOnly();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(w)) return !edit->isReadOnly();
    if (auto* edit = qobject_cast<const QTextEdit*>(w)) return !edit->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox*>(w)) return true;
    if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    return false;
}

// The widget whose outline the ring follows: a control that is another's focus proxy (the field inside a spin
// box or an editable combo box) is drawn around the outer control.
QWidget* ringControl(QWidget* focused)
{
    QWidget* control = focused;
    for (QWidget* p = focused->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (p->focusProxy() == control)
            control = p;
        else
            break;
    }
    return control;
}

// The overlay: a sibling above the control that paints the outline and lets every click through.
class RingOverlay : public QWidget {
public:
    explicit RingOverlay(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, qOverload<>(&QWidget::update));
    }

    void setOutline(const QRectF& ring, double radius)
    {
        ring_ = ring;
        radius_ = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const DSColors c = DSAppearance::shared().colors();
        const double half = kRingWidth / 2.0;
        const QRectF line = ring_.adjusted(half, half, -half, -half);
        const double r = radius_ < 0 ? line.height() / 2.0 : std::max(0.0, radius_ + kRingGap + half);
        QPen pen(c.primary(), kRingWidth);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedRectPath(line, r));
    }

private:
    QRectF ring_;
    double radius_ = 6;
};

void collectInLayoutOrder(QWidget* widget, QWidget* root, QList<QWidget*>& out);

void collectLayout(QLayout* layout, QWidget* root, QList<QWidget*>& seen, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            seen.push_back(w);
            collectInLayoutOrder(w, root, out);
        } else if (QLayout* inner = item->layout()) {
            collectLayout(inner, root, seen, out);
        }
    }
}

void collectInLayoutOrder(QWidget* widget, QWidget* root, QList<QWidget*>& out)
{
    if (widget != root && (widget->isWindow() || !widget->isVisibleTo(root))) return;
    if (widget != root && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
        out.push_back(widget);
    QList<QWidget*> seen;
    if (QLayout* layout = widget->layout()) collectLayout(layout, root, seen, out);
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !seen.contains(w)) collectInLayoutOrder(w, root, out);
    }
}

// Scrolls every scroll area around `w` so that it shows.
void revealInScrollAreas(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w);
    }
}

// The dialog that keeps `window` from input now: the topmost modal one shown, when it blocks `window` (every window
// for an application-modal one, its parent's window for a window-modal one).
QWidget* blockingDialog(const QWidget* window)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == window || !modal->isVisible()) return nullptr;
    if (modal->windowModality() == Qt::ApplicationModal) return modal;
    const QWidget* parent = modal->parentWidget();
    return parent && parent->window() == window ? modal : nullptr;
}

// Raises and activates a dialog shown, and puts the focus in it when it has none there yet (the control it chose
// itself, Cancel in a question, keeps it).
void takeFocus(QWidget* dialog)
{
    if (!dialog->isVisible()) return;
    if (blockingDialog(dialog)) return;  // a question shown over it has the focus
    dialog->raise();
    dialog->activateWindow();
    if (dialog->focusWidget()) return;
    for (QWidget* next = dialog->nextInFocusChain(); next && next != dialog; next = next->nextInFocusChain()) {
        if (dialog->isAncestorOf(next) && next->isVisibleTo(dialog) && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

// Asks once the event loop runs (after the window system has answered the show).
void takeFocusSoon(QWidget* dialog)
{
    QTimer::singleShot(0, dialog, [d = QPointer<QWidget>(dialog)] {
        if (d) takeFocus(d);
    });
}

}  // namespace

FocusOutline focusOutlineOf(const QWidget* control)
{
    if (auto* ds = qobject_cast<const DSWidget*>(control)) return {ds->focusRingRect(), ds->focusRingRadius()};
    const QVariant radius = control->property(kFocusRingRadiusProperty);
    return {control->rect(), radius.isValid() ? radius.toDouble() : 6.0};
}

DSKeyboardFocus::DSKeyboardFocus() : QObject(qApp) {}

DSKeyboardFocus& DSKeyboardFocus::install()
{
    if (!gRing) {
        gRing = new DSKeyboardFocus();  // a child of the application object: it goes with it
        qApp->installEventFilter(gRing);
        QObject::connect(gRing, &QObject::destroyed, [] { gRing = nullptr; });
    }
    return *gRing;
}

DSKeyboardFocus* DSKeyboardFocus::installed() { return gRing; }

QWidget* DSKeyboardFocus::target() const { return overlay_ && overlay_->isVisible() ? target_.data() : nullptr; }

bool DSKeyboardFocus::showsRingFor(const QWidget* control, Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: keyboard_ = true; break;
    case Qt::MouseFocusReason: keyboard_ = false; break;
    default:  // the window came back, a popup closed, a program moved the focus: as the last change said
        break;
    }
    return keyboard_ || takesText(control);
}

bool DSKeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Before the widget sees a Tab: the window's chain in layout order, then Qt moves along it as usual
        // (and a widget that keeps Tab for itself still does).
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && watched->isWidgetType())
            applyLayoutTabOrder(static_cast<QWidget*>(watched)->window());
        break;
    }
    case QEvent::FocusIn:
        if (watched->isWidgetType()) {
            auto* focused = static_cast<QWidget*>(watched);
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) revealInScrollAreas(focused);
            focusedBy(focused, reason);
        }
        break;
    case QEvent::FocusOut:
        if (watched->isWidgetType() && target_ && ringControl(static_cast<QWidget*>(watched)) == target_ &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            hideRing();
        break;
    case QEvent::Show:
        // A dialog (a sheet, a question) takes the focus when shown: a window manager that prevents focus stealing
        // may leave it on the window below, as under a sheet opened again.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && qobject_cast<QDialog*>(watched))
            takeFocusSoon(static_cast<QWidget*>(watched));
        if (watched == target_) place();
        break;
    case QEvent::WindowActivate:
        // A window a shown dialog blocks was made active (a window manager handing the focus back to the window
        // below): the dialog takes it again.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            if (QWidget* dialog = blockingDialog(static_cast<QWidget*>(watched))) takeFocusSoon(dialog);
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::EnabledChange:
        if (watched == target_) place();
        break;
    default: break;
    }
    return false;
}

void DSKeyboardFocus::focusedBy(QWidget* focused, Qt::FocusReason reason)
{
    QWidget* control = ringControl(focused);
    if (control == overlay_ || control->isWindow() || !(control->focusPolicy() & Qt::TabFocus)) {
        hideRing();
        return;
    }
    if (!showsRingFor(control, reason)) {
        hideRing();
        return;
    }
    follow(control);
}

void DSKeyboardFocus::follow(QWidget* control)
{
    if (target_ != control) {
        disconnect(targetGone_);
        targetGone_ = connect(control, &QObject::destroyed, this, [this] { hideRing(); });
    }
    target_ = control;
    QWidget* parent = control->parentWidget();
    if (!parent) {
        hideRing();
        return;
    }
    if (!overlay_)
        overlay_ = new RingOverlay(parent);
    else if (overlay_->parentWidget() != parent)
        overlay_->setParent(parent);
    place();
}

void DSKeyboardFocus::place()
{
    QWidget* control = target_;
    if (!overlay_) return;
    if (!control || !control->isVisible() || !control->isEnabled() ||
        control->parentWidget() != overlay_->parentWidget()) {
        overlay_->hide();
        return;
    }
    const FocusOutline outline = focusOutlineOf(control);
    const QRect around =
        outline.rect.translated(control->pos()).adjusted(-kRingOutset, -kRingOutset, kRingOutset, kRingOutset);
    // Where the parent has no room around the control, the ring is drawn over the control's edge instead.
    const QRect inside = around & overlay_->parentWidget()->rect();
    overlay_->setGeometry(inside);
    static_cast<RingOverlay*>(overlay_.data())
        ->setOutline(QRectF(QPointF(0, 0), QSizeF(inside.size())), outline.radius);
    overlay_->raise();
    overlay_->show();
}

void DSKeyboardFocus::hideRing()
{
    disconnect(targetGone_);
    target_ = nullptr;
    if (overlay_) overlay_->hide();
}

QList<QWidget*> focusChainInLayoutOrder(QWidget* root)
{
    QList<QWidget*> out;
    if (root) collectInLayoutOrder(root, root, out);
    return out;
}

void applyLayoutTabOrder(QWidget* window)
{
    const QList<QWidget*> chain = focusChainInLayoutOrder(window);
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace tc
