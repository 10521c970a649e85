/*
 * Stores the promo codes of an order as rows that consist only of their key and are deleted with
 * the order.
 */
#pragma once

// The promo codes of an order, one row per distinct code.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderPromoCodeTableData {
    QString orderId;
    QString promoCode;
    bool operator==(const OrderPromoCodeTableData&) const = default;
};
TOVIX_VALUE(OrderPromoCodeTableData, orderId, promoCode)

struct OrderPromoCodeTable : sql::Table<OrderPromoCodeTable, OrderPromoCodeTableData> {
    static constexpr const char* kName = "order_promo_codes";
    // Both columns are in the key, so codes A, B and A have to be reduced to A and B before a
    // plain insert, or the second A fails.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0).references("orders", "id", sql::FkAction::Cascade),
        sql::col<&Row::promoCode>("promo_code").primaryKey(1));
};
TOVIX_TABLE_EXTERN(OrderPromoCodeTable);

}  // namespace tovix
