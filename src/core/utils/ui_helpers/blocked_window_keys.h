#pragma once

namespace tovix {

// Keys the window system still sends to a window after a modal window of ours opened over it
// (typed right after the key that opened it, before the window system moved the keyboard there,
// which takes longer on a busy machine) go to that modal window. Qt would drop them: a window
// that a modal one blocks takes no keys. Installed once for the application; only the X11
// platform needs it (elsewhere it does nothing).
void keepKeysForOpeningModals();

}  // namespace tovix
