/*
 * Exercises the icon catalogue, the seller and promo palettes, and drag scrolling against real Qt
 * objects. The icon tests read SVG files from the source tree through a fixture that sets the icon
 * folder first, then check metadata, files and rendered pixels. The palette tests are plain
 * lookups and need no setup. The scrolling tests show a real list, send it mouse events and read
 * the outcome from its scroll bar and QScroller, so they need a running QApplication and have to
 * wait for the movement to settle.
 */
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_palettes.h"
#include "core/shared_ui/styles/tovix_scroll_behavior.h"

#include "coro_test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QTextEdit>

namespace tovix {
namespace {

// The icon folder is a static setting of AppIcon and outlives a single test. It is set before each
// test and replaced afterwards, so the source-tree path does not carry over to other tests in the
// same process.
class AppIconsTest : public ::testing::Test {
protected:
    // TOVIX_SOURCE_DIR has to expand to a string literal, because it is joined to the rest of the
    // path at compile time.
    void SetUp() override { AppIcon::setFolder(QStringLiteral(TOVIX_SOURCE_DIR "/assets/icons/svg")); }
    void TearDown() override { AppIcon::setFolder(QString()); }
};

TEST_F(AppIconsTest, SizesFollowTheCatalogue) {
    struct Case {
        const char* label;
        AppIcon icon;
        QSizeF size;
        // No value means the picture keeps the colours drawn in its file.
        std::optional<QColor> tint;
    };
    const QColor red(Qt::red);
    // The rows pair default calls with overrides. A single size argument makes a square even where
    // the default is not one: warningCircular is 36 by 41 by default but 20 by 20 when asked for
    // 20. A colour argument replaces a default tint, as profile() shows with kProfileBlue and then
    // red.
    const Case cases[] = {
        {"search default", AppIcons::search(), {24, 24}, std::nullopt},
        {"search 16 tinted", AppIcons::search(red, 16), {16, 16}, red},
        {"warning circular default", AppIcons::warningCircular(), {36, 41}, std::nullopt},
        {"warning circular 20", AppIcons::warningCircular({}, 20), {20, 20}, std::nullopt},
        {"question default", AppIcons::question(), {16, 16}, std::nullopt},
        {"profile default tint", AppIcons::profile(), {24, 24}, AppIcons::kProfileBlue},
        {"profile own tint", AppIcons::profile(red), {24, 24}, red},
        {"exclamation", AppIcons::exclamation(), {36, 42}, std::nullopt},
        {"layers", AppIcons::layers(), {18, 18}, AppIcons::kLightGrey},
        {"payment mark", AppIcons::tovixPayPayme(), {99, 32}, std::nullopt},
        {"barcode icon", AppIcons::barcodeIcon(30), {30, 30}, AppIcons::kLightGrey},
        {"scales width only", AppIcons::scales(48), {48, 48}, std::nullopt},
        {"qr width only", AppIcons::qrCode(red, 40), {40, 40}, red},
        {"trash untinted", AppIcons::trash(std::nullopt), {24, 24}, std::nullopt},
        {"language flag keeps its shape", AppIcons::ru(), {24, 16}, std::nullopt},
        {"time", AppIcons::time(), {28, 28}, AppIcons::kBrandBlue},
        {"minus", AppIcons::minus(12), {12, 12}, AppIcons::kBrandBlue},
    };
    for (const auto& c : cases) {
        // The label names the failing row, since all rows share these two lines.
        EXPECT_EQ(c.icon.size(), c.size) << c.label;
        EXPECT_EQ(c.icon.tint(), c.tint) << c.label;
    }
    // Fixed pictures are one shared object.
    EXPECT_EQ(&AppIcons::barcode(), &AppIcons::barcode());
    // A missing size takes the space given.
    EXPECT_EQ(AppIcons::remove().sizeIn({50, 40}), QSizeF(50, 40));
}

// The list is kept by hand, so a new catalogue entry is covered only once it is added here. The
// colours and sizes passed are arbitrary, because only the file's existence and a visible pixel
// are checked.
TEST_F(AppIconsTest, EveryCatalogueFileShipsAndDraws) {
    const QList<AppIcon> all{
        AppIcons::tovixLogo(),
        AppIcons::tovixLogoFull(),
        AppIcons::setting(),
        AppIcons::scan(),
        AppIcons::cart(),
        AppIcons::arrowRight(),
        AppIcons::arrowBack(),
        AppIcons::arrowDown(),
        AppIcons::us(),
        AppIcons::ru(),
        AppIcons::uz(),
        AppIcons::wrench(),
        AppIcons::checkMark(),
        AppIcons::add(),
        AppIcons::barcode(),
        AppIcons::exclamation(),
        AppIcons::tovixPayUzum(),
        AppIcons::tovixPayPayme(),
        AppIcons::tovixPayClick(),
        AppIcons::people(),
        AppIcons::boxOpen(),
        AppIcons::stats(),
        AppIcons::card(),
        AppIcons::expanding(),
        AppIcons::calendar(),
        AppIcons::calendarDate(),
        AppIcons::client(),
        AppIcons::menu(),
        AppIcons::phone(),
        AppIcons::zip(),
        AppIcons::icArrowDown(),
        AppIcons::circleRightDown(),
        AppIcons::remove(),
        AppIcons::support(),
        AppIcons::star(),
        AppIcons::info(),
        AppIcons::filter(),
        AppIcons::whatsapp(),
        AppIcons::layers(),
        AppIcons::time(),
        AppIcons::exchange(),
        AppIcons::noteFilled(),
        AppIcons::sandWatch(),
        AppIcons::addIcon(),
        AppIcons::exclamationIcon(),
        AppIcons::activeProfile(),
        AppIcons::sale(),
        AppIcons::close(),
        AppIcons::deleteIcon(),
        AppIcons::plus(),
        AppIcons::percentage(),
        AppIcons::image(),
        AppIcons::warningTriangular(),
        AppIcons::openLock(),
        AppIcons::cashBox(),
        AppIcons::question(),
        AppIcons::search(),
        AppIcons::moneyBill(),
        AppIcons::warningCircular(),
        AppIcons::profile(),
        AppIcons::cash(),
        AppIcons::giftCard(),
        AppIcons::circleRightArrow(),
        AppIcons::wifiError(),
        AppIcons::chevronLeft(),
        AppIcons::telegram(),
        AppIcons::checkCircle(Qt::green, 20),
        AppIcons::cube(Qt::black),
        AppIcons::chevronDown(Qt::black),
        AppIcons::cubes(Qt::black),
        AppIcons::pen(Qt::black),
        AppIcons::arrowDownIcon(Qt::black),
        AppIcons::humo(Qt::black),
        AppIcons::uzcard(Qt::black),
        AppIcons::trash(Qt::black),
        AppIcons::qrCode(Qt::black),
        AppIcons::barcodeIcon(20),
        AppIcons::scales(20),
        AppIcons::minus(20),
    };
    for (const auto& icon : all) {
        // A missing file ends the test at once and prints its name, as there would be nothing to
        // render.
        ASSERT_TRUE(QFile::exists(icon.path())) << icon.file().toStdString();
        const QImage image = icon.pixmap().toImage();
        ASSERT_FALSE(image.isNull()) << icon.file().toStdString();
        // An image can have a valid size and still be fully transparent, which isNull() does not
        // notice. The scan therefore looks for one pixel with alpha above 0, and the flag in both
        // loop conditions ends both loops as soon as it is found.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
        }
        EXPECT_TRUE(drawn) << icon.file().toStdString();
    }
}

TEST_F(AppIconsTest, TintReplacesDrawnColoursAndKeepsTransparency) {
    const QColor tint(0x12, 0x34, 0x56);
    // Both renderings are brought to ARGB32, which stores colours not multiplied by alpha, so
    // their pixels can be compared channel by channel.
    const QImage tinted = AppIcons::search(tint, 48).pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage own = AppIcons::search({}, 48).pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(tinted.size(), QSize(48, 48));
    int opaque = 0;
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            const QRgb t = tinted.pixel(x, y), o = own.pixel(x, y);
            EXPECT_EQ(qAlpha(t), qAlpha(o));  // same shape
            // Only fully opaque pixels are held to the exact tint. On soft edges the colour may
            // have been rounded while it was stored multiplied by alpha, so an exact match cannot
            // be expected there.
            if (qAlpha(t) == 255) {
                ++opaque;
                EXPECT_EQ(QColor(t).rgb(), tint.rgb());
            }
        }
    }
    // Without at least one opaque pixel the colour check above would have passed without comparing
    // anything.
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(qAlpha(tinted.pixel(0, 0)), 0);  // the corner stays transparent
    // Without a tint the file's own colours show.
    const QImage flag = AppIcons::ru().pixmap().toImage();
    // The flag is 24 by 16, so row 14 lies in its lowest third, well below the stripe boundary at
    // about row 10.7.
    EXPECT_EQ(QColor(flag.pixel(12, 14)).rgb(), QColor(0xD52B1E).rgb());
    // Device pixels follow the ratio; the logical size does not change.
    const QPixmap sharp = AppIcons::search({}, 16).pixmap(2.0);
    // A logical size of 16 at ratio 2.0 needs 32 device pixels each way, and dividing by the ratio
    // gives 16 again for layout.
    EXPECT_EQ(sharp.size(), QSize(32, 32));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(16, 16));
}

TEST(AppPalettesTest, EntriesRepeatByNumber) {
    EXPECT_EQ(AppColors::sellerColors().size(), 4);
    EXPECT_EQ(AppColors::sellerColor(0), QColor(0x1F78FF));
    EXPECT_EQ(AppColors::sellerColor(3), QColor(0xF2C94C));
    EXPECT_EQ(AppColors::sellerColor(4), AppColors::sellerColor(0));  // the fifth seller
    // Negative numbers wrap backwards: with four colours, -1 is entry 3. A bare C++ remainder
    // would give -1 % 4 == -1 and index outside the list.
    EXPECT_EQ(AppColors::sellerColor(-1), QColor(0xF2C94C));

    EXPECT_EQ(AppGradients::promoCodeGradients().size(), 9);
    const QLinearGradient first = AppGradients::promoCodeGradient(0);
    // With nine gradients, number 9 wraps to 0, so its stops must equal those of the first.
    const QLinearGradient tenth = AppGradients::promoCodeGradient(9);
    EXPECT_EQ(tenth.stops(), first.stops());
    EXPECT_EQ(first.stops().first().second, QColor(0xD011D4));
    EXPECT_EQ(first.stops().last().second, QColor(0x9B51E0));
    EXPECT_EQ(AppGradients::promoCodeGradient(8).stops().first().second, QColor(0xFF6B00));
    EXPECT_EQ(first.start(), QPointF(0, 0));  // top to bottom
    // The end points are in units of 1, not pixels, so they say nothing about the height of the
    // painted area.
    EXPECT_EQ(first.finalStop(), QPointF(0, 1));
    EXPECT_EQ(first.spread(), QGradient::PadSpread);
}

// Each test gets its own list, because gtest builds a new fixture object per test and the list is
// a member of it.
class ScrollBehaviorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 200 rows are far taller than the 300 pixel widget. With few rows the scroll bar's
        // maximum would be 0 and no drag could move it.
        for (int i = 0; i < 200; ++i) list.addItem(QStringLiteral("Row %1").arg(i));
        list.resize(200, 300);
        TovixScrollBehavior::apply(&list);
        list.show();
        // The scroll bar range depends on a finished layout, so wait for the window. A failed
        // ASSERT in SetUp also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // Drags the list with the mouse from one point to another in small steps.
    void drag(QPoint from, QPoint to) {
        // A scroll area receives its mouse input on the viewport, and that is also where the
        // scroller is attached.
        QWidget* vp = list.viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        const int steps = 20;
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing keeps rounding from adding up, and the last step lands
            // exactly on the target. From y 250 to 50 the steps are 10 pixels: 240, 230 and so on.
            const QPoint p = from + (to - from) * i / steps;
            // A move event reports no changed button but lists the left one as held, which is what
            // makes it a drag.
            QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
            // The pause spreads the moves over about 200 ms and lets the scroller's timers run.
            // Sent all at once, they would not resemble a hand movement.
            QTest::qWait(10);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    }

    QListWidget list;
};

TEST_F(ScrollBehaviorTest, AMouseDragScrollsAndStopsAtTheEnds) {
    QScrollBar* bar = list.verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    drag({100, 250}, {100, 50});
    // Scrolling happens over later event loop turns, so the value is waited for instead of read
    // straight away.
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() > 0; }));

    // Dragging far past the last row ends at the last row, never beyond it.
    for (int i = 0; i < 40 && bar->value() < bar->maximum(); ++i) drag({100, 280}, {100, 10});
    // Movement can go on after the release, so the value is read only once the scroller has come
    // to rest.
    test::waitUntil([&] { return QScroller::scroller(list.viewport())->state() == QScroller::Inactive; });
    EXPECT_EQ(bar->value(), bar->maximum());
    drag({100, 280}, {100, 10});
    // Nothing should change here, so there is no condition to wait for. The fixed time gives an
    // unwanted movement a chance to show.
    test::pumpEvents(std::chrono::milliseconds(100));
    EXPECT_EQ(bar->value(), bar->maximum());

    // Applying twice changes nothing; install gives new scroll areas the behaviour.
    TovixScrollBehavior::apply(&list);
    // Installing on the application object is meant for widgets shown afterwards, so the ones
    // below have to be created after this line.
    TovixScrollBehavior::install(qApp);
    QListWidget later;
    later.show();
    EXPECT_TRUE(later.property("tovixScrollBehavior").toBool());
    // hasScroller only looks, whereas QScroller::scroller() would create the very object this
    // check is about.
    EXPECT_TRUE(QScroller::hasScroller(later.viewport()));
    // A drag in a text editor selects text instead.
    QPlainTextEdit notes;
    notes.show();
    QTextEdit rich;
    rich.show();
    EXPECT_FALSE(QScroller::hasScroller(notes.viewport()));
    EXPECT_FALSE(QScroller::hasScroller(rich.viewport()));
}

}  // namespace
}  // namespace tovix
