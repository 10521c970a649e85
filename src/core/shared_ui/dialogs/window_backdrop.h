#pragma once

// Sheets, drop-downs and dialogs that lie over the whole window as frameless windows of their
// own draw the window under them. Where the windowing system composes windows (Windows, a
// desktop with a compositor, Wayland) they are translucent. On a plain X desktop, without a
// compositor, a translucent window shows black where it paints nothing: there the overlay is
// opaque and paints a copy of the window below, kept current, under its own painting.

#include <optional>

class QWidget;

namespace tovix {

// Whether translucent windows are composed over the windows below them.
bool platformComposesWindows();
// Forces the answer of `platformComposesWindows`; none asks the platform again.
void setPlatformComposesWindowsForTesting(std::optional<bool> composes);

// Makes `overlay`, a frameless top-level window over `below`'s window, show that window where
// it paints nothing itself. With `cover` it also keeps the window's place and size when the
// window moves or is resized. Call before the overlay is first shown.
void drawOverWindow(QWidget* overlay, QWidget* below, bool cover = false);

// In a scaled-down window the pages are drawn by a graphics view, which takes an overlay shown
// over them into its scene at the size of its contents: there it is made as large as the pages,
// so that its barrier covers them all. True when the overlay lies in such a scene. Call once the
// overlay is shown.
bool coverThePagesInTheirScene(QWidget* overlay);

}  // namespace tovix
