#pragma once

// Debt payments, bulk repayments and debt edits sent to the server, each written before its
// request leaves: a request whose answer never came may still have been applied, and a till
// killed meanwhile finds it here at its next start. A row stays for a while after its outcome is
// known, so a confirmation found in the background can still be shown once. No foreign key: a
// row outlives the debts it names.

#include "core/database_sqlite/table.h"

namespace tovix {

struct PendingDebtPaymentTableData {
    QString id;
    QString companyId;
    QString kind;  // "payment", "bulkRepayment" or "edit"
    std::optional<QString> debtId;
    std::optional<QString> customerId;
    double amount = 0;
    QString partsJson;  // the split by payment type
    QString knownJson;  // the debts as the till knew them
    std::optional<double> knownActiveTotal;
    std::optional<QString> editJson;
    QString userId;
    qint64 sentAtMs = 0;
    QString state;  // "pending" until the outcome is known
    std::optional<qint64> settledAtMs;
    bool noticeShown = true;
    bool operator==(const PendingDebtPaymentTableData&) const = default;
};
TOVIX_VALUE(PendingDebtPaymentTableData, id, companyId, kind, debtId, customerId, amount, partsJson, knownJson, knownActiveTotal, editJson,
            userId, sentAtMs, state, settledAtMs, noticeShown)

struct PendingDebtPaymentTable : sql::Table<PendingDebtPaymentTable, PendingDebtPaymentTableData> {
    static constexpr const char* kName = "pending_debt_payments";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::id>("id").primaryKey(),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::kind>("kind"),
        sql::col<&Row::debtId>("debt_id"),
        sql::col<&Row::customerId>("customer_id"),
        sql::col<&Row::amount>("amount").withDefault("0"),
        sql::col<&Row::partsJson>("parts_json").withDefault("'[]'"),
        sql::col<&Row::knownJson>("known_json").withDefault("'[]'"),
        sql::col<&Row::knownActiveTotal>("known_active_total"),
        sql::col<&Row::editJson>("edit_json"),
        sql::col<&Row::userId>("user_id"),
        sql::col<&Row::sentAtMs>("sent_at_ms"),
        sql::col<&Row::state>("state").withDefault("'pending'"),
        sql::col<&Row::settledAtMs>("settled_at_ms"),
        sql::col<&Row::noticeShown>("notice_shown").withDefault("1"));
};
TOVIX_TABLE_EXTERN(PendingDebtPaymentTable);
using PendingDebtPaymentTableCompanion = sql::Companion<PendingDebtPaymentTable>;

}  // namespace tovix
