#pragma once

// Waiting until the widgets have come to rest after a step, instead of for a fixed time: the
// posted events and paints and the work they started, then every fade, slide and scroll of a set
// length.

#include "coro_test.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace tovix::test {

// Whether an animation of a set length still runs in a window (the endless spinners aside).
inline bool animationsRunning() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (const QAbstractAnimation* a : top->findChildren<QAbstractAnimation*>()) {
            if (a->state() == QAbstractAnimation::Running && a->totalDuration() >= 0) return true;
        }
    }
    return false;
}

// The last visible widget of type W under `root`, waited for; none when none shows in time.
template <class W>
W* shownUnder(const QWidget* root) {
    W* found = nullptr;
    waitUntil([&] {
        for (W* w : root->findChildren<W*>())
            if (w->isVisible()) found = w;
        return found != nullptr;
    });
    return found;
}

// Whether a thread of this process other than the calling one runs or waits for a core or for
// the disk: work under way (a database job, a request, a background job) that hands its outcome
// on to the widgets.
bool otherThreadsAtWork();

namespace detail {
// Runs the event loop in turns of a millisecond and notes when it last handled an event other
// than the turn's own.
class QuietWatch : public QObject {
public:
    QuietWatch() {
        clock_.start();
        turn_.setInterval(1);
        QObject::connect(&turn_, &QTimer::timeout, &loop_, &QEventLoop::quit);
        turn_.start();
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QuietWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    void turn() { loop_.exec(); }
    qint64 quietMs() const { return clock_.elapsed() - last_; }

protected:
    bool eventFilter(QObject* receiver, QEvent*) override {
        if (receiver != &turn_) last_ = clock_.elapsed();
        return false;
    }

private:
    QElapsedTimer clock_;
    QTimer turn_;
    QEventLoop loop_;
    qint64 last_ = 0;
};
}  // namespace detail

// Processes the events a step posted and the work they started until it has come to rest: no
// other thread at work and no event for a few milliseconds; at most the 30 ms a step was given
// before. Then waits for the animations to end (at most `limit`: a picture taken mid-fade is no
// failure).
inline void settleWidgets(std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    {
        detail::QuietWatch watch;
        QElapsedTimer clock;
        clock.start();
        do {
            watch.turn();
        } while (clock.elapsed() < 30 && (watch.quietMs() < 5 || otherThreadsAtWork()));
    }
    QElapsedTimer clock;
    clock.start();
    while (animationsRunning() && clock.elapsed() < limit.count()) pumpEvents(std::chrono::milliseconds(10));
}

}  // namespace tovix::test
