// Legacy objects into SQLite rows: the derived confirmation fields, absent versus empty lists,
// the flattening of a product's per-shop lists, and the queue record of a legacy operation.

#include "database/cashbox/isar_cashbox.h"
#include "database/customer/isar_customer.h"
#include "database/mappers/legacy_row_mappers.h"
#include "database/order/isar_order.h"
#include "database/outbound/legacy_outbound_operation_record_mapper.h"
#include "database/product/isar_product.h"
#include "database/shop/isar_shop.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovix::legacy {
namespace {

// Turns legacy objects built in memory into SQLite snapshots and queue records, and checks the
// fields that are derived rather than copied. No store is opened: each mapper gets one object plus
// what it cannot know itself, such as the time, the company or the time zone. Absent values must
// stay absent, while an empty string often counts as missing. Objects that cannot be given a valid
// row are refused, either by an exception or by an empty result.
constexpr qint64 kNow = 42'000;

// A null pointer becomes an absent value and "" becomes a present but empty one, so the case
// tables can tell the two apart.
std::optional<QString> text(const char* t) { return t ? std::optional<QString>(QString::fromLatin1(t)) : std::nullopt; }

TEST(LegacyRowMappers, AnOrderIsConfirmedByAnySettledStatusOrACompletedParkWithoutSyncStatus) {
    struct Case {
        const char *sync, *edit, *del, *park;
        bool createdOffline;
        bool confirmed;
    };
    // created_offline follows from a non-empty sync status, so PROCESS and FAIL give true while
    // null and "" give false. Confirmation needs SUCCESS in one of the statuses: the first row has
    // it in edit, the last in delete. Without a sync status a completed park is enough, and ""
    // counts as having none. FAIL alone and no status at all stay unconfirmed.
    const Case cases[] = {
        {"PROCESS", "SUCCESS", nullptr, nullptr, true, true},
        {"FAIL", nullptr, nullptr, nullptr, true, false},
        {nullptr, nullptr, nullptr, "completed", false, true},
        {nullptr, nullptr, nullptr, nullptr, false, false},
        {"", nullptr, nullptr, "completed", false, true},
        {"PROCESS", nullptr, "SUCCESS", nullptr, true, true},
    };
    for (const Case& c : cases) {
        IsarOrder o;
        o.id = QStringLiteral("o1");
        o.syncStatus = text(c.sync);
        o.editStatus = text(c.edit);
        o.deleteStatus = text(c.del);
        o.parkStatus = text(c.park);
        const OrderSnapshot s = IsarOrderTableMapper::toSqliteSnapshot(o, kNow);
        SCOPED_TRACE(c.sync ? c.sync : "absent");
        EXPECT_EQ(s.createdOffline, c.createdOffline);
        // The legacy order has no confirmation time to copy, so a confirmed one gets the time
        // handed to the mapper.
        EXPECT_EQ(s.serverConfirmedAtMs, c.confirmed ? std::optional<qint64>(kNow) : std::nullopt);
        EXPECT_EQ(s.localRevision, 0);
    }
}

TEST(LegacyRowMappers, AnOrderKeepsAbsentListsAbsentAndCopiesItsTree) {
    IsarOrder o;
    o.id = QStringLiteral("o1");
    // An order without a detail maps to an absent detail, not to an empty one.
    EXPECT_FALSE(IsarOrderTableMapper::toSqliteSnapshot(o, kNow).orderDetail);
    OrderDetail detail;
    OrderPayment payment;
    CompanyPaymentType type;
    type.paymentTypeId = QStringLiteral("pt-1");
    payment.companyPaymentType = type;
    payment.paidAmount = 12.5;
    // Only the payments are set. The item list is left absent on purpose and has to come out
    // absent, since an empty list would claim that the sale is known to have no lines.
    detail.orderPayments = QList<OrderPayment>{payment};
    OrderCustomer customer;
    customer.phoneNumbers = QList<QString>{QStringLiteral("1")};
    detail.customer = customer;
    o.orderDetail = detail;
    const OrderSnapshot s = IsarOrderTableMapper::toSqliteSnapshot(o, kNow);
    ASSERT_TRUE(s.orderDetail);
    EXPECT_FALSE(s.orderDetail->orderItems);
    ASSERT_EQ(s.orderDetail->orderPayments->size(), 1);
    const auto& copied = s.orderDetail->orderPayments->front();
    EXPECT_EQ(copied.paidAmount, 12.5);
    // The payment type object was not filled, only its id. The copy keeps that difference instead
    // of creating an empty object.
    EXPECT_FALSE(copied.companyPaymentType->paymentType);
    EXPECT_EQ(copied.companyPaymentType->paymentTypeId, QStringLiteral("pt-1"));
    EXPECT_EQ(s.orderDetail->customer->phoneNumbers, (QList<QString>{QStringLiteral("1")}));
}

// completeLegacyOrder() changes the order in place and returns the names of the fields it filled,
// in a fixed order. Each case starts from a complete sale, removes some fields and checks both the
// list and the values.
TEST(LegacyRowMappers, AnOrderLackingWhatTheReleaseReadsIsCompletedFromItsOwnFields) {
    struct Case {
        const char* name;
        std::function<void(OrderSnapshot&)> arrange;
        const char* zone;
        QStringList filled;
        std::function<void(const OrderSnapshot&)> check;
    };
    auto sale = [] {
        OrderSnapshot o;
        o.id = QStringLiteral("o1");
        o.companyId = QStringLiteral("own-company");
        o.orderType = QStringLiteral("SALE");
        o.isPaid = true;
        o.createdAt = QStringLiteral("2025-01-02 10:00:00");
        o.createdAtUtc = QStringLiteral("2025-01-02 05:00:00");
        o.soldAt = QStringLiteral("2025-01-02 10:02:00");
        o.soldAtUtc = QStringLiteral("2025-01-02 05:02:00");
        o.displaySoldAt = QStringLiteral("2025-01-02 10:02:00");
        OrderDetailRecord detail;
        OrderItemRecord returned;
        // The only line has nothing sold and one piece returned. This decides the type later: with
        // a parent order it makes a return, and together with a sold line an exchange. Without a
        // parent the order still counts as a SALE.
        returned.measurementValue = 0;
        returned.returnedMeasurementValue = 1;
        detail.orderItems = QList<OrderItemRecord>{returned};
        o.orderDetail = detail;
        return o;
    };
    // Nothing is missing, so nothing is filled, and the order's own company is kept over the
    // store's.
    const Case cases[] = {
        {"a whole sale", [](OrderSnapshot&) {}, "+05:00", {}, [](const OrderSnapshot& o) { EXPECT_EQ(o.companyId, QStringLiteral("own-company")); }},
        {"only its creation time", [](OrderSnapshot& o) {
             o.companyId.reset();
             // An empty order type counts as missing, just like an absent one.
             o.orderType = QString();
             o.createdAtUtc.reset();
             // With no sale time left, the creation time 10:00:00 stands in for it. At +05:00 both
             // UTC times become 05:00:00, and the display time follows the local sale time.
             o.soldAt.reset();
             o.soldAtUtc.reset();
             o.displaySoldAt.reset(); }, "+05:00", {"companyId", "orderType", "soldAt", "createdAtUtc", "soldAtUtc", "displaySoldAt"}, [](const OrderSnapshot& o) {
             EXPECT_EQ(o.companyId, QStringLiteral("store-company"));
             EXPECT_EQ(o.orderType, QStringLiteral("SALE"));
             EXPECT_EQ(o.soldAt, QStringLiteral("2025-01-02 10:00:00"));
             EXPECT_EQ(o.createdAtUtc, QStringLiteral("2025-01-02 05:00:00"));
             EXPECT_EQ(o.soldAtUtc, QStringLiteral("2025-01-02 05:00:00"));
             EXPECT_EQ(o.displaySoldAt, QStringLiteral("2025-01-02 10:00:00")); }},
        {"its UTC sale time, west of UTC", [](OrderSnapshot& o) {
             // The UTC sale time is still there and is preferred to the creation time. 05:02 minus
             // 3:30 gives 01:32, so the minus sign has to apply to the minutes as well as to the
             // hours.
             o.soldAt.reset();
             o.displaySoldAt.reset(); }, "-03:30", {"soldAt", "displaySoldAt"}, [](const OrderSnapshot& o) {
             EXPECT_EQ(o.soldAt, QStringLiteral("2025-01-02 01:32:00"));
             EXPECT_EQ(o.displaySoldAt, QStringLiteral("2025-01-02 01:32:00")); }},
        {"no zone known: no UTC time is made up", [](OrderSnapshot& o) {
             // Only the local creation time is left. It can still supply soldAt and displaySoldAt,
             // but without an offset no UTC value can be derived, so both UTC fields stay absent
             // and are not reported.
             o.createdAtUtc.reset();
             o.soldAtUtc.reset();
             o.soldAt.reset();
             o.displaySoldAt.reset(); }, "", {"soldAt", "displaySoldAt"}, [](const OrderSnapshot& o) {
             EXPECT_FALSE(o.createdAtUtc);
             EXPECT_FALSE(o.soldAtUtc); }},
        {"an unpaid draft keeps no sale time", [](OrderSnapshot& o) {
             // A sale time is filled in only for a paid order. A draft has not been sold, so its
             // missing times are correct as they are.
             o.isPaid = false;
             o.soldAt.reset();
             o.soldAtUtc.reset();
             o.displaySoldAt.reset(); }, "+05:00", {}, [](const OrderSnapshot& o) { EXPECT_FALSE(o.displaySoldAt); }},
        {"a return", [](OrderSnapshot& o) {
             // A parent order and only returned lines make a RETURN.
             o.parentId = QStringLiteral("sold-before");
             o.orderType.reset(); }, "+05:00", {"orderType"}, [](const OrderSnapshot& o) { EXPECT_EQ(o.orderType, QStringLiteral("RETURN")); }},
        {"an exchange", [](OrderSnapshot& o) {
             o.parentId = QStringLiteral("sold-before");
             o.orderType.reset();
             OrderItemRecord sold;
             sold.measurementValue = 1;
             // The list exists because sale() created it. The order now has one returned and one
             // sold line under a parent, which makes an EXCHANGE.
             o.orderDetail->orderItems->push_back(sold);
             // The base sale has no finish time. Setting one here is what makes displayFinishedAt
             // appear in the filled list.
             o.finishedAt = QStringLiteral("2025-01-02 10:05:00"); }, "+05:00", {"orderType", "displayFinishedAt"}, [](const OrderSnapshot& o) {
             EXPECT_EQ(o.orderType, QStringLiteral("EXCHANGE"));
             EXPECT_EQ(o.displayFinishedAt, QStringLiteral("2025-01-02 10:05:00")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its order, so it gets a newly built one.
        OrderSnapshot o = sale();
        c.arrange(o);
        EXPECT_EQ(completeLegacyOrder(o, {QStringLiteral("store-company"), QString::fromLatin1(c.zone)}), c.filled);
        c.check(o);
    }
}

TEST(LegacyRowMappers, AProductsPerShopListsBecomeChildRowsOfItsId) {
    IsarProduct p;
    p.id = QStringLiteral("p1");
    p.createdOffline = true;
    p.outboundSyncState = OutboundProductSyncState::pending;
    MeasurementUnit unit;
    unit.shortName = QStringLiteral("kg");
    p.measurementUnit = unit;
    ShopPrice first;
    first.shopId = QStringLiteral("s1");
    CurrencyPrice usd;
    usd.currency = QStringLiteral("USD");
    // The same currency twice gives two rows: the mapper does not merge duplicates.
    first.currencyPrices = QList<CurrencyPrice>{usd, usd};
    IsarProductPromo promo;
    promo.id = QStringLiteral("promo");
    // The promo lists three shops of its own and yields three rows, but each row's shopId is s1,
    // the shop price the promo sits under, and not a, b or c.
    promo.shopIds = QList<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    first.promos = QList<IsarProductPromo>{promo};
    ShopPrice second;
    second.shopId = QStringLiteral("s2");
    p.shopPrices = QList<ShopPrice>{first, second};
    Supplier named;
    named.id = QStringLiteral("sup");
    // The second supplier has no id and therefore nothing to key a row by. It is dropped, which
    // leaves one.
    p.suppliers = QList<Supplier>{named, Supplier{}};
    Category category;
    category.id = QStringLiteral("cat");
    p.categories = QList<Category>{category};

    ProductSnapshot s = IsarProductTableMapper::toSqliteSnapshot(p, kNow);
    EXPECT_EQ(s.product.id, QStringLiteral("p1"));
    // A pending product is unconfirmed even though it has data to send, and without an outbound
    // revision its local revision is 0. Once it is synced, further down, it is confirmed at kNow
    // and takes over revision 4.
    EXPECT_FALSE(s.product.serverConfirmedAtMs);
    EXPECT_EQ(s.product.localRevision, 0);
    EXPECT_EQ(s.product.measurementUnitShortName, QStringLiteral("kg"));
    // s2 has neither prices nor promos but still gets its own shop price row.
    EXPECT_EQ(s.shopPrices.size(), 2);
    EXPECT_EQ(s.currencyPrices.size(), 2);
    EXPECT_EQ(s.promos.size(), 1);
    EXPECT_EQ(s.promoShops.size(), 3);
    for (const auto& row : s.promoShops) EXPECT_EQ(row.shopId, QStringLiteral("s1"));
    EXPECT_EQ(s.suppliers.size(), 1);
    EXPECT_EQ(s.categories.size(), 1);
    EXPECT_TRUE(s.categoryParentIds.isEmpty());
    EXPECT_TRUE(s.barcodes.isEmpty());
    for (const auto& row : s.currencyPrices) EXPECT_EQ(row.productId, QStringLiteral("p1"));

    p.outboundSyncState = OutboundProductSyncState::synced;
    p.outboundRevision = 4;
    s = IsarProductTableMapper::toSqliteSnapshot(p, kNow);
    EXPECT_EQ(s.product.serverConfirmedAtMs, kNow);
    EXPECT_EQ(s.product.localRevision, 4);
}

TEST(LegacyRowMappers, CustomersCashboxesAndShops) {
    // A customer with any status counts as created offline and is confirmed only by SUCCESS. One
    // without a status is taken as coming from the server and is confirmed, unlike an order, which
    // would also need a completed park.
    for (const auto& [status, offline, confirmed] :
         {std::tuple{"FAIL", true, false}, std::tuple{"SUCCESS", true, true}, std::tuple{(const char*)nullptr, false, true}}) {
        IsarCustomer c;
        c.id = QStringLiteral("c1");
        c.syncStatus = text(status);
        const CustomerSnapshot s = LegacyCustomerSnapshotMapper::toSqliteSnapshot(c, kNow);
        EXPECT_EQ(s.createdOffline, offline);
        EXPECT_EQ(s.serverConfirmedAtMs.has_value(), confirmed);
    }

    IsarCashbox box;
    box.id = QStringLiteral("b1");
    box.shopId = QStringLiteral("s1");
    // The company is present but empty, so the one passed to the mapper takes its place.
    box.companyId = QString();
    PaymentTypes bare;
    bare.id = QStringLiteral("pt");
    bare.isActive = true;
    box.paymentTypes = QList<PaymentTypes>{bare};
    const CashboxSnapshot cashbox = IsarCashboxTableMapper::toSqliteSnapshot(box, QStringLiteral("stored-company"));
    EXPECT_EQ(cashbox.cashbox.companyId, QStringLiteral("stored-company"));
    ASSERT_EQ(cashbox.paymentTypes.size(), 1);
    EXPECT_EQ(cashbox.paymentTypes.front().cashboxId, QStringLiteral("b1"));
    EXPECT_FALSE(cashbox.paymentTypes.front().companyPaymentTypeId);
    // A cashbox cannot be placed without its shop, and no fallback is passed in for that, so the
    // mapper throws instead of returning a partial row.
    box.shopId.reset();
    EXPECT_THROW(IsarCashboxTableMapper::toSqliteSnapshot(box, QStringLiteral("x")), LegacyStateError);

    IsarShop shop;
    shop.id = QStringLiteral("s1");
    // Repeated numbers are stored once, at their first position: A, B, A becomes A, B.
    shop.phoneNumbers = QList<QString>{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")};
    const ShopSnapshot snapshot = IsarShopTableMapper::toSqliteSnapshot(shop, QStringLiteral("company"));
    EXPECT_EQ(snapshot.shop.companyId, QStringLiteral("company"));
    ASSERT_EQ(snapshot.phoneNumbers.size(), 2);
    EXPECT_EQ(snapshot.phoneNumbers[1].phoneNumber, QStringLiteral("B"));
    // The id is what the shop and its phone rows hang on, so an empty one is refused.
    shop.id = QString();
    EXPECT_THROW(IsarShopTableMapper::toSqliteSnapshot(shop, QStringLiteral("company")), LegacyStateError);
}

TEST(LegacyRowMappers, AQueuedOperationMapsOnlyWhenEveryPartIsTypeable) {
    using Edge = IsarOutboundDependency;
    // Every operation built here carries the failure class "cosmic", which is not a known one.
    // That must not block the mapping: the class is simply absent in the record.
    const auto op = [](QString kind, QList<Edge> edges) {
        IsarOutboundOperation o;
        o.deduplicationKey = QStringLiteral("k");
        o.kind = std::move(kind);
        o.dependencies = std::move(edges);
        o.lastFailureClass = QStringLiteral("cosmic");
        return o;
    };
    struct Case {
        const char* name;
        IsarOutboundOperation operation;
        bool maps;
    };
    // An edge lists entity id, entity type, operation id and edge kind. An entity edge needs an id
    // and a known type; an operation edge needs an operation id and no entity type. One bad edge
    // refuses the whole operation, because dropping just the edge would lose an order of sending.
    const Case cases[] = {
        {"plain create", op(QStringLiteral("orderCreate"), {}), true},
        {"unknown kind", op(QStringLiteral("orderRefund"), {}), false},
        {"entity edge without id", op(QStringLiteral("orderCreate"), {Edge{QString(), text("customer"), std::nullopt, text("entity")}}), false},
        {"operation edge with entity type", op(QStringLiteral("orderEdit"), {Edge{std::nullopt, text("product"), text("op"), text("operation")}}), false},
        {"unknown entity type", op(QStringLiteral("orderCreate"), {Edge{text("x"), text("shop"), std::nullopt, text("entity")}}), false},
        {"null element", op(QStringLiteral("orderCreate"), {Edge{}}), false},
        {"good edges", op(QStringLiteral("orderEdit"), {Edge{text("c1"), text("customer"), std::nullopt, text("entity")}, Edge{std::nullopt, std::nullopt, text("op-1"), text("operation")}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = LegacyOutboundOperationRecordMapper::toSqliteRecord(c.operation);
        EXPECT_EQ(record.has_value(), c.maps);
        if (!record) continue;
        EXPECT_FALSE(record->lastFailureClass);
        EXPECT_FALSE(record->flags.skipOfd);
        // No edge is lost on the way: the "good edges" case has to arrive with both of its two.
        EXPECT_EQ(record->dependencies.size(), c.operation.dependencies.size());
    }
}

}  // namespace
}  // namespace tovix::legacy
