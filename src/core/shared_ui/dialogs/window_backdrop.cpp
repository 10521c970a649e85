#include "core/shared_ui/dialogs/window_backdrop.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if defined(TOVIX_HAS_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace tovix {

namespace {

std::optional<bool>& forcedComposing() {
    static std::optional<bool> forced;
    return forced;
}

#if defined(TOVIX_HAS_XCB)
// A compositing manager owns the selection "_NET_WM_CM_S<screen>" of the screen it composes.
bool x11ScreenIsComposed() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    bool composed = false;
    for (int screen = 0; screen < screens && !composed; ++screen) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()), nullptr);
        if (!atom) continue;
        if (atom->atom != XCB_ATOM_NONE) {
            auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            composed = owner && owner->owner != XCB_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    return composed;
}
#endif

bool askPlatform() {
    // The X server draws a window's pixels as they are unless a compositing manager runs; every
    // other platform the program runs on composes (the offscreen one blends its windows too).
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#if defined(TOVIX_HAS_XCB)
    return x11ScreenIsComposed();
#else
    return false;
#endif
}

// An overlay window drawn over a copy of the window below it.
class WindowBackdrop : public QObject {
public:
    WindowBackdrop(QWidget* overlay, QWidget* below, bool cover)
        : QObject(overlay), overlay_(overlay), window_(below->window()), cover_(cover), opaque_(!platformComposesWindows()) {
        overlay->setAttribute(Qt::WA_TranslucentBackground, !opaque_);
        overlay->installEventFilter(this);
        window_->installEventFilter(this);
        refresh_.setSingleShot(true);
        // The window below repaints as often as a spinner turns: the copy follows at a pace
        // that costs little.
        refresh_.setInterval(80);
        connect(&refresh_, &QTimer::timeout, this, [this] {
            takeCopy();
            if (overlay_) overlay_->update();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!overlay_ || !window_) return false;
        const auto type = event->type();
        if (watched == overlay_) {
            if (type == QEvent::Show) shown();
            else if (type == QEvent::Paint && mirrors()) paintCopy(static_cast<QPaintEvent*>(event)->rect());
            return false;
        }
        if (type == QEvent::UpdateRequest && mirrors() && overlay_->isVisible() && !refresh_.isActive()) refresh_.start();
        if ((type == QEvent::Move || type == QEvent::Resize) && watched == window_.data() && overlay_->isVisible()) follow();
        return false;
    }

private:
    // A window drawn inside the scaled view of the pages lies in its scene: the scene draws
    // what is below it.
    bool embedded() const { return overlay_->graphicsProxyWidget() != nullptr; }
    bool mirrors() const { return opaque_ && !embedded(); }

    void shown() {
        if (embedded()) {
            overlay_->setAttribute(Qt::WA_TranslucentBackground, true);
            return;
        }
        follow();
        if (!opaque_) return;
        // The window repaints through its own surface as well as through the widget.
        if (QWindow* handle = window_->windowHandle(); handle && handle != watchedHandle_) {
            if (watchedHandle_) watchedHandle_->removeEventFilter(this);
            watchedHandle_ = handle;
            handle->installEventFilter(this);
        }
        takeCopy();
    }

    void follow() {
        if (!cover_ || embedded()) return;
        overlay_->setGeometry(QRect(window_->mapToGlobal(QPoint(0, 0)), window_->size()));
    }

    void takeCopy() {
        if (!window_ || !window_->isVisible()) return;
        copy_ = window_->grab();
        copyOrigin_ = window_->mapToGlobal(QPoint(0, 0));
    }

    void paintCopy(const QRect& area) {
        QPainter p(overlay_);
        p.fillRect(area, overlay_->palette().window());
        if (copy_.isNull()) return;
        p.setClipRect(area);
        p.drawPixmap(copyOrigin_ - overlay_->mapToGlobal(QPoint(0, 0)), copy_);
    }

    QPointer<QWidget> overlay_;
    QPointer<QWidget> window_;
    QPointer<QWindow> watchedHandle_;
    QTimer refresh_;
    QPixmap copy_;
    QPoint copyOrigin_;
    bool cover_;
    bool opaque_;
};

}  // namespace

bool platformComposesWindows() {
    if (forcedComposing()) return *forcedComposing();
    return askPlatform();
}

void setPlatformComposesWindowsForTesting(std::optional<bool> composes) { forcedComposing() = composes; }

void drawOverWindow(QWidget* overlay, QWidget* below, bool cover) {
    if (!overlay || !below) return;
    new WindowBackdrop(overlay, below, cover);
}

bool coverThePagesInTheirScene(QWidget* overlay) {
    QGraphicsProxyWidget* proxy = overlay ? overlay->graphicsProxyWidget() : nullptr;
    if (!proxy || !overlay->parentWidget()) return false;
    proxy->setGeometry(QRectF(QPointF(0, 0), QSizeF(overlay->parentWidget()->window()->size())));
    return true;
}

}  // namespace tovix
