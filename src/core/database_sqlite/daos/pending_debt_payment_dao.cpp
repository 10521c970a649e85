/*
 * Follows a debt payment from its pending row through its outcome to its removal; after the
 * insert, the pending state helps decide in each statement what may change, be listed or go.
 */
#include "core/database_sqlite/daos/pending_debt_payment_dao.h"

namespace tovix {

void PendingDebtPaymentDao::insert(sql::Session& s, const PendingDebtPaymentTableData& row) {
    PendingDebtPaymentTable::insert(s, row);
}

bool PendingDebtPaymentDao::settle(sql::Session& s, const QString& id, const QString& state, qint64 atMs, bool noticeShown) {
    PendingDebtPaymentTableCompanion c;
    c.set(&PendingDebtPaymentTableData::state, state);
    c.set(&PendingDebtPaymentTableData::settledAtMs, std::optional<qint64>(atMs));
    c.set(&PendingDebtPaymentTableData::noticeShown, noticeShown);
    // A row settled with one outcome matches neither state when another is given, so the call
    // changes nothing and answers false.
    return PendingDebtPaymentTable::update(s, c, "\"id\" = ? AND (\"state\" = ? OR \"state\" = ?)", id, kPending, state) > 0;
}

QList<PendingDebtPaymentTableData> PendingDebtPaymentDao::unsettledOrUnseen(sql::Session& s, const QString& companyId) {
    // The brackets keep the OR within the company; without them another company's unseen notices
    // would match too.
    return PendingDebtPaymentTable::select(s, "WHERE \"company_id\" = ? AND (\"state\" = ? OR \"notice_shown\" = 0) ORDER BY \"sent_at_ms\", \"id\"",
                                           companyId, kPending);
}

int PendingDebtPaymentDao::pruneSettledBefore(sql::Session& s, qint64 beforeMs) {
    // A row settled exactly at `beforeMs` stays, as does one whose settled time is NULL.
    return PendingDebtPaymentTable::deleteWhere(s, "\"state\" <> ? AND \"settled_at_ms\" < ?", kPending, beforeMs);
}

}  // namespace tovix
