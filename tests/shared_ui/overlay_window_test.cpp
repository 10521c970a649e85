// Sheets over the whole window: without a compositor the sheet is an opaque window that shows
// the window under it dimmed, never black; its page lies on a white surface, a dialog centred at
// its own height and the payment sheet at the window's.

#include "core/shared_ui/dialogs/barrier_sheet.h"
#include "core/shared_ui/dialogs/window_backdrop.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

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

// A page that paints nothing itself, 120 high.
QWidget* plainPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* text = new QLabel(QStringLiteral("Delete?"), page);
    text->setFixedHeight(100);
    column->addWidget(text);
    return page;
}

TEST(OverlayWindowTest, WithoutACompositorTheBarrierShowsTheWindowDimmedAndThePageOnWhite) {
    ComposingForced opaque(false);
    RedWindow below;
    BarrierSheet sheet(&below.window, plainPage(), 200, BarrierSheet::Placement::right);
    EXPECT_FALSE(sheet.testAttribute(Qt::WA_TranslucentBackground)) << "nothing composes a translucent window";
    sheet.show();
    QApplication::processEvents();
    EXPECT_EQ(sheet.geometry(), QRect(below.window.mapToGlobal(QPoint(0, 0)), below.window.size()));

    const QImage shown = sheet.grab().toImage();
    const QColor barrier = shown.pixelColor(50, 200);
    EXPECT_GT(barrier.red(), 150) << "the red window shows through the veil, not black";
    EXPECT_LT(barrier.red(), 230) << "and dimmed";
    EXPECT_LT(barrier.green(), 20);
    const QColor surface = shown.pixelColor(sheet.width() - 10, sheet.height() - 10);
    EXPECT_EQ(surface, QColor(Qt::white)) << "the page lies on the sheet's white surface";
}

TEST(OverlayWindowTest, WhereWindowsAreComposedTheSheetIsTranslucent) {
    ComposingForced composed(true);
    RedWindow below;
    BarrierSheet sheet(&below.window, plainPage(), 200, BarrierSheet::Placement::right);
    EXPECT_TRUE(sheet.testAttribute(Qt::WA_TranslucentBackground));
}

TEST(OverlayWindowTest, ADialogIsCentredAtItsOwnHeightAndTheFullHeightSheetFillsTheWindow) {
    ComposingForced opaque(false);
    RedWindow below;
    BarrierSheet dialog(&below.window, plainPage(), 200, BarrierSheet::Placement::centred);
    dialog.show();
    QApplication::processEvents();
    const QRect card = dialog.page()->geometry();
    EXPECT_LT(card.height(), dialog.height() / 2);
    EXPECT_NEAR(card.center().y(), dialog.rect().center().y(), 2);
    EXPECT_NEAR(card.center().x(), dialog.rect().center().x(), 2);
    const QImage shown = dialog.grab().toImage();
    EXPECT_NE(shown.pixelColor(card.center().x(), card.top() - 4), QColor(Qt::white)) << "no white above the card";
    EXPECT_EQ(shown.pixelColor(card.center().x(), card.top() + 4), QColor(Qt::white));

    BarrierSheet payment(&below.window, plainPage(), 300, BarrierSheet::Placement::centredFullHeight);
    payment.setSurface(Qt::transparent);
    payment.show();
    QApplication::processEvents();
    EXPECT_EQ(payment.page()->height(), payment.height());
    const QImage clear = payment.grab().toImage();
    EXPECT_GT(clear.pixelColor(payment.width() / 2, payment.height() - 4).red(), 150) << "a transparent surface leaves the window in view";
}

// A sheet's page that keeps the keys pressed at it, all but Escape.
class KeysPage : public QWidget {
public:
    KeysPage() { setFocusPolicy(Qt::StrongFocus); }
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) return event->ignore();
        keys << event->key();
    }
};

// The page's widget with the keys hidden (its rows emptied by an answer), the sheet itself is
// left with them: a key pressed then is the page's, and what the page leaves is the sheet's.
TEST(OverlayWindowTest, KeysTheSheetItselfHoldsReachItsPageAndEscapeStillClosesIt) {
    ComposingForced opaque(false);
    RedWindow below;
    auto* page = new KeysPage;
    auto* rows = new QLineEdit(page);
    BarrierSheet sheet(&below.window, page, 200, BarrierSheet::Placement::right);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    rows->setFocus();
    rows->hide();
    sheet.setFocus();
    ASSERT_EQ(sheet.focusWidget(), &sheet);
    QTest::keyClick(&sheet, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(page->keys.contains(Qt::Key_Tab)) << "Ctrl+Tab reaches the page";
    EXPECT_TRUE(sheet.isVisible());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible()) << "Escape, which the page leaves, closes the sheet";
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace tovix
