/*
 * Draws one focus ring for the whole application and moves it from control to control. An event
 * filter on the application object notes navigation keys, and a focus-in with a Tab reason that
 * arrives while such a key is being handled puts the ring on the control, unless that control has
 * a focus look of its own. The ring is a child widget laid over its target: it follows the
 * target's resizing and disappears when the target loses focus or hides. The filter never consumes
 * an event.
 */
#include "core/shared_ui/focus_ring.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace tovix {

namespace {

// Dynamic property set by setDrawsOwnFocusRing and read by ringIfBare; a widget without it reads
// as false.
constexpr const char* kOwnRing = "drawsOwnFocusRing";

class RingOverlay : public QWidget {
public:
    explicit RingOverlay(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x1F, 0x78, 0xFF), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the line inside the
        // widget. The radius is at most half the shorter side: a control 20 high leaves 18 and
        // gets 9, one 40 high gets the full 12.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = std::min<qreal>(12, std::min(r.width(), r.height()) / 2);
        p.drawRoundedRect(r, radius, radius);
    }
};

// A style sheet that gives the widget a look of its own while it has the focus.
bool styledFocus(const QWidget* w) {
    if (w->styleSheet().contains(QLatin1String(":focus"))) return true;
    const QString name = w->objectName();
    QString type = QString::fromLatin1(w->metaObject()->className());
    // Style sheets name the class without its namespace: "tovix::CustomButton" becomes
    // "CustomButton". Without a colon lastIndexOf gives -1, and mid(0) keeps the whole name.
    type = type.mid(type.lastIndexOf(QLatin1Char(':')) + 1);
    // Sheets cascade from parents to children, so each ancestor up to and including the window is
    // searched.
    for (const QWidget* up = w->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget()) {
        const QString sheet = up->styleSheet();
        if (sheet.isEmpty()) continue;
        if ((!name.isEmpty() && sheet.contains(QLatin1Char('#') + name + QLatin1String(":focus"))) || sheet.contains(type + QLatin1String(":focus"))) return true;
    }
    return false;
}

class FocusRing : public QObject {
public:
    static FocusRing& instance() {
        // The application owns the object and the QPointer clears with it, so the filter is
        // installed once per application object. A QApplication must exist before the first call.
        static QPointer<FocusRing> self;
        if (!self) {
            self = new FocusRing(qApp);
            qApp->installEventFilter(self);
        }
        return *self;
    }
    QWidget* target() const { return overlay_ && overlay_->isVisible() ? target_.data() : nullptr; }
    void ringIfBare(QWidget* w) {
        if (w && !w->property(kOwnRing).toBool() && !styledFocus(w)) ring(w);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // The question about shortcuts comes first, also for a key another filter then takes.
        if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
            noteNavigation(static_cast<QKeyEvent*>(event)->key());
            return false;
        }
        if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::Resize && type != QEvent::Hide) return false;
        if (!watched->isWidgetType() || watched == overlay_) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (type == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Qt also hands a window's first control a focus-in "by Tab" when the window opens
            // or a scaled sheet takes the keys: only a key that moves the keys rings.
            if (navigating_ && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) ringIfBare(w);
            // After ringing, target_ is already `w` and the ring stays; with any other focus-in a
            // ring left elsewhere is removed.
            if (w != target_) drop();
        } else if (w == target_) {
            if (type == QEvent::Resize) place();
            else drop();
        }
        return false;
    }

private:
    using QObject::QObject;

    // Tab, Shift+Tab and the arrows that step the keys between controls, for the rest of the
    // event that carries them.
    void noteNavigation(int key) {
        const bool moves = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left ||
                           key == Qt::Key_Right;
        if (!moves || navigating_) return;
        navigating_ = true;
        // A zero timer fires once control returns to the event loop, after the focus change the
        // key causes directly.
        QTimer::singleShot(0, this, [this] { navigating_ = false; });
    }

    void ring(QWidget* w) {
        target_ = w;
        if (!overlay_) overlay_ = new RingOverlay(w);
        else overlay_->setParent(w);
        place();
        // setParent hides a widget, so it must be shown again after each move.
        overlay_->show();
    }
    void place() {
        if (!overlay_ || !target_) return;
        overlay_->setGeometry(target_->rect());
        overlay_->raise();
    }
    void drop() {
        target_ = nullptr;
        if (overlay_) overlay_->hide();
    }

    QPointer<QWidget> target_;
    // As a child of its target the overlay is deleted along with it; the QPointer then reads null
    // and ring() makes a new one.
    QPointer<RingOverlay> overlay_;
    bool navigating_ = false;
};

}  // namespace

void installFocusRing() { FocusRing::instance(); }

void setDrawsOwnFocusRing(QWidget* w) {
    if (w) w->setProperty(kOwnRing, true);
}

// Skips the test for a navigation key, but a control with its own focus look is still left alone.
void ringFocusOn(QWidget* w) { FocusRing::instance().ringIfBare(w); }

QWidget* ringedWidget() { return FocusRing::instance().target(); }

}  // namespace tovix
