/*
 * Stores cash boxes in two tables and hands them out as snapshots, each a box row with its payment
 * rows. Reads select the box rows first and let `withDetails` attach the payments within the same
 * transaction. `replaceAll` checks each snapshot with `validate` before it opens its transaction,
 * then clears and refills both tables. The static overloads work on a given session; the
 * coroutines wrap them for callers elsewhere.
 */
#include "core/database_sqlite/daos/cashbox_dao.h"

#include "core/database_sqlite/daos/company_store_sql.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

using namespace company_store;

namespace {

// One query fetches the payment rows of all the boxes, which are then matched to them in memory.
// The result has one snapshot per given row, in the same order; a box without payment rows gets an
// empty list.
QList<CashboxSnapshot> withDetails(sql::Session& s, const QList<CashboxTableData>& rows) {
    QList<CashboxSnapshot> out;
    if (rows.isEmpty()) return out;
    QStringList ids;
    for (const auto& r : rows) ids.push_back(r.id);
    const auto configuration = selectIn<CashboxPaymentTypeTable>(s, "cashbox_id", ids, {});
    out.reserve(rows.size());
    for (const auto& r : rows) {
        CashboxSnapshot box{r, {}};
        for (const auto& p : configuration) {
            if (p.cashboxId == r.id) box.paymentTypes.push_back(p);
        }
        out.push_back(std::move(box));
    }
    return out;
}

}  // namespace

QList<CashboxSnapshot> CashboxDao::getCashBoxes(sql::Session& s, const std::optional<QString>& shopId) {
    // Both selects share one transaction, so a write cannot fall between reading the boxes and
    // reading their payments.
    return s.transaction([&](sql::Session& tx) {
        return withDetails(tx, shopId ? CashboxTable::select(tx, "WHERE \"shop_id\" = ?", *shopId) : CashboxTable::select(tx));
    });
}

void CashboxDao::validate(const CashboxSnapshot& cashbox) {
    const auto& row = cashbox.cashbox;
    if (row.id.isEmpty() || row.companyId.isEmpty() || row.shopId.isEmpty()) {
        throw StateError("cashbox snapshot has no cashbox, company or shop id");
    }
    // Payments are stored by their own `cashboxId`, so a foreign id would attach the row to
    // another box on the next read.
    for (const auto& p : cashbox.paymentTypes) {
        if (p.cashboxId != row.id) throw StateError("payment configuration belongs to a different cashbox");
    }
}

int CashboxDao::clear(sql::Session& s) { return CashboxTable::deleteAll(s); }

QCoro::Task<std::optional<CashboxSnapshot>> CashboxDao::get(QString id) {
    auto body = [id](sql::Session& s) {
        return s.transaction([&](sql::Session& tx) -> std::optional<CashboxSnapshot> {
            const auto row = CashboxTable::selectOne(tx, "WHERE \"id\" = ?", id);
            if (!row) return std::nullopt;
            // `front` is valid because `withDetails` returns exactly one snapshot for the one row
            // given.
            return withDetails(tx, {*row}).front();
        });
    };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QList<CashboxSnapshot>> CashboxDao::getCashBoxes(std::optional<QString> shopId) {
    auto body = [shopId](sql::Session& s) { return getCashBoxes(s, shopId); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QList<CashboxSnapshot>> CashboxDao::getAll() {
    auto reading = getCashBoxes(std::nullopt);
    co_return co_await std::move(reading);
}

QCoro::Task<void> CashboxDao::replaceAll(QList<CashboxSnapshot> cashboxes) {
    // The entire list is checked first, so a bad last snapshot stops the call before the old rows
    // are deleted.
    for (const auto& c : cashboxes) validate(c);
    auto body = [cashboxes](sql::Session& s) {
        clear(s);
        // All boxes go in before any payment row, because the payment rows refer to them by
        // `cashbox_id`.
        for (const auto& c : cashboxes) CashboxTable::insert(s, c.cashbox);
        for (const auto& c : cashboxes) CashboxPaymentTypeTable::insertAll(s, c.paymentTypes);
    };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<int> CashboxDao::clear() {
    // The call with a session picks the static overload, so the closure needs no `this`.
    auto body = [](sql::Session& s) { return clear(s); };
    co_return co_await db_.run(std::move(body));
}

}  // namespace tovix
