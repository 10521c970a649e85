/*
 * Stores the payments of an order with the paid and returned amounts, keyed by order and payment
 * id. Rows go with their order through the cascade and act as parent for the copied company
 * payment types.
 */
#pragma once

// The payments of an order, one row per payment in list order.

#include "core/database_sqlite/table.h"

namespace tovix {

struct OrderPaymentTableData {
    QString orderId;
    QString paymentId;
    std::optional<QString> companyPaymentTypeId;
    std::optional<double> paidAmount;
    // Kept beside paidAmount and not subtracted from it: with 100 paid and 30 returned, both
    // numbers are stored. An empty value means no figure was recorded, which is not the same as
    // zero.
    std::optional<double> returnedAmount;
    std::optional<qint64> giftCardId;
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;
    bool operator==(const OrderPaymentTableData&) const = default;
};
TOVIX_VALUE(OrderPaymentTableData, orderId, paymentId, companyPaymentTypeId, paidAmount, returnedAmount, giftCardId, isCertificate, isVoucher)

struct OrderPaymentTable : sql::Table<OrderPaymentTable, OrderPaymentTableData> {
    static constexpr const char* kName = "order_payments";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0).references("orders", "id", sql::FkAction::Cascade),
        sql::col<&Row::paymentId>("payment_id").primaryKey(1),
        sql::col<&Row::companyPaymentTypeId>("company_payment_type_id"),
        sql::col<&Row::paidAmount>("paid_amount"),
        sql::col<&Row::returnedAmount>("returned_amount"),
        sql::col<&Row::giftCardId>("gift_card_id"),
        sql::col<&Row::isCertificate>("is_certificate"),
        sql::col<&Row::isVoucher>("is_voucher"));
};
TOVIX_TABLE_EXTERN(OrderPaymentTable);

}  // namespace tovix
