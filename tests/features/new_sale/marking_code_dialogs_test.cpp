/*
 * Drives the dialogs that collect marking codes, for a sale and for a return, the way a scanner
 * would: keys typed into the field and ended with Enter, or whole strings handed to submit(). A
 * verdict is read back through status(), badgeText(), codes() and the flash bars found among the
 * dialog's children. Small builders make the product, the sold line and a catalogue that answers
 * late, so a test that passes a catalogue has to wait for the status before it looks at the codes.
 * The last tests run collectReturnMarkingCodes over several order lines, answering its dialogs
 * while its task is still pending.
 */
#include "features/shared/gcc_workarounds.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "coro_test.h"
#include "features/new_sale/presentation/widgets/marking_code_dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <QCoroTimer>

#include <gtest/gtest.h>

namespace tovix::new_sale {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

// "01", a 14-digit GTIN, "21" and a 13-character serial: 31 characters.
QString code31(const QString& gtin = QStringLiteral("04601234567893"), const QString& serial = QStringLiteral("ABCDEFGHIJKLM")) {
    // The default GTIN is the barcode of marked() and soldLine() with a leading zero,
    // 4601234567893 becoming 04601234567893, so a code built with no arguments belongs to the test
    // product. Change one of these values and the GTIN cases no longer match.
    return QStringLiteral("01") + gtin + QStringLiteral("21") + serial;
}

// The barcode is what a scanned GTIN is compared with; the other fields give the dialog a complete
// product to show.
SaleProductEntity marked() {
    SaleProductEntity p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Water");
    p.sku = QStringLiteral("W-1");
    p.barcode = QStringLiteral("4601234567893");
    p.isMarked = true;
    sale::SaleMeasurementUnitEntity unit;
    unit.shortName = QStringLiteral("pc");
    p.measurementUnit = unit;
    return p;
}

// Builds an order line of one marked product. Empty lists are not assigned, so markingCodes and
// markingCodeInfos keep their default state: this is how a test gets a line sold without stored
// codes, which the return dialog judges by GTIN and quantity instead.
OrderItemEntity soldLine(QList<QString> codes, double quantity, QList<MarkingCodeInfoEntity> infos = {}) {
    OrderItemEntity line;
    ProductEntity product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Water");
    product.barcode = QStringLiteral("4601234567893");
    product.isMarked = true;
    line.product = product;
    line.measurementValue = quantity;
    if (!codes.isEmpty()) line.markingCodes = codes;
    if (!infos.isEmpty()) line.markingCodeInfos = infos;
    return line;
}

// Finds the dialog now on screen. A window can still hold a closed dialog among its children, so
// hidden ones are passed over; of several visible ones the last found wins, and with none the
// result is null, which callers must check.
template <class D>
D* shownDialog(QWidget& window) {
    D* found = nullptr;
    for (auto* d : window.findChildren<D*>()) {
        if (d->isVisible()) found = d;
    }
    return found;
}

// Types like a scanner, character by character with Enter at the end. Focus is put on the field
// first, so this helper can't show what happens to keys that land elsewhere; tests about focus
// send their own keys.
void scan(MarkingCodeDialogBase& dialog, const QString& code) {
    dialog.input()->setFocus();
    QTest::keyClicks(dialog.input(), code);
    QTest::keyClick(dialog.input(), Qt::Key_Return);
}

// The verdict is for the string as it stands, with nothing trimmed or removed: code31() passes,
// while the same code plus one space, 32 characters, fails. A group separator fails here too,
// although the dialogs accept such scans, because they take it out before the code is judged.
TEST(MarkingCodeCheck, TakesCodesExactlyAsScanned) {
    const struct {
        const char* name;
        QString code;
        bool valid;
    } cases[] = {
        {"structured 31", code31(), true},
        {"structured with a trailing space", code31() + QStringLiteral(" "), false},
        {"31 without the (21) identifier", QStringLiteral("01") + QStringLiteral("04601234567893") + QStringLiteral("99") + QStringLiteral("ABCDEFGHIJKLM"), false},
        {"31 not starting with 01", QStringLiteral("02") + QStringLiteral("04601234567893") + QStringLiteral("21") + QStringLiteral("ABCDEFGHIJKLM"), false},
        {"20 letters and digits, no structure", QStringLiteral("ABCDEFGHIJ0123456789"), true},
        {"allowed punctuation", QStringLiteral("Ab1!\u201D\"()%&\u2019*+-./_,:;=<>?"), true},
        {"group separator", QStringLiteral("0104601234567893") + QChar(0x1D) + QStringLiteral("21ABC"), false},
        {"letter outside Latin", QStringLiteral("ABC\u0416"), false},
        {"empty", QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto verdict = checkMarkingCode(c.code);
        EXPECT_EQ(verdict.valid, c.valid);
        // The message is checked for refusals alone; what a valid verdict carries there is left
        // open.
        if (!c.valid) {
            EXPECT_EQ(verdict.message, tovix::tr(QStringLiteral("NEW_SALE_MARKING_QR_NOT_FOUND")));
        }
    }
}

// Scanning is a toggle: the first scan of a code adds it with the badge "+1", the second takes it
// off with "-1". The confirm button follows the list, its text ending in the count and its look
// turning disabled at zero.
TEST(ScanMarkedProductDialog, TheSameCodeTwiceAddsThenRemovesIt) {
    ScanMarkedProductDialog dialog(false, {}, marked());
    dialog.show();
    EXPECT_TRUE(dialog.confirmButton()->isDisabledLook());
    EXPECT_TRUE(dialog.confirmButton()->text().endsWith(QStringLiteral(" (0)")));

    scan(dialog, code31());
    EXPECT_EQ(dialog.codes(), QStringList{code31()});
    EXPECT_EQ(dialog.status(), QStringLiteral("adding"));
    EXPECT_EQ(dialog.badgeText(), QStringLiteral("+1"));
    EXPECT_TRUE(dialog.input()->text().isEmpty());
    EXPECT_FALSE(dialog.confirmButton()->isDisabledLook());
    EXPECT_TRUE(dialog.confirmButton()->text().endsWith(QStringLiteral(" (1)")));
    // The badge gives way to the field again.
    ASSERT_TRUE(waitUntil([&] { return dialog.status().isEmpty(); }));
    EXPECT_TRUE(dialog.badgeText().isEmpty());

    scan(dialog, code31());
    EXPECT_TRUE(dialog.codes().isEmpty());
    EXPECT_EQ(dialog.badgeText(), QStringLiteral("-1"));
    EXPECT_TRUE(dialog.confirmButton()->isDisabledLook());
}

TEST(ScanMarkedProductDialog, ARefusedCodeNeverReachesTheList) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    // The dialog starts with one code already in its list, so the test can tell a refusal that
    // leaves the list alone from one that empties it. The last argument is the parent window; the
    // one before it, empty here, holds the codes on other lines of the cart.
    ScanMarkedProductDialog dialog(true, {QStringLiteral("KEPT1")}, marked(), {}, &window);
    dialog.show();
    scan(dialog, code31() + QStringLiteral(" "));
    EXPECT_EQ(dialog.codes(), QStringList{QStringLiteral("KEPT1")});
    EXPECT_EQ(dialog.status(), QStringLiteral("error"));
    EXPECT_EQ(dialog.badgeText(), tovix::tr(QStringLiteral("NEW_SALE_SCAN_ERROR")));
    // Flash bars are looked up under the dialog, not under the window, and the last one in the
    // list is taken as the newest.
    const auto flashes = dialog.findChildren<AppFlashBar*>();
    ASSERT_FALSE(flashes.isEmpty());
    EXPECT_EQ(flashes.last()->message(), tovix::tr(QStringLiteral("NEW_SALE_MARKING_QR_NOT_FOUND")));
}

// A GTIN is compared only where the code has one. 04601234567800 differs from the product's
// 04601234567893 and is refused, while the 20-character code without structure has nothing to
// compare and is taken. A code of the same form is still refused when it is on another line of the
// cart.
TEST(ScanMarkedProductDialog, RefusesAnotherProductsCodeAndACodeOnAnotherLineOfTheCart) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    const QString onAnotherLine = QStringLiteral("ABCDEFGHIJ0123456789");
    const struct {
        const char* name;
        QString code;
        bool added;
        const char* message;  // the flash of a refusal
    } cases[] = {
        {"its own GTIN, with letters", code31(QStringLiteral("04601234567893"), QStringLiteral("AbCdEfGhIjKlM")), true, nullptr},
        {"another product's GTIN", code31(QStringLiteral("04601234567800")), false, "NEW_SALE_MARKING_CODE_OF_OTHER_PRODUCT"},
        {"no GTIN to compare", QStringLiteral("ZYXWVUTSRQ9876543210"), true, nullptr},
        {"on another line of the cart", onAnotherLine, false, "NEW_SALE_MARKING_CODE_IN_CART"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case keeps codes and flashes of an earlier case out of the next
        // one's checks.
        ScanMarkedProductDialog dialog(false, {}, marked(), {onAnotherLine}, &window);
        dialog.show();
        scan(dialog, c.code);
        EXPECT_EQ(dialog.codes(), c.added ? QStringList{c.code} : QStringList{});
        if (!c.added) {
            EXPECT_EQ(dialog.status(), QStringLiteral("error"));
            const auto flashes = dialog.findChildren<AppFlashBar*>();
            ASSERT_FALSE(flashes.isEmpty());
            EXPECT_EQ(flashes.last()->message(), tovix::tr(QString::fromLatin1(c.message)));
        }
    }
}

// A scanner sends a pack's code with the GS1 group separator (ASCII 29) between its fields, as
// the control character itself or as Ctrl+] (which a synthetic key may carry as "]" or nothing):
// however it comes, the code is kept without it, at the length the rules know.
TEST(ScanMarkedProductDialog, AGroupSeparatorIsTakenOutHoweverTheScannerTypesIt) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    const QString head = code31();  // 31 characters, then the separator and "93" with 4 characters
    const QString tail = QStringLiteral("93Ab12");
    const struct {
        const char* name;
        QString text;
    } arrivals[] = {
        {"the control character", QString(QChar(0x1D))},
        {"Ctrl+] with its bracket", QStringLiteral("]")},
        {"Ctrl+] without a character", QString()},
    };
    for (const auto& a : arrivals) {
        SCOPED_TRACE(a.name);
        ScanMarkedProductDialog dialog(false, {}, marked(), {}, &window);
        dialog.show();
        dialog.input()->setFocus();
        QTest::keyClicks(dialog.input(), head);
        // The event is built by hand because the key, the modifier and the text must vary apart
        // from each other. It can live on the stack: sendEvent delivers it before returning and
        // does not take ownership, as postEvent would.
        QKeyEvent separator(QEvent::KeyPress, Qt::Key_BracketRight, Qt::ControlModifier, a.text);
        QApplication::sendEvent(dialog.input(), &separator);
        QTest::keyClicks(dialog.input(), tail);
        QTest::keyClick(dialog.input(), Qt::Key_Return);
        // 31 characters and 6 more give 37, with neither the control character nor a stray "]"
        // between them.
        EXPECT_EQ(dialog.codes(), QStringList{head + tail});
        EXPECT_EQ(dialog.status(), QStringLiteral("adding"));
    }
}

// Both parameters are taken by value on purpose. The coroutine suspends at the sleep, and the
// caller's strings may be gone when it resumes; copies live in its own frame.
QCoro::Task<bool> answeredLater(QStringList barcodes, QString code) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return barcodes.contains(code);
}

// The catalogue's barcodes, answered a moment later, as the store answers from its own thread.
ProductBarcodeCheck catalogue(QStringList barcodes) {
    // This lambda is not a coroutine itself: it passes a copy of its capture to answeredLater, so
    // a pending answer does not depend on the lambda still being alive.
    return [barcodes](QString code) { return answeredLater(barcodes, std::move(code)); };
}

// The barcode of a catalogue product, the marked one's own included, is what a cashier scans
// when the next goods come before the marked one's code: it is refused with its own words and
// nothing is added. Every other rule stays: a code of another length that no product holds is
// taken, and a pack's code is taken without its group separators.
TEST(ScanMarkedProductDialog, RefusesACatalogueBarcodeAndTakesCodesWithoutTheirSeparators) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    const QChar gs(0x1D);
    // The serial has 13 characters like the default one, 4 letters and 9 digits, which keeps the
    // head at 31.
    const QString serial = code31(QStringLiteral("04601234567893"), QStringLiteral("PACK000000001"));
    // "01" GTIN "21" serial, then "91" with 4 characters and "92" with 44: 83 without separators.
    const QString tail83 = QStringLiteral("91EE07") + QStringLiteral("92") + QString(44, QLatin1Char('k'));
    // The two refusals differ in words alone, as both give the "error" badge, so the cases tell
    // them apart by the flash.
    const QString isBarcode = tovix::tr(QStringLiteral("NEW_SALE_MARKING_CODE_IS_PRODUCT_BARCODE"));
    const QString notACode = tovix::tr(QStringLiteral("NEW_SALE_MARKING_QR_NOT_FOUND"));
    const struct {
        const char* name;
        QString scanned;
        QStringList kept;  // the dialog's codes afterwards
        QString message;   // the flash of a refusal
    } cases[] = {
        {"the marked product's own barcode", QStringLiteral("4601234567893"), {}, isBarcode},
        {"another product's barcode", QStringLiteral("4780001234569"), {}, isBarcode},
        {"thirteen digits no product holds", QStringLiteral("4601234567800"), {QStringLiteral("4601234567800")}, {}},
        {"a pack's full code with its separator", serial + gs + QStringLiteral("93Ab12"), {serial + QStringLiteral("93Ab12")}, {}},
        {"a code of 83 with two separators", serial + gs + tail83.left(6) + gs + tail83.mid(6), {serial + tail83}, {}},
        {"a separator before the code", gs + serial, {serial}, {}},
        {"another control character", serial + QChar(0x1C) + QStringLiteral("93Ab12"), {}, notACode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanMarkedProductDialog dialog(false, {}, marked(), {}, &window,
                                       catalogue({QStringLiteral("4601234567893"), QStringLiteral("4780001234569")}));
        dialog.show();
        // submit() takes the whole string at once, control characters included, without going
        // through key events. With a catalogue the verdict comes after its answer, so the codes
        // are read only once the status is set.
        dialog.submit(c.scanned);
        ASSERT_TRUE(waitUntil([&] { return !dialog.status().isEmpty(); })) << "a verdict";
        EXPECT_EQ(dialog.codes(), c.kept);
        // An empty message marks a case that must be taken: the badge is enough for it, and the
        // flash checks below are for refusals.
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialog.badgeText(), QStringLiteral("+1"));
            continue;
        }
        EXPECT_EQ(dialog.badgeText(), tovix::tr(QStringLiteral("NEW_SALE_SCAN_ERROR")));
        const auto flashes = dialog.findChildren<AppFlashBar*>();
        ASSERT_FALSE(flashes.isEmpty());
        EXPECT_EQ(flashes.last()->message(), c.message);
    }
}

// The next scans come while the catalogue is still asked about one: each gets its verdict in
// the order scanned, so a code scanned twice is taken and then taken off.
TEST(ScanMarkedProductDialog, ScansDuringALookUpAreJudgedInTheirOrder) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    // The catalogue is asked through a coroutine that sleeps 5 ms, so the four submits below are
    // all made before the first answer can arrive.
    ScanMarkedProductDialog dialog(false, {}, marked(), {}, &window, catalogue({QStringLiteral("4601234567893")}));
    dialog.show();
    const QString kept = code31(QStringLiteral("04601234567893"), QStringLiteral("KEPT000000001"));
    const QString twice = code31(QStringLiteral("04601234567893"), QStringLiteral("TWICE00000002"));
    dialog.submit(QStringLiteral("4601234567893"));
    dialog.submit(twice);
    dialog.submit(kept);
    dialog.submit(twice);
    // No event loop has run since the first submit, so no answer can have come and the list must
    // still be empty.
    EXPECT_TRUE(dialog.codes().isEmpty()) << "nothing before the catalogue answers";
    // Only the fourth scan can give "removing", so reaching it means all four were judged. In
    // order: the barcode is refused, "twice" is added, "kept" is added, "twice" is removed, which
    // leaves "kept" alone. In another order the list or the last status would differ.
    ASSERT_TRUE(waitUntil([&] { return dialog.status() == QStringLiteral("removing"); }));
    EXPECT_EQ(dialog.codes(), QStringList{kept});
    const auto flashes = dialog.findChildren<AppFlashBar*>();
    ASSERT_FALSE(flashes.isEmpty());
    // The barcode's refusal is the first flash, as it was scanned first and the other three scans
    // are not refused.
    EXPECT_EQ(flashes.first()->message(), tovix::tr(QStringLiteral("NEW_SALE_MARKING_CODE_IS_PRODUCT_BARCODE")));
}

// A scanner is quicker than a person: the field has the keys from the moment the dialog shows,
// and a code whose keys reach the dialog itself (its field has lost them) still reaches the field
// whole and is judged, as a product's barcode is refused with words; Enter there with nothing
// typed stays the dialog's own.
TEST(ScanMarkedProductDialog, ACodeScannedBeforeTheFieldHasTheKeysIsJudgedWhole) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    const QString code = code31(QStringLiteral("04601234567893"), QStringLiteral("EARLY00000001"));
    const struct {
        const char* name;
        QString scanned;
        QStringList kept;
        QString status;
    } cases[] = {
        {"a marking code", code, {code}, QStringLiteral("adding")},
        {"a product's barcode", QStringLiteral("4780001234569"), {}, QStringLiteral("error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanMarkedProductDialog dialog(false, {}, marked(), {}, &window, catalogue({QStringLiteral("4780001234569")}));
        dialog.show();
        // The dialog's own focusWidget() is asked, not the application's: it names the child that
        // holds focus inside this window even if the platform has not made the window active.
        EXPECT_EQ(dialog.focusWidget(), dialog.input()) << "the field has the keys at once";
        // Takes focus away from the field, so the keys below reach the dialog first. The lone
        // Enter comes before any typing to show that it neither judges an empty code nor sets a
        // status.
        dialog.setFocus();
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_TRUE(dialog.status().isEmpty()) << "nothing typed, nothing judged";
        // QTest sends these keys to the dialog itself, wherever focus has moved meanwhile, so the
        // dialog has to pass on the first character as well as the later ones. A lost first key
        // would show as a code one character short.
        QTest::keyClicks(&dialog, c.scanned);
        QTest::keyClick(&dialog, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !dialog.status().isEmpty(); })) << "a verdict";
        EXPECT_EQ(dialog.status(), c.status);
        EXPECT_EQ(dialog.codes(), c.kept);
    }
}

// Refusals in quick succession (a cashier scanning the next goods' barcodes into the dialog)
// replace each other's card: one shows at a time, with its words whole, never a stack of cards
// each cut by the next.
TEST(ScanMarkedProductDialog, FastRefusalsShowOneCardAtATime) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    ScanMarkedProductDialog dialog(false, {}, marked(), {}, &window, catalogue({QStringLiteral("4601234567893"), QStringLiteral("4780001234569")}));
    dialog.show();
    dialog.submit(QStringLiteral("4601234567893"));
    dialog.submit(QStringLiteral("4780001234569"));
    // The spaces make this no valid code, so its message differs from that of the two barcodes.
    // That difference lets the wait below recognise the last refusal.
    dialog.submit(QStringLiteral("not a code"));
    // Counts visible bars only, since a replaced card may remain a child of the dialog for a while
    // after it is hidden.
    const auto shownCards = [&] {
        QList<AppFlashBar*> out;
        for (auto* bar : dialog.findChildren<AppFlashBar*>()) {
            if (bar->isVisible()) out << bar;
        }
        return out;
    };
    const QString last = tovix::tr(QStringLiteral("NEW_SALE_MARKING_QR_NOT_FOUND"));
    ASSERT_TRUE(waitUntil([&] { return !shownCards().isEmpty() && shownCards().last()->message() == last; })) << "the last refusal";
    // The wait ends as soon as the last message is seen, perhaps while cards are still changing.
    // Another 50 ms of events lets them settle before they are counted again.
    tovix::test::pumpEvents(std::chrono::milliseconds(50));
    const auto cards = shownCards();
    ASSERT_EQ(cards.size(), 1) << "one refusal at a time";
    EXPECT_EQ(cards.first()->message(), last);
    EXPECT_TRUE(dialog.codes().isEmpty());
}

// A scanner sends the next code while the verdict on the last one still shows in place of the
// field: every key of it reaches the code, and the same code twice still takes it off.
TEST(ScanMarkedProductDialog, ACodeScannedWhileTheBadgeShowsArrivesWhole) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    ScanMarkedProductDialog dialog(false, {}, marked(), {}, &window);
    dialog.show();
    // QApplication::focusWidget() answers for the active window only, so the dialog is made active
    // before the test asks where the keys go.
    QApplication::setActiveWindow(&dialog);
    const QString first = code31(QStringLiteral("04601234567893"), QStringLiteral("FIRSTCODE0001"));
    const QString second = code31(QStringLiteral("04601234567893"), QStringLiteral("SECONDCODE002"));
    scan(dialog, first);
    ASSERT_FALSE(dialog.badgeText().isEmpty());
    // While the badge stands in place of the field, the keys go to whichever widget has focus, as
    // a real scanner's would. It is asked for again before each Enter because typing may move
    // focus back to the field.
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    EXPECT_NE(keys, dialog.confirmButton()) << "a scanner's Enter would confirm the dialog";
    QTest::keyClicks(keys, second);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.codes(), (QStringList{first, second}));
    QTest::keyClicks(QApplication::focusWidget(), first);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.codes(), QStringList{second}) << "scanned twice, taken off";
    // Three scans ended with Enter and the dialog is still open, so none of them was taken as a
    // confirmation.
    EXPECT_TRUE(dialog.isVisible());
}

// open() returns a task that stays pending until the dialog is answered. The dialog is already on
// screen when the call returns, so the test can find it, act on it and only then run the task to
// its end.
TEST(ScanMarkedProductDialog, ConfirmingAnswersTheCodesAndClosingAnswersNothing) {
    QWidget window;
    window.show();
    {
        auto asking = ScanMarkedProductDialog::open(&window, false, {}, marked());
        auto* dialog = shownDialog<ScanMarkedProductDialog>(window);
        ASSERT_NE(dialog, nullptr);
        scan(*dialog, QStringLiteral("CODE-A"));
        scan(*dialog, QStringLiteral("CODE-B"));
        // The codes come back in the order scanned, CODE-A before CODE-B.
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        const auto answer = runTask(std::move(asking));
        EXPECT_EQ(answer, (QStringList{QStringLiteral("CODE-A"), QStringLiteral("CODE-B")}));
    }
    {
        auto asking = ScanMarkedProductDialog::open(&window, true, {QStringLiteral("CODE-A")}, marked());
        auto* dialog = shownDialog<ScanMarkedProductDialog>(window);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(static_cast<QAbstractButton*>(dialog->closeButton()), Qt::LeftButton);
        // Closing gives no value at all, not the CODE-A the dialog was opened with and not an
        // empty list, so a caller can tell "leave things as they were" from "no codes".
        EXPECT_FALSE(runTask(std::move(asking)).has_value());
    }
}

// Of three sold codes, b has an info with returnedByOrderId set, c has an info without it and a
// has no info. Only the set order id rules a code out, so a and c can be returned. A code already
// taken back and one never sold get the same "not_found".
TEST(ReturnMarkedProductDialog, AcceptsOnlyCodesNotYetTakenBack) {
    const QString a = QStringLiteral("CODE-A"), b = QStringLiteral("CODE-B"), c = QStringLiteral("CODE-C");
    MarkingCodeInfoEntity taken;
    taken.markingCode = b;
    taken.returnedByOrderId = QStringLiteral("ret-1");
    MarkingCodeInfoEntity stillSold;
    stillSold.markingCode = c;
    ReturnMarkedProductDialog dialog(soldLine({a, b, c}, 3, {taken, stillSold}));
    dialog.show();
    EXPECT_EQ(dialog.returnable(), (QStringList{a, c}));
    scan(dialog, b);
    EXPECT_EQ(dialog.status(), QStringLiteral("not_found"));
    EXPECT_EQ(dialog.badgeText(), tovix::tr(QStringLiteral("CATALOG_PRODUCT_NOT_FOUND")));
    scan(dialog, QStringLiteral("SOMETHING-ELSE"));
    EXPECT_EQ(dialog.status(), QStringLiteral("not_found"));
    scan(dialog, c);
    scan(dialog, a);
    // The list follows the order of scanning, c then a, not the order in which the codes were
    // sold.
    EXPECT_EQ(dialog.codes(), (QStringList{c, a}));
}

// A sold code is kept without its separators: scanned again from the pack, with them, it is found.
TEST(ReturnMarkedProductDialog, TakesASoldCodeScannedWithItsGroupSeparator) {
    const QString sold = code31() + QStringLiteral("93Ab12");
    ReturnMarkedProductDialog withCodes(soldLine({sold}, 1));
    withCodes.show();
    // No catalogue is passed here, so the status is there as soon as submit() returns and needs no
    // wait.
    withCodes.submit(code31() + QChar(0x1D) + QStringLiteral("93Ab12"));
    EXPECT_EQ(withCodes.status(), QStringLiteral("adding"));
    EXPECT_EQ(withCodes.codes(), QStringList{sold});

    ReturnMarkedProductDialog withoutCodes(soldLine({}, 1));
    withoutCodes.show();
    withoutCodes.submit(code31() + QChar(0x1D) + QStringLiteral("93Ab12"));
    EXPECT_EQ(withoutCodes.status(), QStringLiteral("adding")) << "the product's GTIN, read past the separator";
    EXPECT_EQ(withoutCodes.codes(), QStringList{sold});
}

TEST(ReturnMarkedProductDialog, WithoutStoredCodesTakesCodesOfTheProductUpToTheQuantity) {
    // With no stored codes the quantity sets the limit, and a fraction is cut off, not rounded:
    // 2.7 allows 2 codes, not 3.
    ReturnMarkedProductDialog dialog(soldLine({}, 2.7, {}));
    dialog.show();
    EXPECT_EQ(dialog.maxCodes(), 2);
    scan(dialog, code31(QStringLiteral("04601234567893"), QStringLiteral("SERIAL0000001")));
    // Refused while one of two places is still free, so the GTIN is the reason and not the limit.
    // The fourth scan is the opposite case: right GTIN, new serial, but both places taken.
    scan(dialog, code31(QStringLiteral("09999999999999"), QStringLiteral("SERIAL0000002")));
    EXPECT_EQ(dialog.status(), QStringLiteral("not_found")) << "another product's GTIN";
    scan(dialog, code31(QStringLiteral("04601234567893"), QStringLiteral("SERIAL0000003")));
    scan(dialog, code31(QStringLiteral("04601234567893"), QStringLiteral("SERIAL0000004")));
    EXPECT_EQ(dialog.status(), QStringLiteral("not_found")) << "a third code for a quantity of two";
    EXPECT_EQ(dialog.codes().size(), 2);
}

TEST(CollectReturnMarkingCodes, GivingUpOnOneLineAbandonsTheWholeReturn) {
    QWidget window;
    window.show();
    // An unmarked line at the head of the list must be passed over without a dialog, so the first
    // one to open is for CODE-1. The lines get different product ids because the collected codes
    // are looked up by product id.
    auto plain = soldLine({}, 1);
    plain.product->id = QStringLiteral("p0");
    plain.product->isMarked = false;
    auto first = soldLine({QStringLiteral("CODE-1")}, 1);
    auto second = soldLine({QStringLiteral("CODE-2")}, 1);
    second.product->id = QStringLiteral("p2");
    auto third = soldLine({QStringLiteral("CODE-3")}, 1);
    third.product->id = QStringLiteral("p3");

    // A QPointer turns null if the window is destroyed, which a task waiting on a dialog could not
    // learn from a plain pointer.
    QPointer<QWidget> context(&window);
    auto collecting = collectReturnMarkingCodes(context, false, {plain, first, second, third});
    ASSERT_TRUE(waitUntil([&] { return window.findChild<ReturnMarkedProductDialog*>() != nullptr; }));
    auto* dialog = window.findChild<ReturnMarkedProductDialog*>();
    scan(*dialog, QStringLiteral("CODE-1"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // The first dialog may still be among the window's children after it was confirmed, so the
    // wait is for a visible one that is not it.
    ASSERT_TRUE(waitUntil([&] {
        const auto open = window.findChildren<ReturnMarkedProductDialog*>();
        return !open.isEmpty() && open.last() != dialog && open.last()->isVisible();
    }));
    auto* next = window.findChildren<ReturnMarkedProductDialog*>().last();
    QTest::mouseClick(static_cast<QAbstractButton*>(next->closeButton()), Qt::LeftButton);
    // The code confirmed on the first line is dropped with the rest, and the task ends without
    // anyone answering a dialog for the third line.
    EXPECT_FALSE(runTask(std::move(collecting)).has_value());
}

TEST(CollectReturnMarkingCodes, MarkedLinesWithoutCodesNeedADialogOnlyInFiscalMode) {
    QWidget window;
    window.show();
    QPointer<QWidget> context(&window);
    // Outside fiscal mode the task finishes with nobody to answer a dialog. The result is present
    // but empty, meaning nothing had to be collected; no value would mean the cashier gave up.
    const auto answer = runTask(collectReturnMarkingCodes(context, false, {soldLine({}, 1)}));
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->isEmpty());

    // The same line with the flag set now opens a dialog and waits for it. Having no stored codes,
    // it accepts code31() by its GTIN.
    auto collecting = collectReturnMarkingCodes(context, true, {soldLine({}, 1)});
    ASSERT_TRUE(waitUntil([&] { return window.findChild<ReturnMarkedProductDialog*>() != nullptr; }));
    auto* dialog = window.findChild<ReturnMarkedProductDialog*>();
    scan(*dialog, code31());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    const auto codes = runTask(std::move(collecting));
    ASSERT_TRUE(codes.has_value());
    // The answer maps a product id to the codes taken back for it.
    EXPECT_EQ(codes->value(QStringLiteral("p1")), QStringList{code31()});
}

}  // namespace
}  // namespace tovix::new_sale
