// Tooltips, the flash card's swipe, the small parts and their painters, driven offscreen.

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/elided_label.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/fitted_label.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/parts/popup_menu.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"
#include "core/shared_ui/scaling_box.h"

#include "coro_test.h"
#include "kit_fixture.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tovix {
namespace {

using namespace std::chrono_literals;

TEST(TooltipShape, BodyLeavesRoomForTheArrowInsideTheRect) {
    TooltipShapeBorder above;
    EXPECT_EQ(above.insets(), QMargins(0, 0, 0, 10));
    const QPainterPath down = above.outerPath(QRectF(0, 0, 100, 61));
    EXPECT_LE(down.boundingRect().bottom(), 61.0);
    EXPECT_TRUE(down.contains(QPointF(50, 25)));     // body
    EXPECT_TRUE(down.contains(QPointF(50, 53)));     // the arrow below the body's edge at 51
    EXPECT_FALSE(down.contains(QPointF(20, 55)));    // beside the arrow
    EXPECT_FALSE(down.contains(QPointF(50, 59.5)));  // the flattened tip stops short of the bottom

    TooltipShapeBorder below;
    below.preferBelow = true;
    const QPainterPath up = below.outerPath(QRectF(0, 0, 100, 61));
    EXPECT_DOUBLE_EQ(up.boundingRect().top(), -5.0);  // the peak rises above the body
    EXPECT_TRUE(up.contains(QPointF(55, -2)));
    EXPECT_FALSE(up.contains(QPointF(50, 55)));  // nothing hangs below the body

    TooltipShapeBorder sharp;
    sharp.arrowArc = 0;
    EXPECT_DOUBLE_EQ(sharp.outerPath(QRectF(0, 0, 100, 61)).boundingRect().bottom(), 61.0);
}

class PartsTest : public test::KitTest {};

TEST_F(PartsTest, TooltipRestsAboveOrBelowTheChildCentre) {
    auto* aboveChild = new QLabel("?");
    aboveChild->setFixedSize(40, 40);
    auto* above = new CustomToolTip(aboveChild, "Paid through the card", false, std::nullopt, window.get());
    above->move(400, 400);
    auto* belowChild = new QLabel("?");
    belowChild->setFixedSize(40, 40);
    auto* below = new CustomToolTip(belowChild, "Below", true, std::nullopt, window.get());
    below->move(800, 400);
    auto* offsetChild = new QLabel("?");
    offsetChild->setFixedSize(40, 40);
    auto* offset = new CustomToolTip(offsetChild, "Offset", true, 60.0, window.get());
    offset->move(1000, 400);
    showWindow();

    QTest::mouseMove(aboveChild, QPoint(20, 20));
    ASSERT_TRUE(test::waitUntil([&] { return above->bubble() != nullptr; }));
    const int centre = 420;
    EXPECT_EQ(above->bubble()->geometry().top() + above->bubble()->bodyRect().bottom() + 1, centre - 24);
    EXPECT_EQ(above->bubble()->geometry().center().x(), 420);
    EXPECT_GE(above->bubble()->bodyRect().height(), 51);
    // Leaving hides it.
    QTest::mouseMove(window.get(), QPoint(5, 5));
    ASSERT_TRUE(test::waitUntil([&] { return above->bubble() == nullptr; }));

    QTest::mouseMove(belowChild, QPoint(20, 20));
    ASSERT_TRUE(test::waitUntil([&] { return below->bubble() != nullptr; }));
    EXPECT_EQ(below->bubble()->geometry().top() + below->bubble()->bodyRect().top(), centre + 38);
    EXPECT_TRUE(below->bubble()->preferBelow());
    EXPECT_DOUBLE_EQ(offset->verticalOffset(), 60);
}

TEST_F(PartsTest, TooltipWithoutRoomAboveGoesBelow) {
    auto* child = new QLabel("?");
    child->setFixedSize(40, 40);
    auto* tip = new CustomToolTip(child, "Marking codes", false, std::nullopt, window.get());
    tip->move(300, 0);  // no room above the first row of a page
    showWindow();
    tip->showBubble();
    ASSERT_NE(tip->bubble(), nullptr);
    EXPECT_TRUE(tip->bubble()->preferBelow());
    EXPECT_GE(tip->bubble()->y(), 0);
    EXPECT_EQ(tip->bubble()->geometry().top() + tip->bubble()->bodyRect().top(), 20 + 38);
}

// The application's tooltip speaks for every widget and for a table's cells and headers: over
// the part the pointer rests on, gone when the pointer moves off that part or a key is pressed.
TEST_F(PartsTest, TheApplicationsTooltipShowsWidgetCellAndHeaderTipsAsTheKitsBubble) {
    AppToolTip::install();
    auto* button = new QPushButton("Refresh", window.get());
    button->setGeometry(600, 300, 120, 40);
    button->setToolTip("Reload the queue");
    auto* plain = new QLabel("no tip of its own", button);  // hands the event to its parent
    plain->setGeometry(0, 0, 60, 40);
    QStandardItemModel model(3, 2);
    model.setHorizontalHeaderItem(1, new QStandardItem("Price"));
    model.horizontalHeaderItem(1)->setToolTip("In the current shop");
    model.setItem(1, 0, new QStandardItem("Green tea"));
    model.item(1, 0)->setToolTip("Green tea, 500 g, loose");
    auto* table = new QTableView(window.get());
    table->setModel(&model);
    table->setGeometry(100, 400, 400, 200);
    showWindow();
    auto& tip = AppToolTip::instance();
    const auto rest = [](QWidget* w, QPoint at) {
        QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &e);
    };

    rest(plain, QPoint(10, 10));
    ASSERT_NE(tip.bubble(), nullptr);
    EXPECT_EQ(tip.bubble()->message(), "Reload the queue");
    EXPECT_EQ(tip.anchor(), button);
    EXPECT_EQ(tip.bubble()->parentWidget(), window.get());
    EXPECT_FALSE(QToolTip::isVisible());
    QTest::keyClick(window.get(), Qt::Key_A);
    EXPECT_EQ(tip.bubble(), nullptr) << "a key puts it away";

    QWidget* cells = table->viewport();
    const QRect cell = table->visualRect(model.index(1, 0));
    rest(cells, cell.center());
    ASSERT_NE(tip.bubble(), nullptr);
    EXPECT_EQ(tip.bubble()->message(), "Green tea, 500 g, loose");
    const QPoint cellTop = cells->mapTo(window.get(), cell.topLeft());
    EXPECT_LT(tip.bubble()->geometry().bottom(), cellTop.y() + cell.height() / 2) << "above the cell";
    EXPECT_NEAR(tip.bubble()->geometry().center().x(), cellTop.x() + cell.width() / 2, 1);
    QTest::mouseMove(cells, cell.center() + QPoint(2, 0));
    EXPECT_NE(tip.bubble(), nullptr) << "still over the cell";
    QTest::mouseMove(cells, table->visualRect(model.index(2, 1)).center());
    EXPECT_EQ(tip.bubble(), nullptr) << "moved off the cell";
    rest(cells, table->visualRect(model.index(0, 1)).center());
    EXPECT_EQ(tip.bubble(), nullptr) << "a cell without a tip shows nothing";
    EXPECT_FALSE(QToolTip::isVisible());

    QHeaderView* header = table->horizontalHeader();
    rest(header->viewport(), QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    ASSERT_NE(tip.bubble(), nullptr);
    EXPECT_EQ(tip.bubble()->message(), "In the current shop");
    tip.hideText();
}

// In a window too narrow for the pages they are drawn scaled, in a scene: a tip there is the
// kit's bubble as well, drawn with the pages.
TEST(AppToolTipScaled, APagesTipInAScaledWindowIsTheKitsBubble) {
    AppToolTip::install();
    auto* pages = new QWidget;
    auto* mark = new QLabel("?", pages);
    mark->setGeometry(300, 300, 40, 40);
    mark->setToolTip("The company's account name");
    ScalingBox box(pages);
    box.resize(1000, 700);
    box.show();
    QApplication::setActiveWindow(&box);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    ASSERT_TRUE(box.isScaled());
    auto* view = box.findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    const QPoint at = view->mapFromScene(pages->graphicsProxyWidget()->mapToScene(QPointF(320, 320)));
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseMove(view->viewport(), at + QPoint(1, 0));
    ASSERT_TRUE(test::waitUntil([] { return AppToolTip::instance().bubble() != nullptr || QToolTip::isVisible(); }));
    EXPECT_FALSE(QToolTip::isVisible());
    ASSERT_NE(AppToolTip::instance().bubble(), nullptr);
    EXPECT_EQ(AppToolTip::instance().bubble()->window(), pages);
    AppToolTip::instance().hideText();
}

TEST_F(PartsTest, ShimmerCoversItsChildWhileLoadingThroughResizes) {
    auto* rows = new QLabel("Placeholder row");
    rows->setStyleSheet("background: #333333;");
    auto* shimmer = new MakeShimmer(rows, true, window.get());
    shimmer->setGeometry(10, 10, 300, 60);
    showWindow();
    QWidget* cover = shimmer->findChild<QWidget*>("shimmerCover");
    ASSERT_NE(cover, nullptr);
    for (int w : {320, 480, 200}) {
        shimmer->resize(w, 60);  // each resize takes a new picture of the child, later
        test::pumpEvents(5ms);
        EXPECT_EQ(cover->geometry(), QRect(0, 0, w, 60));
    }
    EXPECT_TRUE(cover->isVisible());
    const QImage picture = shimmer->grab().toImage();
    EXPECT_NE(picture.pixelColor(100, 30), QColor(0x33, 0x33, 0x33));  // the child shows only as a silhouette
    EXPECT_TRUE(shimmer->isAnimating());
    shimmer->hide();
    EXPECT_FALSE(shimmer->isAnimating()) << "no band moves out of sight";
    shimmer->show();
    EXPECT_TRUE(shimmer->isAnimating());
    shimmer->setLoading(false);
    EXPECT_FALSE(cover->isVisible());
    EXPECT_FALSE(shimmer->isAnimating());
    EXPECT_EQ(shimmer->grab().toImage().pixelColor(100, 30), QColor(0x33, 0x33, 0x33));
}

TEST_F(PartsTest, FlashCardGoesWhenSwipedAndStaysOnAShortDrag) {
    showWindow();
    EXPECT_EQ(toString(FlashBarType::warning), "FlashBarType.warning");
    auto* bar = AppFlashBar::show(window.get(), "Saved", FlashBarType::info);
    ASSERT_TRUE(test::waitUntil([&] { return bar->y() == AppFlashBar::kTopMargin; }));
    const QPoint start(100, 20);
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    QTest::mouseMove(bar, start + QPoint(10, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(10, 0));
    EXPECT_FALSE(bar->isDismissing());
    EXPECT_EQ(bar->pos(), QPoint((1390 - 420) / 2, AppFlashBar::kTopMargin));  // back in place

    QPointer<AppFlashBar> gone(bar);
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    QTest::mouseMove(bar, start + QPoint(-120, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(-120, 0));
    EXPECT_TRUE(bar->isDismissing());
    ASSERT_TRUE(test::waitUntil([&] { return gone.isNull(); }));
}

// A long order number in a narrow row is drawn smaller, never cut, and gives the row's other
// parts their room; a short one keeps its size.
TEST(FittedLabel, ShrinksOnlyWhatDoesNotFitAndLeavesTheRowItsRoom) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* title = new QLabel(QStringLiteral("Cart"), &row);
    layout->addWidget(title);
    auto* number = new FittedLabel(&row);
    number->setStyleSheet(QStringLiteral("font-size:36px;"));
    number->setText(QStringLiteral("#D478-1000000002"));
    layout->addWidget(number, 1);
    row.resize(1000, 60);
    row.show();
    EXPECT_DOUBLE_EQ(number->fitScale(), 1.0);
    row.resize(160, 60);
    QCoreApplication::processEvents();
    EXPECT_LT(number->fitScale(), 1.0);
    EXPECT_GT(number->fitScale(), 0.0);
    EXPECT_EQ(number->text(), QStringLiteral("#D478-1000000002"));
    EXPECT_GE(title->width(), title->sizeHint().width());
    EXPECT_FALSE(number->grab().isNull());
}

TEST(Painters, DashStartsAndTheTagHole) {
    const DashedLinePainter dashes{8, 6, Qt::black};
    EXPECT_EQ(dashes.dashStarts(20), (QList<double>{0, 14}));  // the second runs to 22
    EXPECT_EQ(dashes.dashStarts(14), (QList<double>{0}));
    EXPECT_TRUE(dashes.dashStarts(0).isEmpty());
    EXPECT_TRUE((DashedLinePainter{0, 0, Qt::black}).dashStarts(100).isEmpty());  // no endless loop

    const QPainterPath tag = IconTagPainter{}.path(QSizeF(100, 100));
    EXPECT_TRUE(tag.contains(QPointF(50, 50)));
    EXPECT_FALSE(tag.contains(QPointF(20.19, 20.19)));  // the hole stays empty
    EXPECT_FALSE(tag.contains(QPointF(95, 95)));
    EXPECT_LE(tag.boundingRect().right(), 100.0);
}

TEST_F(PartsTest, PopupMenuOpensOnEnterAndClosesOnLeave) {
    auto* button = new QLabel("Sync");
    button->setFixedSize(120, 48);
    auto* menu = new QLabel("3 orders waiting");
    auto* popup = new CustomPopupMenu(button, menu, {16, -202, 1390 - 240, 181}, window.get());
    popup->move(40, 700);
    showWindow();
    EXPECT_EQ(CustomPopupMenu::menuRect({40, 700}, {1390, 900}, {16, -202, 1150, 181}), QRect(56, 498, 184, 221));
    QSignalSpy taps(popup, &CustomPopupMenu::tapped);
    QTest::mouseMove(popup, QPoint(60, 24));
    ASSERT_TRUE(test::waitUntil([&] { return popup->isOpen(); }));
    EXPECT_EQ(popup->surface()->geometry(), QRect(56, 498, 184, 221));
    EXPECT_TRUE(menu->isVisible());
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(60, 24));
    EXPECT_EQ(taps.size(), 1);
    QTest::mouseMove(window.get(), QPoint(600, 100));
    ASSERT_TRUE(test::waitUntil([&] { return !popup->isOpen(); }));
    EXPECT_FALSE(menu->isVisible());
}

// The menu's box follows the window it opens in, and a box lying over its own button leaves the
// pointer with the button, so the menu stays open under it.
TEST_F(PartsTest, APopupMenuPlacedByTheWindowsWidthOpensThereAndStaysOverItsButton) {
    auto* button = new QLabel("Sync");
    button->setFixedSize(200, 48);
    auto* menu = new QLabel("Products 40%");
    auto* popup = new CustomPopupMenu(
        button, menu, [](QSize w) { return CustomPopupMenu::Placement{16, -20, w.width() - 240, 100}; }, window.get());
    popup->move(16, 700);
    showWindow();
    for (const QSize size : {QSize(1390, 900), QSize(1600, 800)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QTest::mouseMove(window->windowHandle(), popup->mapTo(window.get(), QPoint(100, 24)));
        ASSERT_TRUE(test::waitUntil([&] { return popup->isOpen(); }));
        // 16 right of the button's corner and 20 above it, to 240 from the left and 100 from the bottom.
        EXPECT_EQ(popup->surface()->geometry(), QRect(QPoint(32, 680), QPoint(239, size.height() - 101)));
        // The pointer moves on to a point of the button that the box covers.
        QTest::mouseMove(window->windowHandle(), popup->mapTo(window.get(), QPoint(150, 30)));
        tovix::test::pumpEvents(50ms);
        EXPECT_TRUE(popup->isOpen()) << "the box took the pointer from its button";
        QTest::mouseMove(window->windowHandle(), QPoint(size.width() - 300, 100));
        ASSERT_TRUE(test::waitUntil([&] { return !popup->isOpen(); }));
    }
}

// While loading, the veil takes the taps meant for what it covers and the keys of a field under
// it; once the loading ends both reach the covered part again.
TEST_F(PartsTest, TheLoadingVeilTakesTapsAndKeysUntilTheLoadingEnds) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* button = new QPushButton("Open", content);
    auto* field = new QLineEdit(content);
    column->addWidget(button);
    column->addWidget(field);
    auto* overlay = new LoadingOverlayWidget(content, false, 16, window.get());
    overlay->setGeometry(100, 100, 300, 200);
    auto* beside = new QLineEdit(window.get());
    beside->move(100, 400);
    showWindow();
    QSignalSpy clicks(button, &QPushButton::clicked);
    const auto clickTheButton = [&] {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window.get(), button->rect().center()));
    };
    field->setFocus();
    overlay->setLoading(true);
    EXPECT_EQ(overlay->cover()->geometry(), overlay->rect());
    clickTheButton();
    QTest::keyClicks(field, "abc");
    EXPECT_EQ(clicks.size(), 0) << "a tap through the veil";
    EXPECT_EQ(field->text(), "") << "keys through the veil";
    QTest::keyClicks(beside, "ok");
    EXPECT_EQ(beside->text(), "ok") << "a field beside the veil keeps its keys";

    overlay->setLoading(false);
    EXPECT_FALSE(overlay->cover()->isVisible());
    clickTheButton();
    QTest::keyClicks(field, "abc");
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(field->text(), "abc");
}

TEST_F(PartsTest, LoadersRunOnlyWhileShownAndCoverWhileLoading) {
    auto* spinner = new AppLoadingIndicator(24, Qt::blue, window.get());
    auto* content = new QLabel("Rows");
    auto* overlay = new LoadingOverlayWidget(content, true, 16, window.get());
    overlay->setGeometry(100, 100, 300, 200);
    auto* empty = new EmptyCart("Nothing here", "Add a product", true, window.get());
    empty->move(0, 300);
    EXPECT_FALSE(spinner->isAnimating());
    showWindow();
    EXPECT_TRUE(spinner->isAnimating());
    spinner->hide();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(overlay->cover()->isVisible());
    EXPECT_EQ(overlay->cover()->geometry(), QRect(0, 0, 300, 200));
    overlay->setLoading(false);
    EXPECT_FALSE(overlay->cover()->isVisible());
    EXPECT_EQ(empty->height(), 450);  // half the window
    EXPECT_EQ(empty->subtitleLabel()->text(), "Add a product");

    ErrorPage page;
    QSignalSpy go(&page, &ErrorPage::navigate);
    page.resize(800, 600);
    page.show();
    QTest::mouseClick(page.findChild<CustomButton*>("errorPageHome"), Qt::LeftButton);
    ASSERT_EQ(go.size(), 1);
    EXPECT_EQ(go.first().first().toString(), "/dashboardPage");
}

// In a page's column, over a stretch, the empty-list message keeps half the window, though its
// wrapped texts would have it only as high as they are.
TEST_F(PartsTest, TheEmptyListMessageKeepsHalfTheWindowInAPagesColumn) {
    auto* column = new QVBoxLayout(window.get());
    column->addWidget(new QLabel("Title"));
    auto* empty = new EmptyCart("Nothing here", "Add a product", true);
    empty->hide();
    column->addWidget(empty);
    column->addStretch(1);
    showWindow();
    empty->show();
    tovix::test::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(empty->height(), 450);
}

// Rows that paint a spinner where one stands, as a list's rows do (they hold no widgets).
class SpinnerRows : public QStyledItemDelegate {
public:
    explicit SpinnerRows(QListView* view) : QStyledItemDelegate(view), spinners(new PaintedSpinners(view, this)) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!spinning || index.row() != 0) return QStyledItemDelegate::paint(p, option, index);
        const QRect box(option.rect.topLeft(), QSize(18, 18));
        turns << spinners->turnFor(box);
        AppLoadingIndicator::paint(*p, box, Qt::blue, turns.back());
    }
    PaintedSpinners* spinners;
    bool spinning = true;
    mutable QList<double> turns;
};

// A painted spinner turns (its row is painted again with a new turn) while a row paints one, and
// the turning stops once no row paints one any more.
TEST_F(PartsTest, APaintedSpinnerTurnsWhileARowPaintsOneAndStopsAfter) {
    auto* view = new QListView(window.get());
    view->setGeometry(0, 0, 300, 200);
    view->setModel(new QStringListModel({"Sending", "Sent"}, view));
    auto* rows = new SpinnerRows(view);
    view->setItemDelegate(rows);
    showWindow();
    ASSERT_TRUE(test::waitUntil([&] { return rows->spinners->isTurning() && QSet<double>(rows->turns.begin(), rows->turns.end()).size() > 2; }))
        << "the row is painted again as the ring turns";
    rows->spinning = false;
    view->viewport()->update();
    EXPECT_TRUE(test::waitUntil([&] { return !rows->spinners->isTurning(); }));
}

// A wait that ends within half a second says nothing; a longer one says what it waits for, follows
// a change of what it waits for, and goes quiet when it ends. The next wait starts quiet again.
TEST_F(PartsTest, AWaitNoteSpeaksOnlyOnceTheWaitLasts) {
    auto* note = new WaitNote(window.get());
    showWindow();
    note->setWait("Checking the shift");
    tovix::test::pumpEvents(std::chrono::milliseconds(200));
    EXPECT_EQ(note->shownText(), "");
    note->setWait("");
    tovix::test::pumpEvents(std::chrono::milliseconds(500));
    EXPECT_EQ(note->shownText(), "") << "a short wait passes unsaid";

    note->setWait("Checking the shift");
    ASSERT_TRUE(tovix::test::waitUntil([&] { return note->shownText() == "Checking the shift"; }));
    EXPECT_TRUE(note->isVisible());
    note->setWait("Looking for this till");
    EXPECT_EQ(note->shownText(), "Looking for this till") << "the words follow the wait at once";
    note->setWait("");
    EXPECT_EQ(note->shownText(), "");
    note->setWait("Opening a new sale");
    EXPECT_EQ(note->shownText(), "") << "a new wait starts quiet";
}

// A button's wait says what it waits for beside its spinner once it lasts, and only then.
TEST_F(PartsTest, AButtonsLongWaitSaysWhatItWaitsFor) {
    auto* button = new CustomButton("Sign in", Qt::blue, Qt::white, window.get());
    button->setWaitText("Waiting for the server");
    showWindow();
    button->setLoading(true);
    tovix::test::pumpEvents(std::chrono::milliseconds(200));
    button->setLoading(true);  // a render repeating the state does not start the wait again
    EXPECT_EQ(button->shownWaitText(), "");
    ASSERT_TRUE(tovix::test::waitUntil([&] { return button->shownWaitText() == "Waiting for the server"; }));
    button->setLoading(false);
    EXPECT_EQ(button->shownWaitText(), "");
    button->setLoading(true);
    EXPECT_EQ(button->shownWaitText(), "") << "a new wait starts quiet";
    window->grab();  // drawn with the spinner
}

// A wait text too long for one line at the smallest size beside the spinner goes onto a
// second line, whole, rather than losing its end.
TEST_F(PartsTest, ALongWaitTextOnANarrowButtonIsDrawnWholeOnTwoLines) {
    auto* button = new CustomButton(QStringLiteral("Погасить"), QColor(0x1F, 0x78, 0xFF), Qt::white, window.get());
    button->setFixedSize(196, 56);
    const QString text = QStringLiteral("Сервер принимает платёж…");
    button->setWaitText(text);
    showWindow();
    button->setLoading(true);
    ASSERT_TRUE(tovix::test::waitUntil([&] { return button->shownWaitText() == text; }));
    const QStringList lines = button->waitLines();
    EXPECT_EQ(lines.join(QLatin1Char(' ')), text) << lines.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(lines.size(), 2);

    button->setWaitText(QStringLiteral("Ждём…"));
    EXPECT_EQ(button->waitLines(), QStringList{QStringLiteral("Ждём…")}) << "a short one stays on one line";
    window->grab();
}

TEST_F(PartsTest, ButtonLongPressDoesNotClickAndTrailingSitsAfterTheLabel) {
    auto* b = new CustomButton("Pay", QColor(0x1F, 0x78, 0xFF), Qt::white, window.get());
    b->setGeometry(10, 10, 240, 56);
    auto* badge = new QLabel("F9");
    badge->setFixedSize(32, 24);
    b->setTrailing(badge);
    showWindow();
    EXPECT_GT(badge->geometry().left(), 120);
    EXPECT_LT(badge->geometry().right(), 240);
    QSignalSpy clicks(b, &QAbstractButton::clicked);
    QSignalSpy held(b, &CustomButton::longPressed);
    QTest::mousePress(b, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return held.size() == 1; }));
    QTest::mouseRelease(b, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 0);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(held.size(), 1);
    b->setLoading(true);
    EXPECT_FALSE(badge->isVisible());  // the spinner alone
}

TEST(ClampedLabel, AFiveHundredCharacterNameKeepsTheButtonBesideItInTheRowAndShowsWholeOnHover) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new ClampedLabel(2, &row);
    layout->addWidget(name, 1);
    auto* remove = new QPushButton(QStringLiteral("x"), &row);
    remove->setFixedWidth(80);
    layout->addWidget(remove);
    row.resize(400, 80);
    row.show();

    // One word longer than the line, then words: neither widens the row.
    for (const QString& text : {QString(500, QLatin1Char('W')), QStringLiteral("Tea ").repeated(125).trimmed()}) {
        name->setText(text);
        row.adjustSize();
        row.resize(400, row.height());
        QApplication::processEvents();
        row.grab();
        EXPECT_LE(remove->geometry().right(), row.width() - 1) << "the button stays in the row";
        EXPECT_LE(row.minimumSizeHint().width(), 400);
        const QStringList lines = name->shownLines(name->contentsRect().width());
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
        for (const QString& line : lines) EXPECT_LE(name->fontMetrics().horizontalAdvance(line), name->contentsRect().width());
        EXPECT_EQ(name->toolTip(), text);
    }

    name->setText(QStringLiteral("Tea"));
    QApplication::processEvents();
    row.grab();
    EXPECT_EQ(name->shownLines(name->contentsRect().width()), QStringList{QStringLiteral("Tea")});
    EXPECT_TRUE(name->toolTip().isEmpty()) << "no hover text where nothing is cut";
}

}  // namespace
}  // namespace tovix
