#pragma once

// Keyboard focus for every window of the application: the focus ring drawn around the focused control, and a
// Tab order that follows the layout.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QFocusEvent;

namespace tc {

// Keyboard focus for the whole application, installed once:
// - The focus ring: one outline, in the focus colour of the current appearance, around whichever control has
//   the keyboard focus, whatever kind of control it is (design-system widgets, buttons, fields, lists). It is
//   shown when the focus came from the keyboard (Tab, a shortcut), and always around a text field; a click on
//   a button does not show it. One overlay draws it; it follows the control (moved, resized, hidden, deleted)
//   and takes no clicks.
// - A dialog (a sheet, a question) takes the focus when it is shown: raised, activated, the focus in it (on what it
//   chose itself, else its first control); and again when the window it blocks is made active under it (a window
//   manager that prevents focus stealing left a sheet opened again without the focus).
// - Tab and Shift+Tab go through the controls in the order of the layouts (focusChainInLayoutOrder), also
//   where rows were inserted or moved after the widgets around them were made; a control that keeps Tab for
//   itself (a text editor) still gets it. A control reached by Tab is scrolled into view.
// Main thread only.
class DSKeyboardFocus : public QObject {
    Q_OBJECT
public:
    // Installs it for the whole application; later calls answer the same object.
    static DSKeyboardFocus& install();
    // The installed one, or null before install().
    static DSKeyboardFocus* installed();

    // The control the ring is drawn around now; null when no ring is shown.
    QWidget* target() const;
    // The overlay that paints the ring (for tests and screenshots); null while no ring was ever shown.
    QWidget* overlay() const { return overlay_; }

    // Whether a control shows the ring when it has the focus for `reason` (what decides the ring).
    bool showsRingFor(const QWidget* control, Qt::FocusReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DSKeyboardFocus();
    void focusedBy(QWidget* control, Qt::FocusReason reason);
    void follow(QWidget* control);
    void place();
    void hideRing();

    QPointer<QWidget> target_;
    QMetaObject::Connection targetGone_;
    QPointer<QWidget> overlay_;
    bool keyboard_ = false;  // the last focus change that tells came from the keyboard
};

// The area and corner radius of the ring around a control, in the control's own coordinates: design-system
// widgets give their frame (without shadow room) and its radius; other controls their whole rectangle.
// A control that is no design-system widget can name the ring's corner radius in this property (a double; < 0:
// capsule).
inline constexpr const char* kFocusRingRadiusProperty = "focusRingRadius";

struct FocusOutline {
    QRect rect;
    double radius = 6;  // < 0: capsule
};
FocusOutline focusOutlineOf(const QWidget* control);

// The controls below `root` that Tab reaches, in the order of the layouts (a widget before its children; the
// children in the order of their layout's items, then children that are in no layout), whatever order the
// widgets were made in. Hidden and disabled controls and those that take no Tab focus are left out.
QList<QWidget*> focusChainInLayoutOrder(QWidget* root);

// Puts the Tab order of `window` in the order of focusChainInLayoutOrder(window).
void applyLayoutTabOrder(QWidget* window);

}  // namespace tc
