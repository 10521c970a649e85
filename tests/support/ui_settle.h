#pragma once

// Waiting until the widgets have come to rest after a step, instead of for a fixed time: the
// posted events and paints, then every fade, slide and scroll of a set length.

#include "coro_test.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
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

// Processes the events a step posted, then waits for the animations to end (at most `limit`:
// a picture taken mid-fade is no failure).
inline void settleWidgets(std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    pumpEvents(std::chrono::milliseconds(30));
    QElapsedTimer clock;
    clock.start();
    while (animationsRunning() && clock.elapsed() < limit.count()) pumpEvents(std::chrono::milliseconds(10));
}

}  // namespace tovix::test
