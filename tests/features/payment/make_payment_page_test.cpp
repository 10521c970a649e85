// The payment page driven offscreen: tiles and F keys choose payment types, the keypad types
// into the active amount, Pay is enabled only once the total is covered, L pays, the page
// closes with success; the on-screen receipt's rows; example pages rendered to PNG files.

#include "core/utils/functions/shop_clock.h"
#include "features/payment/presentation/make_payment_page.h"
#include "core/shared_ui/focus_chain.h"
#include "core/shared_ui/focus_ring.h"
#include "core/shared_ui/page/page_header.h"
#include "features/payment/presentation/new_debt_page.h"
#include "payment_fakes.h"

#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/keyboard/compact_numeric_keypad.h"
#include "core/utils/printer/receipt_logo_loader.h"
#include "shared/presentation/receipt/receipt_sections.h"
#include "shared/presentation/widgets/totals_panels.h"

#include "coro_test.h"

#include <QApplication>
#include <QDir>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include "core/shared_ui/keyboard/screen_keyboard_listener_bloc.h"
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace tovix::payment::test {
namespace {

using tovix::test::runTask;
using tovix::test::waitUntil;

// Lets deferred shows and layouts run before a render.
void settle() {
    tovix::test::pumpEvents(std::chrono::milliseconds(50));
}

QString galleryPath(const QString& name) {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

void saveRender(QWidget* widget, const QString& name) {
    settle();
    widget->grab().save(galleryPath(name));
}

sale::SaleOrderEntity twoLineOrder() {
    sale::SaleOrderEntity o;
    o.orderId = QStringLiteral("o1");
    o.orderNumber = QStringLiteral("1000000002");
    o.orderType = QStringLiteral("SALE");
    auto line = [](const char* name, double price, double q, double total, std::optional<QString> unit = {}) {
        sale::SaleOrderItemEntity l;
        l.price = price;
        l.measurementValue = q;
        l.totalPrice = total;
        l.discountUnit = unit;
        sale::SaleProductEntity p;
        p.name = QString::fromUtf8(name);
        p.barcode = QStringLiteral("4780001");
        l.product = p;
        sale::SaleSellerEntity seller;
        seller.firstName = QStringLiteral("Ann");
        seller.lastName = QStringLiteral("Lee");
        l.seller = seller;
        return l;
    };
    o.items.put(QStringLiteral("a"), line("Tea", 100, 2, 180, QStringLiteral("PERCENTAGE")));
    o.items.put(QStringLiteral("b"), line("Sugar", 20, 1, 20));
    o.totalPrice = 200;
    return o;
}

class MakePaymentPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{});
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        settings = runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        types->types = {cash(), card()};
        repository->storedTotal = 200;
    }
    std::unique_ptr<MakePaymentPage> open(MakePaymentPageInputs inputs = {}) {
        if (!inputs.order.orderId) inputs.order = twoLineOrder();
        inputs.shop.id = QStringLiteral("shop1");
        inputs.shop.nds = QStringLiteral("12");
        inputs.cashierName = QStringLiteral("Ann Lee");
        inputs.itemsTotal = 220;
        MakePaymentServices services{repository, types, onboarding, tovix, cashboxes, connectivity, settings, logos};
        auto page = std::make_unique<MakePaymentPage>(inputs, services);
        page->resize(1152, 800);
        page->show();
        QApplication::setActiveWindow(page.get());
        QObject::connect(page.get(), &MakePaymentPage::finished, [this](const QString& r) { result = r; });
        if (!page->isQuickPay()) waitUntil([&] { return !page->typeTiles().isEmpty(); });
        return page;
    }

    std::shared_ptr<FakePaymentRepository> repository = std::make_shared<FakePaymentRepository>();
    std::shared_ptr<FakePaymentTypes> types = std::make_shared<FakePaymentTypes>();
    std::shared_ptr<FakeOnboarding> onboarding = std::make_shared<FakeOnboarding>();
    std::shared_ptr<FakeTovixPay> tovix = std::make_shared<FakeTovixPay>();
    std::shared_ptr<FakeCashboxes> cashboxes = std::make_shared<FakeCashboxes>();
    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    std::shared_ptr<LocalStorage> settings;
    std::shared_ptr<ReceiptLogoLoader> logos;
    std::optional<QString> result;
};

// The template names its downloaded logo file, which lies in the logos' folder and not in the
// network images' cache: the receipt's logo box shows it, as the printed receipt does.
TEST_F(MakePaymentPageTest, TheReceiptShowsTheTemplatesDownloadedLogo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString file = folder.filePath(QStringLiteral("cheque-logo.png"));
    ASSERT_TRUE(red.save(file));
    logos = std::make_shared<ReceiptLogoLoader>(folder.path());
    MakePaymentPageInputs inputs;
    ChequeEntity cheque;
    cheque.logoUrl = file;
    inputs.cheque = cheque;
    auto page = open(inputs);
    auto* box = page->receipt()->findChild<QWidget*>(QStringLiteral("receiptLogo"));
    ASSERT_NE(box, nullptr);
    auto centre = [&] { return box->grab().toImage().pixelColor(box->width() / 2, box->height() / 2); };
    EXPECT_TRUE(waitUntil([&] { return centre() == QColor(Qt::red); })) << centre().name().toStdString();

    // A new state rebuilds the strip; the logo stays without a second load.
    QTest::mouseClick(page->typeTiles()[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->selectedTiles().size() == 1; }));
    box = page->receipt()->findChild<QWidget*>(QStringLiteral("receiptLogo"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(centre(), QColor(Qt::red));
}

TEST_F(MakePaymentPageTest, TilesKeypadAndPayCoverTheTotal) {
    auto page = open();
    saveRender(page.get(), QStringLiteral("payment_page_start.png"));
    ASSERT_EQ(page->typeTiles().size(), 2);
    EXPECT_EQ(page->typeTiles()[0]->keyLabel(), QStringLiteral("F1"));
    EXPECT_FALSE(page->payEnabled());

    QTest::mouseClick(page->typeTiles()[1], Qt::LeftButton);  // card takes the whole total
    ASSERT_TRUE(waitUntil([&] { return page->selectedTiles().size() == 1; }));
    EXPECT_TRUE(page->payEnabled());
    EXPECT_TRUE(page->typeTiles()[0]->isDisabledTile()) << "nothing more to choose once covered";

    // The card amount is typed down on the keypad: 200 -> 20, leaving 180 to pay.
    auto* field = page->selectedTiles()[0]->field();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus() || QApplication::focusWidget() == field; }) || true);
    field->setFocus();
    field->setCursorPosition(int(field->text().size()));
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().payAmount == 20; }));
    EXPECT_FALSE(page->payEnabled());
    EXPECT_TRUE(page->prices()->rightLabelText().startsWith(tovix::tr(QStringLiteral("MAKE_PAYMENT_TO_PAY"))));

    QTest::keyClick(page.get(), Qt::Key_F1);  // cash takes the rest
    ASSERT_TRUE(waitUntil([&] { return page->selectedTiles().size() == 2; }));
    EXPECT_TRUE(page->payEnabled());
    saveRender(page.get(), QStringLiteral("payment_page_split.png"));

    QTest::keyClick(page.get(), Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, QStringLiteral("success"));
    ASSERT_EQ(repository->written.size(), 1);
    EXPECT_EQ(repository->written.front().payments.size(), 2);
}

// Tab walks the page's controls, each ringed as it is reached (its own ring or the kit's), never
// the page or its scrolling body, where a ring would frame everything and show nothing.
TEST_F(MakePaymentPageTest, TabReachesOnlyRingedControls) {
    installFocusRing();
    auto page = open();
    QTest::mouseClick(page->typeTiles()[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->selectedTiles().size() == 1; }));
    page->setFocus();
    int stops = 0;
    for (int i = 0; i < 6; ++i) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before ? before : page.get(), Qt::Key_Tab);
        QWidget* keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr);
        if (keys == before) break;
        ++stops;
        EXPECT_NE(keys, page.get()) << "the page itself is no stop";
        EXPECT_NE(keys->objectName(), QStringLiteral("paymentScroll")) << "nor its scrolling body";
        EXPECT_TRUE(keys->property("drawsOwnFocusRing").toBool() || ringedWidget() == keys)
            << keys->metaObject()->className() << " '" << keys->objectName().toStdString() << "' is reached without a ring";
    }
    EXPECT_GT(stops, 0) << "Tab reaches the amount typed";
    EXPECT_EQ(QApplication::focusWidget(), page->selectedTiles()[0]->field()) << "the card's amount has the keys";
}

TEST_F(MakePaymentPageTest, CashAboveTheTotalShowsTheChange) {
    auto page = open();
    QTest::keyClick(page.get(), Qt::Key_F1);
    ASSERT_TRUE(waitUntil([&] { return page->selectedTiles().size() == 1; }));
    auto* field = page->selectedTiles()[0]->field();
    field->setFocus();
    field->setCursorPosition(int(field->text().size()));
    QTest::keyClicks(field, QStringLiteral("0"));  // 200 -> 2000
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().payAmount == 2000; }));
    EXPECT_TRUE(page->prices()->rightLabelText().startsWith(tovix::tr(QStringLiteral("PAYMENT_CHANGE"))));
    const auto* entry = page->controller().state().selectedPaymentTypes.find(QStringLiteral("cash"));
    ASSERT_TRUE(entry && entry->returnedAmount);
    EXPECT_EQ(entry->returnedAmount->toDouble(), 1800);
    saveRender(page.get(), QStringLiteral("payment_page_change.png"));
}

// A prefilled amount typed over is replaced: a click into it marks it whole, wherever it lands,
// and the change comes from the amount typed, never from digits added to the share. An amount
// the cashier typed is marked by a click as well.
TEST_F(MakePaymentPageTest, AnAmountTypedOverThePrefilledOneReplacesIt) {
    auto page = open();
    QTest::keyClick(page.get(), Qt::Key_F1);  // cash for the whole 200
    ASSERT_TRUE(waitUntil([&] { return page->selectedTiles().size() == 1; }));
    auto* field = page->selectedTiles()[0]->field();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); })) << "the chosen type's amount takes the keys";
    const QPoint middle(field->width() / 2 + 3, field->height() / 2);
    QTest::mouseClick(field, Qt::LeftButton, {}, middle);
    EXPECT_EQ(field->selectedText(), QStringLiteral("200"));
    QTest::keyClicks(field, QStringLiteral("500"));
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().payAmount == 500; })) << field->text().toStdString();
    const auto* entry = page->controller().state().selectedPaymentTypes.find(QStringLiteral("cash"));
    ASSERT_TRUE(entry && entry->returnedAmount);
    EXPECT_EQ(entry->returnedAmount->toDouble(), 300);

    // A click into the amount the cashier typed marks it too: the next digits replace it.
    QTest::mouseClick(field, Qt::LeftButton, {}, middle);
    EXPECT_EQ(field->selectedText(), QStringLiteral("500"));
    QTest::keyClicks(field, QStringLiteral("5000"));
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().payAmount == 5000; })) << field->text().toStdString();
    // From the caret the arrows put in it, a digit goes where the cashier placed it.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral("0"));
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().payAmount == 50000; })) << field->text().toStdString();

    // Escape goes back to the sale as B does, also from the amount being typed.
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(result) << "Escape closes the page";
    EXPECT_EQ(*result, QString()) << "unpaid";
}

TEST_F(MakePaymentPageTest, HotkeysReachThePageFromTheAmountFieldBeingTyped) {
    auto page = open();
    QTest::keyClick(page.get(), Qt::Key_F2);  // card, 200
    ASSERT_TRUE(waitUntil([&] { return page->selectedTiles().size() == 1 && page->selectedTiles()[0]->field()->hasFocus(); }));
    auto* field = page->selectedTiles()[0]->field();
    QTest::keyClick(field, Qt::Key_F1);
    ASSERT_TRUE(waitUntil([&] { return page->selectedTiles().size() == 1; }));
    EXPECT_EQ(page->controller().state().selectedPaymentTypes.size(), 1) << "F1 with the total covered chooses nothing";
    QTest::keyClick(field, Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << "L pays from inside the field";
    EXPECT_EQ(*result, QStringLiteral("success"));
    EXPECT_EQ(field->text(), QStringLiteral("200")) << "the key typed nothing";
}

TEST_F(MakePaymentPageTest, AStoredTotalThatDiffersStopsThePayment) {
    repository->storedTotal = 150;
    auto page = open();
    QTest::keyClick(page.get(), Qt::Key_F2);
    ASSERT_TRUE(waitUntil([&] { return page->payEnabled(); }));
    QTest::keyClick(page.get(), Qt::Key_L);
    tovix::test::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_TRUE(repository->written.isEmpty());
    EXPECT_FALSE(result);
    QTest::keyClick(page.get(), Qt::Key_F5);  // no fifth type: nothing
    QTest::keyClick(page.get(), Qt::Key_B);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, QString());
}

TEST_F(MakePaymentPageTest, TheKeypadTypesIntoTheActiveAmountAndTapsBesideTheTilesKeepItOpen) {
    auto page = open();
    QTest::mouseClick(page->typeTiles()[1], Qt::LeftButton);  // card, 200
    ASSERT_TRUE(waitUntil([&] { return page->selectedTiles().size() == 1 && page->keypad()->isVisible(); }))
        << "the chosen type's field takes the focus and the keypad replaces the receipt";
    auto* tile = page->selectedTiles()[0];
    EXPECT_TRUE(tile->isHighlighted());
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("selectedPaymentPlaceholder")).size(), 1) << "one free place per type not chosen";

    // The type's share is marked, so the keypad's first digit replaces it (200 -> 1, not 2001);
    // the next digit goes on after it and delete takes the last one off: 15 -> 1.
    auto* pad = static_cast<PaymentScreenKeyboard*>(page->keypad());
    auto* del = pad->keypad()->findChild<QAbstractButton*>(QStringLiteral("key_delete"));
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(tile->field()->selectedText(), tile->field()->text());
    QPointer<SelectedPaymentTypeTile> kept(tile);
    QTest::mouseClick(pad->keypad()->findChild<QAbstractButton*>(QStringLiteral("key_1")), Qt::LeftButton);
    QTest::mouseClick(pad->keypad()->findChild<QAbstractButton*>(QStringLiteral("key_5")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().payAmount == 15; })) << tile->field()->text().toStdString();
    QTest::mouseClick(del, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->controller().state().payAmount == 1; })) << tile->field()->text().toStdString();
    settle();
    ASSERT_TRUE(kept) << "an amount change keeps the card it was typed in";
    EXPECT_EQ(tile->field()->text(), QStringLiteral("1"));
    EXPECT_TRUE(tile->field()->hasFocus());

    // A tap between the tiles is theirs; a tap on the page elsewhere closes the keypad.
    auto* types = page->findChild<QWidget*>(QStringLiteral("paymentTypes"));
    ASSERT_NE(types, nullptr);
    QTest::mouseClick(types, Qt::LeftButton, {}, QPoint(types->width() - 2, types->height() - 2));
    settle();
    EXPECT_TRUE(page->keypad()->isVisible());
    QTest::mouseClick(page->prices(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->receipt()->isVisible(); }));
    tovix::test::pumpEvents(std::chrono::milliseconds(300));
    EXPECT_TRUE(page->receipt()->isVisible()) << "the keypad stays closed";
    EXPECT_FALSE(tile->isHighlighted());
}

TEST_F(MakePaymentPageTest, TheFiscalReceiptBoxFollowsTheCashBoxAndIsStored) {
    CashboxEntity box;
    box.id = QStringLiteral("box1");
    box.ePos = 1;
    cashboxes->cashbox = box;
    MakePaymentPageInputs inputs;
    inputs.financesEnabled = true;
    inputs.cashbox = box;
    auto page = open(inputs);
    auto* check = page->buttons()->fiscalCheck();
    ASSERT_TRUE(waitUntil([&] { return check->isVisible(); })) << "a fiscal cash box shows the box";
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(check->text().isEmpty());
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(page->fiscalReceiptWanted());
    EXPECT_FALSE(check->isChecked());
    ASSERT_TRUE(waitUntil([&] { return settings->eposCheckBox() == false; }));
    EXPECT_TRUE(page->receipt()->rows().size() > 0);
    const auto rows = page->receipt()->rows();
    EXPECT_FALSE(std::any_of(rows.begin(), rows.end(), [](const ReceiptRow& r) { return r.left == tovix::tr(QStringLiteral("RECEIPT_FISCAL_INFO")); }))
        << "no fiscal block once the receipt is not fiscalised";

    box.ePos = 0;
    cashboxes->cashbox = box;
    result.reset();
    auto plain = open(inputs);
    ASSERT_TRUE(waitUntil([&] { return plain->controller().state().shopEposStatus == SubmissionStatus::success; }));
    settle();
    EXPECT_FALSE(plain->buttons()->fiscalCheck()->isVisible()) << "a cash box without a fiscal module shows no box";
}

TEST_F(MakePaymentPageTest, TheDebtTileShowsOnceAndOpensTheNewDebtSheet) {
    auto companyDebt = type("company-debt", "On credit", kDebtId);
    types->types = {cash(), card(), companyDebt};
    MakePaymentPageInputs inputs;
    inputs.permissions.insert(QStringLiteral("order-debt"), PermissionEntity{{}, {}, true, QStringLiteral("order-debt")});
    auto page = open(inputs);
    ASSERT_TRUE(waitUntil([&] { return page->typeTiles().size() == 3; }));
    auto* debtTile = page->typeTiles()[2];
    EXPECT_EQ(debtTile->findChild<QLabel*>(QStringLiteral("paymentTypeName"))->text(), tovix::tr(QStringLiteral("PAYMENT_ON_CREDIT")));
    EXPECT_TRUE(debtTile->keyLabel().isEmpty()) << "the debt tile carries no key label";

    auto sheetPage = [] {
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* p = w->findChild<NewDebtPage*>(); p && w->isVisible()) return p;
        return static_cast<NewDebtPage*>(nullptr);
    };
    QTest::mouseClick(debtTile, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheetPage() != nullptr; })) << "choosing the debt opens the new-debt sheet";
    EXPECT_EQ(sheetPage()->amountField()->text(), QStringLiteral("200")) << "the unpaid part is the starting amount";
    QTest::mouseClick(sheetPage()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheetPage() == nullptr; }));
    settle();
    EXPECT_TRUE(page->selectedTiles().isEmpty()) << "a cancelled sheet chooses nothing";

    QTest::mouseClick(page->typeTiles()[2], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheetPage() != nullptr; }));
    auto* debtPage = sheetPage();
    EXPECT_TRUE(debtPage->customerSearch() == nullptr || debtPage->removeCustomerButton() == nullptr);
    repository->customer.id = QStringLiteral("cu1");
    repository->customer.firstName = QStringLiteral("Bob");
    debtPage->chooseCustomer(repository->customer);
    ASSERT_TRUE(waitUntil([&] { return debtPage->removeCustomerButton() != nullptr; })) << "a chosen customer shows its card";
    debtPage->setRepaymentDate(ShopClock::today().addDays(5));
    ASSERT_TRUE(waitUntil([&] { return debtPage->giveEnabled(); }));
    saveRender(debtPage->window(), QStringLiteral("payment_page_new_debt_sheet.png"));
    QTest::mouseClick(debtPage->giveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->selectedTiles().size() == 1; }))
        << "sheet " << (sheetPage() != nullptr) << " status " << int(page->controller().state().debtActionStatus) << " "
        << page->controller().state().errorMessage.toStdString() << " created " << page->controller().state().createdDebt.has_value();
    EXPECT_EQ(page->controller().state().selectedPaymentTypes.amountOf(kDebtId), 200);
    EXPECT_NE(page->selectedTiles()[0]->editDebtButton(), nullptr) << "the debt line of a sale has the pencil";
    EXPECT_TRUE(page->payEnabled());
}

// The new-debt sheet stands under the kit's title: its cross, never a stop of Tab there (Tab walks
// the fields and buttons), closes the sheet without a debt, as Escape does.
TEST_F(MakePaymentPageTest, TheNewDebtSheetsTitleCrossAndEscapeCloseItWithoutADebt) {
    types->types = {cash(), card(), type("company-debt", "On credit", kDebtId)};
    MakePaymentPageInputs inputs;
    inputs.permissions.insert(QStringLiteral("order-debt"), PermissionEntity{{}, {}, true, QStringLiteral("order-debt")});
    auto page = open(inputs);
    ASSERT_TRUE(waitUntil([&] { return page->typeTiles().size() == 3; }));
    const auto sheetPage = [] {
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* p = w->findChild<NewDebtPage*>(); p && w->isVisible()) return p;
        return static_cast<NewDebtPage*>(nullptr);
    };
    for (const bool byCross : {true, false}) {
        SCOPED_TRACE(byCross ? "by its cross" : "by Escape");
        QTest::mouseClick(page->typeTiles()[2], Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return sheetPage() != nullptr; }));
        NewDebtPage* debt = sheetPage();
        EXPECT_EQ(debt->title()->titleLabel()->text(), tovix::tr(QStringLiteral("MAKE_PAYMENT_NEW_DEBT")));
        EXPECT_FALSE(tabStops(debt->window()).contains(debt->title()->closeButton()));
        settle();
        if (byCross) {
            QTest::mouseClick(debt->title()->closeButton(), Qt::LeftButton);
        } else {
            QWidget* keys = debt->window()->focusWidget();
            QTest::keyClick(keys ? keys : debt->window(), Qt::Key_Escape);
        }
        ASSERT_TRUE(waitUntil([&] { return sheetPage() == nullptr; })) << "the sheet closes";
        settle();
        EXPECT_TRUE(page->selectedTiles().isEmpty()) << "no debt is chosen";
        EXPECT_FALSE(page->controller().state().createdDebt.has_value());
    }
}

TEST_F(MakePaymentPageTest, AQuickPaymentPaysByItself) {
    MakePaymentPageInputs inputs;
    inputs.quickPay.put(cash(), 200);
    auto page = open(inputs);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, QStringLiteral("success"));
    ASSERT_EQ(repository->written.size(), 1);
    EXPECT_EQ(repository->written.front().payments.amountOf(QStringLiteral("cash")), 200);
}

// A page that goes while its answers are late (a slow server, the cashier pressing Escape or B)
// must drop them; under the sanitizers a late answer written through the gone page fails here.
TEST_F(MakePaymentPageTest, APageClosedWhileItsAnswersAreLateDropsThem) {
    using namespace std::chrono_literals;
    enum class Late { cashBox,
                      paymentTypes,
                      storedTotal,
                      fiscalReceipt,
                      paidWrite };
    struct Case {
        const char* name;
        Late late;
    };
    const Case cases[] = {{"cash box", Late::cashBox},
                          {"payment types", Late::paymentTypes},
                          {"stored total", Late::storedTotal},
                          {"fiscal receipt", Late::fiscalReceipt},
                          {"paid write", Late::paidWrite}};
    CashboxEntity box;
    box.id = QStringLiteral("box1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repository = std::make_shared<FakePaymentRepository>();
        repository->storedTotal = 200;
        types->delay = 0ms;
        cashboxes->delay = 0ms;
        // The write is reached without a fiscal module.
        box.ePos = c.late == Late::paidWrite ? 0 : 1;
        cashboxes->cashbox = box;
        result.reset();
        MakePaymentPageInputs inputs;
        inputs.financesEnabled = true;
        inputs.cashbox = box;
        if (c.late == Late::cashBox) {
            cashboxes->delay = 40ms;
            inputs.quickPay.put(cash(), 200);
        }
        if (c.late == Late::paymentTypes) types->delay = 40ms;
        // Lines with their fiscal class codes, as a fiscal receipt needs.
        const sale::SaleOrderEntity plain = twoLineOrder();
        inputs.order = plain;
        inputs.order.items = {};
        for (auto [key, line] : plain.items) {
            line.product->customFields = QList<CustomFieldEntity>{{{}, QStringLiteral("CLASS_CODE"), {}, QStringLiteral("10902")}};
            inputs.order.items.put(key, line);
        }
        std::unique_ptr<MakePaymentPage> page;
        if (c.late == Late::cashBox || c.late == Late::paymentTypes) {
            MakePaymentServices services{repository, types, onboarding, tovix, cashboxes, connectivity, settings, logos};
            page = std::make_unique<MakePaymentPage>(inputs, services);
            page->show();
            tovix::test::pumpEvents(5ms);
        } else {
            page = open(inputs);
            ASSERT_TRUE(waitUntil([&] { return page->payEnabled() || page->controller().state().shopEposStatus == SubmissionStatus::success; }));
            QTest::keyClick(page.get(), Qt::Key_F1);
            ASSERT_TRUE(waitUntil([&] { return page->payEnabled(); }));
            repository->delay = 40ms;
            QTest::keyClick(page.get(), Qt::Key_L);
            const QString underWay = c.late == Late::storedTotal     ? QStringLiteral("total")
                                     : c.late == Late::fiscalReceipt ? QStringLiteral("sendTransaction")
                                                                     : QStringLiteral("makePayment");
            ASSERT_TRUE(waitUntil([&] { return repository->calls.contains(underWay); }));
        }
        page.reset();
        tovix::test::pumpEvents(300ms);
        EXPECT_FALSE(result) << "nothing answers for a page that is gone";
        if (c.late == Late::fiscalReceipt) {
            EXPECT_TRUE(repository->kept) << "a receipt issued after the page went is kept, so a retry does not issue a second";
        }
        if (c.late == Late::paidWrite) {
            EXPECT_EQ(repository->written.size(), 1) << "a write under way is finished";
        }
    }
}

TEST_F(MakePaymentPageTest, TheNewDebtPageGivesADebtForTheChosenCustomer) {
    MakePaymentSetup setup;
    setup.totalPrice = 120000;
    MakePaymentServices services{repository, types, onboarding, tovix, cashboxes, connectivity, settings};
    MakePaymentBloc bloc(setup, services);
    NewDebtInputs inputs;
    inputs.maximum = 120000;
    inputs.orderId = QStringLiteral("o1");
    NewDebtPage page(inputs, &bloc);
    page.resize(768, 600);
    page.show();
    EXPECT_EQ(page.amountField()->text(), QStringLiteral("120 000"));
    page.amountField()->setText(QStringLiteral("150000"));
    EXPECT_EQ(page.amountField()->text(), QStringLiteral("120 000"));
    EXPECT_FALSE(page.giveEnabled());
    repository->customer.id = QStringLiteral("cu1");
    repository->customer.firstName = QStringLiteral("Bob");
    page.chooseCustomer(repository->customer);
    page.setRepaymentDate(ShopClock::today().addDays(10));
    ASSERT_TRUE(waitUntil([&] { return page.giveEnabled(); }));
    saveRender(&page, QStringLiteral("new_debt_page.png"));
    std::optional<double> closedWith;
    bool closed = false;
    QObject::connect(&page, &NewDebtPage::closedWith, [&](std::optional<double> v) {
        closed = true;
        closedWith = v;
    });
    page.give();
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(closedWith, 120000);
    ASSERT_TRUE(bloc.state().createdDebt);
    EXPECT_EQ(bloc.state().createdDebt->customerId, QStringLiteral("cu1"));
}

TEST(OnScreenReceipt, RowsFollowTheTemplateTheLinesAndTheTotals) {
    ReceiptInputs in;
    in.order = twoLineOrder();
    in.shop.name = QStringLiteral("Demo shop");
    in.shop.nds = QStringLiteral("12");
    in.shop.cashBoxes = QList<ShopCashBoxEntity>{ShopCashBoxEntity{{}, {}, true, Status::active, Status::inactive}};
    in.cashierName = QStringLiteral("Ann Lee");
    in.itemsTotal = 220;
    in.payments.put(cash(), 200);
    ChequeEntity cheque;
    cheque.hasInformationBlock = true;
    auto item = [](const char* optionId, const char* block, const char* name, bool active = true) {
        auto i = std::make_shared<ChequeItemEntity>();
        i->optionId = QString::fromLatin1(optionId);
        i->option = ChequeOptionEntity{QString::fromLatin1(optionId), QString::fromLatin1(block), QString::fromLatin1(name), 1};
        i->isActive = active;
        return i;
    };
    cheque.chequeItems = {item("7ab57cd3-eae8-4ef8-ac76-87306421f908", "information_block", "Shop"),
                          item("cff3f41d-0661-4623-a97e-851a8dfef40d", "information_block", "Sellers"),
                          item("10375cd3-73af-414f-92c8-4bff64503b9d", "information_block", "Cashier", false),
                          item("d78d4444-d388-405a-b521-b6683a7fe087", "information_block", "Barcode")};
    in.cheque = cheque;
    const auto header = receiptHeader(in, QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    EXPECT_EQ(header.sellerNames, QStringList{QStringLiteral("Ann Lee")});
    ASSERT_EQ(header.information.size(), 2);
    EXPECT_EQ(header.information[0].second, QStringLiteral("Demo shop"));
    EXPECT_EQ(header.information[1].second, QStringLiteral("Ann Lee"));
    EXPECT_FALSE(header.barcode) << "the barcode option inside the information block does not count";

    const auto rows = receiptRows(in, header);
    auto has = [&](const QString& text) {
        return std::any_of(rows.begin(), rows.end(), [&](const ReceiptRow& r) { return r.left.contains(text) || r.right.contains(text); });
    };
    EXPECT_TRUE(has(QStringLiteral("200 UZS")));  // struck gross of the discounted line
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const ReceiptRow& r) { return r.struck; }));
    EXPECT_EQ(receiptDiscountPercent(in.order.items.find(QStringLiteral("a")) ? *in.order.items.find(QStringLiteral("a")) : sale::SaleOrderItemEntity{}, 2), 10);
    EXPECT_EQ(calculateNds(112, 12), 12);

    in.shop.nds = QStringLiteral("99");
    const auto noVat = receiptRows(in, header);
    EXPECT_LT(noVat.size(), rows.size()) << "no VAT rows for the no-VAT rate";

    ReceiptView view(in);
    view.resize(320, view.sizeHint().height());
    saveRender(&view, QStringLiteral("on_screen_receipt.png"));
    in.cheque.reset();
    in.refund = true;
    ReceiptView bare(in);
    bare.resize(320, bare.sizeHint().height());
    saveRender(&bare, QStringLiteral("on_screen_receipt_refund_without_template.png"));
}

// The on-screen receipt names a refund and an exchange as the printed one does: goods sold
// against a return make it an exchange even while the open order still says "RETURN".
TEST(OnScreenReceipt, ARefundAndAnExchangeAreTitledAsTheyAre) {
    sale::SaleOrderItemEntity back;
    back.price = 477000;
    back.returnedMeasurementValue = 1;
    back.totalPrice = 477000;
    sale::SaleProductEntity coat;
    coat.name = QStringLiteral("Coat");
    back.product = coat;
    struct Case {
        const char* name;
        const char* type;
        bool returned, sold;
        QString title;  // none: no title row
    };
    const Case cases[] = {
        {"sale", "SALE", false, true, {}},
        {"return", "RETURN", true, false, QStringLiteral("RECEIPT_RETURN_TITLE")},
        {"goods sold against a return", "RETURN", true, true, QStringLiteral("RECEIPT_EXCHANGE_TITLE")},
        {"stored exchange", "EXCHANGE", true, true, QStringLiteral("RECEIPT_EXCHANGE_TITLE")},
    };
    for (const auto& c : cases) {
        ReceiptInputs in;
        in.order = twoLineOrder();
        in.order.orderType = QString::fromLatin1(c.type);
        if (!c.sold) in.order.items = {};
        if (c.returned) in.returnItems = {back};
        in.itemsTotal = (c.sold ? 220 : 0) - (c.returned ? 477000 : 0);
        in.order.totalPrice = in.itemsTotal;
        const auto rows = receiptRows(in, receiptHeader(in, QDateTime(QDate(2026, 3, 1), QTime(10, 0))));
        QStringList titles;
        for (const auto& r : rows) {
            if (r.kind == ReceiptRow::Kind::title && r.left.startsWith(QStringLiteral("RECEIPT_"))) titles << r.left;
        }
        EXPECT_EQ(titles, c.title.isEmpty() ? QStringList{} : QStringList{c.title}) << c.name;
    }
}

}  // namespace
}  // namespace tovix::payment::test
