/*
 * Keeps the shops and their phone numbers, working hours and cash boxes, and reads each shop back
 * with its details attached. Reads take the shop rows first and then the details of all of them,
 * inside one transaction, so a shop never appears with details from another moment. A replace
 * validates the list, checks for repeats, and only then deletes and writes, so a refused list
 * changes nothing. The Task forms run the session forms through the database, and watchAll repeats
 * getAll when one of the four tables changes.
 */
#include "core/database_sqlite/daos/shop_dao.h"

#include "core/database_sqlite/daos/company_store_sql.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include <QSet>

namespace tovix {

namespace {

// One selectIn per detail table covers all the shops, and the details are then matched in memory:
// 3 shops and 20 hours cost 60 comparisons and no further query. The result has one entry per row,
// in the order of `rows`.
QList<ShopSnapshot> withDetails(sql::Session& s, const QList<ShopTableData>& rows) {
    QList<ShopSnapshot> out;
    if (rows.isEmpty()) return out;
    QStringList ids;
    for (const auto& r : rows) ids.push_back(r.id);
    const auto phones = company_store::selectIn<ShopPhoneNumberTable>(s, "shop_id", ids, {});
    const auto hours = company_store::selectIn<ShopWorkingHourTable>(s, "shop_id", ids, {});
    const auto boxes = company_store::selectIn<ShopCashBoxTable>(s, "shop_id", ids, {});
    out.reserve(rows.size());
    for (const auto& r : rows) {
        ShopSnapshot shop{r, {}, {}, {}};
        for (const auto& p : phones) {
            if (p.shopId == r.id) shop.phoneNumbers.push_back(p);
        }
        for (const auto& h : hours) {
            if (h.shopId == r.id) shop.workingHours.push_back(h);
        }
        for (const auto& b : boxes) {
            if (b.shopId == r.id) shop.cashBoxes.push_back(b);
        }
        out.push_back(std::move(shop));
    }
    return out;
}

template <class Rows>
bool allBelongTo(const Rows& rows, const QString& shopId) {
    for (const auto& r : rows) {
        if (r.shopId != shopId) return false;
    }
    return true;
}

}  // namespace

std::optional<ShopSnapshot> ShopDao::get(sql::Session& s, const QString& id) {
    return s.transaction([&](sql::Session& tx) -> std::optional<ShopSnapshot> {
        const auto row = ShopTable::selectOne(tx, "WHERE \"id\" = ?", id);
        if (!row) return std::nullopt;
        // One row in gives one shop out, so front() has an element.
        return withDetails(tx, {*row}).front();
    });
}

QList<ShopSnapshot> ShopDao::getAll(sql::Session& s) {
    return s.transaction([](sql::Session& tx) { return withDetails(tx, ShopTable::select(tx)); });
}

// Checks each shop by itself; a repeated id passes here and is caught in replaceAll.
void ShopDao::validate(const QList<ShopSnapshot>& shops) {
    for (const auto& shop : shops) {
        if (shop.shop.id.isEmpty() || shop.shop.companyId.isEmpty()) throw StateError("shop snapshot has no shop or company id");
        if (!allBelongTo(shop.phoneNumbers, shop.shop.id) || !allBelongTo(shop.workingHours, shop.shop.id) ||
            !allBelongTo(shop.cashBoxes, shop.shop.id)) {
            throw StateError("shop detail belongs to a different shop");
        }
    }
}

void ShopDao::replaceAll(sql::Session& s, const QList<ShopSnapshot>& shops) {
    validate(shops);
    s.transaction([&](sql::Session& tx) {
        QStringList ids;
        QSet<QString> seen;
        for (const auto& shop : shops) {
            // Thrown before the first delete: with ids a, b, a the third stops the replace while
            // the tables are still untouched.
            if (seen.contains(shop.shop.id)) throw StateError("duplicate shop id");
            seen.insert(shop.shop.id);
            ids.push_back(shop.shop.id);
        }
        // Details are not merged: all go, and the given ones are inserted below, so a phone number
        // left out of a snapshot disappears.
        ShopPhoneNumberTable::deleteAll(tx);
        ShopWorkingHourTable::deleteAll(tx);
        ShopCashBoxTable::deleteAll(tx);
        // An empty list is a valid replace and removes every shop.
        if (ids.isEmpty()) {
            ShopTable::deleteAll(tx);
        } else {
            // Deletes only the shops not given, so the others keep their rows for the upsert
            // below: with a, b, c stored and b, d given, a and c go, b is updated and d is added.
            auto stmt = tx.prepare("DELETE FROM \"shops\" WHERE NOT (" + sqlInList("id", ids.size()) + ")");
            int i = 1;
            for (const auto& id : ids) stmt->bind(i++, id);
            stmt->run();
            // The DELETE is written by hand and not through ShopTable, so the write is noted by
            // hand too.
            tx.noteWrite(ShopTable::kName, true);
        }
        // All shop rows go in before any detail, so no detail is inserted ahead of its shop.
        for (const auto& shop : shops) company_store::upsertKeepingStored<ShopTable>(tx, shop.shop);
        for (const auto& shop : shops) ShopPhoneNumberTable::insertAll(tx, shop.phoneNumbers);
        for (const auto& shop : shops) ShopWorkingHourTable::insertAll(tx, shop.workingHours);
        for (const auto& shop : shops) ShopCashBoxTable::insertAll(tx, shop.cashBoxes);
    });
}

QCoro::Task<std::optional<ShopSnapshot>> ShopDao::get(std::optional<QString> id) {
    if (!id) co_return std::nullopt;
    auto body = [id = *id](sql::Session& s) { return get(s, id); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QList<ShopSnapshot>> ShopDao::getAll() {
    auto body = [](sql::Session& s) { return getAll(s); };
    co_return co_await db_.run(std::move(body));
}

QStringList ShopDao::getIds(sql::Session& s) {
    QStringList ids;
    auto stmt = s.prepare("SELECT \"id\" FROM \"shops\" ORDER BY rowid");
    while (stmt->step()) ids.push_back(stmt->text(0));
    return ids;
}

QCoro::Task<QStringList> ShopDao::getIds() {
    auto body = [](sql::Session& s) { return getIds(s); };
    co_return co_await db_.run(std::move(body));
}

Stream<QList<ShopSnapshot>> ShopDao::watchAll() {
    // The reader holds the database pointer and not `this`, so it is the database, not this DAO,
    // that has to outlive it.
    TovixSqliteDatabase* db = &db_;
    // The detail tables are listed beside the shops because the snapshot contains them; a table
    // left out would let its changes pass unseen.
    return watchReads<QList<ShopSnapshot>>(
        db_, {QStringLiteral("shops"), QStringLiteral("shop_phone_numbers"), QStringLiteral("shop_working_hours"), QStringLiteral("shop_cash_boxes")},
        [db]() { return db->run([](sql::Session& s) { return getAll(s); }); });
}

QCoro::Task<void> ShopDao::replaceAll(QList<ShopSnapshot> shops) {
    // Refuses a bad list before any database work is queued; the static form validates again
    // because it can be called directly.
    validate(shops);
    auto body = [shops](sql::Session& s) { replaceAll(s, shops); };
    co_await db_.run(std::move(body));
}

}  // namespace tovix
