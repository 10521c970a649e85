// Windows over the whole window (the image preview, the grocery line's sheet): without a
// compositor such a window is opaque and shows the window under it, never black.

#include "core/shared_ui/dialogs/window_backdrop.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix {
namespace {

struct ComposingForced {
    explicit ComposingForced(bool composes) { setPlatformComposesWindowsForTesting(composes); }
    ~ComposingForced() { setPlatformComposesWindowsForTesting(std::nullopt); }
};

// A red window, as a page with a coloured background would be.
struct RedWindow {
    QWidget window;
    RedWindow() {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::red);
        window.setPalette(palette);
        window.resize(600, 400);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

// A frameless window over another that dims it and shows a white card at its right.
class Overlay : public QDialog {
public:
    explicit Overlay(QWidget* below) : QDialog(below, Qt::FramelessWindowHint | Qt::Dialog) { drawOverWindow(this, below, true); }
    QRect card() const { return QRect(width() - 200, 0, 200, height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 77));
        p.fillRect(card(), Qt::white);
    }
};

TEST(OverlayWindowTest, WithoutACompositorTheOverlayShowsTheWindowUnderItAndKeepsItsPlace) {
    ComposingForced opaque(false);
    RedWindow below;
    Overlay overlay(&below.window);
    EXPECT_FALSE(overlay.testAttribute(Qt::WA_TranslucentBackground)) << "nothing composes a translucent window";
    overlay.show();
    QApplication::processEvents();
    EXPECT_EQ(overlay.geometry(), QRect(below.window.mapToGlobal(QPoint(0, 0)), below.window.size()));

    const QImage shown = overlay.grab().toImage();
    const QColor barrier = shown.pixelColor(50, 200);
    EXPECT_GT(barrier.red(), 150) << "the red window shows through the veil, not black";
    EXPECT_LT(barrier.red(), 230) << "and dimmed";
    EXPECT_LT(barrier.green(), 20);
    EXPECT_EQ(shown.pixelColor(overlay.width() - 10, overlay.height() - 10), QColor(Qt::white));

    below.window.resize(700, 450);
    QApplication::processEvents();
    EXPECT_EQ(overlay.size(), below.window.size()) << "it follows the window's size";
}

TEST(OverlayWindowTest, WhereWindowsAreComposedTheOverlayIsTranslucent) {
    ComposingForced composed(true);
    RedWindow below;
    Overlay overlay(&below.window);
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TranslucentBackground));
}

}  // namespace
}  // namespace tovix
