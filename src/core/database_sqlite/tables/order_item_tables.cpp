// The statements, companions and row forms of these tables, compiled once for the program.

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

namespace tovix {

// Pairs with the TOVIX_TABLE_EXTERN line in the table's header. A table added to this group needs
// its header included above and a line here, and it should be instantiated in one source file
// only.
TOVIX_TABLE_INSTANTIATE(OrderItemMarkingCodeInfoTable);
TOVIX_TABLE_INSTANTIATE(OrderItemMarkingCodeTable);
TOVIX_TABLE_INSTANTIATE(OrderItemProductCurrencyPriceTable);
TOVIX_TABLE_INSTANTIATE(OrderItemProductCustomFieldTable);
TOVIX_TABLE_INSTANTIATE(OrderItemProductPromoShopTable);
TOVIX_TABLE_INSTANTIATE(OrderItemProductPromoTable);
TOVIX_TABLE_INSTANTIATE(OrderItemProductSetProductTable);
TOVIX_TABLE_INSTANTIATE(OrderItemProductShopPriceTable);
TOVIX_TABLE_INSTANTIATE(OrderItemProductShopStockTable);
// Stands after the custom-field table that references it. These lines follow the order of the
// includes, so do not read from them an order for creating or filling the tables.
TOVIX_TABLE_INSTANTIATE(OrderItemProductTable);
TOVIX_TABLE_INSTANTIATE(OrderItemSellerRoleTable);
TOVIX_TABLE_INSTANTIATE(OrderItemSellerTable);
// The parent of order_item_products comes last here for the same reason; the real dependencies are
// in the references and constraints of the table structs.
TOVIX_TABLE_INSTANTIATE(OrderItemTable);

}  // namespace tovix
