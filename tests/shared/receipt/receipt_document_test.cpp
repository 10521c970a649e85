/*
 * Receipts are generated as PDF from sample orders and then read back, so the checks look at what
 * is really on the page: its text, its size and its dark pixels. A ReceiptWorld holds the data
 * source and the file generator; a test changes the shop, template or order in it first and then
 * asks for the receipt. Text is mostly checked as a sequence of fragments, while parts without
 * text, such as margins, codes and pictures, are checked through page height or a rendered image.
 * Width, discount and VAT sums are tested directly, without a document.
 */
#include "receipt_fixture.h"

#include "coro_test.h"
#include "log_capture.h"
#include "scoped_shop_zone.h"
#include "temp_dir.h"

#include "core/utils/printer/receipt_page_format.h"

#include <QFile>

#include <cmath>

namespace tovix::test {
namespace {

// The order is copied into a new shared pointer, so a test may keep changing its own order and
// print it again without touching an earlier receipt. An empty result means no receipt was made.
std::optional<GeneratedPdfFile> receiptOf(ReceiptWorld& world, const OrderEntity& order, int paper = 80) {
    return runTask(world.files->orderReceiptFile(std::make_shared<OrderEntity>(order), std::nullopt, paper), 30s);
}

// Every needle found in the text, each after the previous one.
::testing::AssertionResult inOrder(const QString& text, const QStringList& needles) {
    // Search position, moved past each match. A fragment listed twice must therefore occur twice,
    // and a match can't overlap the one before it. Matching is by case-sensitive substring:
    // "Total" is not found in "Subtotal", but "5 000 UZS" would be found in "25 000 UZS".
    qsizetype from = 0;
    for (const auto& n : needles) {
        const auto at = text.indexOf(n, from);
        if (at < 0) {
            // The whole text goes into the message, since the missing fragment alone doesn't tell
            // whether it is absent or merely too early.
            return ::testing::AssertionFailure() << "missing or out of order: \"" << n.toStdString() << "\" in\n"
                                                 << text.toStdString();
        }
        from = at + n.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(ReceiptRollFormat, WidthFollowsThePaperAndMarginsAreFixed) {
    // Widths are whole points. In general the paper's millimetres are converted and cut down: 50
    // mm is 50 * 72 / 25.4 = 141.7, giving 141, and 100 mm is 283.4, giving 283. The papers 58 and
    // 80 are exceptions with widths of 136 and 204, less than their full 164 and 226. Zero and
    // negative sizes get the width of 80.
    struct Case {
        int paper;
        double width;
    } cases[] = {{58, 136}, {80, 204}, {0, 204}, {-10, 204}, {50, 141}, {72, 204}, {100, 283}, {57, 161}};
    for (const auto& c : cases) {
        const auto f = receiptRollFormat(c.paper);
        EXPECT_EQ(f.width, c.width) << c.paper;
        // A roll has no page length, so the format leaves the height open. The finite height
        // appears only in the page format returned with a generated file.
        EXPECT_TRUE(std::isinf(f.height)) << c.paper;
        // Five millimetres in points: 5 * 72 / 25.4.
        EXPECT_DOUBLE_EQ(f.marginTop, 14.173228346456694);
        EXPECT_DOUBLE_EQ(f.marginBottom, 14.173228346456694);
        EXPECT_EQ(f.marginLeft, 0);
        EXPECT_EQ(f.marginRight, 0);
    }
}

// The percentage is rounded up to a whole number: 141 of 2000 is 7.05 % and gives 8, and 2400 of
// 29000 is about 8.28 % and gives 9. An exact 7 % has to stay 7 in spite of the floating-point
// excess, so a bare ceiling would fail the first check.
TEST(ReceiptSums, DiscountPercentAndVat) {
    EXPECT_EQ(receiptDiscountPercent(140, 2000), 7);  // 7.000000000000001 in floating point
    EXPECT_EQ(receiptDiscountPercent(141, 2000), 8);
    // A zero subtotal gives 0 instead of dividing by zero.
    EXPECT_EQ(receiptDiscountPercent(5, 0), 0);
    EXPECT_EQ(receiptDiscountPercent(2400, 29000), 9);
    // The tax is taken out of a price that already includes it: 21600 * 12 / 112 = 2314.2857,
    // rounded to two decimals. Adding 12 % on top would give 2592.
    EXPECT_DOUBLE_EQ(calculateNds(21600, 12), 2314.29);
    EXPECT_DOUBLE_EQ(calculateNds(0, 12), 0);
}

TEST(OrderReceipt, PageWidthFollowsThePaperAndHeightTheContent) {
    ReceiptWorld world;
    // The first element names the pair type, which the bare braces after it take over. The 136.0
    // makes the second member a double.
    for (auto [paper, width] : {std::pair{58, 136.0}, {80, 204.0}, {0, 204.0}, {-3, 204.0}, {50, 141.0}}) {
        auto file = receiptOf(world, realisticSale(), paper);
        ASSERT_TRUE(file) << paper;
        ReadPdf pdf(file->bytes);
        ASSERT_TRUE(pdf.ok());
        EXPECT_EQ(pdf.pages(), 1);
        EXPECT_NEAR(pdf.size().width(), width, 0.01) << paper;
        EXPECT_EQ(file->pageFormat.width, width);
        // The height reported with the file has to agree with the PDF itself; later tests compare
        // pageFormat.height alone and depend on this.
        EXPECT_NEAR(pdf.size().height(), file->pageFormat.height, 0.01);
        EXPECT_EQ(pdf.title(), QStringLiteral("Receipt"));
    }
    // A longer order makes a taller page, never a second one.
    auto longer = realisticSale();
    // Only the lines grow; the order's stored totals are left as they were, because just the
    // layout matters here.
    for (int i = 0; i < 40; ++i) longer.orderDetail->orderItems->append(saleLine(QStringLiteral("Tea"), 1, 1000, 0));
    auto shortFile = receiptOf(world, realisticSale());
    auto longFile = receiptOf(world, longer);
    ASSERT_TRUE(shortFile && longFile);
    ReadPdf longPdf(longFile->bytes);
    EXPECT_EQ(longPdf.pages(), 1);
    // Forty more lines must add over 1200 points, on average more than 30 points each.
    EXPECT_GT(longFile->pageFormat.height, shortFile->pageFormat.height + 40 * 30);
}

// Margins are measured on a rendered picture by finding the first and last rows that contain a
// dark pixel.
TEST(OrderReceipt, MarginsAreFiveMillimetresAboveAndBelowAndNoneAtTheSides) {
    ReceiptWorld world;
    auto cheque = realisticCheque(false);
    cheque.displayText = QString();  // the page then ends with the last rule and its 10 pt gap
    world.source->cheques.insert(QStringLiteral("c1"), cheque);
    auto file = receiptOf(world, realisticSale());
    ASSERT_TRUE(file);
    ReadPdf pdf(file->bytes);
    // Four pixels per point, so dividing a pixel row by the scale gives points with quarter-point
    // steps.
    const double scale = 4;
    const QImage page = pdf.image(scale);
    int firstInk = -1, lastInk = -1;
    // One dark pixel is enough for a row, hence the break. firstInk is set once, while lastInk is
    // overwritten by each later inked row and ends at the lowest one.
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (isDark(page.pixel(x, y))) {
                if (firstInk < 0) firstInk = y;
                lastInk = y;
                break;
            }
        }
    }
    const double margin = 5 * 72 / 25.4;
    // On a blank page both rows would still be -1 and the measurements below would mean nothing.
    ASSERT_GE(firstInk, 0);
    EXPECT_GE(firstInk / scale, margin - 0.5);
    EXPECT_LE(firstInk / scale, margin + 4);  // the first line's glyphs start just below its top
    // Counted from the bottom edge: the margin of about 14.17 points, then the 10-point gap. With
    // no closing text, the lowest ink is the rule above that gap.
    const double lastRule = pdf.size().height() - margin - 10;
    EXPECT_NEAR(lastInk / scale, lastRule, 1.5);
    // The rules run from edge to edge.
    const int ruleRow = lastInk;
    // The lowest inked row belongs to the last rule, so its first and last pixels tell whether the
    // rule touches both edges.
    EXPECT_TRUE(isDark(page.pixel(0, ruleRow)));
    EXPECT_TRUE(isDark(page.pixel(page.width() - 1, ruleRow)));
    // The content plus both margins, rounded up to a whole point as PDF pages are.
    EXPECT_NEAR(pdf.size().height(), std::ceil(lastRule + 10 + margin - 1e-6), 1.0);
}

TEST(OrderReceipt, PrintsEverySectionInOrderForARealisticSale) {
    ReceiptWorld world;
    auto sale = realisticSale();
    // The sample sale has no credit line of its own here; a debt with nothing but an amount is
    // enough to print one after the payments.
    sale.debt = DebtEntity{};
    sale.debt->amount = 250000;
    auto file = receiptOf(world, sale);
    ASSERT_TRUE(file);
    ReadPdf pdf(file->bytes);
    const QString text = pdf.text();
    // The sums follow from each other. Milk is 2 * 12 000 = 24 000, less 10 % = 21 600; with bread
    // at 5 000 the subtotal is 29 000, the discount 2 400 and the total 26 600, which contains 26
    // 600 * 12 / 112 = 2 850 of VAT. Payments of 20 000 and 9 600 less 3 000 change give the total
    // again, so the credit amount stands outside that balance.
    EXPECT_TRUE(inOrder(text, {
                                  "Transaction: 000123",
                                  "Shop: Central shop",
                                  "Date: 15.12.2026 10:20",
                                  "Seller: Dilnoza",
                                  "Customer: Bobur Aliev",
                                  "Phone: +998 90 123 45 67",
                                  "INN: 301234567",
                                  "1.Milk",
                                  "2 pcs x 12 000",
                                  "24 000 UZS",
                                  "Discount 10 %",
                                  "21 600 UZS",
                                  "Incl. VAT 12 %",
                                  "2 314.29 UZS",
                                  "2.Bread",
                                  "1 pcs x 5 000",
                                  "5 000 UZS",
                                  "Subtotal",
                                  "29 000 UZS",
                                  "Discount",
                                  "2 400 UZS",
                                  "Discount percent",
                                  "9 %",
                                  "Total",
                                  "26 600 UZS",
                                  "Incl. VAT 12 %",
                                  "2 850 UZS",
                                  "Наличные",
                                  "20 000 UZS",
                                  "Card",
                                  "9 600 UZS",
                                  "On credit",
                                  "250 000 UZS",
                                  "Change",
                                  "3 000 UZS",
                                  "Fiscal data",
                                  "FM number: EP000001",
                                  "Receipt number: №42",
                                  "Fiscal sign: 123456789012",
                                  "@central_shop",
                                  "central.example",
                                  "Thank you for your purchase!",
                              }));
    // One seller on two lines is named once; the inactive Facebook line hides the link.
    EXPECT_EQ(text.count(QStringLiteral("Dilnoza")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("Facebook")));
}

// A parked order has no time of sale: its receipt carries the time it is printed, on the shop's
// clock (five hours ahead of the machine's here), not an empty date.
TEST(OrderReceipt, AParkedOrderPrintsTheTimeItIsPrintedOnTheShopsClock) {
    ReceiptWorld world;
    // Held in a named variable so that the shop's zone stays in force until the test ends, for
    // both receipts.
    const ScopedShopZone zone(QStringLiteral("+05:00"));
    auto parked = realisticSale();
    // Without a sale time the receipt has to fall back to the clock. The remaining changes make
    // the order look parked: unpaid and without fiscal data.
    parked.displaySoldAt.reset();
    parked.parkStatus = QStringLiteral("active");
    parked.isPaid = false;
    parked.eposInfo.reset();
    // The clock is read before and after printing because the minute may change in between; a
    // receipt carrying either minute is accepted.
    const QDateTime before = QDateTime::currentDateTimeUtc().toOffsetFromUtc(5 * 3600);
    auto file = receiptOf(world, parked);
    const QDateTime after = QDateTime::currentDateTimeUtc().toOffsetFromUtc(5 * 3600);
    ASSERT_TRUE(file);
    const QString text = ReadPdf(file->bytes).text();
    const auto printedAt = [&text](const QDateTime& t) { return text.contains(QStringLiteral("Date: ") + t.toString(QStringLiteral("yyyy-MM-dd HH:mm"))); };
    EXPECT_TRUE(printedAt(before) || printedAt(after)) << text.toStdString();

    // A sold one keeps its own time whatever the clock says.
    parked.displaySoldAt = QStringLiteral("2026-12-15 10:20:00");
    // The order is still marked parked and unpaid, so the presence of displaySoldAt alone decides
    // which time is printed. Its text appears as stored, seconds included, while the printing time
    // above stops at minutes.
    auto sold = receiptOf(world, parked);
    ASSERT_TRUE(sold);
    EXPECT_TRUE(ReadPdf(sold->bytes).text().contains(QStringLiteral("Date: 2026-12-15 10:20:00")));
}

TEST(OrderReceipt, QrCodeIsDrawnBelowTheFiscalLinesAndOnlyWithFiscalData) {
    ReceiptWorld world;
    auto withQr = receiptOf(world, realisticSale());
    auto noFiscal = realisticSale();
    noFiscal.eposInfo = EposInfoEntity{};  // fiscal data without a QR address
    auto withoutQr = receiptOf(world, noFiscal);
    ASSERT_TRUE(withQr && withoutQr);

    ReadPdf pdf(withQr->bytes);
    // The fiscal sign is the last text above the code, so its box serves as the anchor for finding
    // the code on the picture.
    const QRectF sign = pdf.boxOf(QStringLiteral("123456789012"));
    // Without the anchor the region below would be computed from an empty box and sample some
    // unrelated part of the page.
    ASSERT_FALSE(sign.isEmpty());
    const double scale = 4;
    const QImage page = pdf.image(scale);
    // The code is 100 points wide and centred; on a page of 204 points it starts at 52.
    const double left = (pdf.size().width() - 100) / 2;
    // The sampled square is 96 points, two less than the code on either side, so small shifts in
    // rounding don't bring in the blank surround.
    const QRect qr(int((left + 2) * scale), int((sign.bottom() + 12) * scale), int(96 * scale), int(96 * scale));
    const double share = darkShare(page, qr);
    // A code mixes dark and light modules. A blank area would fall below these limits and a solid
    // block would exceed them.
    EXPECT_GT(share, 0.3);
    EXPECT_LT(share, 0.7);
    // Left of the code stays blank.
    EXPECT_LT(darkShare(page, QRect(0, qr.top(), int((left - 2) * scale), qr.height())), 0.01);

    ReadPdf plain(withoutQr->bytes);
    EXPECT_FALSE(plain.text().contains(QStringLiteral("Fiscal data")));
    // Leaving out the code alone saves 100 points, and the fiscal heading and lines go with it, so
    // the page must shrink by more than that.
    EXPECT_LT(withoutQr->pageFormat.height, withQr->pageFormat.height - 100);
}

TEST(OrderReceipt, BarcodeFollowsTheTemplateAndAnEmptyNumberPrintsNone) {
    ReceiptWorld world;
    // Returns the page height for one combination of template and order number, since bars can't
    // be found as text. Each call stores a fresh template under the same key, so an earlier call
    // leaves nothing behind that affects the next one.
    auto heightWith = [&](bool barcodeLine, bool active, std::optional<QString> number) {
        auto cheque = realisticCheque(false);
        if (barcodeLine) cheque.chequeItems.append(chequeLine(receipt_options::kBarcode, QStringLiteral("Barcode"), active));
        world.source->cheques.insert(QStringLiteral("c1"), cheque);
        auto sale = realisticSale();
        sale.orderNumber = number;
        auto file = receiptOf(world, sale);
        // A fatal assertion needs a function returning void, so failure is recorded here and the
        // missing file is answered with height 0 below.
        EXPECT_TRUE(file);
        return file ? file->pageFormat.height : 0.0;
    };
    const double none = heightWith(false, true, QStringLiteral("000123"));
    const double inactive = heightWith(true, false, QStringLiteral("000123"));
    const double shown = heightWith(true, true, QStringLiteral("000123"));
    const double emptyNumber = heightWith(true, true, QString());
    const double noNumber = heightWith(true, true, std::nullopt);
    // Exact equality is meant: an inactive barcode line must not leave even a gap behind. The same
    // holds for the empty and absent numbers further down.
    EXPECT_EQ(inactive, none);
    // 80 % of 204 pt wide, a 3.6th of that high, and a 10 pt gap.
    EXPECT_NEAR(shown - none, 204 * 0.8 / 3.6 + 10, 1.0);
    EXPECT_EQ(emptyNumber, none);
    EXPECT_EQ(noNumber, none);
}

TEST(OrderReceipt, DebtAddsOnePaymentLineAfterTheRealOnes) {
    ReceiptWorld world;
    // A debt object by itself prints nothing: an amount of 0 and an unset amount both leave the
    // credit line out. A positive amount is covered by the full sale above. Both elements are
    // spelled as optionals because the braces need one common type.
    for (std::optional<double> amount : {std::optional<double>(0.0), std::optional<double>()}) {
        auto sale = realisticSale();
        sale.debt = DebtEntity{};
        sale.debt->amount = amount;
        auto file = receiptOf(world, sale);
        ASSERT_TRUE(file);
        EXPECT_FALSE(ReadPdf(file->bytes).text().contains(QStringLiteral("On credit")));
    }
}

TEST(OrderReceipt, ShopWithoutTemplatePrintsNoInformationLinksOrFreeText) {
    ReceiptWorld world;
    auto shop = realisticShop();
    // Only the link from the shop to its template is cut. Goods, totals and payments must still
    // print, as they don't depend on the template.
    shop.chequeId = std::nullopt;
    world.source->shops.insert(QStringLiteral("s1"), shop);
    auto file = receiptOf(world, realisticSale());
    ASSERT_TRUE(file);
    const QString text = ReadPdf(file->bytes).text();
    EXPECT_FALSE(text.contains(QStringLiteral("Transaction")));
    EXPECT_FALSE(text.contains(QStringLiteral("@central_shop")));
    EXPECT_FALSE(text.contains(QStringLiteral("Thank you")));
    EXPECT_TRUE(inOrder(text, {"1.Milk", "Subtotal", "Total", "Card"}));
}

TEST(OrderReceipt, InformationBlockOffPrintsNoLines) {
    ReceiptWorld world;
    auto cheque = realisticCheque();
    // The block's switch outranks its lines: the template's items are left as they were, yet none
    // of the information lines is printed.
    cheque.hasInformationBlock = false;
    world.source->cheques.insert(QStringLiteral("c1"), cheque);
    auto file = receiptOf(world, realisticSale());
    ASSERT_TRUE(file);
    const QString text = ReadPdf(file->bytes).text();
    EXPECT_FALSE(text.contains(QStringLiteral("Transaction")));
    EXPECT_FALSE(text.contains(QStringLiteral("Customer:")));
}

TEST(OrderReceipt, SellersFallBackToTheCashierAndReturnsCountNetQuantities) {
    ReceiptWorld world;
    auto sale = realisticSale();
    // Arguments are name, quantity, unit price and discount percent.
    OrderItemEntity line = saleLine(QStringLiteral("Juice"), 3, 1000, 0.4);
    // The return counts 3 - 1 = 2 pieces, so the line is worth 2 000 and its discount is 0.4 % of
    // that, 8.
    line.returnedMeasurementValue = 1;
    sale.orderType = QStringLiteral("RETURN");
    sale.orderDetail->orderItems = QList<OrderItemEntity>{line};
    auto file = receiptOf(world, sale);
    ASSERT_TRUE(file);
    const QString text = ReadPdf(file->bytes).text();
    // The line replaces the sample's items and names no seller, so the cashier takes that place.
    EXPECT_TRUE(text.contains(QStringLiteral("Seller: Aziza Karimova")));
    // Quantity 3 - 1; 0.4 % prints no percent row and no strike, yet counts in the discount.
    EXPECT_TRUE(inOrder(text, {"1.Juice", "2 pcs x 1 000", "2 000 UZS", "Subtotal", "2 000 UZS", "Discount", "8 UZS"}));
    EXPECT_FALSE(text.contains(QStringLiteral("Discount 0")));
    EXPECT_FALSE(text.contains(QStringLiteral("Discount percent")));

    // An exchange's subtotal is what its lines add up to: 3 sold less 1 given back.
    sale.orderType = QStringLiteral("EXCHANGE");
    // The same order is printed again with just its type changed.
    auto exchange = receiptOf(world, sale);
    ASSERT_TRUE(exchange);
    EXPECT_TRUE(inOrder(ReadPdf(exchange->bytes).text(), {"Subtotal", "2 000 UZS"}));
}

// A refund's receipt says it is one, names its customer, pays out what its total takes
// (whatever sign the payment was stored with) and does not thank for a purchase.
TEST(OrderReceipt, AReturnSaysSoAndPaysItsRefundOut) {
    ReceiptWorld world;
    auto refund = realisticSale();
    refund.orderType = QStringLiteral("RETURN");
    // Nothing is sold on this line: quantity 0, one piece returned and a negative line total.
    OrderItemEntity line = saleLine(QStringLiteral("Milk"), 0, 12000, 0);
    line.returnedMeasurementValue = 1;
    line.totalPrice = -12000;
    refund.orderDetail->orderItems = QList<OrderItemEntity>{line};
    refund.orderDetail->totalPrice = -12000;
    // One payment is stored positive and one negative on purpose. Both must print as money paid
    // out, and -7 000 with -5 000 makes up the total of -12 000.
    refund.orderDetail->orderPayments = QList<OrderPaymentEntity>{payment(QStringLiteral("Наличные"), 7000), payment(QStringLiteral("Card"), -5000)};
    auto file = receiptOf(world, refund);
    ASSERT_TRUE(file);
    const QString text = ReadPdf(file->bytes).text();
    EXPECT_TRUE(inOrder(text, {"RETURN", "Transaction: 000123", "Customer: Bobur Aliev", "1.Milk", "Total", "-12 000 UZS", "Наличные",
                               "-7 000 UZS", "Card", "-5 000 UZS"}))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Thank you")));

    // An exchange that gives money back pays it out as a return does; one that takes a surcharge
    // takes it in.
    auto exchange = refund;
    exchange.orderType = QStringLiteral("EXCHANGE");
    OrderItemEntity sold = saleLine(QStringLiteral("Juice"), 1, 5000, 0);
    // The returned milk and the sold juice add up to -12 000 + 5 000 = -7 000, which is the
    // subtotal expected below.
    exchange.orderDetail->orderItems = QList<OrderItemEntity>{line, sold};
    exchange.orderDetail->totalPrice = -7000;
    exchange.orderDetail->orderPayments = QList<OrderPaymentEntity>{payment(QStringLiteral("Card"), -7000)};
    auto back = receiptOf(world, exchange);
    ASSERT_TRUE(back);
    const QString backText = ReadPdf(back->bytes).text();
    // Titled an exchange, its subtotal the sum of the goods given back and sold.
    EXPECT_TRUE(inOrder(backText, {"EXCHANGE", "1.Milk", "-12 000 UZS", "2.Juice", "5 000 UZS", "Subtotal", "-7 000 UZS", "Total", "-7 000 UZS", "Card",
                                   "-7 000 UZS"}))
        << backText.toStdString();
    EXPECT_FALSE(backText.contains(QStringLiteral("RETURN")));
    // The goods are left as they were and still add up to -7 000. Only the stored total and the
    // payment change sign, so the payment's direction must follow the order's total and not its
    // lines.
    exchange.orderDetail->totalPrice = 3000;
    exchange.orderDetail->orderPayments = QList<OrderPaymentEntity>{payment(QStringLiteral("Card"), 3000)};
    auto surcharge = receiptOf(world, exchange);
    ASSERT_TRUE(surcharge);
    const QString surchargeText = ReadPdf(surcharge->bytes).text();
    EXPECT_TRUE(inOrder(surchargeText, {"Total", "3 000 UZS", "Card", "3 000 UZS"})) << surchargeText.toStdString();
    // Checked separately because "3 000 UZS" would also be found inside "-3 000 UZS".
    EXPECT_FALSE(surchargeText.contains(QStringLiteral("-3 000")));

    // A sale keeps its own receipt: no mark, its closing text.
    auto sale = receiptOf(world, realisticSale());
    // Printed from the same world, which shows that the missing thanks above came from the order
    // type and not from the template.
    ASSERT_TRUE(sale);
    const QString saleText = ReadPdf(sale->bytes).text();
    EXPECT_FALSE(saleText.contains(QStringLiteral("RETURN")));
    EXPECT_TRUE(saleText.contains(QStringLiteral("Thank you")));
}

TEST(OrderReceipt, AStoredOrderIsReadByIdAndAMissingOneGivesNothing) {
    ReceiptWorld world;
    world.source->orders.insert(QStringLiteral("o1"), realisticSale());
    // A null order with an id makes the generator look the order up in the source. This call
    // yields the PDF bytes directly, without the page format that orderReceiptFile returns.
    auto byId = runTask(world.files->orderReceipt(58, nullptr, QStringLiteral("o1")), 30s);
    ASSERT_TRUE(byId);
    EXPECT_TRUE(ReadPdf(*byId).text().contains(QStringLiteral("1.Milk")));
    // Capturing begins after the successful call, so the single error counted belongs to the
    // missing order.
    LogCapture log;
    EXPECT_FALSE(runTask(world.files->orderReceipt(58, nullptr, QStringLiteral("missing")), 30s));
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("error")), 1);
}

TEST(OrderReceipt, MissingFontsGiveNoReceiptAndOneErrorLine) {
    // Declared before the world so that the directory outlives it; locals are destroyed in reverse
    // order.
    QTemporaryDir empty;
    ReceiptWorld world(empty.path());
    LogCapture log;
    EXPECT_FALSE(receiptOf(world, realisticSale()));
    // Failure shows up as an empty result plus exactly one error entry, so the same problem must
    // not be logged again on its way up.
    EXPECT_EQ(log.count(QStringLiteral("ERROR"), QStringLiteral("error")), 1);
}

TEST(OrderReceipt, DisplayTextLoadsNothingFromOutside) {
    QTemporaryDir dir;
    const QString picture = QDir(dir.path()).filePath(QStringLiteral("black.png"));
    QImage black(200, 200, QImage::Format_RGB32);
    black.fill(Qt::black);
    // Had the picture not been written, there would be nothing to load and the comparison below
    // would hold for the wrong reason.
    ASSERT_TRUE(black.save(picture));
    ReceiptWorld world;
    // Gives the share of dark pixels on the whole page for a template with this closing text.
    auto darkWith = [&](const QString& html) {
        auto cheque = realisticCheque(false);
        cheque.displayText = html;
        world.source->cheques.insert(QStringLiteral("c1"), cheque);
        auto file = receiptOf(world, realisticSale());
        EXPECT_TRUE(file);
        ReadPdf pdf(file->bytes);
        const QImage page = pdf.image(2);
        return darkShare(page, page.rect());
    };
    const double plain = darkWith(QStringLiteral("<p>Thanks</p>"));
    // The same picture is offered twice, as a bare path and as a file address, since either form
    // could lead to a local read.
    const double withImage = darkWith(QStringLiteral("<p>Thanks</p><img src=\"") + picture +
                                      QStringLiteral("\" width=\"150\" height=\"150\"><img src=\"file://") + picture +
                                      QStringLiteral("\" width=\"150\" height=\"150\">"));
    // Drawn pictures would stand out: a black square of 150 points covers about 11 % of a page 204
    // by 1000 points, far above the 1 % allowed. The limit is one-sided because blank space kept
    // for a picture may lengthen the page and lower the share.
    EXPECT_LT(withImage, plain + 0.01);
}

}  // namespace
}  // namespace tovix::test
