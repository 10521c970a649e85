/*
 * Keeps a row per sent refund, whose `written_at_ms` tells its state: null while the return is
 * still to be written, a time once it was written without an answer. `forget` removes the row in
 * either state.
 */
#include "core/database_sqlite/daos/fiscal_refund_dao.h"

namespace tovix {

void FiscalRefundDao::record(sql::Session& s, const FiscalRefundTableData& row) { FiscalRefundTable::upsert(s, row); }

std::optional<FiscalRefundTableData> FiscalRefundDao::find(sql::Session& s, const QString& orderId) {
    return FiscalRefundTable::selectOne(s, "WHERE \"order_id\" = ?", orderId);
}

void FiscalRefundDao::forget(sql::Session& s, const QString& orderId) { FiscalRefundTable::deleteWhere(s, "\"order_id\" = ?", orderId); }

void FiscalRefundDao::markWrittenWithoutAnswer(sql::Session& s, const QString& orderId, qint64 atMs) {
    // The null check keeps the first time: after a mark at 100, a call with 200 changes no row.
    s.execute("UPDATE \"fiscal_refunds\" SET \"written_at_ms\" = ? WHERE \"order_id\" = ? AND \"written_at_ms\" IS NULL", atMs, orderId);
    s.noteWrite(FiscalRefundTable::kName);
}

QList<FiscalRefundTableData> FiscalRefundDao::ofCompany(sql::Session& s, const QString& companyId) {
    // `order_id` settles the order of rows sent in the same millisecond.
    return FiscalRefundTable::select(s, "WHERE \"company_id\" = ? AND \"written_at_ms\" IS NULL ORDER BY \"sent_at_ms\", \"order_id\"", companyId);
}

QSet<QString> FiscalRefundDao::withoutFiscalAnswer(sql::Session& s, const QStringList& orderIds) {
    QSet<QString> out;
    if (orderIds.isEmpty()) return out;
    // Matching in memory binds no ids, so a long list can't exceed SQLite's limit on bound values.
    const QSet<QString> wanted(orderIds.begin(), orderIds.end());
    // Few rows: the refunds whose answer was lost.
    for (const auto& row : FiscalRefundTable::select(s, "WHERE \"written_at_ms\" IS NOT NULL")) {
        if (wanted.contains(row.orderId)) out.insert(row.orderId);
    }
    return out;
}

QSet<QString> FiscalRefundDao::orderIds(sql::Session& s) {
    QSet<QString> out;
    for (const auto& row : FiscalRefundTable::select(s)) out.insert(row.orderId);
    return out;
}

}  // namespace tovix
