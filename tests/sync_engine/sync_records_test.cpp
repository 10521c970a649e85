/*
 * Checks the conversion of server JSON into sync records and of an order record into the local
 * snapshot. The helpers send the JSON through the client's DTO first, so a check covers both
 * steps. Most tests start from one sample order and change a single field in a copy, so a
 * difference has one possible cause. The recurring rule is which missing lists stay absent and
 * which become empty.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/models/order_snapshot.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_entity_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_order_table_mapper.h"
#include "tovix_client/orders/order_dto_records.h"
#include "tovix_client/products/product_dto.h"

#include <QTimeZone>

namespace tovix::sync::test {
namespace {

SyncOrderEntity orderFrom(const Json& json) { return SyncOrderEntityMapper::toEntity(api::orders::OrderDto::fromJson(json)); }
SyncProductEntity productFrom(const Json& json) { return SyncProductEntityMapper::toEntity(api::products::ProductDto::fromJson(json)); }

// The sample mixes the awkward forms on purpose: fractions in whole-number fields, promo_ids as a
// list and as plain text, a second line with hardly any fields, and a debt time that is no date.
// It is built anew for each call, so a test may edit its copy freely.
Json sampleOrder() {
    return Json::parse(R"({
        "id": "o1", "company_id": "c1", "updated_at": "2024-03-01 10:00:00", "webkassa_log_qty": 2,
        "order_detail": {
            "id": "d1", "shift_id": 7.9, "version_number": 4, "total_price": 150,
            "customer": {"name": "Ann"},
            "order_items": [
                {"id": "l1", "sequence_number": 3.0, "promo_ids": ["a", "b"], "marking_codes": ["m1", "m2"],
                 "product": {"id": "p1", "gift_card_id": 12.7, "set_products": [{"product_id": "part", "measurement_value": 2}]},
                 "sellers": [{"id": "s1", "seller": {"name": "Bob"}}]},
                {"id": "l2", "promo_ids": "single"}
            ],
            "order_payments": [{"id": "pay1", "paid_amount": 150, "gift_card_id": 3.9, "company_payment_type": {"id": "t1", "name": "Cash"}}]
        },
        "debt": {"id": "debt1", "amount": 50, "updated_at": "not parsed", "created_by": {"id": "u1"}},
        "order_debt_payments": [{"id": "dp1"}],
        "epos_logs": [
            {"id": "e1", "qr_code": "qr-first", "fiscal_sign": "fs1", "terminal_id": "t1", "receipt_seq": "11",
             "created_at": "2024-03-01 10:00:01", "created_at_epos": "2024-03-01 10:00:09"},
            {"id": "e2", "qr_code": "qr-second", "created_at": "2024-03-02 10:00:00"},
            {"id": "e3", "qr_code": "qr-third", "created_at": "2024-03-03 10:00:00"}
        ]
    })");
}

TEST(OrderSyncRecords, KeepTheServerValuesAndTellAbsentFromEmpty) {
    const auto o = orderFrom(sampleOrder());
    ASSERT_TRUE(o.orderDetail.has_value());
    // 7.9 becomes 7: the fraction is cut off, where rounding would give 8.
    EXPECT_EQ(o.orderDetail->shiftId, 7) << "shift numbers drop their fraction";
    ASSERT_TRUE(o.orderDetail->customer.has_value());
    // The sample customer has only a name. Phone numbers are a plain list, so a missing one reads
    // as empty.
    EXPECT_TRUE(o.orderDetail->customer->phoneNumbers.isEmpty());
    ASSERT_TRUE(o.orderDebtPayments.has_value());
    EXPECT_EQ(o.orderDebtPayments->first().amount, 0.0) << "a debt payment without an amount pays 0";
    // The server's text carries no time zone and is read as UTC; reading it as local time would
    // shift the value on most machines.
    EXPECT_EQ(o.updatedAt, QDateTime(QDate(2024, 3, 1), QTime(10, 0), QTimeZone::utc()));
    EXPECT_EQ(o.debt->updatedAt, QStringLiteral("not parsed")) << "only the order's own change time is parsed";
    const auto& lines = *o.orderDetail->orderItems;
    // promo_ids has no fixed type, so the list stays a list and the single text stays a text
    // instead of being wrapped in one.
    EXPECT_EQ(lines[0].promoIds, Json::parse(R"(["a", "b"])"));
    EXPECT_EQ(lines[1].promoIds, Json("single"));
    // The second line has no sellers key, and the record keeps that as no value, not as an empty
    // list.
    EXPECT_FALSE(lines[1].sellers.has_value());
    ASSERT_TRUE(lines[0].sellers.has_value());
    EXPECT_TRUE(lines[0].sellers->first().seller->roles.isEmpty());

    Json noLogs = sampleOrder();
    noLogs.erase("epos_logs");
    Json emptyLogs = sampleOrder();
    emptyLogs["epos_logs"] = Json::array();
    EXPECT_FALSE(orderFrom(noLogs).eposLogs.has_value());
    EXPECT_NE(orderFrom(noLogs), orderFrom(emptyLogs)) << "an absent list is not an empty one";

    // A change time that is empty or unreadable costs only that field; the rest of the order is
    // still built.
    for (const char* bad : {"", "yesterday"}) {
        Json j = sampleOrder();
        j["updated_at"] = bad;
        const auto built = orderFrom(j);
        EXPECT_FALSE(built.updatedAt.has_value()) << bad;
        EXPECT_EQ(built.id, QStringLiteral("o1"));
    }
}

TEST(OrderSyncRecords, CompareAndHashByValueDownToOneMarkingCode) {
    // Two separate parses share no objects, so equality here can come only from comparing values.
    const auto a = orderFrom(sampleOrder());
    const auto b = orderFrom(sampleOrder());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.toString(), b.toString());

    Json changed = sampleOrder();
    // Changes the second marking code of the first line from m2 to m3, four levels deep. A
    // comparison or hash that stopped at an outer level would miss it.
    changed["order_detail"]["order_items"][0]["marking_codes"][1] = "m3";
    const auto c = orderFrom(changed);
    EXPECT_NE(a, c);
    EXPECT_NE(a.hash(), c.hash());

    Json reordered = sampleOrder();
    reordered["order_detail"]["order_items"][0]["promo_ids"] = Json::parse(R"(["b", "a"])");
    EXPECT_NE(a, orderFrom(reordered)) << "untyped lists compare element by element in order";

    // An absent value is printed as null, and the fields appear in a fixed order after the type
    // name.
    EXPECT_TRUE(a.toString().startsWith(QStringLiteral("SyncOrderEntity(id: o1, parentId: null, companyId: c1, ")));
    const SyncOrderShopEntity shop{QStringLiteral("s1"), QStringLiteral("Main")};
    EXPECT_EQ(shop.toString(), QStringLiteral("SyncOrderShopEntity(id: s1, name: Main)"));
    // Same fields, another record type: the hash tells them apart too.
    const SyncOrderCompanyPaymentTypeEntity type{QStringLiteral("s1"), QStringLiteral("Main"), std::nullopt};
    // Both records hold the id s1, the name Main and otherwise only absent values, so a hash over
    // the field values alone could not separate them.
    const SyncOrderUserEntity user{QStringLiteral("s1"), QStringLiteral("Main"), std::nullopt, std::nullopt, std::nullopt};
    EXPECT_NE(type.hash(), user.hash());
}

TEST(OrderTableMapping, LocalOrderFromTheSyncRecord) {
    const auto s = SyncOrderTableMapper::toSqliteSnapshot(orderFrom(sampleOrder()));
    // An order that came from the server starts as not created offline and with local revision 0,
    // since nothing has been changed on this machine.
    EXPECT_FALSE(s.createdOffline);
    EXPECT_EQ(s.localRevision, 0);
    EXPECT_FALSE(s.serverConfirmedAtMs.has_value()) << "the store's merge stamps it";
    EXPECT_EQ(s.webkassaLogQty, 2.0);
    ASSERT_TRUE(s.eposInfo.has_value());
    EXPECT_EQ(s.eposInfo->qrCodeUrl, QStringLiteral("qr-first")) << "the first log as listed, not the newest";
    EXPECT_EQ(s.eposInfo->dateTime, QStringLiteral("2024-03-01 10:00:01")) << "its created_at, not created_at_epos";
    EXPECT_EQ(s.eposInfo->receiptSeq, QStringLiteral("11"));
    ASSERT_TRUE(s.debtPayments.has_value());
    EXPECT_EQ(s.debtPayments->first().amount, 0.0);
    EXPECT_EQ(s.debt->amount, 50.0);
    EXPECT_EQ(s.debt->createdBy->id, QStringLiteral("u1"));

    const auto& d = *s.orderDetail;
    EXPECT_EQ(d.versionNumber, 4);
    EXPECT_EQ(d.totalPrice, 150.0);
    // The sample has no promo codes, yet the snapshot holds an empty list. Sellers follow the
    // other rule below and stay absent.
    ASSERT_TRUE(d.promoCodes.has_value());
    EXPECT_TRUE(d.promoCodes->isEmpty());
    const auto& line = d.orderItems->first();
    // The JSON holds 3.0, which is read as the whole number 3.
    EXPECT_EQ(line.sequenceNumber, 3);
    EXPECT_EQ(line.markingCodes, (QList<QString>{QStringLiteral("m1"), QStringLiteral("m2")}));
    // 12.7 is cut to 12, the same treatment the shift number gets; the payment's 3.9 below becomes
    // 3.
    EXPECT_EQ(line.product->giftCardId, 12);
    ASSERT_TRUE(line.product->setProducts.has_value());
    EXPECT_EQ(line.product->setProducts->first().measurementValue, 2.0);
    EXPECT_FALSE(line.product->setProducts->first().imageUrl.has_value());
    EXPECT_EQ(line.sellers->first().seller->name, QStringLiteral("Bob"));
    EXPECT_FALSE(d.orderItems->at(1).sellers.has_value()) << "a line without sellers keeps them absent";
    const auto& pay = d.orderPayments->first();
    EXPECT_EQ(pay.giftCardId, 3);
    EXPECT_EQ(pay.companyPaymentType->name, QStringLiteral("Cash"));
    EXPECT_FALSE(pay.companyPaymentType->companyId.has_value());

    // The smallest order with a detail shows the two rules side by side: debt payments become an
    // empty list, while order items, the version number and the fiscal information stay absent.
    Json bare = Json::parse(R"({"id": "o2", "order_detail": {"id": "d2"}})");
    const auto b = SyncOrderTableMapper::toSqliteSnapshot(orderFrom(bare));
    EXPECT_FALSE(b.eposInfo.has_value());
    ASSERT_TRUE(b.debtPayments.has_value());
    EXPECT_TRUE(b.debtPayments->isEmpty());
    EXPECT_FALSE(b.orderDetail->versionNumber.has_value());
    EXPECT_FALSE(b.orderDetail->orderItems.has_value());
}

TEST(ProductSyncRecords, NumbersByValueListsInOrderAbsentKept) {
    // The price is written as 5 here and as 5.0 below. JSON stores these as different number
    // types, but the records must compare and hash alike, or an unchanged product would look
    // changed.
    const auto p = productFrom(Json::parse(R"({"id": "p1", "retail_price": 5, "categories": [{"id": "c"}]})"));
    EXPECT_TRUE(p.additionalBarcodes.isEmpty());
    ASSERT_TRUE(p.categories.has_value());
    EXPECT_TRUE(p.categories->first().allParentIds.isEmpty());
    EXPECT_FALSE(p.shopPrices.has_value()) << "an absent list stays absent";

    const auto fraction = productFrom(Json::parse(R"({"id": "p1", "retail_price": 5.0, "categories": [{"id": "c"}]})"));
    EXPECT_EQ(p, fraction);
    EXPECT_EQ(p.hash(), fraction.hash());

    const auto ab = productFrom(Json::parse(R"({"id": "p", "additional_barcodes": [{"barcode": "a"}, {"barcode": "b"}]})"));
    const auto ba = productFrom(Json::parse(R"({"id": "p", "additional_barcodes": [{"barcode": "b"}, {"barcode": "a"}]})"));
    // The same two barcodes in another order make a different product record: lists compare by
    // position, not as sets.
    EXPECT_NE(ab, ba);

    const SyncProductArchivedByEntity by{QStringLiteral("u1"), QStringLiteral("Ann")};
    EXPECT_EQ(by.toString(), QStringLiteral("SyncProductArchivedByEntity(id: u1, name: Ann)"));
}

}  // namespace
}  // namespace tovix::sync::test
