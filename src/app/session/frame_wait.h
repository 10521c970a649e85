#pragma once

#include <QCoroTask>

#include <chrono>

namespace tovix::app {

// Waits for the end of the next frame up to `frames` times, and only while the UI is producing
// frames (a top-level window is shown and exposed). Each wait is cut off after `limit`; a cut-off
// wait counts as a finished frame. Lets the screens of a session go before their services close.
QCoro::Task<void> waitForScreensToGo(int frames = 2, std::chrono::milliseconds limit = std::chrono::milliseconds(500));

}  // namespace tovix::app
