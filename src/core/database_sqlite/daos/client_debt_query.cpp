// The debts list query and the per-customer summary of ClientDebtDao.

#include "core/database_sqlite/daos/client_debt_dao.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/utils/extensions/parse_extensions.h"

#include <algorithm>
#include <limits>
#include <map>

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

// The debts list's WHERE. The date readings come last: SQLite reaches them only for rows the
// plain columns kept.
std::string debtFilterSql(const ClientDebtSearchFilter& f) {
    std::string sql = "\"company_id\" = ? AND \"amount\" IS NOT NULL";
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
    switch (f.paidState) {
    case ClientDebtPaidState::any: break;
    case ClientDebtPaidState::nothingPaid: sql += " AND coalesce(\"paid_amount\", 0) = 0"; break;
    case ClientDebtPaidState::fullyPaid: sql += " AND coalesce(\"paid_amount\", 0) >= \"amount\""; break;
    case ClientDebtPaidState::partlyPaid: sql += " AND coalesce(\"paid_amount\", 0) <> 0 AND coalesce(\"paid_amount\", 0) < \"amount\""; break;
    case ClientDebtPaidState::overdue:
        sql += " AND coalesce(\"paid_amount\", 0) < \"amount\" AND iso_time_at_most(\"repayment_date\", ?)";
        break;
    }
    if (f.createdFromDay && f.createdToDay) sql += " AND iso_day(\"created_at\") BETWEEN ? AND ?";
    if (f.shownRepaymentDate) sql += " AND shown_date(\"repayment_date\") = ?";
    return sql;
}

// Binds from 1 in the order of debtFilterSql; the next free index back.
int bindDebtFilter(sql::Statement& stmt, const ClientDebtSearchFilter& f) {
    int i = 1;
    stmt.bind(i++, f.companyId);
    if (f.searchText) {
        for (int k = 0; k < 3; ++k) stmt.bind(i++, *f.searchText);
    }
    for (const auto& shop : f.shopIds) stmt.bind(i++, shop);
    if (f.customerId) stmt.bind(i++, *f.customerId);
    if (f.createdById) stmt.bind(i++, *f.createdById);
    if (f.minAmount) stmt.bind(i++, *f.minAmount);
    if (f.maxAmount) stmt.bind(i++, *f.maxAmount);
    for (const auto& type : f.paymentTypeIds) stmt.bind(i++, type);
    if (f.paidState == ClientDebtPaidState::overdue) stmt.bind(i++, f.nowMs);
    if (f.createdFromDay && f.createdToDay) {
        stmt.bind(i++, *f.createdFromDay);
        stmt.bind(i++, *f.createdToDay);
    }
    if (f.shownRepaymentDate) stmt.bind(i++, *f.shownRepaymentDate);
    return i;
}

constexpr const char* kNewestDebtFirst = "utc_time_ms(\"created_at\") DESC NULLS LAST, \"created_at\" ASC, \"id\" ASC";

}  // namespace

std::string ClientDebtDao::searchRowsSql(const ClientDebtSearchFilter& f) {
    return "SELECT \"id\", \"created_at\", \"repayment_date\", \"amount\", \"paid_amount\" FROM \"client_debts\" WHERE " + debtFilterSql(f) +
           " ORDER BY \"created_at\" ASC, \"id\" ASC";
}

QList<ClientDebtSearchRowRecord> ClientDebtDao::searchRows(sql::Session& s, const ClientDebtSearchFilter& f) {
    auto stmt = s.prepare(searchRowsSql(f));
    bindDebtFilter(*stmt, f);
    QList<ClientDebtSearchRowRecord> rows;
    while (stmt->step()) rows.push_back({stmt->text(0), textAt(*stmt, 1), textAt(*stmt, 2), realAt(*stmt, 3), realAt(*stmt, 4)});
    return rows;
}

ClientDebtSearchPage ClientDebtDao::searchPage(sql::Session& s, const ClientDebtSearchFilter& f, int limit, int offset) {
    return s.transaction([&](sql::Session& tx) {
        ClientDebtSearchPage out;
        const std::string where = debtFilterSql(f);
        // The page and the count of every match in one pass over the table.
        if (limit > 0) {
            auto stmt = tx.prepare("SELECT \"id\", count(*) OVER () FROM \"client_debts\" WHERE " + where + " ORDER BY " + kNewestDebtFirst +
                                   " LIMIT ? OFFSET ?");
            int i = bindDebtFilter(*stmt, f);
            stmt->bind(i++, limit);
            stmt->bind(i++, std::max(offset, 0));
            while (stmt->step()) {
                out.ids.push_back(stmt->text(0));
                out.count = int(stmt->int64(1));
            }
            if (!out.ids.isEmpty()) return out;
        }
        // Past the end no row carries the count.
        auto stmt = tx.prepare("SELECT count(*) FROM \"client_debts\" WHERE " + where);
        bindDebtFilter(*stmt, f);
        if (stmt->step()) out.count = int(stmt->int64(0));
        return out;
    });
}

// One statement: the matching debts once, in list order; their figures in the first row, then
// every payment of their repayments, summed here by payment type name and by whether the type has
// an id (summing them here saves SQLite sorting every payment by its group). A payment's place is
// its debt's position, then its rowid: a debt's repayments and their payments are written
// together in their order, so within a debt rowid order is theirs.
ClientDebtStatsRecord ClientDebtDao::searchStats(sql::Session& s, const ClientDebtSearchFilter& f) {
    const std::string sql =
        "WITH m AS MATERIALIZED (SELECT \"id\", \"amount\", \"paid_amount\", \"customer_id\", \"order_id\", \"repayment_date\", "
        "row_number() OVER (ORDER BY " + std::string(kNewestDebtFirst) + ") AS pos FROM \"client_debts\" WHERE " + debtFilterSql(f) +
        ") SELECT 0, NULL, 0, total(\"amount\"), total(\"paid_amount\"), count(DISTINCT coalesce(\"customer_id\", '')), "
        "count(CASE WHEN coalesce(\"paid_amount\", 0) >= \"amount\" THEN 1 END), "
        "count(DISTINCT CASE WHEN \"paid_amount\" = 0 THEN coalesce(\"order_id\", '') END), "
        "count(CASE WHEN coalesce(\"paid_amount\", 0) < \"amount\" AND iso_time_at_most(\"repayment_date\", ?) THEN 1 END), NULL FROM m "
        "UNION ALL SELECT 1, py.\"company_payment_type_name\", coalesce(py.\"company_payment_type_id\", '') = '', "
        "py.\"amount\", NULL, NULL, NULL, NULL, NULL, m.pos * 549755813888 + py.rowid "
        "FROM m JOIN \"client_debt_transaction_payments\" py ON py.\"debt_id\" = m.\"id\"";
    auto stmt = s.prepare(sql);
    stmt->bind(bindDebtFilter(*stmt, f), f.nowMs);
    ClientDebtStatsRecord out;
    // The groups as GROUP BY name, system would give them: by the name's bytes, then the flag;
    // each sum (NULL amounts left out, as total() does) in the order the join reads the payments.
    struct Group {
        double amount = 0;
        qint64 first = std::numeric_limits<qint64>::max();
    };
    std::map<std::pair<QByteArray, bool>, Group> groups;
    std::pair<QByteArray, bool> lastKey;
    Group* last = nullptr;
    while (stmt->step()) {
        if (stmt->int64(0) == 0) {
            out.totalDebtAmount = stmt->real(3);
            out.totalPaidAmount = stmt->real(4);
            out.customerCount = int(stmt->int64(5));
            out.fullyPaidCount = int(stmt->int64(6));
            out.nothingPaidOrderCount = int(stmt->int64(7));
            out.overdueCount = int(stmt->int64(8));
            continue;
        }
        // Payment types repeat from row to row: the last group is looked up only when the key changes.
        const std::string_view name = stmt->isNull(1) ? std::string_view() : stmt->utf8(1);
        const bool system = stmt->int64(2) != 0;
        if (!last || lastKey.second != system || std::string_view(lastKey.first.constData(), std::size_t(lastKey.first.size())) != name) {
            lastKey = {QByteArray(name.data(), qsizetype(name.size())), system};
            last = &groups[lastKey];
        }
        if (!stmt->isNull(3)) last->amount += stmt->real(3);
        last->first = std::min(last->first, stmt->int64(9));
    }
    struct Named {
        QString name;
        double amount = 0;
        qint64 first = 0;
    };
    QList<Named> named;
    for (const auto& [key, group] : groups) {
        const QString name = QString::fromUtf8(key.first);
        const double amount = group.amount;
        if (key.second) out.systemRepaymentAmount += amount;
        if (name.isEmpty()) continue;
        out.namedRepaymentAmount += amount;
        auto it = std::find_if(named.begin(), named.end(), [&](const Named& n) { return n.name == name; });
        if (it == named.end()) {
            named.push_back({name, amount, group.first});
        } else {
            it->amount += amount;
            it->first = std::min(it->first, group.first);
        }
    }
    std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) { return a.first < b.first; });
    for (const auto& n : named) out.byTypeName.push_back({n.name, n.amount});
    return out;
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

QCoro::Task<ClientDebtSearchPage> ClientDebtDao::searchPage(ClientDebtSearchFilter filter, int limit, int offset) {
    return db_.run([filter = std::move(filter), limit, offset](sql::Session& s) { return searchPage(s, filter, limit, offset); });
}

QCoro::Task<ClientDebtStatsRecord> ClientDebtDao::searchStats(ClientDebtSearchFilter filter) {
    return db_.run([filter = std::move(filter)](sql::Session& s) { return searchStats(s, filter); });
}

QCoro::Task<ClientDebtCustomerSummaryRecord> ClientDebtDao::getCustomerSummary(QString customerId, QString companyId) {
    return db_.run([customerId = std::move(customerId), companyId = std::move(companyId)](sql::Session& s) {
        return getCustomerSummary(s, customerId, companyId);
    });
}

}  // namespace tovix
