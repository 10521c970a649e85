#pragma once

// Every modal window opens through these helpers: a centred dialog or a sheet sliding in from one
// edge of the window. Both are overlays inside the window, awaited from a coroutine, and answer
// the value they were closed with (none when dismissed by the barrier).

#include <QColor>
#include <QCoroTask>
#include <QMargins>
#include <QPointF>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QDialog;
class QPropertyAnimation;

namespace tovix {

enum class Side { right,
                  left,
                  top,
                  bottom };

struct DialogOptions {
    std::optional<QColor> backgroundColor;  // the surface; white when absent
    std::optional<QColor> barrierColor;     // the standard dimming when absent
    bool barrierDismissible = true;
};

struct SheetOptions {
    Side side = Side::right;
    std::optional<int> width;   // unconstrained when absent
    std::optional<int> height;  // unconstrained when absent
    double radius = 64;
    std::optional<Qt::Alignment> alignment;  // the middle of the side's edge when absent
    QMargins padding;
    QColor backgroundColor = Qt::white;
    bool barrierDismissible = true;
    // Whether Escape on the sheet's barrier closes it; absent: as a tap beside it does.
    std::optional<bool> escapeDismissible;
    bool isFirstLayer = true;  // a sheet over a sheet does not darken the window again
};

// The overlay of one open dialog or sheet: the barrier over the whole window and the surface.
class ModalRoute : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kDialogBarrier = QColor(0, 0, 0, 0x8A);
    static inline const QColor kSheetBarrier = QColor(0, 0, 0, int(0.32 * 255 + 0.5));
    static constexpr int kTransitionMs = 200;

    ModalRoute(QWidget* window, QWidget* content, QColor barrier, QColor surface, bool dismissible);
    ~ModalRoute() override;

    // Closes with `result` (plays the sheet's motion backwards first). Later calls do nothing.
    void close(QVariant result = {});
    bool isClosing() const { return closing_; }
    QWidget* surface() const { return surface_; }
    QColor barrierColor() const { return barrier_; }
    // Escape on the barrier closes the route; at first as a tap beside it does.
    void setEscapeCloses(bool closes) { escapeCloses_ = closes; }

    // The route holding `inside`, or null.
    static ModalRoute* of(QWidget* inside);

    // Set by the sheet helper: `place` gives the surface's rect in the window's rect, again
    // whenever the window changes its size.
    void setSheet(Side side, double radius, std::function<QRect(const QRect&)> place);
    std::optional<Side> side() const { return side_; }

Q_SIGNALS:
    void finished(QVariant result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of the double-click whose first click opened the route lands on its
    // barrier: it is no tap beside the dialog, and leaves it open. On a real display that press
    // comes as a plain press before its double-click, so such a press is judged by its time and
    // place after the press that opened the route.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Backtab go round the route's own widgets, never on to the page under it.
    bool focusNextPrevChild(bool next) override;

private:
    void placeSurface();
    void keepKeys(QWidget* now);
    void placeSheet();
    QRect offscreen() const;

    QWidget* surface_ = nullptr;
    QMetaObject::Connection focusWatch_;
    QPointer<QWidget> focusBefore_;
    QColor barrier_;
    bool dismissible_;
    bool escapeCloses_ = dismissible_;
    bool closing_ = false;
    // The press of the click that opened the route (its time and place on the screen), if any.
    std::optional<std::pair<quint64, QPointF>> openingPress_;
    bool pressed_ = false;
    std::optional<Side> side_;
    std::function<QRect(const QRect&)> placeSheet_;
    QPointer<QPropertyAnimation> motion_;
    QRect target_;
    bool centred_ = true;
};

// The button Return presses in a dialog when the focused widget leaves the key alone (a
// confirmation that is not destructive: a destructive one waits for a deliberate Tab or click).
void setModalDefault(QAbstractButton* button);

// The open dialog or sheet that lies over `w` and takes its keys, or null: an overlay of w's
// window stacked above it, or a modal window over w's own window.
QWidget* modalOver(const QWidget* w);
// The top layer open over `context`'s window: a sheet or dialog that is a window of its own
// over the whole window (and any such window over that one), else the context's own window. An
// overlay opened there lies above everything open.
QWidget* topLayerOver(QWidget* context);
// The widget inside the dialog or sheet `modal` that has (or is to get) the keys.
QWidget* keysOfModal(QWidget* modal);
// Hands the keys to a modal window as it opens, as a desktop activates a dialog: the dialog
// itself holds them until Tab moves to its first button (or a field it focused keeps them).
void giveModalTheKeys(QWidget* modal);
// The button Return presses in `modal`: the one marked default, a push button's default, or
// the only labelled button it shows; null when none.
QAbstractButton* modalDefaultButton(QWidget* modal);
// Keeps keys from a page under an open dialog or sheet; call it from the application's key
// listener for every event. True when the event is spent. One Escape closes one layer: a
// shortcut of a layer under another (a sheet's Escape under its dialog) hands the key to the top
// layer, and a pop-up or an open list takes its own Escape before any shortcut.
bool guardModalKeys(QObject* watched, QEvent* event);
// A dialog window's Return that no widget of it took presses its default button.
void attachModalKeys(QDialog* dialog);
// Tab, Shift+Tab and the arrows that step the keys from button to button go round the controls
// of the dialog or sheet that has the keys, never out of it; Up and Down on a button of a sheet
// with a list are its list's. For the whole application, once.
void keepFocusKeysOnModals();

// Opens the overlays without waiting.
ModalRoute* openDialog(QWidget* context, QWidget* child, const DialogOptions& options = {});
ModalRoute* openSheet(QWidget* context, const std::function<QWidget*()>& builder, const SheetOptions& options = {});
// The value the route is closed with.
QCoro::Task<QVariant> routeResult(QPointer<ModalRoute> route);
// Closes the dialog or sheet that holds `inside`.
void closeModal(QWidget* inside, QVariant result = {});

template <class T>
std::optional<T> modalValue(const QVariant& v) {
    if (!v.isValid() || !v.canConvert<T>()) return std::nullopt;
    return v.value<T>();
}

// `child` may be a kit QDialog: it shows inside the overlay, and its accept answers true.
template <class T = bool>
QCoro::Task<std::optional<T>> showDialogCustom(QWidget* context, QWidget* child, DialogOptions options = {}) {
    auto waiting = routeResult(openDialog(context, child, options));
    const QVariant v = co_await std::move(waiting);
    co_return modalValue<T>(v);
}

template <class T = bool>
QCoro::Task<std::optional<T>> showModalSheet(QWidget* context, std::function<QWidget*()> builder, SheetOptions options = {}) {
    auto waiting = routeResult(openSheet(context, builder, options));
    const QVariant v = co_await std::move(waiting);
    co_return modalValue<T>(v);
}

}  // namespace tovix
