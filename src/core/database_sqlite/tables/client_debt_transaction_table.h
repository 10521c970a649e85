/*
 * Records the transactions as child rows of client_debts, keyed by debt and then by transaction. A
 * transaction's payments and customer phones sit in tables of their own, which carry the same two
 * ids but reference only the debt. Deleting a debt thus clears all three tables of its rows, where
 * foreign keys are enforced, while removing one transaction means deleting its rows in the other
 * two as well.
 */
#pragma once

// Transactions of a debt, such as repayments; a NULL transaction_id never collides with another.

#include "core/database_sqlite/table.h"

namespace tovix {

struct ClientDebtTransactionTableData {
    QString debtId;
    // Saving a transaction without an id twice leaves two rows ("d1", NULL) instead of replacing
    // the first. Finding such rows takes IS NULL, because a comparison with = never matches NULL.
    std::optional<QString> transactionId;
    // Separate from debtId, which is the key and the foreign key; nothing here makes the two
    // agree, so joins to the debt go through debtId.
    std::optional<QString> transactionDebtId;
    std::optional<QString> externalId;
    std::optional<QString> comment;
    std::optional<QString> createdAt;
    std::optional<double> amount;
    std::optional<QString> sourceType;
    // Not a foreign key: the database does not check that the source exists, and deleting the
    // source leaves this id in place.
    std::optional<QString> sourceId;
    std::optional<QString> cashboxId;
    std::optional<QString> shopId;
    std::optional<QString> shopName;
    std::optional<QString> createdById;
    std::optional<QString> createdByName;
    std::optional<QString> createdByFirstName;
    std::optional<QString> createdByLastName;
    std::optional<QString> customerId;
    // Stored with the transaction, so a later change of the customer's name elsewhere does not
    // reach this row by itself.
    std::optional<QString> customerName;
    std::optional<QString> customerType;
    std::optional<QString> customerFirstName;
    std::optional<QString> customerLastName;
    bool operator==(const ClientDebtTransactionTableData&) const = default;
};
TOVIX_VALUE(ClientDebtTransactionTableData, debtId, transactionId, transactionDebtId, externalId, comment, createdAt, amount, sourceType, sourceId, cashboxId, shopId, shopName, createdById, createdByName, createdByFirstName, createdByLastName, customerId, customerName, customerType, customerFirstName, customerLastName)

struct ClientDebtTransactionTable : sql::Table<ClientDebtTransactionTable, ClientDebtTransactionTableData> {
    static constexpr const char* kName = "client_debt_transactions";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::debtId>("debt_id").primaryKey(0).references("client_debts", "id", sql::FkAction::Cascade),
        sql::col<&Row::transactionId>("transaction_id").primaryKey(1),
        sql::col<&Row::transactionDebtId>("transaction_debt_id"),
        sql::col<&Row::externalId>("external_id"),
        sql::col<&Row::comment>("comment"),
        sql::col<&Row::createdAt>("created_at"),
        sql::col<&Row::amount>("amount"),
        sql::col<&Row::sourceType>("source_type"),
        sql::col<&Row::sourceId>("source_id"),
        sql::col<&Row::cashboxId>("cashbox_id"),
        sql::col<&Row::shopId>("shop_id"),
        sql::col<&Row::shopName>("shop_name"),
        sql::col<&Row::createdById>("created_by_id"),
        sql::col<&Row::createdByName>("created_by_name"),
        sql::col<&Row::createdByFirstName>("created_by_first_name"),
        sql::col<&Row::createdByLastName>("created_by_last_name"),
        sql::col<&Row::customerId>("customer_id"),
        sql::col<&Row::customerName>("customer_name"),
        sql::col<&Row::customerType>("customer_type"),
        sql::col<&Row::customerFirstName>("customer_first_name"),
        sql::col<&Row::customerLastName>("customer_last_name"));
};
TOVIX_TABLE_EXTERN(ClientDebtTransactionTable);

}  // namespace tovix
