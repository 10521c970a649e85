#include "core/database_sqlite/daos/fiscal_refund_dao.h"

namespace tovix {

void FiscalRefundDao::record(sql::Session& s, const FiscalRefundTableData& row) { FiscalRefundTable::upsert(s, row); }

std::optional<FiscalRefundTableData> FiscalRefundDao::find(sql::Session& s, const QString& orderId) {
    return FiscalRefundTable::selectOne(s, "WHERE \"order_id\" = ?", orderId);
}

void FiscalRefundDao::forget(sql::Session& s, const QString& orderId) { FiscalRefundTable::deleteWhere(s, "\"order_id\" = ?", orderId); }

QList<FiscalRefundTableData> FiscalRefundDao::ofCompany(sql::Session& s, const QString& companyId) {
    return FiscalRefundTable::select(s, "WHERE \"company_id\" = ? ORDER BY \"sent_at_ms\", \"order_id\"", companyId);
}

QSet<QString> FiscalRefundDao::orderIds(sql::Session& s) {
    QSet<QString> out;
    for (const auto& row : FiscalRefundTable::select(s)) out.insert(row.orderId);
    return out;
}

}  // namespace tovix
