#pragma once

#include <chrono>

namespace tovix {

// Whether the screens' slides, fades and turns are cut to a tick. The walkthroughs drive the real
// pages and wait for every motion to end before they look: there the motion only costs time.
inline bool& quickMotion() {
    static bool quick = false;
    return quick;
}

// The length in ms of a motion designed to last `designedMs`.
inline int motionMs(int designedMs) { return quickMotion() ? 1 : designedMs; }

// Whether the pauses a screen makes before a step of its own (the first download's offer and its
// start) are cut to a tick, for the walkthroughs, which wait for the step itself.
inline bool& quickPauses() {
    static bool quick = false;
    return quick;
}

inline std::chrono::milliseconds screenPause(std::chrono::milliseconds designed) { return quickPauses() ? std::chrono::milliseconds(1) : designed; }

}  // namespace tovix
