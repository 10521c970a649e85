#include "core/database_sqlite/daos/order_rewrite.h"

#include "core/database_sqlite/daos/order_rows.h"
#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/session.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tovix {

namespace {

// What becomes of one table's stored rows of the order.
struct TablePlan {
    std::vector<qint64> deleted;                        // stored rowids
    std::vector<std::pair<qint64, qsizetype>> updated;  // stored rowid, place in the wanted rows
    qsizetype kept = 0;                                 // the wanted rows before this place stay stored
};

template <class T>
using StoredRows = QList<std::pair<qint64, typename T::Row>>;

// The key columns of a row as one text; none when one of them is NULL, as such a row collides
// with no other.
template <class T>
std::optional<std::string> keyOf(const typename T::Row& row) {
    std::string out;
    bool null = false;
    T::forEachColumn([&](const auto& c) {
        using C = std::remove_cvref_t<decltype(c)>;
        if (!c.key || null) return;
        const sql::SqlValue value = C::toValue(row.*C::member);
        std::visit(
            [&](const auto& v) {
                using V = std::remove_cvref_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::nullptr_t>) {
                    null = true;
                } else if constexpr (std::is_same_v<V, qint64>) {
                    out += 'i' + std::to_string(v) + ';';
                } else if constexpr (std::is_same_v<V, double>) {
                    out += 'r';
                    out.append(reinterpret_cast<const char*>(&v), sizeof v);
                } else {
                    const QByteArray bytes = [&] {
                        if constexpr (std::is_same_v<V, QString>) return v.toUtf8();
                        else return v;
                    }();
                    out += 't' + std::to_string(bytes.size()) + ':';
                    out.append(bytes.constData(), std::size_t(bytes.size()));
                }
            },
            value);
    });
    if (null) return std::nullopt;
    return out;
}

// The order's stored rows of a table in the order they are read back.
template <class T>
StoredRows<T> storedRowsOf(sql::Session& tx, const QString& orderId) {
    static const std::string select =
        "SELECT rowid, " + T::columnList() + " FROM " + sql::quoteIdent(T::kName) + " WHERE \"order_id\" = ? ORDER BY rowid";
    auto stmt = tx.prepare(select);
    stmt->bind(1, orderId);
    StoredRows<T> out;
    while (stmt->step()) out.push_back({stmt->int64(0), T::read(*stmt, 1)});
    return out;
}

// Rows come back in rowid order and an inserted row goes after every stored one, so the stored
// rows can stay only for a first run of the wanted ones, in their stored order; the rest of the
// wanted rows are inserted, every stored row left over is deleted. A stored row stays under its
// key (updated in place when it changed) or, with a NULL in its key, when it is equal. False
// when the wanted rows give one key twice.
template <class T>
bool planTable(sql::Session& tx, const QString& orderId, const QList<typename T::Row>& wanted, bool whole, TablePlan& plan) {
    std::vector<std::optional<std::string>> keys;
    keys.reserve(std::size_t(wanted.size()));
    std::unordered_set<std::string> seen;
    for (const auto& row : wanted) {
        keys.push_back(keyOf<T>(row));
        if (keys.back() && !seen.insert(*keys.back()).second) return false;
    }
    const StoredRows<T> stored = storedRowsOf<T>(tx, orderId);
    std::unordered_map<std::string, qsizetype> storedAt;
    std::vector<bool> keyed(std::size_t(stored.size()), false);
    for (qsizetype j = 0; j < stored.size(); ++j) {
        if (auto key = keyOf<T>(stored[j].second)) {
            storedAt.emplace(std::move(*key), j);
            keyed[std::size_t(j)] = true;
        }
    }
    std::vector<bool> stays(std::size_t(stored.size()), false);
    qsizetype next = 0;
    qsizetype i = 0;
    for (; !whole && i < wanted.size(); ++i) {
        qsizetype at = -1;
        if (const auto& key = keys[std::size_t(i)]) {
            const auto it = storedAt.find(*key);
            if (it != storedAt.end() && it->second >= next) at = it->second;
        } else {
            for (qsizetype j = next; j < stored.size() && at < 0; ++j) {
                if (!keyed[std::size_t(j)] && stored[j].second == wanted[i]) at = j;
            }
        }
        if (at < 0) break;
        stays[std::size_t(at)] = true;
        if (!(stored[at].second == wanted[i])) plan.updated.emplace_back(stored[at].first, i);
        next = at + 1;
    }
    plan.kept = i;
    for (qsizetype j = 0; j < stored.size(); ++j) {
        if (!stays[std::size_t(j)]) plan.deleted.push_back(stored[j].first);
    }
    return true;
}

template <class T>
std::vector<std::size_t> allColumns() {
    std::vector<std::size_t> all(T::columnCount());
    std::iota(all.begin(), all.end(), std::size_t(0));
    return all;
}

template <class T>
void deleteRows(sql::Session& tx, const std::vector<qint64>& rowids) {
    if (rowids.empty()) return;
    static const std::string sql = "DELETE FROM " + sql::quoteIdent(T::kName) + " WHERE rowid = ?";
    auto stmt = tx.prepare(sql);
    for (const qint64 rowid : rowids) {
        stmt->bind(1, rowid);
        stmt->run();
        stmt->reset();
    }
}

template <class T>
void writeRows(sql::Session& tx, const QList<typename T::Row>& wanted, const TablePlan& plan) {
    if (!plan.updated.empty()) {
        static const std::string sql = sql::table_detail::updateSql(T::info(), allColumns<T>(), "rowid = ?");
        auto stmt = tx.prepare(sql);
        for (const auto& [rowid, at] : plan.updated) {
            T::bindRow(*stmt, wanted[at]);
            stmt->bind(int(T::columnCount()) + 1, rowid);
            stmt->run();
            stmt->reset();
        }
    }
    if (plan.kept < wanted.size()) T::insertAll(tx, wanted.mid(plan.kept), sql::InsertMode::InsertOrReplace);
}

// The order row as a replacing insert leaves it: last in the table, with the next rowid, its key
// among the columns set so that the search index's update trigger follows it. An order that is
// already the last row has its place and its rowid in the search index: only the columns that
// changed are written, which spares every index of the table and the search text.
void writeOrderRow(sql::Session& tx, const OrderTableData& row, qint64 rowid) {
    static const std::string storedSql = "SELECT " + OrderTable::columnList() + ", rowid = (SELECT max(rowid) FROM " +
                                         sql::quoteIdent(OrderTable::kName) + ") FROM " + sql::quoteIdent(OrderTable::kName) + " WHERE rowid = ?";
    std::optional<OrderTableData> last;
    {
        auto stored = tx.prepare(storedSql);
        stored->bind(1, rowid);
        if (stored->step() && stored->int64(int(OrderTable::columnCount())) == 1) last = OrderTable::read(*stored);
    }
    if (last) {
        const OrderTableData& before = *last;
        std::vector<std::size_t> changed;
        std::size_t index = 0;
        OrderTable::forEachColumn([&](const auto& c) {
            using C = std::remove_cvref_t<decltype(c)>;
            if (!(before.*C::member == row.*C::member)) changed.push_back(index);
            ++index;
        });
        if (changed.empty()) return;
        auto stmt = tx.prepare(sql::table_detail::updateSql(OrderTable::info(), changed, "rowid = ?"));
        int parameter = 1;
        index = 0;
        OrderTable::forEachColumn([&](const auto& c) {
            if (std::find(changed.begin(), changed.end(), index++) != changed.end()) c.bind(*stmt, parameter++, row);
        });
        stmt->bind(parameter, rowid);
        stmt->run();
        return;
    }
    static const std::string sql = [] {
        std::string text = sql::table_detail::updateSql(OrderTable::info(), allColumns<OrderTable>(), "rowid = ?");
        const std::string set = " SET ";
        text.insert(text.find(set) + set.size(), "rowid = (SELECT max(rowid) + 1 FROM " + sql::quoteIdent(OrderTable::kName) + "), ");
        return text;
    }();
    auto stmt = tx.prepare(sql);
    OrderTable::bindRow(*stmt, row);
    stmt->bind(int(OrderTable::columnCount()) + 1, rowid);
    stmt->run();
}

}  // namespace

bool rewriteStoredOrder(sql::Session& tx, const OrderRows& rows) {
    if (rows.orders.size() != 1) return false;
    const OrderTableData& order = rows.orders.front();
    const auto stored = tx.scalar("SELECT rowid FROM " + sql::quoteIdent(OrderTable::kName) + " WHERE \"id\" = ?", order.id);
    if (!stored || !std::holds_alternative<qint64>(*stored)) return false;

    // Parents come before their children in the table order: a parent row deleted takes its
    // children along through the foreign key, so those tables are written again whole.
    std::vector<TablePlan> plans;
    std::set<std::string, std::less<>> whole;
    bool usable = true;
    rows.forEachList([&](auto tag, const auto& list) {
        using T = typename decltype(tag)::Table;
        if constexpr (!std::is_same_v<T, OrderTable>) {
            if (!usable) return;
            TablePlan& plan = plans.emplace_back();
            usable = planTable<T>(tx, order.id, list, whole.contains(T::kName), plan);
            if (plan.deleted.empty()) return;
            for (const auto& child : tx.catalogue().cascadeChildren(T::kName)) whole.insert(child);
        }
    });
    if (!usable) return false;

    std::size_t at = 0;
    rows.forEachList([&](auto tag, const auto&) {
        using T = typename decltype(tag)::Table;
        if constexpr (!std::is_same_v<T, OrderTable>) deleteRows<T>(tx, plans[at++].deleted);
    });
    writeOrderRow(tx, order, std::get<qint64>(*stored));
    at = 0;
    rows.forEachList([&](auto tag, const auto& list) {
        using T = typename decltype(tag)::Table;
        if constexpr (!std::is_same_v<T, OrderTable>) writeRows<T>(tx, list, plans[at++]);
        // The tables a whole rewrite names: all of the order's, and what each written one cascades to.
        tx.noteWrite(T::kName, !list.isEmpty());
    });
    return true;
}

}  // namespace tovix
