/*
 * Opens sheets and dialogs over a real 1000x600 window and drives them with simulated clicks and
 * keys, checking geometry, barrier, focus and the value a closed modal answers. Waiting code runs
 * as coroutines that store the answer in a local, while the test pumps events until it appears.
 * The keyboard tests depend on process-wide state, namely the active window, the focus widget and
 * the application's event filters. They therefore activate the window first and wait for one modal
 * to be gone before relying on focus again.
 */
#include "coro_test.h"

#include "core/utils/ui_helpers/modal_helpers.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/date/date_select_overlay.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/search/search_field_with_overlay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <utility>

namespace tovix::test {
namespace {

// The expected rectangles below are worked out from this size: a sheet 300 wide on the right edge
// ends at x = 1000 - 300 = 700.
struct Window {
    QWidget window;
    Window() {
        window.resize(1000, 600);
        window.show();
    }
};

// Returned without a parent; the route places it inside its surface, where the first test finds
// the label again. The fixed size is what the geometry checks count on.
QWidget* content(QSize size) {
    auto* w = new QLabel(QStringLiteral("Some text"));
    w->setFixedSize(size);
    return w;
}

TEST(ShowModalSheet, DefaultsSlideFromTheRightIntoTheMiddleOfTheEdgeAndCloseOnTheBarrier) {
    Window w;
    auto* route = openSheet(&w.window, [] { return content({300, 200}); });
    // 0.32 * 255 = 81.6, rounded to 82.
    EXPECT_EQ(route->barrierColor().alpha(), 82);  // black at 32 %
    EXPECT_EQ(route->surface()->x(), 1000);        // starts outside the window
    // The slide is timed: on a busy machine its last step may come later than its nominal end.
    EXPECT_TRUE(waitUntil([&] { return route->surface()->geometry() == QRect(700, 0, 300, 600); }))
        << route->surface()->geometry().x();
    // Lets pending paint events run before the window is grabbed for the pixel checks.
    pumpEvents(std::chrono::milliseconds(20));
    QImage shot = w.window.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(999, 0)), QColor(Qt::white));  // the edge corners stay square
    EXPECT_NE(QColor(shot.pixel(701, 1)), QColor(Qt::white));  // the inner corners are rounded
    auto* label = route->surface()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);

    bool done = false;
    // Starts filled, so the final check can pass only if the dismissal really stored an empty
    // result.
    std::optional<bool> result = true;
    auto waitingBody = [&]() -> QCoro::Task<void> {
        const QVariant v = co_await routeResult(route);
        result = modalValue<bool>(v);
        done = true;
    };  // named: the coroutine refers to the closure
    auto waiting = waitingBody();
    // x = 100 lies left of the sheet, which begins at 700, so the click lands on the barrier.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(100, 300));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(result);
}

// Turns two defaults around: the barrier is fully transparent instead of 32 % black, and a click
// on it leaves the sheet open. The click at (900, 500) is well away from the 300x200 content in
// the top left corner.
TEST(ShowModalSheet, ASecondLayerDoesNotDarkenAndANonDismissibleSheetStaysOpen) {
    Window w;
    SheetOptions options;
    options.isFirstLayer = false;
    options.barrierDismissible = false;
    options.side = Side::top;
    options.alignment = Qt::AlignTop | Qt::AlignLeft;
    auto* route = openSheet(
        &w.window, [] { return content({300, 200}); }, options);
    EXPECT_EQ(route->barrierColor().alpha(), 0);
    EXPECT_TRUE(waitUntil([&] { return route->surface()->geometry().topLeft() == QPoint(0, 0); }));
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(900, 500));
    // A close would need events to get going, so the loop runs for a while before the sheet is
    // declared still open.
    pumpEvents(50ms);
    EXPECT_FALSE(route->isClosing());
}

TEST(ShowDialogCustom, AnswersTheValueItWasClosedWithOnAWhiteSurface) {
    Window w;
    auto* button = new QPushButton(QStringLiteral("OK"));
    button->setFixedSize(200, 100);
    QObject::connect(button, &QPushButton::clicked, button, [button] { closeModal(button, true); });
    // The outer optional tells whether the dialog has returned at all, the inner one whether it
    // returned a value. A dismissal would fill the outer and leave the inner empty.
    std::optional<std::optional<bool>> answer;
    auto askingBody = [&]() -> QCoro::Task<void> { answer = co_await showDialogCustom<bool>(&w.window, button); };  // named: the coroutine refers to the closure
    auto asking = askingBody();
    // Can be asked for at once: a QCoro task runs on the caller's stack up to its first
    // suspension, so the dialog is already open here.
    auto* route = ModalRoute::of(button);
    ASSERT_TRUE(route);
    // Centred in the window: (1000 - 200) / 2 = 400 and (600 - 100) / 2 = 250.
    EXPECT_EQ(route->surface()->geometry(), QRect(400, 250, 200, 100));
    EXPECT_EQ(route->barrierColor(), ModalRoute::kDialogBarrier);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, true);
}

// A dialog that puts the caret into its field as soon as it is on screen.
class FocusingContent : public QWidget {
public:
    QLineEdit* field = new QLineEdit(this);

protected:
    // Takes the focus during the show itself, so a route that claimed the focus for itself
    // afterwards would take it away again.
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        field->setFocus();
    }
};

TEST(ShowDialogCustom, TheContentsOwnFocusIsKeptAndOtherwiseTheRouteTakesIt) {
    Window w;
    QApplication::setActiveWindow(&w.window);
    // Without an active window QApplication::focusWidget() is null, and the focus checks would
    // compare against nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    auto* below = new QLineEdit(&w.window);
    below->show();
    below->setFocus();

    auto* focusing = new FocusingContent;
    auto* route = openDialog(&w.window, focusing);
    EXPECT_EQ(QApplication::focusWidget(), focusing->field);
    route->close();
    // The closed route leaves the window only after events have run; the second half starts once
    // it is gone, so it cannot affect the focus.
    ASSERT_TRUE(waitUntil([&] { return w.window.findChild<ModalRoute*>() == nullptr; }));

    below->setFocus();
    // This content does not ask for the focus, so the route itself must take it. Otherwise the
    // line edit below would keep receiving keys, and Escape would not reach the dialog.
    auto* plain = openDialog(&w.window, content({200, 100}));
    EXPECT_EQ(QApplication::focusWidget(), plain) << "the field under the dialog no longer takes the keys";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(plain->isClosing());
}

// Cancel and a confirmation marked as the dialog's default, answering false and true.
struct Confirmation {
    // Must be declared before the buttons: members are initialised in this order and both buttons
    // take it as their parent.
    QWidget* content = new QWidget;
    CustomButton* cancel = new CustomButton(QStringLiteral("Cancel"), Qt::lightGray, Qt::black, content);
    CustomButton* confirm = new CustomButton(QStringLiteral("Yes"), Qt::blue, Qt::white, content);
    std::optional<std::optional<bool>> answer;
    QCoro::Task<void> asking;

    explicit Confirmation(QWidget* window) {
        auto* row = new QHBoxLayout(content);
        row->addWidget(cancel);
        row->addWidget(confirm);
        QObject::connect(cancel, &CustomButton::clicked, content, [c = content] { closeModal(c, false); });
        QObject::connect(confirm, &CustomButton::clicked, content, [c = content] { closeModal(c, true); });
        setModalDefault(confirm);
        // Comes last because the task starts running here and opens the dialog, which by then has
        // its layout, connections and default button.
        asking = ask(window);
    }
    // The coroutine writes to answer through this, so a Confirmation has to stay alive and in
    // place until its dialog has answered.
    QCoro::Task<void> ask(QWidget* window) { answer = co_await showDialogCustom<bool>(window, content); }
};

// The two halves differ in the focus reason. Cancel focused by the mouse leaves Return to the
// default, giving true; Cancel focused by Tab takes Return itself, giving false.
TEST(ShowDialogCustom, ReturnPressesTheDefaultUnlessTheKeyboardMovedToAnotherButton) {
    Window w;
    QApplication::setActiveWindow(&w.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    {
        Confirmation dialog(&w.window);
        dialog.confirm->setDisabledLook(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Gives a wrongly accepted Return the time to deliver its answer before the check that
        // there is none.
        pumpEvents(20ms);
        EXPECT_FALSE(dialog.answer) << "a default with the disabled look is not pressed";
        dialog.confirm->setDisabledLook(false);
        // Focused by a click, a button leaves Return to the dialog.
        dialog.cancel->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(dialog.cancel, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return dialog.answer.has_value(); }));
        EXPECT_EQ(*dialog.answer, std::optional<bool>(true));
    }
    // Waits for the first dialog to leave the window, so the second one starts with no other route
    // over the page.
    ASSERT_TRUE(waitUntil([&] { return w.window.findChild<ModalRoute*>() == nullptr; }));
    {
        Confirmation dialog(&w.window);
        dialog.cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog.cancel, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return dialog.answer.has_value(); }));
        EXPECT_EQ(*dialog.answer, std::optional<bool>(false)) << "Return presses the button Tab moved to";
    }
}


// Keys as the application's key listener hands them over: to the dialog or sheet over their page.
struct GuardedKeys : QObject {
    // An application-wide filter sees events before the objects they are meant for. It lives
    // exactly as long as this object, so a test gets the guard by declaring a local.
    GuardedKeys() { qApp->installEventFilter(this); }
    ~GuardedKeys() override { qApp->removeEventFilter(this); }
    // Returning true stops the event here; returning false lets it go on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override { return guardModalKeys(watched, event); }
};

// A dialog of a line field and one button, as a progress or confirmation dialog is.
struct FieldAndButton {
    QWidget* content = new QWidget;
    QLineEdit* field = new QLineEdit(content);
    CustomButton* button = new CustomButton(QStringLiteral("Go"), Qt::blue, Qt::white, content);
    int presses = 0;
    FieldAndButton() {
        auto* column = new QVBoxLayout(content);
        column->addWidget(field);
        column->addWidget(button);
        // Captures this, so the object must not move while its content exists.
        QObject::connect(button, &CustomButton::clicked, content, [this] { ++presses; });
    }
};

// A key that opens another dialog on its way is spent: neither the dialog it started in (whose
// only button a plain Return would press) nor the one it opened takes it again; the next key
// is the new dialog's.
TEST(ShowDialogCustom, AKeyThatOpensADialogIsTakenByNoDialogAgain) {
    Window w;
    QApplication::setActiveWindow(&w.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    GuardedKeys guard;
    FieldAndButton sheet;
    // Built inside the key handler, so the second dialog does not exist until Return has been
    // pressed in the first one.
    std::unique_ptr<FieldAndButton> opened;
    int starts = 0;
    const auto start = [&] {
        ++starts;
        opened = std::make_unique<FieldAndButton>();
        openDialog(&w.window, opened->content);
        // Moves the focus while the Return is still being delivered. That is the risky moment: the
        // rest of the delivery could reach either the old dialog's button or the new field.
        opened->field->setFocus();
    };
    QObject::connect(sheet.field, &QLineEdit::returnPressed, sheet.content, start);
    openDialog(&w.window, sheet.content);
    sheet.field->setFocus();
    QTest::keyClick(sheet.field, Qt::Key_Return);
    // Lets a late second delivery of the same key show up in the counters before they are read.
    pumpEvents(20ms);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(sheet.presses, 0) << "the field's Return pressed the button of the sheet under the new dialog";
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->presses, 0) << "the new dialog took the Return that opened it";
    ModalRoute* route = ModalRoute::of(opened->content);
    ASSERT_NE(route, nullptr);
    EXPECT_FALSE(route->isClosing());

    // A hotkey of the page that opens a dialog while its key is on the way to the page's field.
    auto* page = new QLineEdit(&w.window);
    page->show();
    route->close();
    ModalRoute::of(sheet.content)->close();
    // Both routes must be gone before the second part, or the page's field would still be under a
    // modal and its keys would go elsewhere.
    ASSERT_TRUE(waitUntil([&] { return w.window.findChild<ModalRoute*>() == nullptr; }));
    page->setFocus();
    struct Hotkey : QObject {
        std::function<void()> open;
        bool eventFilter(QObject*, QEvent* event) override {
            // The exchange empties open before calling it, so the dialog opens once even if
            // another L arrives during the call. The filter then returns false, so the same key
            // press travels on and must be stopped by the guard.
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_L && open) std::exchange(open, nullptr)();
            return false;
        }
    } hotkey;
    FieldAndButton over;
    hotkey.open = [&] {
        openDialog(&w.window, over.content);
        over.field->setFocus();
    };
    qApp->installEventFilter(&hotkey);  // after the guard's, so it sees the key first
    // Sent to the page's field, but the filter has moved the focus to the dialog before the key
    // arrives. Neither the opening itself nor the redirected key may leave an "l" in the dialog's
    // field.
    QTest::keyClick(page, Qt::Key_L);
    qApp->removeEventFilter(&hotkey);
    EXPECT_TRUE(over.field->text().isEmpty()) << "the dialog took the key that opened it: " << over.field->text().toStdString();
    // Also addressed to the page, yet expected in the dialog: the guard redirects keys aimed at a
    // widget under the modal.
    QTest::keyClick(page, Qt::Key_M);
    EXPECT_EQ(over.field->text(), QStringLiteral("m")) << "the next key at the page is the dialog's";
    EXPECT_FALSE(page->text().contains(QLatin1Char('m')));
}


// One Escape closes one layer, the top one, wherever the keys are in it; the layer under it stays
// open with its own Escape (a shortcut of the page or sheet under it) unspent, and closes by the
// next Escape.
TEST(ShowDialogCustom, OneEscapeClosesTheTopLayerAlone) {
    // What the common loop needs from a stack of two layers: a probe for whether each is still
    // open, and the widget to type into if nothing has the focus.
    struct Layers {
        std::function<bool()> topOpen;
        std::function<bool()> lowerOpen;
        QWidget* keys = nullptr;
    };
    struct Case {
        const char* name;
        std::function<Layers(QWidget* window)> build;
    };
    // A sheet whose page has its Escape as a shortcut, as the catalogue's product sheet.
    struct SheetWithEscape {
        // Becomes null when the route is deleted, so a probe can still be asked after the layer
        // has gone.
        QPointer<ModalRoute> route;
        QWidget* page;
        QLineEdit* field;
    };
    const auto sheetWithEscape = [](QWidget* window) {
        auto* page = new QWidget;
        auto* field = new QLineEdit(page);
        (new QVBoxLayout(page))->addWidget(field);
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
        // Limits the shortcut to focus within this page. With the default window-wide context it
        // would also answer while the focus is elsewhere in the window.
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(escape, &QShortcut::activated, page, [page] { closeModal(page); });
        SheetOptions options;
        options.width = 400;
        QPointer<ModalRoute> route = openSheet(
            window, [page] { return page; }, options);
        field->setFocus();
        return SheetWithEscape{route, page, field};
    };
    // Copies the QPointer into the probe, since the probe is called after the case's build
    // function has returned. A deleted, hidden or closing route counts as not open.
    const auto openRoute = [](QPointer<ModalRoute> route) { return [route] { return route && route->isVisible() && !route->isClosing(); }; };
    const Case cases[] = {
        {"a dialog over a sheet",
         [&](QWidget* window) {
             const SheetWithEscape sheet = sheetWithEscape(window);
             auto* content = new QWidget;
             auto* count = new QLineEdit(content);
             (new QVBoxLayout(content))->addWidget(count);
             QPointer<ModalRoute> dialog = openDialog(sheet.page, content);
             count->setFocus();
             return Layers{openRoute(dialog), openRoute(sheet.route), count};
         }},
        {"a sheet over a sheet",
         [&](QWidget* window) {
             auto* lowerField = new QLineEdit;
             QPointer<ModalRoute> lower = openSheet(window, [&] { return lowerField; });
             lowerField->setFocus();
             auto* upperField = new QLineEdit;
             QPointer<ModalRoute> upper = openSheet(window, [&] { return upperField; });
             upperField->setFocus();
             // The upper probe stays true until the sheet is hidden, so the loop waits out its
             // whole closing. The lower one turns false as soon as closing begins, which catches
             // even a close that has only started.
             return Layers{[upper] { return upper && upper->isVisible(); }, [lower] { return lower && !lower->isClosing(); }, upperField};
         }},
        {"a sheet over a page with its own Escape",
         [&](QWidget* window) {
             auto* page = new QLineEdit(window);
             page->show();
             page->setFocus();
             // Shared ownership, because both the shortcut and the probe use the flag after this
             // function has returned.
             auto pageOpen = std::make_shared<bool>(true);
             // Keeps the default window-wide context, so this shortcut remains reachable while the
             // sheet above has the focus. Only handling Escape before the shortcut sees it keeps
             // the page open.
             auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
             QObject::connect(escape, &QShortcut::activated, page, [pageOpen] { *pageOpen = false; });
             auto* field = new QLineEdit;
             QPointer<ModalRoute> upper = openSheet(window, [&] { return field; });
             field->setFocus();
             return Layers{[upper] { return upper && upper->isVisible(); }, [pageOpen] { return *pageOpen; }, field};
         }},
        {"a calendar over its field in a sheet",
         [&](QWidget* window) {
             const SheetWithEscape sheet = sheetWithEscape(window);
             DateSelectOverlay::Options o;
             o.editable = true;
             auto* date = new DateSelectOverlay(o, sheet.page);
             sheet.page->layout()->addWidget(date);
             date->show();
             date->field()->input()->setFocus(Qt::MouseFocusReason);
             // Here the top layer is the calendar popup and not a route, so its probe asks the
             // date widget itself, while the sheet holding the field is the lower layer.
             date->overlay()->open();
             QPointer<DateSelectOverlay> shown(date);
             return Layers{[shown] { return shown && shown->isOpen(); }, openRoute(sheet.route), date->field()->input()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        QApplication::setActiveWindow(&w.window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        // Declared after the window, so it is destroyed first and its filter is off the
        // application before the window goes down.
        GuardedKeys guard;
        Layers layers = c.build(&w.window);
        ASSERT_TRUE(waitUntil([&] { return layers.topOpen() && layers.lowerOpen(); }));
        pumpEvents(20ms);
        // Types where the keyboard really is after opening, as a user would; the case's own widget
        // serves only when nothing has the focus.
        QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : layers.keys;
        QTest::keyClick(keys, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !layers.topOpen(); })) << "the top layer stays open";
        // Gives the first Escape time to do damage: a lower layer that also reacted would have
        // begun to close by now.
        pumpEvents(20ms);
        EXPECT_TRUE(layers.lowerOpen()) << "one Escape closed the layer under it too";
        // Asked for again because the earlier widget may have gone with the top layer. The focus
        // must have come back on its own, as the test does not set it.
        keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr) << "the layer under it has the keys";
        QTest::keyClick(keys, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !layers.lowerOpen(); })) << "the next Escape closes the layer under it";
    }
}

}  // namespace
}  // namespace tovix::test
