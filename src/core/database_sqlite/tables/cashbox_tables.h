/*
 * Declares two SQLite tables, each as a plain row struct plus a table type that maps every field
 * to its column. The rows depend on one another in a chain: the company comes first, then its cash
 * box, then the box's payment types. Where foreign keys are enforced, deleting a company removes
 * its boxes, and that in turn removes their payment types.
 */
#pragma once

// Cash boxes and each box's own payment-type switches. The payment types reference
// cashboxes (id), which the unique index cashbox_id makes a parent key.

#include "core/database_sqlite/table.h"

namespace tovix {

struct CashboxTableData {
    QString id;
    QString companyId;
    QString shopId;
    std::optional<QString> name;
    // A plain column with no foreign key: nothing here checks it against the stored cheques, and
    // deleting a cheque leaves the value as it was.
    std::optional<QString> chequeId;
    std::optional<qint64> ePos;
    // Empty is not the same as false: the comparison below treats the two as unequal.
    std::optional<bool> localPaymentTypes;
    bool operator==(const CashboxTableData&) const = default;
};
TOVIX_VALUE(CashboxTableData, id, companyId, shopId, name, chequeId, ePos, localPaymentTypes)

struct CashboxTable : sql::Table<CashboxTable, CashboxTableData> {
    static constexpr const char* kName = "cashboxes";
    // The key spans three columns, so by itself it would accept both ("b1", "A", "s1") and ("b1",
    // "A", "s2"); the unique index on id alone is what refuses the second.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::companyId>("company_id").primaryKey().references("company", "id", sql::FkAction::Cascade),
        sql::col<&Row::shopId>("shop_id").primaryKey(),
        sql::col<&Row::name>("name"),
        sql::col<&Row::chequeId>("cheque_id"),
        sql::col<&Row::ePos>("e_pos"),
        sql::col<&Row::localPaymentTypes>("local_payment_types"));
};
TOVIX_TABLE_EXTERN(CashboxTable);

struct CashboxPaymentTypeTableData {
    QString cashboxId;
    std::optional<QString> id;
    std::optional<bool> isActive;
    std::optional<QString> companyPaymentTypeId;
    std::optional<QString> companyId;
    std::optional<QString> paymentTypeId;
    std::optional<QString> paymentTypeName;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
    bool operator==(const CashboxPaymentTypeTableData&) const = default;
};
TOVIX_VALUE(CashboxPaymentTypeTableData, cashboxId, id, isActive, companyPaymentTypeId, companyId, paymentTypeId, paymentTypeName, token, name, isCashPaymentType, sequence, dontShowInMakePayment)

struct CashboxPaymentTypeTable : sql::Table<CashboxPaymentTypeTable, CashboxPaymentTypeTableData> {
    static constexpr const char* kName = "cashbox_payment_types";
    // Two of the three key columns can be empty, and SQLite treats NULLs in such a key as
    // distinct: two rows ("b1", NULL, NULL) can both be stored, while two rows ("b1", "p1", "t1")
    // conflict.
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::cashboxId>("cashbox_id").primaryKey().references("cashboxes", "id", sql::FkAction::Cascade),
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::isActive>("is_active"),
        sql::col<&Row::companyPaymentTypeId>("company_payment_type_id").primaryKey(),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::paymentTypeId>("payment_type_id"),
        sql::col<&Row::paymentTypeName>("payment_type_name"),
        sql::col<&Row::token>("token"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::isCashPaymentType>("is_cash_payment_type"),
        sql::col<&Row::sequence>("sequence"),
        sql::col<&Row::dontShowInMakePayment>("dont_show_in_make_payment"));
};
TOVIX_TABLE_EXTERN(CashboxPaymentTypeTable);

}  // namespace tovix
