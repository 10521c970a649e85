#pragma once

// What a window shows on a real X server against what its widgets draw: a translucent window
// without a compositor shows black wherever it paints nothing, so a sheet, a dialog or a veil
// turns into a black block that no offscreen picture reveals.

#include <QImage>
#include <QRect>

namespace tovix::test {

struct BlackRegion {
    QRect bounds;  // in pixels of the pictures
    int area = 0;  // pixels of the region, counted by cells
};

// The largest connected region that is uniformly black on `shown` where `drawn` is not dark
// (a page that draws black there, a QR code's modules, is not a fault). The pictures are
// compared in square cells of `cell` pixels; both have the same size.
BlackRegion largestUnexpectedBlack(const QImage& shown, const QImage& drawn, int cell = 8);

}  // namespace tovix::test
