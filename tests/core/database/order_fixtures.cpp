/*
 * Builds order snapshots from fixed values and gives the tests a database with an OrderDao over
 * it. fullOrder calls fullLine for each line, while simpleOrder takes lines the caller has made,
 * often with simpleLine. Records are assembled from the inside out, because each assignment copies
 * the record as it stands and a later change to the source would not reach the copy. Snapshots are
 * stored and read through the DAO, whereas rowsOf, scalar and exec run SQL on the same database to
 * check or prepare what the DAO does not show.
 */
#include "order_fixtures.h"

#include "core/database_sqlite/session.h"

namespace tovix::test {

namespace {
QString t(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// Only the ids and the quantity vary between calls. The unit price stays 15000 and the total
// follows the quantity, so a quantity of 2 gives a totalPrice of 30000.
OrderItemRecord fullLine(const QString& id, const QString& productId, double quantity) {
    OrderShopMeasurementValueRecord stock;
    stock.shopId = t("shop-1");
    stock.totalActiveMeasurementValue = 12;
    stock.totalInactiveMeasurementValue = 1.5;
    stock.isSmallLeft = false;
    stock.totalInactiveRetailSum = 99.5;

    OrderProductPromoRecord promo{t("promo-1"), t("ext-1"), t("Autumn"), 10, t("PERCENTAGE"), QList<QString>{t("shop-1"), t("shop-2")}};
    OrderCurrencyPriceRecord usd{t("USD"), 1.25, 1, 1, 1, 1.1, 1, 2};
    OrderShopPriceRecord price;
    price.shopId = t("shop-1");
    price.retailPrice = 15000;
    price.retailCurrency = t("UZS");
    price.currencyPrices = QList<OrderCurrencyPriceRecord>{usd};
    price.promoPrice = 13500;
    price.promos = QList<OrderProductPromoRecord>{promo};

    OrderProductRecord product;
    product.id = productId;
    product.name = t("Green tea");
    product.barcode = t("4780000000011");
    product.retailPrice = 15000;
    product.measurementUnit = OrderMeasurementUnitRecord{t("unit-1"), t("piece"), t("company-1"), t("pc"), t("0"), true};
    product.productTypeId = t("69e939aa-9b8f-46a9-b605-8b2675475b7b");
    product.shopMeasurementValues = QList<OrderShopMeasurementValueRecord>{stock};
    product.shopPrices = QList<OrderShopPriceRecord>{price};
    product.freePrice = false;
    product.giftCardId = 7;
    product.setProducts = QList<OrderSetProductRecord>{{t("part-1"), 2, t("https://img/part-1.png")}};
    product.customFields = QList<OrderCustomFieldRecord>{{t("Colour"), t("colour"), t("cf-1"), t("green"), false}};
    product.isMarked = true;

    OrderItemRecord line;
    line.id = id;
    line.sellers = QList<OrderSellersRecord>{
        {t("credit-1"), t("seller-1"), OrderSellerRecord{t("Ann Lee"), t("Ann"), t("Lee"), t("+998900000001"), QList<QString>{t("cashier"), t("admin")}}}};
    line.product = product;
    line.productId = productId;
    line.productTypeId = product.productTypeId;
    line.name = t("Green tea");
    line.retailPrice = 15000;
    line.totalPrice = 15000 * quantity;
    line.price = 15000;
    line.discountUnit = t("CURRENCY");
    line.measurementValue = quantity;
    line.returnedMeasurementValue = 0;
    line.sequenceNumber = 1;
    line.isReturned = false;
    line.markingCodes = QList<QString>{t("mark-a"), t("mark-b")};
    // One entry has its second value and the other leaves it null, so a round trip has to keep
    // both forms.
    line.markingCodeInfos = QList<OrderMarkingCodeInfoRecord>{{t("mark-a"), t("return-9")}, {t("mark-b"), std::nullopt}};
    return line;
}

OrderSnapshot fullOrder(const QString& id, int lines) {
    OrderDetailRecord d;
    d.id = id + t("-detail");
    d.orderId = id;
    d.customerId = t("customer-1");
    d.customer = OrderCustomerRecord{t("Bob"), t("Stone"), t("Bob Stone"), t("PERSON"), QList<QString>{t("+998901112233")}, 12.5};
    d.userId = t("user-1");
    d.user = OrderUserRecord{t("user-1"), t("Cara Cashier"), t("Cara"), t("Cashier"), t("+998907778899")};
    d.cashboxId = t("cashbox-1");
    d.cashboxHistoryId = t("history-1");
    d.shiftId = 42;
    d.shopId = t("shop-1");
    d.shop = OrderShopRecord{t("shop-1"), t("Main shop")};
    d.totalPrice = 15000.0 * lines;
    d.hasDiscount = false;
    d.versionNumber = 3;
    d.comment = t("leave at the door");
    QList<OrderItemRecord> items;
    // For id "a" and two lines this gives a-line-0 with product-0 and quantity 1, then a-line-1
    // with product-1 and quantity 2. Line ids carry the order id, but product, seller and payment
    // ids repeat from order to order, so tests that store several full orders also rely on rows
    // being kept apart by order.
    for (int i = 0; i < lines; ++i) items.push_back(fullLine(id + t("-line-") + QString::number(i), t("product-") + QString::number(i), 1 + i));
    d.orderItems = items;
    OrderCompanyPaymentTypeRecord cash{t("cpt-cash"), t("company-1"), OrderPaymentTypeRecord{t("pt-cash"), t("Cash")}, t("tok"), t("Cash"), true, 1, false, t("pt-cash")};
    // The first payment embeds its payment type and the second has only the id of one. The second
    // amount grows with the line count: 0 for one line, 5000 for two, 10000 for three.
    d.orderPayments = QList<OrderPaymentRecord>{{t("pay-1"), t("cpt-cash"), cash, 10000, 0, std::nullopt, false, false},
                                                {t("pay-2"), t("cpt-card"), std::nullopt, 5000.0 * lines - 5000, 0, 3, false, true}};
    d.promoCodes = QList<QString>{t("WELCOME")};
    d.withoutCashback = true;
    d.chequeId = t("cheque-1");

    OrderSnapshot o;
    o.id = id;
    o.createdOffline = true;
    o.localRevision = 2;
    o.companyId = t("company-1");
    o.orderNumber = t("A-") + id.toUpper();
    o.orderStatus = t("COMPLETED");
    o.orderDetail = d;
    o.orderType = t("SALE");
    o.createdAt = t("2026-12-01 10:00:00");
    // The debt copies o.orderNumber, so the number must be set before this statement.
    o.debt = OrderDebtRecord{t("debt-1"), id, o.orderNumber, std::nullopt, 5000, t("till Friday"), t("2026-12-05"),
                             OrderCreatedByRecord{t("user-1"), t("Cara Cashier"), t("Cara"), t("Cashier")}, t("2026-12-01"), t("OPEN"), 0,
                             std::nullopt, std::nullopt, std::nullopt};
    o.parentOrderDebt = OrderDebtRecord{t("debt-0"), t("parent"), std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    o.deleted = false;
    o.displaySoldAt = t("01.12.2026 10:00");
    o.parkStatus = t("completed");
    o.isPaid = true;
    // Null, an empty list and a filled list appear side by side because they are different values,
    // and a store that turned an empty list into null would fail the equality check.
    o.skipFields = OrderSkipFieldsRecord{std::nullopt, QList<QString>{t("product-0")}, QList<QString>{}, std::nullopt, QList<QString>{t("seller-1")},
                                         true, std::nullopt, false};
    o.debtPayments = QList<OrderDebtPaymentRecord>{{t("dp-1"), 100}, {t("dp-2"), 200}};
    o.eposInfo = OrderEposInfoRecord{t("https://receipt/qr"), t("sign"), t("terminal"), t("17"), t("2026-12-01T10:00:00")};
    return o;
}

OrderItemRecord simpleLine(const QString& id, const QString& productId, double quantity, std::optional<double> returned) {
    OrderItemRecord line;
    line.id = id;
    line.productId = productId;
    line.measurementValue = quantity;
    line.returnedMeasurementValue = returned;
    return line;
}

// The item and payment lists are set even when empty, so they read as present but empty rather
// than null. The order starts as paid; a test about unpaid orders has to clear isPaid itself.
OrderSnapshot simpleOrder(const QString& id, QList<OrderItemRecord> lines) {
    OrderDetailRecord d;
    d.orderId = id;
    d.shopId = t("shop-1");
    d.orderItems = std::move(lines);
    d.orderPayments = QList<OrderPaymentRecord>{};
    OrderSnapshot o;
    o.id = id;
    o.companyId = t("company-1");
    o.orderNumber = t("N-") + id;
    o.orderType = t("SALE");
    o.isPaid = true;
    o.orderDetail = d;
    return o;
}

// The DAO is built on *db, so the database has to be open first.
void OrderStoreTest::SetUp() {
    DatabaseTest::SetUp();
    db = openDb();
    dao_ = std::make_unique<OrderDao>(*db);
}

// Takes down in the reverse order of SetUp: the DAO goes before the database it was built on.
// Tests that reopen the file midway follow the same order.
void OrderStoreTest::TearDown() {
    dao_.reset();
    closeDb(db);
    DatabaseTest::TearDown();
}

// A table name cannot be a bound parameter, so it is joined into the text and must be a plain
// literal, while the order id is bound. The orders table is matched on "id" and other tables on
// "order_id", so a table without that column makes the query fail.
qint64 OrderStoreTest::rowsOf(const char* table, const QString& orderId) {
    const std::string text = std::string("SELECT count(*) FROM \"") + table + "\" WHERE " +
                             (std::string(table) == "orders" ? "\"id\"" : "\"order_id\"") + " = ?";
    auto body = [text, orderId](sql::Session& s) { return std::get<qint64>(*s.scalar(text, orderId)); };
    return onDb(*db, body);
}

// Gives -1 when there is no row or the value is not an integer, such as null or text. No count can
// be -1, so a comparison with an expected count then fails instead of passing by chance.
qint64 OrderStoreTest::scalar(const std::string& text) {
    auto body = [text](sql::Session& s) {
        const auto v = s.scalar(text);
        return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : qint64(-1);
    };
    return onDb(*db, body);
}

// Takes a complete statement with no parameters, so callers write their values into the text,
// quotes included.
void OrderStoreTest::exec(const std::string& text) {
    auto body = [text](sql::Session& s) { s.exec(text); };
    onDb(*db, body);
}

}  // namespace tovix::test
