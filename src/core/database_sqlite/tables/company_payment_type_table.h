/*
 * Maps the company_payment_types table, tying each member of a plain row struct to its SQL column.
 * A row is identified by its own id, not by payment_type_id, so one payment type may appear in
 * several rows.
 */
#pragma once

// The payment types the company offers at its tills.

#include "core/database_sqlite/table.h"

namespace tovix {

struct CompanyPaymentTypeTableData {
    QString id;
    std::optional<QString> companyId;
    std::optional<QString> paymentTypeId;
    std::optional<QString> paymentTypeName;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    // May be NULL, and SQLite sorts NULL before any number, so an ascending ORDER BY puts rows
    // without a sequence first.
    std::optional<qint64> sequence;
    // The sense is inverted: true hides the type. An if on the optional itself tests only that a
    // value is present, so a stored false would pass; read the value inside.
    std::optional<bool> dontShowInMakePayment;
    std::optional<bool> isEditable;
    bool operator==(const CompanyPaymentTypeTableData&) const = default;
};
TOVIX_VALUE(CompanyPaymentTypeTableData, id, companyId, paymentTypeId, paymentTypeName, token, name, isCashPaymentType, sequence, dontShowInMakePayment, isEditable)

struct CompanyPaymentTypeTable : sql::Table<CompanyPaymentTypeTable, CompanyPaymentTypeTableData> {
    static constexpr const char* kName = "company_payment_types";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::paymentTypeId>("payment_type_id"),
        sql::col<&Row::paymentTypeName>("payment_type_name"),
        sql::col<&Row::token>("token"),
        sql::col<&Row::name>("name"),
        sql::col<&Row::isCashPaymentType>("is_cash_payment_type"),
        sql::col<&Row::sequence>("sequence"),
        sql::col<&Row::dontShowInMakePayment>("dont_show_in_make_payment"),
        sql::col<&Row::isEditable>("is_editable"));
};
TOVIX_TABLE_EXTERN(CompanyPaymentTypeTable);
using CompanyPaymentTypeTableCompanion = sql::Companion<CompanyPaymentTypeTable>;

}  // namespace tovix
