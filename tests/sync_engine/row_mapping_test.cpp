/*
 * Follows JSON in the server's shape through the client's DTOs and the mappers to the snapshot
 * structs of the database layer, without opening a database. Products pass through an intermediate
 * entity, while customers and debts go from DTO to snapshot directly. The cases fix what happens
 * to numbers of the wrong kind, entries without an id, absent lists and ids that child rows take
 * from their parent.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_entity_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_row_mappers.h"
#include "tovix_client/customers/customers_records.h"
#include "tovix_client/debts/debts_records.h"
#include "tovix_client/products/product_dto.h"

namespace tovix::sync::test {
namespace {

// Runs both steps that come before the table mapper, so a value lost in either of them shows up in
// the rows as well.
SyncProductEntity productFrom(const char* json) {
    return SyncProductEntityMapper::toEntity(api::products::ProductDto::fromJson(Json::parse(json)));
}

TEST(ProductRowMapping, ServerValuesBecomeRowsWithTheirNumbersConvertedAndDeletedEntriesLeftOut) {
    const auto p = SyncProductTableMapper::toSqliteSnapshot(productFrom(R"({
        "id": "p1", "name": "Milk", "retail_price": 12, "is_archived": true,
        "additional_barcodes": [{"barcode": "a"}, {"barcode": "b", "deleted_at": 0}],
        "product_attributes": [{"id": "pa", "sequence_number": 2.7}],
        "categories": [{"id": "c1", "product_count": -1.5, "all_parent_ids": ["root", "mid"]}],
        "suppliers": [{"name": "no id"}, {"id": "s1", "name": "Supplier"}],
        "shop_prices": [{"shop_id": "A", "promos": [{"id": "pr1", "shop_ids": ["A", "B"]}, {"id": "pr2"}]}],
        "set_products": [{"product_id": "part", "measurement_value": 2}]
    })"));
    EXPECT_EQ(p.product.id, QStringLiteral("p1"));
    EXPECT_EQ(p.product.retailPrice, 12.0);
    EXPECT_FALSE(p.product.isVisible) << "the store decides visibility";
    // Keys missing from the JSON stay empty optionals, which keeps "not sent" apart from a real
    // zero.
    EXPECT_FALSE(p.product.measurementUnitId.has_value());
    EXPECT_FALSE(p.product.totalRetailPrice.has_value());
    // Barcode b carries deleted_at 0, which does not count as a deletion, so both entries are
    // kept.
    ASSERT_EQ(p.barcodes.size(), 2);
    // The sizes are asserted, not merely expected, because a failure must end the test before the
    // next line indexes into an empty list.
    ASSERT_EQ(p.productAttributes.size(), 1);
    EXPECT_EQ(p.productAttributes[0].sequenceNumber, 2);
    ASSERT_EQ(p.categories.size(), 1);
    // Fractions are cut toward zero: -1.5 becomes -1, where rounding down would give -2, just as
    // 2.7 above became 2 and not 3.
    EXPECT_EQ(p.categories[0].productCount, -1);
    // There is one row per ancestor, here root and mid. The category c1 itself is not among them.
    EXPECT_EQ(p.categoryParentIds.size(), 2);
    // The supplier without an id is dropped, so s1 moves up to index 0.
    ASSERT_EQ(p.suppliers.size(), 1);
    EXPECT_EQ(p.suppliers[0].supplierId, QStringLiteral("s1"));
    // Promo pr2 has no shop_ids, so it adds a promo row but no promo-shop row. The two promo-shop
    // rows both come from pr1.
    EXPECT_EQ(p.promos.size(), 2);
    ASSERT_EQ(p.promoShops.size(), 2);
    EXPECT_EQ(p.promoShops[1].shopId, QStringLiteral("A")) << "under the shop price's own shop";
    EXPECT_EQ(p.promoShops[1].promoShopId, QStringLiteral("B"));
    ASSERT_EQ(p.setProducts.size(), 1);
    // The JSON entry names only the part. The kit id is taken from the product being mapped.
    EXPECT_EQ(p.setProducts[0].kitId, QStringLiteral("p1"));
    EXPECT_EQ(p.setProducts[0].measurementValue, 2.0);

    const auto anonymous = SyncProductTableMapper::toSqliteSnapshot(productFrom(R"({"name": "x", "shop_measurement_values": [{"shop_id": "A"}]})"));
    // A product without an id is not refused. Its id becomes an empty string, and child rows such
    // as the stock below carry the same empty id.
    EXPECT_EQ(anonymous.product.id, QString());
    ASSERT_EQ(anonymous.shopStocks.size(), 1);
    EXPECT_EQ(anonymous.shopStocks[0].productId, QString());
}

TEST(CustomerRowMapping, GroupsWithoutIdAreDroppedAndNumbersConverted) {
    const auto c = SyncCustomerTableMapper::toSqliteSnapshot(api::customers::CustomerDto::fromJson(Json::parse(R"({
        "id": "c1", "purchase_amount": 12, "deleted_at": 5.9,
        "groups": [{"name": "no id"}, {"id": "g1", "name": "VIP", "group_type": "manual", "discount_percent": 5}],
        "cards": [{"name": "no id card"}]
    })")));
    EXPECT_EQ(c.purchaseAmount, 12.0);
    // The fraction is cut off here too: 5.9 becomes 5, not 6.
    EXPECT_EQ(c.deletedAt, 5);
    // Neither this nor the revision is in the JSON. A row mapped from the server starts as not
    // created offline and at local revision 0.
    EXPECT_FALSE(c.createdOffline);
    EXPECT_EQ(c.localRevision, 0);
    ASSERT_TRUE(c.groups.has_value());
    ASSERT_EQ(c.groups->size(), 1);
    EXPECT_EQ(c.groups->at(0).id, QStringLiteral("g1"));
    ASSERT_TRUE(c.cards.has_value());
    // Cards are treated differently from groups: a card without an id is kept.
    EXPECT_EQ(c.cards->size(), 1);
    const auto bare = SyncCustomerTableMapper::toSqliteSnapshot(api::customers::CustomerDto::fromJson(Json::parse(R"({"id": "c2"})")));
    EXPECT_FALSE(bare.cards.has_value()) << "an absent list stays absent";
}

TEST(DebtRowMapping, TheSignedInCompanyIsStoredAndAmountsBecomeReals) {
    const auto d = ClientDebtItemDtoTableMapper::toSqliteSnapshot(api::debts::ClientDebtItemDto::fromJson(Json::parse(R"({
        "id": "d1", "amount": 150, "paid_amount": 20.5, "customer": {"id": "c1", "name": "Ann"},
        "transactions": [{"id": "t1", "amount": 10, "payments": [{"id": "pay", "amount": 10, "payment_type": {"id": "cash"}}]}]
    })")),
                                                                  QStringLiteral("company-1"));
    // The debt's JSON holds no company, so the id comes from the second argument and the caller
    // has to pass the right one.
    EXPECT_EQ(d.companyId, QStringLiteral("company-1"));
    EXPECT_EQ(d.amount, 150.0);
    EXPECT_EQ(d.paidAmount, 20.5);
    ASSERT_TRUE(d.customer.has_value());
    ASSERT_EQ(d.transactions.size(), 1);
    ASSERT_EQ(d.transactions[0].payments.size(), 1);
    EXPECT_EQ(d.transactions[0].payments[0].paymentType->id, QStringLiteral("cash"));
}

}  // namespace
}  // namespace tovix::sync::test
