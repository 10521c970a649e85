/*
 * Defines the parent row of the debt tables: contact phones, payment ids and transactions
 * reference its id. A debt is therefore stored before its child rows, and deleting it takes them
 * along where foreign keys are enforced. INSERT OR REPLACE also deletes the old row first, so
 * after it the child rows have to be written again. Customer, shop and author names sit in the row
 * itself, so listing debts needs no join for them.
 */
#pragma once

// Money a customer owes, as the server reports it or this till records it. Dates stay the texts
// received; the three _lower columns are written by the store, never by SQL.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ClientDebtTableData {
    QString id;
    QString companyId;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    // SQLite's built-in lower() folds only ASCII letters, so lower('ÄB') gives 'Äb'; a text folded
    // beforehand lets a search match other alphabets too. A write that changes orderNumber has to
    // change this with it, or a search on this column still finds the old number.
    std::optional<QString> orderNumberLower;
    std::optional<QString> externalId;
    // Empty is not 0: in SQL, amount - paid_amount is NULL as soon as either side is NULL, so 100
    // - NULL gives NULL and not 100. A reader has to decide what an empty amount counts as.
    std::optional<double> amount;
    std::optional<double> paidAmount;
    std::optional<QString> comment;
    // Being text, the dates sort character by character, which matches time order only if all
    // values share one layout and one time zone. The same moment written in two ways also makes
    // two rows unequal.
    std::optional<QString> repaymentDate;
    std::optional<QString> createdAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    std::optional<QString> updatedAt;
    std::optional<QString> status;
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerNameLower;
    std::optional<QString> customerFirstName;
    std::optional<QString> customerLastName;
    std::optional<QString> shopId;
    std::optional<QString> shopName;
    std::optional<QString> shopNameLower;
    std::optional<QString> createdById;
    std::optional<QString> createdByName;
    std::optional<QString> createdByFirstName;
    std::optional<QString> createdByLastName;
    bool operator==(const ClientDebtTableData&) const = default;
};
TOVIX_VALUE(ClientDebtTableData, id, companyId, orderId, orderNumber, orderNumberLower, externalId, amount, paidAmount, comment, repaymentDate, createdAt, createdAtTz, repaymentAtTz, updatedAt, status, customerId, customerName, customerNameLower, customerFirstName, customerLastName, shopId, shopName, shopNameLower, createdById, createdByName, createdByFirstName, createdByLastName)

struct ClientDebtTable : sql::Table<ClientDebtTable, ClientDebtTableData> {
    static constexpr const char* kName = "client_debts";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::orderId>("order_id"),
        sql::col<&Row::orderNumber>("order_number"),
        sql::col<&Row::orderNumberLower>("order_number_lower"),
        sql::col<&Row::externalId>("external_id"),
        sql::col<&Row::amount>("amount"),
        sql::col<&Row::paidAmount>("paid_amount"),
        sql::col<&Row::comment>("comment"),
        sql::col<&Row::repaymentDate>("repayment_date"),
        sql::col<&Row::createdAt>("created_at"),
        sql::col<&Row::createdAtTz>("created_at_tz"),
        sql::col<&Row::repaymentAtTz>("repayment_at_tz"),
        sql::col<&Row::updatedAt>("updated_at"),
        sql::col<&Row::status>("status"),
        sql::col<&Row::customerId>("customer_id"),
        sql::col<&Row::customerName>("customer_name"),
        sql::col<&Row::customerNameLower>("customer_name_lower"),
        sql::col<&Row::customerFirstName>("customer_first_name"),
        sql::col<&Row::customerLastName>("customer_last_name"),
        sql::col<&Row::shopId>("shop_id"),
        sql::col<&Row::shopName>("shop_name"),
        sql::col<&Row::shopNameLower>("shop_name_lower"),
        sql::col<&Row::createdById>("created_by_id"),
        sql::col<&Row::createdByName>("created_by_name"),
        sql::col<&Row::createdByFirstName>("created_by_first_name"),
        sql::col<&Row::createdByLastName>("created_by_last_name"));
};
TOVIX_TABLE_EXTERN(ClientDebtTable);
using ClientDebtTableCompanion = sql::Companion<ClientDebtTable>;

}  // namespace tovix
