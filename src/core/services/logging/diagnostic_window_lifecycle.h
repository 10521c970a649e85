#pragma once

// Gets the traffic records still queued onto the disk when the window closes or the program is
// asked to exit.

#include <QCoroTask>

#include <functional>

namespace tovix {

class DiagnosticWindowLifecycle {
public:
    // `flush` is the file worker's flush (true when nothing is held any more); it gives up by
    // itself after about 2 seconds. `destroyWindow` closes the window for real.
    DiagnosticWindowLifecycle(std::function<QCoro::Task<bool>()> flush, std::function<void()> destroyWindow);

    // The window's intercepted close request: flushes once, then destroys the window.
    QCoro::Task<void> onWindowClose();
    // The application's exit request: flushes unless a close is under way; answers true (exit).
    QCoro::Task<bool> didRequestAppExit();

    bool isClosing() const { return closing_; }

private:
    std::function<QCoro::Task<bool>()> flush_;
    std::function<void()> destroyWindow_;
    bool closing_ = false;
};

}  // namespace tovix
