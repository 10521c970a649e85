/*
 * Stores the company payment type a payment carried, flattened into one row. The key equals the
 * key of order_payments, so a payment has at most one such copy and has to be inserted before it.
 * Deleting an order removes its payments and through them these rows, provided foreign keys are
 * switched on in SQLite.
 */
#pragma once

// The copy of the company payment type a payment carries, keyed like the payment. Its nested
// payment type is the two ref columns; both NULL means none.

#include "core/database_sqlite/table.h"

#include <array>

namespace tovix {

struct OrderPaymentCompanyPaymentTypeTableData {
    QString orderId;
    QString paymentId;
    // Id of the copied type and not a key column, so several payments of an order can carry copies
    // of the same type.
    std::optional<QString> companyPaymentTypeId;
    std::optional<QString> companyId;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
    std::optional<QString> paymentTypeId;
    // Together with paymentTypeRefName this is the nested object, stored apart from paymentTypeId.
    // A row with paymentTypeId set and both ref columns NULL has a type id but no nested payment
    // type.
    std::optional<QString> paymentTypeRefId;
    std::optional<QString> paymentTypeRefName;
    bool operator==(const OrderPaymentCompanyPaymentTypeTableData&) const = default;
};
TOVIX_VALUE(OrderPaymentCompanyPaymentTypeTableData, orderId, paymentId, companyPaymentTypeId, companyId, token, name, isCashPaymentType, sequence, dontShowInMakePayment, paymentTypeId, paymentTypeRefId, paymentTypeRefName)

struct OrderPaymentCompanyPaymentTypeTable : sql::Table<OrderPaymentCompanyPaymentTypeTable, OrderPaymentCompanyPaymentTypeTableData> {
    static constexpr const char* kName = "order_payment_company_payment_types";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(0),
        sql::col<&Row::paymentId>("payment_id").primaryKey(1),
        sql::col<&Row::companyPaymentTypeId>("company_payment_type_id"),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::token>("token"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::isCashPaymentType>("is_cash_payment_type"),
        sql::col<&Row::sequence>("sequence"),
        sql::col<&Row::dontShowInMakePayment>("dont_show_in_make_payment"),
        sql::col<&Row::paymentTypeId>("payment_type_id"),
        sql::col<&Row::paymentTypeRefId>("payment_type_ref_id"),
        sql::col<&Row::paymentTypeRefName>("payment_type_ref_name"));
    // Uses both columns because a payment id identifies a payment only within its order. The table
    // name and action repeat what the SQL text says and have to match it.
    static constexpr std::array kConstraints{
        sql::TableConstraint{"foreign key (order_id, payment_id) references order_payments (order_id, payment_id) on delete cascade", "order_payments", sql::FkAction::Cascade}};
};
TOVIX_TABLE_EXTERN(OrderPaymentCompanyPaymentTypeTable);

}  // namespace tovix
