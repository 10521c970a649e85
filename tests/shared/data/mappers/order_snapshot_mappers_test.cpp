/*
 * Checks the two ways an order becomes a database snapshot: straight from a server response, and
 * from a domain entity that carries local bookkeeping. The server route leaves the local fields at
 * their starting values, converts numbers to the type of the target field and takes one fiscal log
 * out of the list. The entity route carries revision, confirmation time and skip flags over but
 * drops the error list. On both routes missing order parts stay absent, so a reader of the
 * snapshot can tell missing from empty.
 */
#include "shared/data/mappers/order_entity_table_mapper.h"
#include "shared/data/mappers/order_table_mapper.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using api::orders::OrderDto;

OrderDto serverOrder(const char* text) {
    return OrderDto::fromJson(Json::parse(text));
}

TEST(OrderTableMapperTest, ServerNumbersBecomeDoublesAndCountersWholeNumbers) {
    // Fractions sit in several counter fields (4.8, 7.9, 5.9, 17.2) and whole numbers in money
    // fields (15000, 500), so both kinds have to be converted.
    const auto snapshot = OrderTableMapper::toSqliteSnapshot(serverOrder(R"({"id":"o1","updated_at":"2024-01-02","webkassa_log_qty":2,
        "order_detail":{"id":"d1","total_price":15000,"discount_value":14999.5,"version_number":4.8,"shift_id":9,
          "customer":{"name":"Ann","balance":12},
          "order_items":[{"id":"l1","price":15000,"sequence_number":3.0,"return_days_with_discount":7.9,"promo_ids":[1],
            "product":{"id":"p1","retail_price":100,"gift_card_id":5.9,"amount":2,
              "shop_prices":[{"shop_id":"s1","retail_price":9,"max_supply_price":7.5}],
              "set_products":[{"product_id":"k1","measurement_value":2}],
              "custom_fields":[{"custom_field_id":"f1","custom_field_value":"red"}]}}],
          "order_payments":[{"id":"pay1","paid_amount":15000,"gift_card_id":17.2,
            "company_payment_type":{"id":"t1","name":"Cash","payment_type_id":"cash"}}]},
        "debt":{"id":"debt1","amount":500,"paid_amount":100.5,"created_by":{"id":"u1","first_name":"Bo"}},
        "order_debt_payments":[{"id":"dp1","amount":50}]})"));
    EXPECT_EQ(snapshot.id, QStringLiteral("o1"));
    EXPECT_FALSE(snapshot.createdOffline);
    EXPECT_EQ(snapshot.localRevision, 0);
    // None of these eight has a source in the JSON above, so each must read as unset.
    for (const bool missing : {!snapshot.serverConfirmedAtMs, !snapshot.isPaid, !snapshot.syncError, !snapshot.errorType,
                               !snapshot.forceEdit, !snapshot.skipFields, !snapshot.eposInfo, !snapshot.parentOrderDebt}) {
        EXPECT_TRUE(missing);
    }
    EXPECT_EQ(snapshot.webkassaLogQty, 2.0);
    // The dereferences from here on rely on the fixture holding these parts; a check on a further
    // part needs it in the JSON first.
    const auto& detail = *snapshot.orderDetail;
    EXPECT_EQ(detail.totalPrice, 15000.0);
    EXPECT_EQ(detail.discountValue, 14999.5);
    // 4.8 is cut to 4, and below 7.9 to 7, 5.9 to 5 and 17.2 to 17, while money such as 14999.5
    // keeps its fraction.
    EXPECT_EQ(detail.versionNumber, 4);
    EXPECT_EQ(detail.shiftId, 9);
    EXPECT_EQ(detail.customer->balance, 12.0);
    // The customer sends no phone list and still gets an empty one, whereas the line's missing
    // sellers below stay unset.
    EXPECT_EQ(detail.customer->phoneNumbers, QList<QString>{});
    const auto& line = detail.orderItems->first();
    EXPECT_EQ(line.sequenceNumber, 3);
    EXPECT_EQ(line.returnDaysWithDiscount, 7);
    EXPECT_EQ(line.price, 15000.0);
    EXPECT_FALSE(line.sellers);
    EXPECT_FALSE(line.markingCodeInfos);
    const auto& product = *line.product;
    EXPECT_EQ(product.giftCardId, 5);
    EXPECT_EQ(product.amount, 2.0);
    EXPECT_FALSE(product.measurementUnit);
    EXPECT_FALSE(product.shopMeasurementValues);
    const auto& price = product.shopPrices->first();
    EXPECT_EQ(price.maxSupplyPrice, 7.5);
    EXPECT_FALSE(price.retailCurrency);
    EXPECT_FALSE(price.currencyPrices);
    EXPECT_FALSE(price.promos);
    EXPECT_EQ(product.setProducts->first().measurementValue, 2.0);
    EXPECT_FALSE(product.setProducts->first().imageUrl);
    EXPECT_FALSE(product.customFields->first().fromParent);
    const auto& payment = detail.orderPayments->first();
    EXPECT_EQ(payment.giftCardId, 17);
    EXPECT_EQ(payment.companyPaymentType->paymentTypeId, QStringLiteral("cash"));
    EXPECT_FALSE(payment.companyPaymentType->companyId);
    EXPECT_EQ(snapshot.debt->paidAmount, 100.5);
    EXPECT_EQ(snapshot.debt->createdBy->firstName, QStringLiteral("Bo"));
    EXPECT_EQ(snapshot.debtPayments->first().amount, 50.0);
}

TEST(OrderTableMapperTest, AbsentPartsStayAbsentAndTheFirstFiscalLogIsTaken) {
    struct Case {
        const char* name;
        const char* order;
        // Does double duty: having a value says that eposInfo is expected, and the value is the
        // expected time.
        std::optional<QString> fiscalTime;
    };
    // Of three logs the first supplies the data: q1, receipt 7 and the time t1, which is
    // created_at and not the e1 of created_at_epos. An empty list counts as no log and gives no
    // eposInfo.
    const std::vector<Case> cases = {
        {"no logs", R"({"id":"o1"})", std::nullopt},
        {"an empty log list", R"({"id":"o1","epos_logs":[]})", std::nullopt},
        {"three logs",
         R"({"id":"o1","epos_logs":[{"qr_code":"q1","created_at":"t1","created_at_epos":"e1","fiscal_sign":"f1","terminal_id":"T",
            "receipt_seq":"7"},{"qr_code":"q2","created_at":"t2"},{"qr_code":"q3"}]})",
         QString("t1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = OrderTableMapper::toSqliteSnapshot(serverOrder(c.order));
        EXPECT_FALSE(s.orderDetail);
        EXPECT_FALSE(s.debtPayments);
        EXPECT_EQ(s.eposInfo.has_value(), c.fiscalTime.has_value());
        // The guard keeps the cases without logs, and a failed presence check just above, from
        // dereferencing an empty eposInfo.
        if (s.eposInfo) {
            EXPECT_EQ(s.eposInfo->dateTime, c.fiscalTime);
            EXPECT_EQ(s.eposInfo->qrCodeUrl, QStringLiteral("q1"));
            EXPECT_EQ(s.eposInfo->receiptSeq, QStringLiteral("7"));
        }
    }
    // order_items is left out and order_payments is sent empty: the first stays absent, the second
    // becomes a list of no payments. Merging the two would lose whether the server sent the list.
    const auto bodyOnly = OrderTableMapper::toSqliteSnapshot(serverOrder(R"({"order_detail":{"id":"d1","order_payments":[]}})"));
    EXPECT_FALSE(bodyOnly.orderDetail->orderItems);
    EXPECT_EQ(bodyOnly.orderDetail->orderPayments, QList<OrderPaymentRecord>{});
}

TEST(OrderEntityTableMapperTest, LocalBookkeepingIsKeptAndSyncErrorsDropped) {
    OrderEntity e;
    e.id = "o1";
    e.createdOffline = true;
    e.localRevision = 7;
    e.serverConfirmedAtMs = 1700000000000;
    e.isPaid = true;
    e.forceEdit = false;
    e.errorType = "validation";
    // These errors must not reach the snapshot: syncError is expected unset below, although
    // errorType is kept.
    e.errors = QList<ErrorEntity>{ErrorEntity{Json::object(), QString("order is updated in online"), std::nullopt}};
    auto skip = std::make_shared<SkipFieldsEntity>();
    skip->price = QList<QString>{"p1"};
    skip->finishedDraft = true;
    e.skipFields = skip;
    // The entity holds repayments by shared pointer; the snapshot holds plain records, which the
    // check below compares by value.
    e.debtPayments = QList<Identity<DebtPayment>>{std::make_shared<const DebtPayment>(DebtPayment{QString("dp1"), 25.0})};
    e.eposInfo = EposInfoEntity{QString("q"), QString("f"), QString("T"), QString("7"), QString("2024-01-01")};

    OrderDetailEntity detail;
    UserEntity user;
    user.id = "u1";
    user.name = "Bo";
    user.currentShopId = "s9";
    user.shops = {ShopEntity{}};
    detail.user = user;
    ShopEntity shop;
    shop.id = "s1";
    shop.name = "Main";
    detail.shop = shop;
    OrderItemEntity line;
    line.sequenceNumber = 2;
    ProductEntity product;
    auto component = std::make_shared<SetProductEntity>();
    component->productId = "k1";
    component->imageUrl = "https://cdn.example/k1.png";
    product.setProducts = QList<Identity<SetProductEntity>>{component};
    line.product = product;
    detail.orderItems = QList<OrderItemEntity>{line};
    e.orderDetail = detail;

    const auto s = OrderEntityTableMapper::toSqliteSnapshot(e);
    EXPECT_TRUE(s.createdOffline);
    EXPECT_EQ(s.localRevision, 7);
    EXPECT_EQ(s.serverConfirmedAtMs, 1700000000000);
    EXPECT_EQ(s.isPaid, true);
    EXPECT_EQ(s.errorType, QStringLiteral("validation"));
    EXPECT_FALSE(s.syncError);
    EXPECT_EQ(s.skipFields->price, QList<QString>{"p1"});
    EXPECT_EQ(s.skipFields->finishedDraft, true);
    // archive was not set on the entity and stays unset beside price and finishedDraft, which
    // were.
    EXPECT_FALSE(s.skipFields->archive);
    EXPECT_EQ(s.debtPayments->first(), (OrderDebtPaymentRecord{QString("dp1"), 25.0}));
    EXPECT_EQ(s.eposInfo->dateTime, QStringLiteral("2024-01-01"));
    // The record takes just u1 and Bo. The current shop s9 and the shop list set on the user above
    // do not reach it, and the three remaining fields listed here stay empty.
    EXPECT_EQ(s.orderDetail->user, (OrderUserRecord{QString("u1"), QString("Bo"), std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(s.orderDetail->shop, (OrderShopRecord{QString("s1"), QString("Main")}));
    const auto& record = s.orderDetail->orderItems->first();
    EXPECT_EQ(record.sequenceNumber, 2);
    EXPECT_EQ(record.product->setProducts->first().imageUrl, QStringLiteral("https://cdn.example/k1.png"));
    EXPECT_FALSE(record.product->shopPrices);

    // A default entity has none of these nested parts; the mapper must get through without them
    // and create no empty records in their place.
    OrderEntity bare;
    const auto b = OrderEntityTableMapper::toSqliteSnapshot(bare);
    EXPECT_FALSE(b.eposInfo);
    EXPECT_FALSE(b.skipFields);
    EXPECT_FALSE(b.debtPayments);
    EXPECT_FALSE(b.orderDetail);
}

}  // namespace
}  // namespace tovix::test
