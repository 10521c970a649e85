// The debts list query and the per-customer summary of ClientDebtDao.

#include "core/database_sqlite/daos/client_debt_dao.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/utils/extensions/parse_extensions.h"

#include <algorithm>

namespace tovix {

namespace {

// Under a unary plus SQLite cannot use the column's index, so only the most selective of the
// customer, creator and shop indexes is left for the planner.
std::string offIndex(const char* column) {
    // Appended, not added: GCC 12 warns falsely on a literal plus a temporary string.
    std::string out = "+";
    out += sql::quoteIdent(column);
    return out;
}

std::optional<QString> textAt(const sql::Statement& stmt, int i) { return stmt.isNull(i) ? std::nullopt : std::optional<QString>(stmt.text(i)); }
std::optional<double> realAt(const sql::Statement& stmt, int i) { return stmt.isNull(i) ? std::nullopt : std::optional<double>(stmt.real(i)); }

}  // namespace

std::string ClientDebtDao::searchRowsSql(const ClientDebtSearchFilter& f) {
    std::string sql =
        "SELECT \"id\", \"created_at\", \"repayment_date\", \"amount\", \"paid_amount\" FROM \"client_debts\" WHERE \"company_id\" = ? AND "
        "\"amount\" IS NOT NULL";
    if (f.searchText) {
        sql += " AND (instr(\"order_number_lower\", ?) > 0 OR instr(\"shop_name_lower\", ?) > 0 OR instr(\"customer_name_lower\", ?) > 0)";
    }
    if (!f.shopIds.isEmpty()) {
        sql += " AND " + ((f.customerId || f.createdById) ? offIndex("shop_id") : sql::quoteIdent("shop_id")) + " IN (" +
               sqlPlaceholders(f.shopIds.size()) + ")";
    }
    if (f.customerId) sql += " AND \"customer_id\" = ?";
    if (f.createdById) sql += " AND " + (f.customerId ? offIndex("created_by_id") : sql::quoteIdent("created_by_id")) + " = ?";
    if (f.minAmount) sql += " AND \"amount\" >= ?";
    if (f.maxAmount) sql += " AND \"amount\" <= ?";
    if (!f.paymentTypeIds.isEmpty()) {
        sql += " AND \"id\" IN (SELECT \"debt_id\" FROM \"client_debt_transaction_payments\" WHERE \"company_payment_type_id\" IN (" +
               sqlPlaceholders(f.paymentTypeIds.size()) + "))";
    }
    sql += " ORDER BY \"created_at\" ASC, \"id\" ASC";
    return sql;
}

QList<ClientDebtSearchRowRecord> ClientDebtDao::searchRows(sql::Session& s, const ClientDebtSearchFilter& f) {
    auto stmt = s.prepare(searchRowsSql(f));
    int i = 1;
    stmt->bind(i++, f.companyId);
    if (f.searchText) {
        for (int k = 0; k < 3; ++k) stmt->bind(i++, *f.searchText);
    }
    for (const auto& shop : f.shopIds) stmt->bind(i++, shop);
    if (f.customerId) stmt->bind(i++, *f.customerId);
    if (f.createdById) stmt->bind(i++, *f.createdById);
    if (f.minAmount) stmt->bind(i++, *f.minAmount);
    if (f.maxAmount) stmt->bind(i++, *f.maxAmount);
    for (const auto& type : f.paymentTypeIds) stmt->bind(i++, type);
    QList<ClientDebtSearchRowRecord> rows;
    while (stmt->step()) rows.push_back({stmt->text(0), textAt(*stmt, 1), textAt(*stmt, 2), realAt(*stmt, 3), realAt(*stmt, 4)});
    return rows;
}

ClientDebtCustomerSummaryRecord ClientDebtDao::getCustomerSummary(sql::Session& s, const QString& customerId, const QString& companyId) {
    return s.transaction([&](sql::Session& tx) {
        struct Debt {
            QString id;
            std::optional<QDateTime> createdAt;
            std::optional<double> amount;
            std::optional<double> paidAmount;
        };
        QList<Debt> debts;
        {
            auto stmt = tx.prepare("SELECT \"id\", \"created_at\", \"amount\", \"paid_amount\" FROM \"client_debts\" WHERE \"customer_id\" = ? AND "
                                   "\"company_id\" = ? ORDER BY \"id\" ASC");
            stmt->bindAll(customerId, companyId);
            while (stmt->step()) debts.push_back({stmt->text(0), parseDateTimeUtc(textAt(*stmt, 1)), realAt(*stmt, 2), realAt(*stmt, 3)});
        }
        // Newest first; a time that does not parse sorts after every parsed one, ties keep id order.
        std::stable_sort(debts.begin(), debts.end(), [](const Debt& a, const Debt& b) {
            if (a.createdAt && b.createdAt) return *a.createdAt > *b.createdAt;
            return a.createdAt.has_value() && !b.createdAt.has_value();
        });
        ClientDebtCustomerSummaryRecord out;
        for (const auto& d : debts) out.totalActiveDebtAmount += d.amount.value_or(0) - d.paidAmount.value_or(0);
        if (!debts.isEmpty()) out.lastDebtAmount = debts.front().amount.value_or(0);
        const auto repaid = std::find_if(debts.begin(), debts.end(), [](const Debt& d) { return d.paidAmount && *d.paidAmount > 0; });
        if (repaid != debts.end()) {
            auto stmt = tx.prepare("SELECT \"created_at\" FROM \"client_debt_transactions\" WHERE \"debt_id\" = ? ORDER BY rowid ASC LIMIT 1");
            stmt->bindAll(repaid->id);
            if (stmt->step() && !stmt->isNull(0)) out.lastRepaymentDate = stmt->text(0);
        }
        return out;
    });
}

QCoro::Task<QList<ClientDebtSearchRowRecord>> ClientDebtDao::searchRows(ClientDebtSearchFilter filter) {
    return db_.run([filter = std::move(filter)](sql::Session& s) { return searchRows(s, filter); });
}

QCoro::Task<ClientDebtCustomerSummaryRecord> ClientDebtDao::getCustomerSummary(QString customerId, QString companyId) {
    return db_.run([customerId = std::move(customerId), companyId = std::move(companyId)](sql::Session& s) {
        return getCustomerSummary(s, customerId, companyId);
    });
}

}  // namespace tovix
