#include "black_regions.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace tovix::test {
namespace {

// A white page with a grey panel, as the widgets draw it.
QImage page() {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(QRect(40, 40, 200, 120), QColor(0xF2, 0xF4, 0xF7));
    return image;
}

TEST(BlackRegions, ASheetShownBlackIsFoundAndWhatThePageDrawsBlackIsNot) {
    const QImage drawn = page();
    EXPECT_EQ(largestUnexpectedBlack(drawn, drawn).area, 0) << "the same picture";

    // The sheet's panel white on a black veil: the veil is the fault.
    QImage shown = drawn;
    {
        QPainter p(&shown);
        p.fillRect(QRect(0, 0, 400, 300), Qt::black);
        p.fillRect(QRect(250, 0, 150, 300), Qt::white);
    }
    const BlackRegion veil = largestUnexpectedBlack(shown, drawn);
    EXPECT_EQ(veil.bounds, QRect(0, 0, 248, 296)) << "whole cells left of the panel";
    EXPECT_GE(veil.area, 64 * 64);

    // A QR code's modules, and a black photo the page itself draws, are no faults.
    QImage withBlack = drawn;
    {
        QPainter p(&withBlack);
        p.fillRect(QRect(260, 40, 120, 120), Qt::black);
    }
    EXPECT_EQ(largestUnexpectedBlack(withBlack, withBlack).area, 0);

    // Near-black text and small black glyph boxes stay far under a block.
    QImage glyphs = drawn;
    {
        QPainter p(&glyphs);
        p.fillRect(QRect(100, 200, 16, 16), Qt::black);
        p.fillRect(QRect(140, 200, 16, 16), Qt::black);
        p.fillRect(QRect(0, 250, 400, 50), QColor(0x10, 0x18, 0x28));
    }
    EXPECT_LT(largestUnexpectedBlack(glyphs, drawn).area, 64 * 64);
}

}  // namespace
}  // namespace tovix::test
