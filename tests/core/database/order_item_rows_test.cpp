/*
 * Runs the shared row round-trip tests once for each table type that holds an order's lines or the
 * product copies under them. The test bodies come from row_round_trip.h, and this code supplies
 * just the list of types.
 */
#include "row_round_trip.h"

#include "core/database_sqlite/tables/order_item_marking_code_info_table.h"
#include "core/database_sqlite/tables/order_item_marking_code_table.h"
#include "core/database_sqlite/tables/order_item_product_currency_price_table.h"
#include "core/database_sqlite/tables/order_item_product_custom_field_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_shop_table.h"
#include "core/database_sqlite/tables/order_item_product_promo_table.h"
#include "core/database_sqlite/tables/order_item_product_set_product_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_price_table.h"
#include "core/database_sqlite/tables/order_item_product_shop_stock_table.h"
#include "core/database_sqlite/tables/order_item_product_table.h"
#include "core/database_sqlite/tables/order_item_seller_role_table.h"
#include "core/database_sqlite/tables/order_item_seller_table.h"
#include "core/database_sqlite/tables/order_item_table.h"

namespace tovix::test::row_round_trip {

// An order's lines and the copies of their products.
using OrderItemFamilyTables = ::testing::Types<
    OrderItemTable, OrderItemSellerTable, OrderItemSellerRoleTable, OrderItemMarkingCodeTable,
    OrderItemMarkingCodeInfoTable, OrderItemProductTable, OrderItemProductShopStockTable, OrderItemProductShopPriceTable,
    OrderItemProductCurrencyPriceTable, OrderItemProductPromoTable, OrderItemProductPromoShopTable, OrderItemProductSetProductTable,
    OrderItemProductCustomFieldTable>;
// GoogleTest compiles every test of RowRoundTripTest for each type in the list, so a new table
// needs both its include and an entry there to be covered. TableNames supplies the type part of
// each test name, and the OrderItemFamily prefix must differ from that of other instantiations of
// the suite.
INSTANTIATE_TYPED_TEST_SUITE_P(OrderItemFamily, RowRoundTripTest, OrderItemFamilyTables, TableNames);

}  // namespace tovix::test::row_round_trip
