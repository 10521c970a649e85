#pragma once

// Every modal window opens through these helpers: a centred dialog or a sheet sliding in from one
// edge of the window. Both are overlays inside the window, awaited from a coroutine, and answer
// the value they were closed with (none when dismissed by the barrier).

#include <QColor>
#include <QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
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

    // Closes with `result` (plays the sheet's motion backwards first). Later calls do nothing.
    void close(QVariant result = {});
    bool isClosing() const { return closing_; }
    QWidget* surface() const { return surface_; }
    QColor barrierColor() const { return barrier_; }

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
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeSurface();
    void placeSheet();
    QRect offscreen() const;

    QWidget* surface_ = nullptr;
    QPointer<QWidget> focusBefore_;
    QColor barrier_;
    bool dismissible_;
    bool closing_ = false;
    std::optional<Side> side_;
    std::function<QRect(const QRect&)> placeSheet_;
    QPointer<QPropertyAnimation> motion_;
    QRect target_;
    bool centred_ = true;
};

// The button Return presses in a dialog when the focused widget leaves the key alone (a
// confirmation that is not destructive: a destructive one waits for a deliberate Tab or click).
void setModalDefault(QAbstractButton* button);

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
