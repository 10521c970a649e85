// The label-scale screens offscreen: the sheet's fields and their rules, the sheet handing over
// to the progress dialog against the fake label scale (success, refused, lost and retried), the
// dialog's figures, and the scales-changed banner.

#include "features/scales/data/scales_local_source.h"
#include "features/scales/data/shtrih_scales_repository_impl.h"
#include "features/scales/presentation/widgets/scales_changed_banner.h"
#include "features/scales/presentation/widgets/scales_connection_fields.h"
#include "features/scales/presentation/widgets/scales_upload_progress_dialog.h"
#include "features/scales/presentation/widgets/scales_upload_sheet.h"

#include "core/local_source/secure_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include "coro_test.h"
#include "fake_label_scale.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tovix::scales {
namespace {

using namespace std::chrono_literals;
using test::FakeLabelScale;
using test::waitUntil;

// Ends at once whatever duration it is handed, so a pause the repository makes through its options
// costs the tests no time.
QCoro::Task<void> screensNoWait(std::chrono::milliseconds) { co_return; }

// Both arguments are taken by value, so the coroutine frame owns them for as long as the load
// runs. The failure count sits behind a shared pointer and goes down by one for each failed call:
// with a count of 1 the first load throws and the second returns the products. The throw happens
// inside the coroutine, so it reaches whoever awaits the task and not the code that merely calls
// the loader.
QCoro::Task<QList<ScalableProductEntity>> screensLoad(QList<ScalableProductEntity> products, std::shared_ptr<int> failures) {
    if (*failures > 0) {
        --*failures;
        throw std::runtime_error("the catalogue could not be read");
    }
    co_return products;
}

// Members are destroyed in reverse order, so the window, with the sheet or dialog it still owns,
// goes before the repository and the fake scale those widgets work with. Keep the window declared
// after both.
struct LabelScaleScreensFixture : ::testing::Test {
    FakeLabelScale scale;
    // The repository writes through this same storage object, so a test can put entries in before
    // the sheet opens and read back what an upload saved.
    std::shared_ptr<MemorySecureStorage> secure = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<ShtrihScalesRepositoryImpl> repository =
        std::make_shared<ShtrihScalesRepositoryImpl>(std::make_shared<ScalesLocalSource>(secure), ShtrihScalesRepositoryImpl::Options{100ms, &screensNoWait});
    QWidget window;
    // The third product has PLU 0 and is there to be left out of the upload, while the second has
    // a half in its price to show the rounding. An upload of this list therefore sends two rows
    // out of three.
    QList<ScalableProductEntity> products{{1, 101, QStringLiteral("Колбаса"), 52000}, {2, 102, QStringLiteral("Сыр"), 91000.5}, {0, 103, QStringLiteral("Без PLU"), 10}};
    std::shared_ptr<int> loaderFailures = std::make_shared<int>(0);
    int uploadedCalls = 0;

    void SetUp() override {
        // The port field holds four digits, so the fake listens on a four-digit port.
        bool started = false;
        // The search starts between 2000 and 8999, depending on the process id, so test processes
        // running side by side tend to begin at different ports. A process id of 12345 gives 2000
        // + 5345 = 7345, and if that port is taken 7352 comes next. It gives up at 10000, where a
        // port would need a fifth digit.
        for (quint16 port = quint16(2000 + QCoreApplication::applicationPid() % 7000); !started && port < 10000; port += 7) started = scale.start(port);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a scale that isn't listening.
        ASSERT_TRUE(started);
        window.resize(1390, 900);
        window.show();
    }
    // The list is copied when the loader is made, so later changes to the fixture's products don't
    // reach it. The failure count stays shared between repeated calls, which is what lets a retry
    // succeed after a failed load.
    ScalableProductsLoader loader() {
        auto list = products;
        auto failures = loaderFailures;
        return [list, failures] { return screensLoad(list, failures); };
    }
    // The callable points back at the fixture, so it must not be called once the fixture is gone.
    std::function<void()> uploaded() {
        return [this] { ++uploadedCalls; };
    }
    // The sheet may appear only after the event loop has run, so the search is repeated inside the
    // wait and its result kept in the outer variable. If the wait runs out, null is returned.
    ScalesUploadSheet* openSheet() {
        openScalesUploadSheet(&window, loader(), uploaded(), repository);
        ScalesUploadSheet* sheet = nullptr;
        waitUntil([&] { return (sheet = window.findChild<ScalesUploadSheet*>()) != nullptr; });
        return sheet;
    }
    QList<AppFlashBar*> flashes() const { return window.findChildren<AppFlashBar*>(); }
    // Gives the raw line edit inside an octet field, because key events and focus have to go to
    // the widget that takes the typing. The index runs from 0 to 3, left to right.
    static QLineEdit* octet(ScalesConnectionFields* f, int i) { return f->ip()->octet(i)->input(); }
};

TEST_F(LabelScaleScreensFixture, TheSheetPrefillsTheStoredValuesAndTheFieldsTakeDigitsOnly) {
    ScalesUploadSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ScalesConnectionFields* f = sheet->fields();
    // The stored values arrive asynchronously, so the test waits for the PIN before it looks at
    // the other fields.
    ASSERT_TRUE(waitUntil([&] { return f->pin()->text() == QStringLiteral("5918"); }));
    // The storage is empty here, so the defaults show. The default address 192.168 has two parts,
    // which fill the first two octets and leave the others blank.
    EXPECT_EQ(f->ip()->texts(), (QList<QString>{QStringLiteral("192"), QStringLiteral("168"), QString(), QString()}));
    EXPECT_EQ(f->port()->text(), QStringLiteral("1111"));
    EXPECT_EQ(f->pin()->input()->input()->echoMode(), QLineEdit::Password);

    // A third digit moves on; letters and a fourth digit are refused; the last octet keeps the focus.
    octet(f, 2)->setFocus();
    // keyClicks sends every key to the widget named, even after the focus has moved. So 1, 2 and 3
    // are accepted, the letter is dropped, the focus goes on at the third digit, and 4 and 5 still
    // arrive at this full octet and are refused.
    QTest::keyClicks(octet(f, 2), QStringLiteral("1a2345"));
    EXPECT_EQ(octet(f, 2)->text(), QStringLiteral("123"));
    EXPECT_EQ(window.focusWidget(), octet(f, 3));
    // Two digits don't fill the octet, and Return has no next octet to go to, so typing carries on
    // in the same place: the 5 completes 255 and the 9 is refused.
    QTest::keyClicks(octet(f, 3), QStringLiteral("25"));
    QTest::keyClick(octet(f, 3), Qt::Key_Return);
    QTest::keyClicks(octet(f, 3), QStringLiteral("59"));
    EXPECT_EQ(octet(f, 3)->text(), QStringLiteral("255"));
    EXPECT_EQ(window.focusWidget(), octet(f, 3));
    octet(f, 0)->setFocus();
    // Return moves on from an octet whatever its length, which is how a one-digit part such as 0
    // is finished.
    QTest::keyClick(octet(f, 0), Qt::Key_Return);
    EXPECT_EQ(window.focusWidget(), octet(f, 1));
    f->port()->input()->input()->clear();
    // The refused letter takes up no room: 1, 2, 3 and 4 are kept, and the 5 is one digit too
    // many.
    QTest::keyClicks(f->port()->input()->input(), QStringLiteral("12x345"));
    EXPECT_EQ(f->port()->text(), QStringLiteral("1234"));
    f->pin()->input()->input()->clear();
    QTest::keyClicks(f->pin()->input()->input(), QStringLiteral("98765"));
    EXPECT_EQ(f->pin()->text(), QStringLiteral("9876"));
}

TEST_F(LabelScaleScreensFixture, ARejectedSubmissionFlashesItsMessageAndOutlinesOnlyTheFieldsConcerned) {
    ScalesUploadSheet* sheet = openSheet();
    ScalesConnectionFields* f = sheet->fields();
    // The port is emptied only after the prefill has come in. Otherwise the stored 1111 could land
    // in the field after it was cleared and the form would no longer lack a port.
    ASSERT_TRUE(waitUntil([&] { return f->port()->text() == QStringLiteral("1111"); }));
    f->port()->input()->input()->clear();
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !flashes().isEmpty(); }));
    EXPECT_EQ(flashes().back()->message(), tovix::tr(QStringLiteral("SCALES_ERROR_REQUIRED_FIELDS")));
    // The prefilled 192 and 168 are present, so the second octet stays unmarked, while the two
    // blank octets and the emptied port are outlined.
    EXPECT_FALSE(f->ip()->octet(1)->hasError());
    EXPECT_TRUE(f->ip()->octet(2)->hasError());
    EXPECT_TRUE(f->ip()->octet(3)->hasError());
    EXPECT_TRUE(f->port()->input()->hasError());

    // Typing into one field takes away that field's outline alone. The others keep theirs until
    // they are corrected too.
    QTest::keyClicks(octet(f, 2), QStringLiteral("0"));
    ASSERT_TRUE(waitUntil([&] { return !f->ip()->octet(2)->hasError(); }));
    EXPECT_TRUE(f->ip()->octet(3)->hasError());
    EXPECT_TRUE(f->port()->input()->hasError());
    // A form that is refused must not reach the upload, so no progress dialog was created.
    EXPECT_EQ(sheet->dialog(), nullptr);
}

TEST_F(LabelScaleScreensFixture, AnAcceptedAddressUploadsRemovesTheSheetAndShowsTheCount) {
    ScalesUploadSheet* sheet = openSheet();
    ScalesConnectionFields* f = sheet->fields();
    ASSERT_TRUE(waitUntil([&] { return f->port()->text() == QStringLiteral("1111"); }));
    // The prefill left digits in the first octets, and since an octet holds three, typing on top
    // of them would give a wrong address.
    for (int i = 0; i < 4; ++i) octet(f, i)->clear();
    octet(f, 0)->setFocus();
    QTest::keyClicks(octet(f, 0), QStringLiteral("127"));
    QTest::keyClicks(octet(f, 1), QStringLiteral("0"));
    QTest::keyClick(octet(f, 1), Qt::Key_Return);
    QTest::keyClicks(octet(f, 2), QStringLiteral("0"));
    QTest::keyClick(octet(f, 2), Qt::Key_Return);
    QTest::keyClicks(octet(f, 3), QStringLiteral("1"));
    f->port()->input()->input()->clear();
    // The fake listens on a port picked at run time, so the field gets that number and not the
    // default.
    QTest::keyClicks(f->port()->input()->input(), QString::number(scale.port()));
    QTest::keyClick(f->pin()->input()->input(), Qt::Key_Return);  // Enter in the PIN starts

    // The dialog is destroyed once Continue is pressed. A QPointer turns null at that moment,
    // which is what the last check of this test waits for; a plain pointer would dangle.
    QPointer<ScalesUploadProgressDialog> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.findChild<ScalesUploadProgressDialog*>()) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return dialog->body()->currentWidget() == dialog->successPage(); }, 10s));
    EXPECT_TRUE(waitUntil([&] { return window.findChild<ScalesUploadSheet*>() == nullptr; }));
    EXPECT_EQ(uploadedCalls, 1);
    // Three products were loaded, but the one with PLU 0 has no place on the scale and is dropped.
    // The price of 91000.5 is rounded up to 91001 on the way.
    EXPECT_EQ(scale.rows.size(), 2);
    EXPECT_EQ(scale.rows[2].price, 91001);
    // The angle brackets show that the number stands in its own markup tag, so a 2 that is merely
    // a digit of some other number doesn't match.
    EXPECT_TRUE(dialog->successPage()->countLine()->text().contains(QStringLiteral(">2<")));
    EXPECT_EQ(secure->entries.at(kShtrihAddressKey), QStringLiteral("127.0.0.1"));
    // The saved count is that of the whole loaded list, including the product without a PLU. It is
    // therefore 3 while the dialog reports 2 uploaded.
    EXPECT_EQ(secure->entries.at(kScalesCountKey), QStringLiteral("3"));

    QTest::keyClick(dialog->successPage()->continueButton(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
}

TEST_F(LabelScaleScreensFixture, AnUnreachableScaleOutlinesTheAddressAndPortOnceAcknowledged) {
    // A silent scale still accepts the request but never answers it, so the failure comes from
    // waiting too long for the reply.
    scale.silent = true;
    // The entries must be in place before the sheet opens, because the sheet fills its fields from
    // the storage.
    secure->entries[kShtrihAddressKey] = QStringLiteral("127.0.0.1");
    secure->entries[kShtrihPortKey] = QString::number(scale.port());
    ScalesUploadSheet* sheet = openSheet();
    ScalesConnectionFields* f = sheet->fields();
    // The last octet is blank with the default address, so a 1 there proves that the seeded
    // address has been loaded. value(3) gives an empty text if there is no fourth part.
    ASSERT_TRUE(waitUntil([&] { return f->ip()->texts().value(3) == QStringLiteral("1"); }));
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    QPointer<ScalesUploadProgressDialog> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.findChild<ScalesUploadProgressDialog*>()) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return dialog->body()->currentWidget() == dialog->refusedPage(); }, 5s));
    // The label holds rich text, so the message is expected in escaped form. Comparing with the
    // bare translation would fail as soon as it contained a character such as an ampersand.
    EXPECT_TRUE(dialog->refusedPage()->findChild<QLabel*>(QStringLiteral("scalesDialogText"))->text().contains(tovix::tr(QStringLiteral("SCALES_ERROR_NOT_CONNECTED_SCALE_PATH")).toHtmlEscaped()));
    // Counted before the button is pressed, to show that acknowledging outlines the fields without
    // flashing the message a second time.
    const auto flashesBefore = flashes().size();
    QTest::mouseClick(dialog->gotItButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f->port()->input()->hasError(); }));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(f->ip()->octet(i)->hasError()) << i;
    EXPECT_EQ(flashes().size(), flashesBefore);
    // The very same sheet is still open, with its fields outlined, so the address can be corrected
    // and sent again.
    EXPECT_EQ(window.findChild<ScalesUploadSheet*>(), sheet);
    EXPECT_EQ(uploadedCalls, 0);
}

TEST_F(LabelScaleScreensFixture, ALostConnectionIsCorrectedInPlaceAndTriedAgain) {
    *loaderFailures = 1;
    // The dialog is built directly, without a sheet behind it, so the test can count the requests
    // to close the sheet and look at the result it finishes with.
    ScalesUploadProgressDialog::Params params;
    params.host = QStringLiteral("127.0.0.1");
    params.port = QStringLiteral("1");
    params.pin = QStringLiteral("5918");
    params.loader = loader();
    params.uploaded = uploaded();
    params.repository = repository;
    int sheetClosings = 0;
    params.closeSheet = [&sheetClosings] { ++sheetClosings; };
    auto* dialog = new ScalesUploadProgressDialog(params);
    std::optional<ScalesUploadProgressDialogResult> result;
    // The dialog is also the context object, so the connection ends with it. The result is copied
    // out because it is checked after Continue has closed the dialog.
    QObject::connect(dialog, &ScalesUploadProgressDialog::finishing, dialog, [&result](ScalesUploadProgressDialogResult r) { result = r; });
    DialogOptions options;
    options.barrierDismissible = false;
    openDialog(&window, dialog, options);
    // The loader's one failure uses up its count and brings the lost page. The next attempt gets
    // the products.
    ASSERT_TRUE(waitUntil([&] { return dialog->body()->currentWidget() == dialog->lostPage(); }));
    EXPECT_EQ(sheetClosings, 0);  // nothing was uploaded: the sheet stays behind
    ScalesConnectionFields* f = dialog->fields();
    // The fields show the address the dialog was given. Storage is empty here and would have given
    // 192.168.
    EXPECT_EQ(f->ip()->texts(), (QList<QString>{QStringLiteral("127"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")}));

    // Retry checks the form first, as the sheet does. An empty port flashes the message and
    // outlines the field.
    f->port()->input()->input()->clear();
    QTest::mouseClick(dialog->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !flashes().isEmpty(); }));
    EXPECT_EQ(flashes().back()->message(), tovix::tr(QStringLiteral("SCALES_ERROR_REQUIRED_FIELDS")));
    EXPECT_TRUE(f->port()->input()->hasError());
    QTest::keyClicks(f->port()->input()->input(), QString::number(scale.port()));
    EXPECT_FALSE(f->port()->input()->hasError());
    QTest::keyClick(f->port()->input()->input(), Qt::Key_Return);  // Enter retries
    ASSERT_TRUE(waitUntil([&] { return dialog->body()->currentWidget() == dialog->successPage(); }, 10s));
    // The sheet is asked to close once, by the successful attempt; the failed one left it alone.
    // The port saved is the corrected one and not the 1 the dialog started with.
    EXPECT_EQ(sheetClosings, 1);
    EXPECT_EQ(uploadedCalls, 1);
    EXPECT_EQ(secure->entries.at(kShtrihPortKey), QString::number(scale.port()));
    QTest::mouseClick(dialog->successPage()->continueButton(), Qt::LeftButton);
    // The signal is delivered during the click, so the result is there without another wait.
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->closeSheet);
    EXPECT_FALSE(result->connectionFailed);
}

TEST(ScalesUploadProgressFigures, PercentDetailAndEstimateFollowTheirOrderOfComputation) {
    struct Case {
        int uploaded, total;
        const char* percent;
        double fraction;
    };
    // The percentage is cut off, not rounded: 2 of 3 is 66.67 and shows as 66%, while the fraction
    // keeps its full value. A total of 0 gives 0 with no division, and 5 of 3 is held at 100%.
    for (const Case& c : {Case{250, 1000, "25%", 0.25}, Case{2, 3, "66%", 2.0 / 3.0}, Case{0, 0, "0%", 0}, Case{5, 3, "100%", 1}}) {
        EXPECT_EQ(scalesUploadPercentText(c.uploaded, c.total), QString::fromLatin1(c.percent));
        EXPECT_DOUBLE_EQ(scalesUploadFraction(c.uploaded, c.total), c.fraction);
    }
    struct Estimate {
        std::optional<qint64> elapsedMs;
        // The baseline is subtracted from the uploaded rows, so the speed is worked out from the
        // rows written since then.
        int baseline, uploaded, total;
        std::optional<qint64> seconds;
    };
    // The estimate is the time per row multiplied by the rows left, rounded up to whole seconds.
    // 2000 ms for 100 rows is 20 ms each, and 900 left make 18 s. With a baseline of 50, 3000 ms
    // cover 50 rows, so 20 left take 1.2 s, shown as 2. There is no estimate without a time, with
    // a time of 0, with no row since the baseline or with nothing left.
    for (const Estimate& e : {Estimate{2000, 0, 100, 1000, 18}, Estimate{std::nullopt, 0, 100, 1000, std::nullopt}, Estimate{2000, 100, 100, 1000, std::nullopt},
                              Estimate{2000, 0, 1000, 1000, std::nullopt}, Estimate{0, 0, 100, 1000, std::nullopt}, Estimate{1, 0, 999, 1000, 1},
                              Estimate{3000, 50, 100, 120, 2}}) {
        EXPECT_EQ(scalesRemainingSeconds(e.elapsedMs, e.baseline, e.uploaded, e.total), e.seconds) << e.uploaded;
    }
    // Without an estimate the detail is the count alone, with no separator after it.
    const QString plain = scalesUploadDetail(0, 0, std::nullopt);
    EXPECT_EQ(plain, Translator::instance().tr(QStringLiteral("SCALES_UPLOADED_COUNT"), {}, {{QStringLiteral("uploaded"), QStringLiteral("0")}, {QStringLiteral("total"), QStringLiteral("0")}}));
    // clang-format off
    EXPECT_TRUE(scalesUploadDetail(100, 1000, 18).endsWith(
        QStringLiteral(" • ") + Translator::instance().tr(QStringLiteral("SCALES_REMAINING"), {}, {{QStringLiteral("seconds"), QStringLiteral("18")}})));
    // clang-format on

    const QChar nul(u'\0');
    // A NUL character marks where the number goes in the translated line, and the text is split
    // there. Spaces next to it are kept, since they separate the number from the words.
    EXPECT_EQ(scalesSuccessCountLine(QStringLiteral("Uploaded: ") + nul + QStringLiteral(" items")).head, QStringLiteral("Uploaded: "));
    EXPECT_EQ(scalesSuccessCountLine(QStringLiteral("Uploaded: ") + nul + QStringLiteral(" items")).tail, QStringLiteral(" items"));
    // The split is made at the first marker. A second one stays in the tail as it is.
    EXPECT_EQ(scalesSuccessCountLine(QStringLiteral("a") + nul + QStringLiteral("b") + nul + QStringLiteral("c")).tail,
              QStringLiteral("b") + nul + QStringLiteral("c"));
    // A translation without the marker goes whole into the head.
    const ScalesCountLine none = scalesSuccessCountLine(QStringLiteral("All uploaded"));
    EXPECT_EQ(none.head, QStringLiteral("All uploaded"));
    EXPECT_TRUE(none.tail.isEmpty());
}

TEST(ScalesChangedBanner, LaysTheTitleOutInTwoLinesAroundTheEmphasisedWord) {
    struct Case {
        const char* title;
        const char* first;
        const char* last;
        const char* tail;
    };
    // The text before the first placeholder is split at its last word: A B C gives A B for the
    // first line and C to stand beside the emphasised word. A single word stays on the first line
    // and leaves the last word empty. Whatever follows the placeholder becomes the tail unchanged,
    // with its leading space and any second placeholder.
    for (const Case& c : {Case{"A B C {em}", "A B", "C", ""}, Case{"A B C {em} D", "A B", "C", " D"}, Case{"Changed{em}!", "Changed", "", "!"},
                          Case{"One two three", "One two", "three", ""}, Case{"{em} first", "", "", " first"}, Case{"A {em} B {em} C", "A", "", " B {em} C"}}) {
        const ScalesBannerTitle t = scalesBannerTitle(QString::fromLatin1(c.title), QStringLiteral("E"));
        EXPECT_EQ(t.firstLine, QString::fromLatin1(c.first)) << c.title;
        EXPECT_EQ(t.lastWord, QString::fromLatin1(c.last)) << c.title;
        EXPECT_EQ(t.tail, QString::fromLatin1(c.tail)) << c.title;
        // The emphasised text is handed through in each case, even for the title that has no
        // placeholder.
        EXPECT_EQ(t.emphasised, QStringLiteral("E"));
    }
}

TEST(ScalesChangedBanner, ItsCloseButtonOnlyClosesAndTheRestOpensTheUpload) {
    int taps = 0, closes = 0;
    QWidget window;
    window.resize(1200, 300);
    // The window is the banner's parent and deletes it, so the bare new needs no matching delete.
    auto* banner = new ScalesChangedBanner([&taps] { ++taps; }, [&closes] { ++closes; }, &window);
    banner->setGeometry(32, 100, 1136, 120);
    window.show();
    // The close button lies on the banner, so its click must not be passed on as a tap that opens
    // the upload.
    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(taps, 0);
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(200, 60));
    EXPECT_EQ(taps, 1);
    banner->setFocus();
    // The banner can be used from the keyboard too: with the focus on it, Return counts as a tap.
    QTest::keyClick(banner, Qt::Key_Return);
    EXPECT_EQ(taps, 2);
    EXPECT_FALSE(banner->isHovered());
    // Enter and leave events are sent by hand, so the hover state doesn't depend on where the
    // pointer really is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(banner, &enter);
    EXPECT_TRUE(banner->isHovered());
    EXPECT_TRUE(banner->description()->styleSheet().contains(QStringLiteral("#1F78FF")));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(banner, &leave);
    EXPECT_FALSE(banner->isHovered());

    int uploads = 0;
    auto* button = new ScalesUploadButton([&uploads] { ++uploads; }, &window);
    button->button()->setFocus();
    // Space on the focused button and a mouse click each start one upload, so the two together
    // must give exactly 2.
    QTest::keyClick(button->button(), Qt::Key_Space);
    QTest::mouseClick(button->button(), Qt::LeftButton);
    EXPECT_EQ(uploads, 2);
}

}  // namespace
}  // namespace tovix::scales
