/*
 * Shows the print dialog, the label canvas and the equipment settings page as widgets, works them
 * with keys and clicks, and compares texts, enabled states, stored settings and written PDF files.
 * Loading and printing go on after a click returns, so results are awaited with waitUntil before
 * they are checked. The dialog tests begin with open() and then settled(); the page tests pass in
 * their own clock, printers and test receipt, which lets them decide what is found and when
 * sending ends.
 */
#include "price_tags_fixture.h"

#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/switches/switches.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/price_tags/data/price_tag_mapper.h"
#include "features/price_tags/presentation/price_tag_canvas.h"
#include "features/price_tags/presentation/price_tag_print_dialog.h"
#include "features/printer_settings/equipment_settings_page.h"
#include "features/printer_settings/printer_settings_repository.h"
#include "shared/presentation/widgets/select/search_option.h"

#include "core/async/completer.h"
#include "core/localization/translator.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tovix::test {
namespace {

using price_tags::PriceTagCanvas;
using price_tags::PriceTagPrintDialog;

class PriceTagDialogTest : public PriceTagStoreTest {
protected:
    // The dialog is shown at once, because a child widget reports itself visible only when its
    // window is. It is returned while its templates may still be loading, so a test calls
    // settled() before looking at it.
    std::unique_ptr<PriceTagPrintDialog> open(QList<catalog::PriceTagProductEntity> products) {
        price_tags::PriceTagPrintBloc::Deps deps;
        deps.storage = storage;
        deps.printer = std::make_shared<printing::PriceTagPrinter>(printing, nullptr);
        deps.templates = repository;
        deps.settings = std::make_shared<app_settings::AppSettingsRepositoryImpl>(settingsDao);
        deps.images = std::make_shared<MemoryPictures>();
        auto dialog = std::make_unique<PriceTagPrintDialog>(deps, std::move(products), QStringLiteral("s1"));
        dialog->show();
        return dialog;
    }
    // The list and the chosen template's layout load one after the other. Waiting for only one of
    // the flags could let a test go on between the two. The result must be asserted, as it tells
    // whether the wait succeeded.
    bool settled(PriceTagPrintDialog& d) {
        return waitUntil([&d] { return !d.bloc()->state().isLoadingTemplates && !d.bloc()->state().isLoadingTemplate; });
    }
};

TEST_F(PriceTagDialogTest, ThePreviewPagesThroughTheProductsAndTheButtonsFollowTheTemplate) {
    api->templates = {templateDto("t1", "Label 58x40")};
    auto dialog = open({product("p1", "Milk", "4006381333931"), product("p2", "Bread", "400638133393")});
    ASSERT_TRUE(settled(*dialog));
    EXPECT_EQ(dialog->templateField()->chosen()->key, "t1");
    // The pager counts from 1 while previewIndex counts from 0, so index 1 below is the second and
    // last product.
    EXPECT_EQ(dialog->pagerText()->text(), Translator::instance().tr(QStringLiteral("PRICE_TAG_PAGER"), {},
                                                                     {{QStringLiteral("current"), QStringLiteral("1")},
                                                                      {QStringLiteral("total"), QStringLiteral("2")}}));
    // The arrows stop at both ends and do not wrap round.
    EXPECT_FALSE(dialog->leftArrow()->isEnabled());
    EXPECT_TRUE(dialog->rightArrow()->isEnabled());
    EXPECT_TRUE(dialog->canvas()->isVisible());
    EXPECT_FALSE(dialog->testButton()->isDisabledLook());
    // The key goes to the dialog itself, which shows that paging works without focus on an arrow.
    QTest::keyClick(dialog.get(), Qt::Key_Right);
    EXPECT_EQ(dialog->bloc()->state().previewIndex, 1);
    EXPECT_FALSE(dialog->rightArrow()->isEnabled());
    EXPECT_TRUE(dialog->leftArrow()->isEnabled());

    // The count input keeps its text through a switch to leftovers and back.
    QTest::keyClick(dialog.get(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(dialog->countField()->isVisible());
    // The letter is dropped by the field, so the bloc never receives "3x".
    QTest::keyClicks(dialog->countField()->input(), "3x");
    EXPECT_EQ(dialog->bloc()->state().manualCount, "3");  // digits only
    QTest::keyClick(dialog.get(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(dialog->countField()->isVisible());
    QTest::keyClick(dialog.get(), Qt::Key_M, Qt::ControlModifier);
    // Leaving manual mode only hides the field; its text is kept for the way back.
    EXPECT_EQ(dialog->countField()->input()->text(), "3");

    // A test print leaves the dialog open.
    QSignalSpy closing(dialog.get(), &PriceTagPrintDialog::closeRequested);
    QTest::keyClick(dialog.get(), Qt::Key_T, Qt::ControlModifier);
    // The print goes on after the key press returns, so the file is awaited before checking that
    // nothing asked to close.
    ASSERT_TRUE(waitUntil([&] { return printing->writtenFiles().size() == 1; }));
    EXPECT_EQ(closing.count(), 0);
    QTest::keyClick(dialog.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return closing.count() == 1; }));
    // One file from the test print and one from printing all; only the second asked the dialog to
    // close.
    EXPECT_EQ(printing->writtenFiles().size(), 2);
}

// Every template's name shows whole in the box once it is chosen, the longest of the shop's
// names among them.
TEST_F(PriceTagDialogTest, EveryTemplatesNameShowsWholeInTheBox) {
    api->templates = {templateDto("t1", "Ценник 58x40"), templateDto("t2", "Ценник с логотипом 70x40"), templateDto("t3", "Полочный 60x40, повёрнутый")};
    auto dialog = open({product("p1", "Milk", "4006381333931")});
    ASSERT_TRUE(settled(*dialog));
    for (const char* id : {"t1", "t2", "t3"}) {
        // The returned task is not kept; settled() waits for its effect through the loading flags.
        dialog->bloc()->templateSelected(QString::fromLatin1(id));
        ASSERT_TRUE(settled(*dialog));
        // Lets pending layout and text updates arrive before the field is measured.
        QApplication::processEvents();
        QLineEdit* input = dialog->templateField()->field()->input();
        const QString name = input->text();
        // An empty name would fit in any box and make the width check below meaningless.
        EXPECT_FALSE(name.isEmpty()) << id;
        // The name's width in the field's own font is held against the room inside the line edit;
        // anything wider would be cut.
        EXPECT_LE(input->fontMetrics().horizontalAdvance(name), lineEditTextRoom(input)) << name.toStdString() << " is cut in the box";
    }
}

// The preview counts the labels "print all" sends, in either mode, and the print says how many
// it sent as the dialog closes.
TEST_F(PriceTagDialogTest, ThePreviewCountsTheLabelsThatPrintAndThePrintSaysHowMany) {
    api->templates = {templateDto("t1", "Label 58x40")};
    auto milk = product("p1", "Milk", "4006381333931");
    // 4.2 in the dialog's shop rounds up to 5 labels. The 50 in another shop and the 0 of the
    // second product must add nothing.
    milk.stockByShopId.insert(QStringLiteral("s1"), 4.2);
    milk.stockByShopId.insert(QStringLiteral("s2"), 50);
    auto bread = product("p2", "Bread", "400638133393");
    bread.stockByShopId.insert(QStringLiteral("s1"), 0);
    auto dialog = open({milk, bread});
    ASSERT_TRUE(settled(*dialog));
    const auto labels = [](int n) {
        return Translator::instance().tr(QStringLiteral("PRICE_TAG_LABELS_TO_PRINT"), {}, {{QStringLiteral("count"), QString::number(n)}});
    };
    // The test does not depend on the mode the dialog opens in: it switches only if needed and
    // then asserts the mode.
    if (dialog->bloc()->state().quantityMode != PriceTagQuantityMode::leftover) QTest::keyClick(dialog.get(), Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(dialog->bloc()->state().quantityMode, PriceTagQuantityMode::leftover);
    EXPECT_EQ(dialog->labelCountText()->text(), labels(5)) << "the shop's stock, rounded up; none for what has none";
    EXPECT_TRUE(dialog->labelCountText()->isVisible());
    QTest::keyClick(dialog.get(), Qt::Key_M, Qt::ControlModifier);
    // Nothing has been typed yet, and an empty count means no labels.
    EXPECT_EQ(dialog->labelCountText()->text(), labels(0));
    QTest::mouseClick(dialog->countField()->input(), Qt::LeftButton);
    QTest::keyClicks(dialog->countField()->input(), "3");
    EXPECT_EQ(dialog->labelCountText()->text(), labels(6)) << "three for each product";
    QTest::keyClick(dialog.get(), Qt::Key_M, Qt::ControlModifier);
    // The 3 typed in manual mode has no effect on leftovers, which are again counted from stock.
    EXPECT_EQ(dialog->labelCountText()->text(), labels(5));

    QSignalSpy closing(dialog.get(), &PriceTagPrintDialog::closeRequested);
    QTest::mouseClick(dialog->printAllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closing.count() == 1; }));
    // All five labels belong in one file, so the page count below covers the whole print.
    ASSERT_EQ(printing->writtenFiles().size(), 1);
    QFile file(printing->writtenFiles().last());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QObject owner;
    EXPECT_EQ(readPdf(file.readAll(), &owner)->pageCount(), 5) << "as many labels as the preview said";
    // closeRequested only asks for closing. The test still owns the dialog, so the message bar can
    // be found among its children.
    auto* said = dialog->findChild<AppFlashBar*>();
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->type(), FlashBarType::success);
    EXPECT_EQ(said->message(), Translator::instance().tr(QStringLiteral("PRICE_TAG_PRINTED"), {}, {{QStringLiteral("count"), QStringLiteral("5")}}));
}

// A count past the limit is shown as typed, with the limit beside it, and "print all" refuses it.
TEST_F(PriceTagDialogTest, ACountPastTheLimitShowsTheTrueCountAndTheLimit) {
    api->templates = {templateDto("t1", "Label 58x40")};
    auto dialog = open({product("p1", "Milk", "4006381333931")});
    ASSERT_TRUE(settled(*dialog));
    // The count field is available only in manual mode, whichever mode the dialog opened in.
    if (dialog->bloc()->state().quantityMode != PriceTagQuantityMode::manual) QTest::keyClick(dialog.get(), Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(dialog->bloc()->state().quantityMode, PriceTagQuantityMode::manual);
    const auto over = [](const char* n) {
        return Translator::instance().tr(QStringLiteral("PRICE_TAG_LABELS_OVER_LIMIT"), {},
                                         {{QStringLiteral("count"), QString::fromLatin1(n)}, {QStringLiteral("limit"), QStringLiteral("1000")}});
    };
    const auto labels = [](const char* n) {
        return Translator::instance().tr(QStringLiteral("PRICE_TAG_LABELS_TO_PRINT"), {}, {{QStringLiteral("count"), QString::fromLatin1(n)}});
    };
    // There is one product, so the typed number is also the number of labels. 1000 is the last
    // count within the limit and 1001 the first beyond it. 99999999999 does not fit in 32 bits, so
    // it shows that the count is neither wrapped nor cut on its way to the text.
    struct Typed {
        const char* text;
        QString shown;
    } typed[] = {{"1000", labels("1000")}, {"1001", over("1001")}, {"2000", over("2000")}, {"99999999999", over("99999999999")}};
    for (const auto& t : typed) {
        // Each case starts from an empty field, or its digits would be added to those of the case
        // before.
        dialog->countField()->input()->clear();
        QTest::mouseClick(dialog->countField()->input(), Qt::LeftButton);
        QTest::keyClicks(dialog->countField()->input(), t.text);
        EXPECT_EQ(dialog->labelCountText()->text(), t.shown) << t.text;
    }
    // The last typed count, far past the limit, is still in the field when the button is clicked.
    QTest::mouseClick(dialog->printAllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialog->shownErrors().isEmpty(); }));
    EXPECT_EQ(dialog->shownErrors().last(), Translator::instance().tr(QStringLiteral("PRICE_TAG_TOO_MANY"), {}, {{QStringLiteral("count"), QStringLiteral("1000")}}));
    EXPECT_TRUE(printing->writtenFiles().isEmpty());
}

TEST_F(PriceTagDialogTest, AFailedListTakesTheDropDownsPlaceAndEveryErrorShowsOnce) {
    // Set before the dialog opens, since loading begins with it.
    api->failing = true;
    auto dialog = open({product("p1", "Milk", "")});
    // A failed load has to clear the loading flags as well, or this wait would never succeed.
    ASSERT_TRUE(settled(*dialog));
    EXPECT_EQ(dialog->templateNotice()->text(), tovix::tr(QStringLiteral("PRICE_TAG_TEMPLATE_LOAD_FAILED")));
    EXPECT_EQ(dialog->previewText()->text(), tovix::tr(QStringLiteral("PRICE_TAG_TEMPLATE_HINT")));
    EXPECT_TRUE(dialog->printAllButton()->isDisabledLook());
    EXPECT_EQ(dialog->shownErrors().size(), 1);
    // Two refusals with the same text are two messages.
    QTest::keyClick(dialog.get(), Qt::Key_T, Qt::ControlModifier);
    // These calls go to the bloc directly, past the disabled button. The failed load gave one
    // message and each call gives one more, which makes three; the shortcut before them adds none.
    dialog->bloc()->printAllRequested();
    dialog->bloc()->printAllRequested();
    EXPECT_EQ(dialog->shownErrors().size(), 3);
}

TEST(PriceTagCanvasTest, SmallLabelsAreZoomedAndNeverBeyondTheirFit) {
    // The zoom depends on the label's size and not only on the room: in the same 1000 by 1000 area
    // a 30x20 label gets 1.55 and a 100x100 label stays at 1. When the area is too narrow, as in
    // the last case, the fit decides and the scale falls below 1.
    EXPECT_DOUBLE_EQ(PriceTagCanvas::scaleFor(58, 40, QSizeF(400, 230)), 1.25);
    EXPECT_DOUBLE_EQ(PriceTagCanvas::scaleFor(30, 20, QSizeF(1000, 1000)), 1.55);
    EXPECT_DOUBLE_EQ(PriceTagCanvas::scaleFor(100, 100, QSizeF(1000, 1000)), 1);
    EXPECT_LT(PriceTagCanvas::scaleFor(58, 40, QSizeF(100, 230)), 0.5);
}

TEST(PriceTagCanvasTest, WhatCannotBeDrawnLeavesItsBoxEmpty) {
    auto dto = templateDto("t1", "Label");
    // Six elements, of which only the last can be drawn. The others have no width, a type spelled
    // "Text" instead of "text", a brand the product lacks, a Cyrillic name as a barcode, and a
    // picture the source does not have.
    auto zero = element("product_name", "text", 0, 0, 0, 10);
    auto unknown = element("product_name", "Text", 0, 0, 10, 10);
    auto brand = element("brand", "text", 0, 0, 10, 10);
    auto cyrillic = element("product_name", "barcode", 0, 0, 40, 10);
    auto picture = element("logo", "image", 0, 0, 10, 10);
    picture.image = QStringLiteral("https://demo/none.png");
    auto name = element("product_name", "text", 0, 0, 40, 10);
    dto.properties = {zero, unknown, brand, cyrillic, picture, name};
    PriceTagCanvas canvas(std::make_shared<MemoryPictures>());
    // Sized before the content is set, so the label is laid out for the same 400 by 230 area that
    // gives a scale of 1.25 in the test above.
    canvas.resize(400, 230);
    canvas.setContent(price_tags::toEntity(dto), product("p", "Молоко\nсвежее", ""), QStringLiteral("s1"), QStringLiteral("UZS"));
    ASSERT_EQ(canvas.content().elements.size(), 1);
    // The line break in the product's name becomes a space, so the name stays one line of text.
    EXPECT_EQ(canvas.content().elements[0].text, QString::fromUtf8("Молоко свежее"));
    EXPECT_NEAR(canvas.labelRect().width(), 58 * PriceTagCanvas::kPixelsPerMm * 1.25, 0.01);
    // Grabbing a widget makes it paint even though it was never shown, so the drawing code runs
    // here too.
    canvas.grab();  // paints without failing
}

using EquipmentPageTest = PriceTagStoreTest;

// A test receipt that is never laid out and whose print ends as `printed` says.
struct CannedReceipt final : printing::DemoReceiptLocalSource {
    // The base class gets no collaborators, because both overrides answer without them.
    explicit CannedReceipt(bool printed) : DemoReceiptLocalSource(nullptr, nullptr, nullptr), printed(printed) {}
    // No bytes means that the receipt could not be laid out, which the page reports as a failed
    // preview.
    QCoro::Task<std::optional<QByteArray>> render(int) override { co_return std::nullopt; }
    QCoro::Task<bool> submit(int, std::optional<QString>) override { co_return printed; }
    bool printed;
};

TEST_F(EquipmentPageTest, NoPrinterLeavesBothFieldsWithTheirNoticeAndTheScaleSwitchStoresItsValue) {
    // Time stands at 0 and every delay ends at once, so no minimum display time slows the test
    // down.
    printing::PrinterSettingsClock instant{[] { return qint64(0); }, [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; }};
    // With neither of its two printing back ends present, the combined one has no printers to
    // list.
    auto noPrinters = std::make_shared<printing::PrinterDeviceLocalSource>(std::make_shared<CombinedSystemPrinting>(nullptr, nullptr),
                                                                           [](const QString&) { return QList<int>{}; });
    auto store = std::make_shared<printing::PrinterSettingsRepositoryImpl>(storage, noPrinters, std::make_shared<CannedReceipt>(false));
    // The page receives a plain pointer to the settings, so they are declared before it and
    // destroyed after it.
    app_settings::AppSettingsCubit settings(std::make_shared<app_settings::AppSettingsRepositoryImpl>(settingsDao));
    printing::EquipmentSettingsPage page(store, &settings, instant);
    page.resize(1200, 900);
    page.show();
    // Not being busy could also be true before loading begins, so the failed preview is awaited
    // with it as a sign that loading has really ended.
    ASSERT_TRUE(waitUntil([&] { return !page.cubit()->state().isBusy() && page.cubit()->state().previewFailed; }));
    EXPECT_TRUE(page.receiptPrinter()->showsNotice());
    EXPECT_TRUE(page.priceTagPrinter()->showsNotice());
    EXPECT_TRUE(page.testButton()->isDisabledLook());
    EXPECT_TRUE(page.preview()->failureText()->isVisible());
    EXPECT_TRUE(page.shownErrors().isEmpty());  // a receipt not laid out is no failure message
    ASSERT_TRUE(waitUntil([&] { return page.printMode()->dropdown()->isEnabled(); }));
    page.printMode()->dropdown()->setCurrentIndex(2);
    // Qt sends activated only when a user picks an entry, not when setCurrentIndex is called, so
    // the signal is raised by hand. Index 2 is the entry stored as "ask".
    Q_EMIT page.printMode()->dropdown()->activated(2);
    ASSERT_TRUE(waitUntil([&] { return storage->receiptPrintMode() == QStringLiteral("ask"); }));
    // The switch is used only once the settings have loaded, so a load that ends late cannot
    // overlap with the change.
    ASSERT_TRUE(waitUntil([&] { return !settings.state().isLoading; }));
    Q_EMIT page.scaleCard()->toggled(true);
    // Read back from the settings store, which shows that the value was saved and not only
    // displayed.
    ASSERT_TRUE(waitUntil([&] { return runTask(settingsDao->readScaleWeight()); }));
}

// While the test receipt is sent the button shows its sending text beside the spinner, and its
// usual text again once the print is over.
TEST_F(EquipmentPageTest, TheTestButtonSaysItIsSendingWhileItPrints) {
    // The clock's delay ends only when the test completes this, so the sending state can be
    // inspected for as long as needed.
    auto minimumOver = std::make_shared<async::Completer<void>>();
    printing::PrinterSettingsClock held{[] { return qint64(0); }, [minimumOver](std::chrono::milliseconds) -> QCoro::Task<void> { co_await minimumOver->wait(); }};
    auto devices = std::make_shared<printing::PrinterDeviceLocalSource>(printing, [](const QString&) { return QList<int>{80}; });
    // Submitting answers success without waiting, so it is the held delay that keeps the page in
    // its printing state.
    auto store = std::make_shared<printing::PrinterSettingsRepositoryImpl>(storage, devices, std::make_shared<CannedReceipt>(true));
    app_settings::AppSettingsCubit settings(std::make_shared<app_settings::AppSettingsRepositoryImpl>(settingsDao));
    printing::EquipmentSettingsPage page(store, &settings, held);
    page.resize(1200, 900);
    page.show();
    // The button needs a receipt printer, so the click has to wait until one has been chosen.
    ASSERT_TRUE(waitUntil([&] { return !page.cubit()->state().isBusy() && page.cubit()->state().receiptPrinterUrl; }));
    CustomButton* button = page.testButton();
    // The columns of the button holding its white label or spinner.
    const auto inkColumns = [button] {
        const QImage image = button->grab().toImage();
        int columns = 0;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (qGray(image.pixel(x, y)) > 200 && qBlue(image.pixel(x, y)) > 200) {
                    ++columns;
                    break;
                }
            }
        }
        return columns;
    };
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.cubit()->state().isPrinting; }));
    // The loading state and the text are checked on the button itself, as isPrinting alone says
    // nothing about what the user sees.
    EXPECT_TRUE(button->isLoading());
    EXPECT_EQ(button->text(), tovix::tr(QStringLiteral("PRINT_SENDING")));
    // The spinner is taken as 60% of the button's height. For a height of 40 that is 24 columns,
    // and more than 48 must be lit, which a spinner alone cannot reach.
    const int spinnerOnly = int(button->height() * 0.6);
    EXPECT_GT(inkColumns(), 2 * spinnerOnly) << "the sending text is drawn beside the spinner";
    // Releases the held delay; without this isPrinting would stay set and the wait below would
    // fail.
    minimumOver->complete();
    ASSERT_TRUE(waitUntil([&] { return !page.cubit()->state().isPrinting; }));
    EXPECT_FALSE(button->isLoading());
    EXPECT_EQ(button->text(), tovix::tr(QStringLiteral("PRINT_TEST")));
}

}  // namespace
}  // namespace tovix::test
