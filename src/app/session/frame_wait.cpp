#include "app/session/frame_wait.h"

#include "core/async/completer.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tovix::app {

namespace {

QWidget* framingWindow() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    if (QWidget* active = QApplication::activeWindow(); active && active->windowHandle() && active->windowHandle()->isExposed()) {
        return active;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed()) return w;
    }
    return nullptr;
}

// Completes once the window has drawn a frame and the rest of that event round has run. A window
// its pages cover whole paints nothing on an update of its own: the update request that draws the
// frame counts, as does a paint of any of its widgets.
class PaintWatcher : public QObject {
public:
    PaintWatcher(QWidget* window, std::shared_ptr<async::Completer<void>> done) : window_(window), done_(std::move(done)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (seen_ || !window_) return false;
        const bool frame = event->type() == QEvent::UpdateRequest && (watched == window_ || watched == window_->windowHandle());
        const bool painted = event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_;
        if (!frame && !painted) return false;
        seen_ = true;
        QTimer::singleShot(0, this, [done = done_] { done->complete(); });
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::shared_ptr<async::Completer<void>> done_;
    bool seen_ = false;
};

}  // namespace

QCoro::Task<void> waitForScreensToGo(int frames, std::chrono::milliseconds limit) {
    for (int i = 0; i < frames; ++i) {
        QPointer<QWidget> window = framingWindow();
        if (!window) co_return;
        auto done = std::make_shared<async::Completer<void>>();
        auto watcher = std::make_unique<PaintWatcher>(window, done);
        QTimer cutoff;
        cutoff.setSingleShot(true);
        QObject::connect(&cutoff, &QTimer::timeout, [done] { done->complete(); });
        cutoff.start(limit);
        window->update();
        co_await done->wait();
    }
}

}  // namespace tovix::app
