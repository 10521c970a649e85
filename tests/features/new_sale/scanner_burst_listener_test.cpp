// The scanner listener on a real window, driven by QTest key events and a hand-driven clock: a
// fast burst ended by Enter becomes one code and leaves no trace in the focused field or on the
// key stream; typing at a person's pace reaches the field unchanged and in order. Keys typed
// into a sheet over the page, or into a text field outside it, are neither hotkeys nor a scan.

#include "features/new_sale/presentation/widgets/sale_screen_focus.h"
#include "features/new_sale/presentation/widgets/scanner_burst_listener.h"

#include "core/utils/scanner/scanner_keys.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "coro_test.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <thread>

namespace tovix::new_sale {
namespace {

class ScannerBurstTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        note = new QLineEdit(window.get());
        search = new QLineEdit(window.get());
        search->setObjectName(QStringLiteral("sale_search_input"));
        button = new QPushButton(QStringLiteral("cart"), window.get());
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(note);
        layout->addWidget(search);
        layout->addWidget(button);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        auto& focus = SaleScreenFocus::instance();
        focus.installKeyFeed(window.get());
        // A modifier pressed alone acts as no key of the page.
        keysSeen = QObject::connect(&focus, &SaleScreenFocus::keyPressed, [this](int key, const QString&) {
            if (!tovix::scanner::isModifierKey(key)) streamed << key;
        });
        listener = std::make_unique<ScannerBurstListener>(window.get(), [this](const QString& code) { codes << code; });
        listener->setClock([this] { return now; });
        listener->setEnabled(true);
    }
    void TearDown() override {
        listener.reset();
        QObject::disconnect(keysSeen);
        SaleScreenFocus::instance().removeKeyFeed();
        window.reset();
    }

    // Types `text` into the focused widget, `gap` ms apart, then Enter after the same gap.
    void type(const QString& text, int gap, bool enter = true) {
        for (const QChar c : text) {
            now += gap;
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
        if (enter) {
            now += gap;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
    }

    // Types `text` as a scanner does: a Shift press before each capital, the group separator as
    // Ctrl+] carrying its control character, as the window system hands it on.
    void scannerTypes(const QString& text, int gap, bool enter = true) {
        for (const QChar c : text) {
            now += gap;
            QWidget* to = QApplication::focusWidget();
            if (c == QChar(0x1D)) {
                QTest::keyPress(to, Qt::Key_Control);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_BracketRight, Qt::ControlModifier, QString(c));
                QApplication::sendEvent(to, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_BracketRight, Qt::ControlModifier, QString(c));
                QApplication::sendEvent(to, &release);
                QTest::keyRelease(to, Qt::Key_Control, Qt::ControlModifier);
            } else if (c.isUpper()) {
                QTest::keyClick(to, c.toLatin1(), Qt::ShiftModifier);  // Shift's press and release around it
            } else {
                QTest::keyClick(to, c.toLatin1());
            }
        }
        if (enter) {
            now += gap;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
    }

    // A key pressed at `pressed` on the window system's clock (0: a key carrying no press time),
    // handed to the focused widget now.
    static void pressedAt(quint64 pressed, int key, const QString& text) {
        QWidget* to = QApplication::focusWidget();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        press.setTimestamp(pressed);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        release.setTimestamp(pressed);
        QApplication::sendEvent(to, &release);
    }
    static void pressedAt(quint64 pressed, QChar c) { pressedAt(pressed, QTest::asciiToKey(c.toLatin1()), QString(c)); }

    std::unique_ptr<QWidget> window;
    QLineEdit* note = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* button = nullptr;
    std::unique_ptr<ScannerBurstListener> listener;
    QMetaObject::Connection keysSeen;
    QStringList codes;
    QList<int> streamed;
    qint64 now = 1000;
};

TEST_F(ScannerBurstTest, BurstAnywhereBecomesOneCodeAndNeverReachesTheFieldOrTheKeyStream) {
    for (QWidget* target : {static_cast<QWidget*>(note), static_cast<QWidget*>(button)}) {
        codes.clear();
        streamed.clear();
        target->setFocus();
        // Letters that are hotkeys (S, D, L) inside a code must not act.
        type(QStringLiteral("SDL4600001"), 10);
        EXPECT_EQ(codes, QStringList{QStringLiteral("SDL4600001")});
        EXPECT_TRUE(streamed.isEmpty());
    }
    EXPECT_TRUE(note->text().isEmpty());
}

// A marking code as a hardware scanner sends it: capitals behind Shift presses, the group
// separator as Ctrl+]. D deletes the line, J opens the customers, L pays and O parks on the page:
// none of them may act, in a field or on the page, and the code keeps every character.
TEST_F(ScannerBurstTest, AMarkingCodeWithCapitalsAndGroupSeparatorsIsOneCodeWherePressed) {
    const QString gs(QChar(0x1D));
    const QStringList scanned{QStringLiteral("010478000000014421ABCDEFGHIJKLM") + gs + QStringLiteral("91EE10") + gs + QStringLiteral("92OLDJ=="),
                              QStringLiteral("0104780000000144215LQ7K2P9XW4TA"), QStringLiteral("DJLO123")};
    for (QWidget* target : {static_cast<QWidget*>(note), static_cast<QWidget*>(search), static_cast<QWidget*>(button)}) {
        for (const QString& code : scanned) {
            SCOPED_TRACE(code.toStdString());
            codes.clear();
            streamed.clear();
            target->setFocus();
            scannerTypes(code, 5);
            EXPECT_EQ(codes, QStringList{code});
            EXPECT_TRUE(streamed.isEmpty()) << "a key of the code reached the page: " << streamed.first();
            EXPECT_EQ(listener->heldCount(), 0);
        }
    }
    EXPECT_TRUE(note->text().isEmpty());
    EXPECT_TRUE(search->text().isEmpty());
}

// A burst is told by when its keys were pressed, not by when the program got round to them: a
// busy window thread hands a scan's keys over late and a person's keys all at once.
TEST_F(ScannerBurstTest, TheKeysPressTimesTellAScanFromAPersonHoweverLateTheyAreHandled) {
    struct Case {
        const char* what;
        bool stamped;  // the keys carry the window system's press times
        int pressedApart;
        int handledApart;
        bool scan;
    };
    const Case cases[] = {
        {"a scan handled 150 ms apart", true, 5, 150, true},
        {"a person's keys handled in one bunch", true, 200, 0, false},
        {"a scan handled as it is pressed", true, 5, 5, true},
        {"a person's keys handled as they are pressed", true, 200, 200, false},
        {"keys without press times handled quickly", false, 0, 5, true},
        {"keys without press times handled slowly", false, 0, 150, false},
    };
    const QString code = QStringLiteral("4780000000113");
    quint64 pressed = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        note->clear();
        note->setFocus();
        codes.clear();
        for (const QChar ch : code + QLatin1Char('\r')) {
            pressed += quint64(c.pressedApart);
            now += c.handledApart;
            if (ch == QLatin1Char('\r')) pressedAt(c.stamped ? pressed : 0, Qt::Key_Return, QStringLiteral("\r"));
            else pressedAt(c.stamped ? pressed : 0, ch);
        }
        listener->flush();
        EXPECT_EQ(codes, c.scan ? QStringList{code} : QStringList{});
        EXPECT_EQ(note->text(), c.scan ? QString() : code);
        if (c.scan) {
            EXPECT_TRUE(streamed.isEmpty()) << "a key of the code reached the page";
        }
        streamed.clear();
    }
}

// The window thread busy past the gap: the timer that ends the burst fires before the keys pressed
// meanwhile, which still wait in the queue. It lets them come first, and the code stays whole. A
// key typed alone before the busy moment still reaches its field afterwards.
TEST_F(ScannerBurstTest, ABurstIsNotEndedByATimerThatTheBusyThreadHeldUp) {
    listener->setClock({});
    const auto busy = [] {
        std::this_thread::sleep_for(ScannerBurstListener::kGap + std::chrono::milliseconds(100));
        // One turn of the event loop: the timer, due long ago, comes before the keys queued.
        QCoreApplication::processEvents();
    };
    note->setFocus();
    const QString code = QStringLiteral("4780000000113");
    quint64 pressed = quint64(scanner::handlingClock());
    for (const QChar ch : code.left(6)) pressedAt(pressed += 5, ch);
    busy();
    EXPECT_EQ(listener->heldCount(), 6) << "the held keys wait for the queue";
    EXPECT_TRUE(note->text().isEmpty());
    for (const QChar ch : code.mid(6)) pressedAt(pressed += 5, ch);
    pressedAt(pressed += 5, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(codes, QStringList{code});
    EXPECT_TRUE(note->text().isEmpty());

    pressedAt(quint64(scanner::handlingClock()), QLatin1Char('a'));
    busy();
    EXPECT_TRUE(tovix::test::waitUntil([&] { return note->text() == QStringLiteral("a"); })) << "a person's key goes on once the thread is free";
    EXPECT_EQ(codes, QStringList{code});
}

TEST(PressedWithinGap, ComparesThePressesAndFallsBackOnTheHandlingWithoutThem) {
    struct Case {
        const char* what;
        scanner::KeyTime before, after;
        bool within;
    };
    const Case cases[] = {
        {"pressed 5 ms apart, handled 300 ms apart", {1000, 10}, {1005, 310}, true},
        {"pressed 200 ms apart, handled together", {1000, 10}, {1200, 10}, false},
        {"pressed exactly a gap apart", {1000, 10}, {1050, 500}, true},
        {"the later key without a press time", {1000, 10}, {0, 30}, true},
        {"the earlier key without a press time", {0, 10}, {1005, 200}, false},
        {"a press time that went back (the clock wrapped)", {4294967290, 10}, {3, 40}, true},
        {"a press time that went back, handled late", {4294967290, 10}, {3, 400}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(scanner::pressedWithinGap(c.before, c.after), c.within) << c.what;
}

TEST_F(ScannerBurstTest, CapitalsAndTheSeparatorTypedAtAPersonsPaceKeepTheirKeys) {
    note->setFocus();
    scannerTypes(QStringLiteral("Milk TEA"), 200, false);
    listener->flush();
    EXPECT_EQ(note->text(), QStringLiteral("Milk TEA"));
    EXPECT_TRUE(codes.isEmpty());
    // A capital typed quickly after another one is still held together, and handed on in order.
    note->clear();
    scannerTypes(QStringLiteral("OK"), 10, false);
    EXPECT_EQ(listener->heldCount(), 2) << "Shift between them ends no burst";
    listener->flush();
    EXPECT_EQ(note->text(), QStringLiteral("OK"));

    button->setFocus();
    streamed.clear();
    scannerTypes(QStringLiteral("D"), 200, false);
    listener->flush();
    EXPECT_EQ(streamed, QList<int>{Qt::Key_D}) << "a capital typed alone is its key";
    streamed.clear();
    scannerTypes(QString(QChar(0x1D)), 200, false);
    listener->flush();
    EXPECT_EQ(streamed, QList<int>{Qt::Key_BracketRight}) << "a lone Ctrl+] goes on as pressed";
    EXPECT_TRUE(codes.isEmpty());
}

TEST_F(ScannerBurstTest, TypingAtAPersonsPaceReachesTheFieldInOrder) {
    note->setFocus();
    type(QStringLiteral("milk"), 200, false);
    listener->flush();
    EXPECT_EQ(note->text(), QStringLiteral("milk"));
    // A quick pair of keys is held for one gap, then handed on.
    type(QStringLiteral("ab"), 10, false);
    EXPECT_EQ(note->text(), QStringLiteral("milk"));
    ASSERT_TRUE(tovix::test::waitUntil([&] { return note->text() == QStringLiteral("milkab"); }));
    EXPECT_TRUE(codes.isEmpty());
}

TEST_F(ScannerBurstTest, HotkeysReachTheStreamWhenTypedSlowly) {
    button->setFocus();
    type(QStringLiteral("d"), 200, false);
    listener->flush();
    EXPECT_EQ(streamed, QList<int>{Qt::Key_D});
    // An arrow is not held back.
    streamed.clear();
    QTest::keyClick(button, Qt::Key_Down);
    EXPECT_EQ(streamed, QList<int>{Qt::Key_Down});
}

TEST_F(ScannerBurstTest, ShortOrSlowEndingsPassUntouchedAndTheSearchFieldIsNoException) {
    note->setFocus();
    type(QStringLiteral("12"), 10);  // shorter than a code
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(note->text(), QStringLiteral("12"));

    note->clear();
    type(QStringLiteral("4600001"), 10, false);
    now += 300;  // Enter after a pause: a person finishing the text
    QTest::keyClick(note, Qt::Key_Return);
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(note->text(), QStringLiteral("4600001"));

    // In the product search a burst is the scanner's too: a code, and nothing typed.
    search->setFocus();
    type(QStringLiteral("4600001"), 10);
    EXPECT_EQ(codes, QStringList{QStringLiteral("4600001")});
    EXPECT_TRUE(search->text().isEmpty());
}

TEST_F(ScannerBurstTest, DisabledListenerHandsHeldKeysOnAndThenWatchesNothing) {
    note->setFocus();
    type(QStringLiteral("ab"), 10, false);
    listener->setEnabled(false);
    EXPECT_EQ(note->text(), QStringLiteral("ab"));
    type(QStringLiteral("4600001"), 10);
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(note->text(), QStringLiteral("ab4600001"));
}

TEST_F(ScannerBurstTest, KeysTypedIntoASheetOverThePageStayInTheSheet) {
    QLineEdit* field = nullptr;
    auto* route = openSheet(window.get(), [&field] {
        auto* content = new QWidget;
        field = new QLineEdit(content);
        (new QVBoxLayout(content))->addWidget(field);
        return content;
    });
    ASSERT_TRUE(field);
    field->setFocus();
    // "l" pays on the page under the sheet; a code's burst there would ring the product up.
    type(QStringLiteral("Nestle"), 200, false);
    listener->flush();
    type(QStringLiteral("4600001"), 10);
    EXPECT_EQ(field->text(), QStringLiteral("Nestle4600001"));
    EXPECT_TRUE(streamed.isEmpty());
    EXPECT_TRUE(codes.isEmpty());

    route->close();
    ASSERT_TRUE(tovix::test::waitUntil([&] { return window->findChild<ModalRoute*>() == nullptr; }));
    button->setFocus();
    type(QStringLiteral("l"), 200, false);
    listener->flush();
    EXPECT_EQ(streamed, QList<int>{Qt::Key_L}) << "with the sheet gone the page hears its keys again";
}

// The next goods scanned right after a marked product: the marked product's dialog opens while
// that scan is being typed on the page. Its rest is still the page's scan, one code: the keys the
// window system had sent to the page's window, which the dialog now blocks, and those that reach
// the dialog's field; none of them stays in the field. A code scanned into the open dialog
// afterwards is the dialog's.
TEST_F(ScannerBurstTest, AScanBegunOnThePageStaysThePagesWhenADialogOpensDuringIt) {
    button->setFocus();
    QDialog dialog(window.get());
    auto* field = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(field);
    type(QStringLiteral("460000"), 10, false);
    dialog.open();
    QApplication::setActiveWindow(&dialog);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    for (const QChar c : QStringLiteral("12")) {
        now += 10;
        QKeyEvent press(QEvent::KeyPress, QTest::asciiToKey(c.toLatin1()), Qt::NoModifier, QString(c));
        QApplication::sendEvent(window->windowHandle(), &press);
    }
    type(QStringLiteral("34567"), 10);
    EXPECT_EQ(codes, QStringList{QStringLiteral("4600001234567")});
    EXPECT_TRUE(field->text().isEmpty()) << field->text().toStdString();
    EXPECT_TRUE(streamed.isEmpty());

    now += 500;
    type(QStringLiteral("0104601234567893"), 10, false);
    listener->flush();
    EXPECT_EQ(field->text(), QStringLiteral("0104601234567893")) << "scanned into the open dialog";
    EXPECT_EQ(codes.size(), 1);
    dialog.close();
}

// F1 pressed on the page opens a sheet that takes the key's release, then closes and leaves the
// focus on the page itself: the next F1 is a new key, even when it is delivered as an event at
// the same address as the first (not the first travelling on to a parent).
TEST_F(ScannerBurstTest, AKeyReleasedInAnotherWindowLeavesTheNextPressAKeyOfItsOwn) {
    QWidget sheet;
    sheet.show();
    button->setFocus();
    const auto pressAt = [](QWidget* to, void* at, QEvent::Type type) {
        auto* e = new (at) QKeyEvent(type, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(to, e);
        e->~QKeyEvent();
    };
    alignas(QKeyEvent) unsigned char slot[sizeof(QKeyEvent)];
    pressAt(button, slot, QEvent::KeyPress);
    pressAt(&sheet, slot, QEvent::KeyRelease);
    pressAt(window.get(), slot, QEvent::KeyPress);
    listener->flush();
    EXPECT_EQ(streamed, (QList<int>{Qt::Key_F1, Qt::Key_F1}));
}

TEST_F(ScannerBurstTest, TypingIntoATextFieldOutsideThePageIsNoHotkey) {
    // The button stands for the page; the note field lies outside it, as the shell's own fields do.
    SaleScreenFocus::instance().setMainFocus(button);
    note->setFocus();
    type(QStringLiteral("sdl"), 200, false);
    listener->flush();
    EXPECT_EQ(note->text(), QStringLiteral("sdl"));
    EXPECT_TRUE(streamed.isEmpty());
    button->setFocus();
    type(QStringLiteral("d"), 200, false);
    listener->flush();
    EXPECT_EQ(streamed, QList<int>{Qt::Key_D});
    SaleScreenFocus::instance().setMainFocus(nullptr);
}

// "/" on the page and the first letter of a word right behind it, both held as one burst: the
// letter goes where "/" moved the focus, as it would without holding keys. A letter held for the
// search while the search gives the focus up (its list of hits opening) is still the search's
// text, never a hotkey of the page.
TEST_F(ScannerBurstTest, HeldLettersFollowTheSlashIntoTheSearchAndStayTextThere) {
    auto& focus = SaleScreenFocus::instance();
    markAsTypingField(search);
    focus.setHotkeysEnabled(true);
    QList<int> hotkeys;
    const auto acting = QObject::connect(&focus, &SaleScreenFocus::keyPressed, [&](int key, const QString&) {
        if (!focus.hotkeysEnabled()) return;
        hotkeys << key;
        if (key == Qt::Key_Slash) search->setFocus();
    });
    button->setFocus();
    type(QStringLiteral("/k"), 30, false);
    EXPECT_EQ(listener->heldCount(), 2) << "a quick pair is held as a burst";
    listener->flush();
    EXPECT_EQ(search->text(), QStringLiteral("k")) << "the first letter after \"/\" is not lost";
    EXPECT_EQ(hotkeys, QList<int>{Qt::Key_Slash}) << "K did not act on the page";

    hotkeys.clear();
    type(QStringLiteral("d"), 200, false);
    button->setFocus();  // the list of hits takes the keys before the held letter is handed on
    listener->flush();
    EXPECT_EQ(search->text(), QStringLiteral("kd"));
    EXPECT_TRUE(hotkeys.isEmpty()) << "D deleted no line";
    QObject::disconnect(acting);
}

}  // namespace
}  // namespace tovix::new_sale
