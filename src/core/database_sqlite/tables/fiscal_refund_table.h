#pragma once

// Returns whose refund went to the fiscal service, each written before the request leaves with
// what its local write needs. A till stopped before that write finds the row at its next start and
// completes the return, so a refund the fiscal service may have registered is never left without
// its return, nor issued a second time. The row goes with the return's local write when that
// write has the fiscal service's answer; without it (the answer was lost) the row stays, marked
// written, and says that the return's fiscal data were never received. No foreign key: a row may
// outlive its order.

#include "core/database_sqlite/table.h"

namespace tovix {

struct FiscalRefundTableData {
    QString orderId;
    QString companyId;
    QString requestJson;  // the local write of the return
    qint64 sentAtMs = 0;
    std::optional<qint64> writtenAtMs;  // the return written without the fiscal answer
    bool operator==(const FiscalRefundTableData&) const = default;
};
TOVIX_VALUE(FiscalRefundTableData, orderId, companyId, requestJson, sentAtMs, writtenAtMs)

struct FiscalRefundTable : sql::Table<FiscalRefundTable, FiscalRefundTableData> {
    static constexpr const char* kName = "fiscal_refunds";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::orderId>("order_id").primaryKey(),
        sql::col<&Row::companyId>("company_id"),
        sql::col<&Row::requestJson>("request_json").withDefault("'{}'"),
        sql::col<&Row::sentAtMs>("sent_at_ms"),
        sql::col<&Row::writtenAtMs>("written_at_ms"));
};
TOVIX_TABLE_EXTERN(FiscalRefundTable);
using FiscalRefundTableCompanion = sql::Companion<FiscalRefundTable>;

}  // namespace tovix
