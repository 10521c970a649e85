// The debts list query and the per-customer summary of ClientDebtDao.

#include "core/database_sqlite/daos/client_debt_dao.h"

#include "core/database_sqlite/date_functions.h"
#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/utils/extensions/parse_extensions.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace tovix {

namespace {

// Under a unary plus SQLite cannot use the column's index, so only the most selective of the
// customer, creator and shop indexes is left for the planner.
std::string offIndex(const char* column) {
    // Appended, not added: GCC 12 warns falsely on a literal plus a temporary string.
    std::string out = "+";
    // Only the index choice changes: offIndex("shop_id") gives +"shop_id", which still compares
    // the same stored value.
    out += sql::quoteIdent(column);
    return out;
}

// A null column reads as nullopt, so callers can tell a missing text from an empty one; realAt
// does the same for missing amounts against 0.
std::optional<QString> textAt(const sql::Statement& stmt, int i) { return stmt.isNull(i) ? std::nullopt : std::optional<QString>(stmt.text(i)); }
std::optional<double> realAt(const sql::Statement& stmt, int i) { return stmt.isNull(i) ? std::nullopt : std::optional<double>(stmt.real(i)); }

// The debts list's WHERE. The date readings come last: SQLite reaches them only for rows the
// plain columns kept.
std::string debtFilterSql(const ClientDebtSearchFilter& f) {
    // Every placeholder added below needs its bind at the same place in bindDebtFilter. The amount
    // test is also what lets statsOf read the amount without a null check.
    std::string sql = "\"company_id\" = ? AND \"amount\" IS NOT NULL";
    if (f.searchText) {
        // instr is case-sensitive and knows no wildcards, so the text must already be in the
        // lowered form of these columns, and a % or _ matches only itself. Three placeholders take
        // the same text.
        sql += " AND (instr(\"order_number_lower\", ?) > 0 OR instr(\"shop_name_lower\", ?) > 0 OR instr(\"customer_name_lower\", ?) > 0)";
    }
    if (!f.shopIds.isEmpty()) {
        // The customer outranks the creator and the creator outranks the shop. With all three set,
        // both shop_id and created_by_id carry the plus; with only shops set, shop_id keeps its
        // index.
        sql += " AND " + ((f.customerId || f.createdById) ? offIndex("shop_id") : sql::quoteIdent("shop_id")) + " IN (" +
               sqlPlaceholders(f.shopIds.size()) + ")";
    }
    if (f.customerId) sql += " AND \"customer_id\" = ?";
    if (f.createdById) sql += " AND " + (f.customerId ? offIndex("created_by_id") : sql::quoteIdent("created_by_id")) + " = ?";
    if (f.minAmount) sql += " AND \"amount\" >= ?";
    if (f.maxAmount) sql += " AND \"amount\" <= ?";
    if (!f.paymentTypeIds.isEmpty()) {
        // One payment of a listed type is enough. The IN subquery keeps one row per debt, where a
        // join would repeat a debt with several such payments and inflate the counts.
        sql += " AND \"id\" IN (SELECT \"debt_id\" FROM \"client_debt_transaction_payments\" WHERE \"company_payment_type_id\" IN (" +
               sqlPlaceholders(f.paymentTypeIds.size()) + "))";
    }
    // For an amount of 100, a paid amount of null or 0 is nothingPaid, 40 is partlyPaid, and 100
    // or 120 is fullyPaid. A debt with amount 0 and nothing paid matches both nothingPaid and
    // fullyPaid.
    switch (f.paidState) {
    case ClientDebtPaidState::any: break;
    case ClientDebtPaidState::nothingPaid: sql += " AND coalesce(\"paid_amount\", 0) = 0"; break;
    case ClientDebtPaidState::fullyPaid: sql += " AND coalesce(\"paid_amount\", 0) >= \"amount\""; break;
    case ClientDebtPaidState::partlyPaid: sql += " AND coalesce(\"paid_amount\", 0) <> 0 AND coalesce(\"paid_amount\", 0) < \"amount\""; break;
    case ClientDebtPaidState::overdue:
        // The only paid state with a placeholder, so bindDebtFilter binds nowMs for this one
        // alone. It takes unpaid and partly paid debts alike.
        sql += " AND coalesce(\"paid_amount\", 0) < \"amount\" AND iso_time_at_most(\"repayment_date\", ?)";
        break;
    }
    // The outer id is qualified because a bare "id" inside the subquery would resolve to a column
    // of the inner table first, if it has one.
    if (f.withRepayments) sql += " AND EXISTS (SELECT 1 FROM \"client_debt_transactions\" WHERE \"debt_id\" = \"client_debts\".\"id\")";
    // The range needs both days; one alone is ignored here and in the binding. BETWEEN includes
    // both end days.
    if (f.createdFromDay && f.createdToDay) sql += " AND iso_day(\"created_at\") BETWEEN ? AND ?";
    if (f.shownRepaymentDate) sql += " AND shown_date(\"repayment_date\") = ?";
    return sql;
}

// Binds from 1 in the order of debtFilterSql; the next free index back.
int bindDebtFilter(sql::Statement& stmt, const ClientDebtSearchFilter& f) {
    // With a search text, two shops and a customer, the company takes 1, the text 2 to 4, the
    // shops 5 and 6 and the customer 7. The result is 8, where searchPage goes on with its limit.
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
    // The same condition as in debtFilterSql; binding one day without the other would shift every
    // later value.
    if (f.createdFromDay && f.createdToDay) {
        stmt.bind(i++, *f.createdFromDay);
        stmt.bind(i++, *f.createdToDay);
    }
    if (f.shownRepaymentDate) stmt.bind(i++, *f.shownRepaymentDate);
    return i;
}

// The payments of a debt by type, read alone by the statistics.
constexpr const char* kPaymentSumsIndexSql =
    "CREATE INDEX \"search_index_debt_payment_sums\" ON \"client_debt_transaction_payments\" (\"debt_id\", \"company_payment_type_name\", "
    "\"company_payment_type_id\", \"amount\")";

// Declared ahead because searchStats calls it before its definition.
ClientDebtStatsRecord statsOf(sql::Session& s, const ClientDebtSearchFilter& f);

// The id as last key makes the order total, so consecutive pages neither repeat nor skip a debt
// while the data stays the same. The sort in statsOf repeats this order by hand, so the two must
// change together.
constexpr const char* kNewestDebtFirst = "utc_time_ms(\"created_at\") DESC NULLS LAST, \"created_at\" ASC, \"id\" ASC";

}  // namespace

std::string ClientDebtDao::searchRowsSql(const ClientDebtSearchFilter& f) {
    // searchRows reads these columns by position, so their order is part of the contract between
    // the two.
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
    // One transaction, so the page query and the fallback count see the same state of the table.
    return s.transaction([&](sql::Session& tx) {
        ClientDebtSearchPage out;
        const std::string where = debtFilterSql(f);
        // The page and the count of every match in one pass over the table.
        if (limit > 0) {
            // The window count is taken before LIMIT and OFFSET cut the rows, so each returned row
            // carries the full total. With 45 matches, limit 20 and offset 40, five ids come back
            // and each row says 45; at offset 60 no row comes back and the count query below
            // answers.
            auto stmt = tx.prepare("SELECT \"id\", count(*) OVER () FROM \"client_debts\" WHERE " + where + " ORDER BY " + kNewestDebtFirst +
                                   " LIMIT ? OFFSET ?");
            int i = bindDebtFilter(*stmt, f);
            // SQLite reads a negative limit as no limit at all; the check above keeps such values,
            // and 0, away from here, and they get the count alone.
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

std::string ClientDebtDao::searchStatsSql(const ClientDebtSearchFilter& f) {
    // No ORDER BY, as statsOf sorts the debts itself. It reads these columns by position.
    return "SELECT \"id\", \"amount\", \"paid_amount\", \"customer_id\", \"order_id\", \"repayment_date\", \"created_at\" FROM \"client_debts\" WHERE " +
           debtFilterSql(f);
}

std::string ClientDebtDao::debtPaymentSumsSql() {
    // The index holds all the named columns, and every index entry carries the rowid, so the table
    // itself need not be read. Without the index the same statement still gives the same payments.
    return "SELECT rowid, \"company_payment_type_name\", \"company_payment_type_id\", \"amount\" FROM \"client_debt_transaction_payments\" WHERE "
           "\"debt_id\" = ?";
}

// The matching debts in one pass, then each one's payments from their covering index. The sums
// follow the list's order, newest debt first and a debt's payments in their stored order, so each
// adds up as it does over the list.
ClientDebtStatsRecord ClientDebtDao::searchStats(sql::Session& s, const ClientDebtSearchFilter& f) {
    // One read of the file for every statement, and one state of it.
    return s.transaction([&](sql::Session& tx) { return statsOf(tx, f); });
}

namespace {

// Works in two steps: it reads all matching debts for the counts, then walks them in list order to
// add up amounts and payments. Floating-point sums depend on the order of adding, so a different
// order could change the last digits. The caller must hold the transaction that keeps both reads
// consistent.
ClientDebtStatsRecord statsOf(sql::Session& s, const ClientDebtSearchFilter& f) {
    struct Debt {
        std::optional<qint64> createdMs;
        // Kept optional because a null text sorts before an empty one, as in SQLite's ascending
        // order.
        std::optional<std::string> createdAt;
        std::string id;
        double amount = 0;
        double paid = 0;
    };
    // Used for every row whatever the paid state, so nowMs must be set even when the filter does
    // not ask for overdue debts.
    const IsoTimeAtMost dueBy(f.nowMs);
    std::vector<Debt> debts;
    ClientDebtStatsRecord out;
    {
        // Sets, so a customer with three debts counts once, and so does an order with several
        // unpaid debts.
        std::unordered_set<std::string> customers, unpaidOrders;
        auto stmt = s.prepare(ClientDebtDao::searchStatsSql(f));
        bindDebtFilter(*stmt, f);
        while (stmt->step()) {
            Debt d;
            d.id = std::string(stmt->utf8(0));
            d.amount = stmt->real(1);
            d.paid = stmt->isNull(2) ? 0 : stmt->real(2);
            customers.emplace(stmt->utf8(3));
            // The tallies are independent: a debt with amount 0 and nothing paid adds to the fully
            // paid count and its order to the unpaid ones.
            if (d.paid >= d.amount) ++out.fullyPaidCount;
            // As the not-paid tab: a debt without a paid amount paid nothing.
            if (d.paid == 0) unpaidOrders.emplace(stmt->utf8(4));
            // A missing or unreadable repayment date never makes a debt overdue.
            if (d.paid < d.amount && !stmt->isNull(5) && dueBy(stmt->utf8(5)).value_or(false)) ++out.overdueCount;
            const bool createdKnown = !stmt->isNull(6);
            const std::string_view created = stmt->utf8(6);
            // Copied, since the debts outlive the row the view was read from.
            if (createdKnown) d.createdAt = std::string(created);
            d.createdMs = utcTimeMsOf(created);
            debts.push_back(std::move(d));
        }
        out.customerCount = int(customers.size());
        out.nothingPaidOrderCount = int(unpaidOrders.size());
    }

    // The list's order: the creation time read as UTC newest first, unreadable times last, then
    // the creation text (none first) and the id.
    std::vector<const Debt*> ordered;
    // The pointers lead into debts, which must not grow or move from here on.
    ordered.reserve(debts.size());
    for (const auto& d : debts) ordered.push_back(&d);
    std::sort(ordered.begin(), ordered.end(), [](const Debt* a, const Debt* b) {
        if (a->createdMs.has_value() != b->createdMs.has_value()) return a->createdMs.has_value();
        if (a->createdMs && *a->createdMs != *b->createdMs) return *a->createdMs > *b->createdMs;
        // An empty optional compares less than any text, and std::string compares by bytes, which
        // gives SQLite's null-first, binary text order.
        if (a->createdAt != b->createdAt) return a->createdAt < b->createdAt;
        return a->id < b->id;
    });

    struct Payment {
        qint64 rowid = 0;
        int group = -1;  // the payment type name's; -1 for none
        bool system = false;
        double amount = 0;
    };
    // groupNames and byGroup are parallel, and a payment's group is the position in both.
    // groupOrder lists groups as they first appear in the stored order, which can differ from the
    // order in which the index shows them.
    std::vector<std::string> groupNames;
    std::vector<double> byGroup;
    std::vector<int> groupOrder;
    std::vector<Payment> payments;
    int lastGroup = -1;
    auto stmt = s.prepare(ClientDebtDao::debtPaymentSumsSql());
    for (const Debt* d : ordered) {
        out.totalDebtAmount += d->amount;
        out.totalPaidAmount += d->paid;
        sqlite3_stmt* raw = stmt->handle();
        // A statement that has been stepped must be reset before it takes a new binding. One
        // prepared statement serves all debts this way.
        sqlite3_reset(raw);
        // SQLITE_STATIC makes SQLite keep the pointer without copying the id. That holds because
        // debts stays unchanged and is declared before stmt, so it is destroyed after it.
        sqlite3_bind_text(raw, 1, d->id.data(), int(d->id.size()), SQLITE_STATIC);
        payments.clear();
        while (stmt->step()) {
            Payment p;
            p.rowid = stmt->int64(0);
            const std::string_view name = stmt->utf8(1);
            if (!name.empty()) {
                // Payment types repeat from row to row, and they are few.
                if (lastGroup < 0 || groupNames[std::size_t(lastGroup)] != name) {
                    const auto it = std::find(groupNames.begin(), groupNames.end(), name);
                    lastGroup = int(it - groupNames.begin());
                    if (it == groupNames.end()) {
                        groupNames.emplace_back(name);
                        byGroup.push_back(0);
                    }
                }
                p.group = lastGroup;
            }
            // A payment without a type id counts as a system one, whether or not it has a name;
            // one with a name and no id goes into both sums.
            p.system = stmt->utf8(2).empty();
            p.amount = stmt->isNull(3) ? 0 : stmt->real(3);
            // The index gives a debt's payments by type; their stored order is their rowid's.
            auto at = payments.end();
            while (at != payments.begin() && (at - 1)->rowid > p.rowid) --at;
            // An insertion sort by rowid. If the index gives Cash with rowid 7 and then Transfer
            // with rowid 3, Transfer is placed in front, so its group enters groupOrder first.
            payments.insert(at, p);
        }
        for (const auto& p : payments) {
            if (p.group >= 0) {
                out.namedRepaymentAmount += p.amount;
                double& sum = byGroup[std::size_t(p.group)];
                if (std::find(groupOrder.begin(), groupOrder.end(), p.group) == groupOrder.end()) groupOrder.push_back(p.group);
                sum += p.amount;
            }
            if (p.system) out.systemRepaymentAmount += p.amount;
        }
    }
    // Groups without any payment cannot occur here, as a name is registered only when a payment
    // carries it.
    for (const int g : groupOrder) out.byTypeName.push_back({QString::fromUtf8(groupNames[std::size_t(g)]), byGroup[std::size_t(g)]});
    return out;
}

}  // namespace

void ClientDebtDao::ensureStatsIndex(sql::Session& s) {
    try {
        const auto stored = s.scalar("SELECT \"sql\" FROM sqlite_master WHERE \"type\" = 'index' AND \"name\" = 'search_index_debt_payment_sums'");
        const auto* text = stored ? std::get_if<QString>(&*stored) : nullptr;
        // The stored text is compared whole, so any edit of the constant rebuilds the index.
        // SQLite drops IF NOT EXISTS from the text it stores; with that clause in the constant the
        // two would never match and each call would rebuild.
        if (text && *text == QLatin1String(kPaymentSumsIndexSql)) return;
        // Drop and create commit together, so a failed build leaves the former index in place.
        s.transaction([](sql::Session& tx) {
            tx.exec("DROP INDEX IF EXISTS \"search_index_debt_payment_sums\"");
            tx.exec(kPaymentSumsIndexSql);
        });
    } catch (...) {
        auto error = std::current_exception();
        // An unusable database file is not a fault of the index, so it goes on to the caller
        // instead of being logged away.
        if (sql::describesUnusableDatabaseFile(error)) throw;
        Log::e(QStringLiteral("TovixSqliteDatabase: the debt payments index could not be built, the statistics read the table"), error);
    }
}

ClientDebtCustomerSummaryRecord ClientDebtDao::getCustomerSummary(sql::Session& s, const QString& customerId, const QString& companyId) {
    // Debts without an amount are read too, unlike in the list, and count as 0 below. The
    // transaction keeps the debts and the repayment lookup on one state.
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
            // False when neither time parsed, which makes the two equal and leaves them in id
            // order through the stable sort.
            return a.createdAt.has_value() && !b.createdAt.has_value();
        });
        ClientDebtCustomerSummaryRecord out;
        // Overpaid debts lower the total: 100 with 30 paid and 50 with 60 paid give 70 - 10 = 60.
        for (const auto& d : debts) out.totalActiveDebtAmount += d.amount.value_or(0) - d.paidAmount.value_or(0);
        if (!debts.isEmpty()) out.lastDebtAmount = debts.front().amount.value_or(0);
        // The newest debt with a positive paid amount. Only its transactions are looked at; if it
        // has none, or the one read has no creation time, the date stays unset and no older debt
        // is tried.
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
    // The lambda owns the filter, so nothing refers to the caller's argument when the work runs.
    // The session argument selects the static overload, and the other task versions below work the
    // same way.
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
