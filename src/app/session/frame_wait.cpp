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

// Completes once the window has painted and the rest of that event round has run.
class PaintWatcher : public QObject {
public:
    PaintWatcher(QWidget* window, std::shared_ptr<async::Completer<void>> done) : done_(std::move(done)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, [done = done_] { done->complete(); });
        }
        return false;
    }

private:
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
        if (window) window->removeEventFilter(watcher.get());
    }
}

}  // namespace tovix::app
