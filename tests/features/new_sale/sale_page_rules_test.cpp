// What the sale page sends for a product picked among several for one code, and what it tells
// the payment page about the sale being returned.

#include "features/new_sale/presentation/pages/sale_page_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovix::new_sale {
namespace {

// Checks the rules that turn a picked or unknown-barcode product into an add request, and those
// that describe a returned sale to the payment page. Small builders make the products, orders and
// payments, and the tests hand them to the rule functions directly, with no page or database.
// Builders and expectations share the id "p1", which is how a product meets its cart line. The
// returned-sale test changes one state step by step, so its blocks depend on their order.
sale::SaleProductEntity product(double stock, std::optional<double> own = {}, std::optional<QString> type = {}) {
    sale::SaleProductEntity p;
    p.id = QStringLiteral("p1");
    p.totalActiveMeasurementValue = stock;
    p.measurementValue = own;
    p.productTypeId = type;
    p.isMarked = false;
    return p;
}

// The line is stored under the same id that product() gives, so the rule finds the quantity
// already in the cart.
sale::SaleOrderEntity orderWith(double quantity) {
    sale::SaleOrderEntity o;
    sale::SaleOrderItemEntity line;
    line.productId = QStringLiteral("p1");
    line.measurementValue = quantity;
    o.items.put(QStringLiteral("p1"), line);
    return o;
}

TEST(SalePagePickedProduct, QuantityIsTheNewTotalCutOnlyToALastFraction) {
    struct Case {
        const char* name;
        sale::SaleProductEntity product;
        double inCart;
        std::optional<QStringList> codes;
        bool negative;
        // The line's whole quantity after the add, not the increment: 2 in the cart plus an own
        // quantity of 0.25 gives 2.25.
        double wanted;
    };
    const std::vector<Case> cases = {
        {"no line: one more", product(5), 0, {}, false, 1},
        {"own quantity added to the line", product(5, 0.25), 2, {}, false, 2.25},
        {"0.3 in the cart, 0.4 left: cut to 0.4", product(0.4), 0.3, {}, false, 0.4},
        {"5 left: 1.3 sent, the controller checks", product(5), 0.3, {}, false, 1.3},
        {"negative balance allowed: no cut", product(0.4), 0.3, {}, true, 1.3},
        // Out of stock never becomes 0 (which would remove the line): the stock check reports it.
        {"out of stock: the next quantity", product(0), 2, {}, false, 3},
        {"scanned codes set the quantity", product(0.4), 0.3, QStringList{QStringLiteral("a"), QStringLiteral("b")}, false, 2},
    };
    for (const auto& c : cases) {
        // A zero inCart stands for an order with no line at all, not for a line whose quantity is
        // 0.
        const auto e = pickedProductAdd(c.product, c.inCart > 0 ? orderWith(c.inCart) : sale::SaleOrderEntity{}, c.codes, c.negative);
        EXPECT_DOUBLE_EQ(e.measurementValue, c.wanted) << c.name;
        EXPECT_EQ(e.productId, QStringLiteral("p1")) << c.name;
        EXPECT_TRUE(e.sortByLastAdd) << c.name;
        // Codes must come through unchanged, and an absent list must stay absent rather than
        // become an empty one.
        EXPECT_EQ(e.codes, c.codes) << c.name;
    }
}

TEST(SalePagePickedProduct, UncountedTypeIsUnlimitedAndNeverOutOfStock) {
    // Stock is 0 here, so an infinite available amount can only come from the type id.
    const auto uncounted = product(0, {}, kUncountedProductTypeId);
    EXPECT_TRUE(std::isinf(pickedProductAdd(uncounted, {}, {}, false).availableAmount));
    EXPECT_TRUE(std::isinf(unknownBarcodeAdd(uncounted, {}).availableAmount));
    EXPECT_DOUBLE_EQ(pickedProductAdd(product(3), {}, {}, false).availableAmount, 3);

    EXPECT_FALSE(countsAsOutOfStock(uncounted, false));
    EXPECT_FALSE(countsAsOutOfStock(product(0, {}, kNeverOutOfStockProductTypeId), false));
    // Same product as on the next check; only the flag differs, and it alone stops zero stock from
    // counting as out.
    EXPECT_FALSE(countsAsOutOfStock(product(0), true));
    EXPECT_TRUE(countsAsOutOfStock(product(0), false));
    EXPECT_FALSE(countsAsOutOfStock(product(0.1), false));

    // Without codes one unit is added; with three codes the quantity is 3, one per code.
    EXPECT_DOUBLE_EQ(unknownBarcodeAdd(product(3), {}).measurementValue, 1);
    EXPECT_DOUBLE_EQ(unknownBarcodeAdd(product(3), QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}).measurementValue, 3);
}

// A null amount is kept as null, which lets the test cover a payment that carries no paid amount.
OrderPaymentEntity paid(const char* companyTypeId, const QString& typeId, std::optional<double> amount) {
    OrderPaymentEntity p;
    CompanyPaymentTypeEntity t;
    t.id = QString::fromLatin1(companyTypeId);
    t.paymentTypeId = typeId;
    p.companyPaymentType = t;
    p.paidAmount = amount;
    return p;
}

TEST(SalePageReturnedSale, ParentPaymentsAndRefundableQrAmount) {
    sale::SaleState s;
    EXPECT_TRUE(resolveParentPayments(s, {}).isEmpty()) << "no return in progress";
    EXPECT_DOUBLE_EQ(tovixPayRefundableAmount(s), 0);

    s.returnOrder.orderType = QStringLiteral("SALE");
    OrderDetailEntity detail;
    // Two QR payments, one without an amount, surround a cash one: the refundable sum is 30 + 0,
    // and the 70 in cash stays out.
    detail.orderPayments = QList<OrderPaymentEntity>{paid("c1", kTovixPayPaymentTypeId, 30), paid("c2", QStringLiteral("cash"), 70),
                                                     paid("c3", kTovixPayPaymentTypeId, std::nullopt)};
    s.returnOrder.orderDetail = detail;
    const auto parents = resolveParentPayments(s, {});
    // Stops the test on a wrong size, since the checks below index into the list.
    ASSERT_EQ(parents.size(), 3);
    EXPECT_EQ(parents[1].companyPaymentTypeId, QStringLiteral("c2"));
    EXPECT_EQ(parents[1].paymentTypeId, QStringLiteral("cash"));
    EXPECT_DOUBLE_EQ(parents[1].paidAmount, 70);
    EXPECT_DOUBLE_EQ(parents[2].paidAmount, 0);
    EXPECT_DOUBLE_EQ(tovixPayRefundableAmount(s), 30) << "only the QR payments";

    // The state still holds its three payments, so equality also proves the two lists are not
    // merged.
    const QList<payment::ParentPaymentEntity> given = {{QStringLiteral("g"), QStringLiteral("t"), 5}};
    EXPECT_EQ(resolveParentPayments(s, given), given) << "the grocery module's own list wins";

    // The order detail stays in place, so the empty list and the zero amount follow from the order
    // type alone.
    s.returnOrder.orderType = QStringLiteral("EXCHANGE");
    EXPECT_TRUE(resolveParentPayments(s, {}).isEmpty());
    EXPECT_DOUBLE_EQ(tovixPayRefundableAmount(s), 0);
}

TEST(SalePageFlash, LongMessagesGetTheWideCard) {
    // The limit is inclusive: 80 characters still fit the 420 card, and the 81st switches to 600.
    EXPECT_EQ(errorFlashWidth(QString(80, QLatin1Char('x'))), 420);
    EXPECT_EQ(errorFlashWidth(QString(81, QLatin1Char('x'))), 600);
}

}  // namespace
}  // namespace tovix::new_sale
