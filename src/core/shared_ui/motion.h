#pragma once

namespace tovix {

// Whether the screens' slides, fades and turns are cut to a tick. The walkthroughs drive the real
// pages and wait for every motion to end before they look: there the motion only costs time.
inline bool& quickMotion() {
    static bool quick = false;
    return quick;
}

// The length in ms of a motion designed to last `designedMs`.
inline int motionMs(int designedMs) { return quickMotion() ? 1 : designedMs; }

}  // namespace tovix
