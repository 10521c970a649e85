/*
 * Keeps one company's settings row together with its discount rows. A snapshot is checked and its
 * repeated discounts dropped before a single transaction writes both tables, and a read collects
 * both within one transaction as well. The task methods hand the session functions to the
 * database's run(), while the watch repeats the read on changes to either table.
 */
#include "core/database_sqlite/daos/product_settings_dao.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/sql_errors.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"

namespace tovix {

ProductSettingsSnapshot ProductSettingsDao::checked(const ProductSettingsSnapshot& snapshot) {
    const QString& companyId = snapshot.settings.companyId;
    if (companyId.isEmpty()) throw StateError("product settings have no company id");
    for (const auto& d : snapshot.discounts) {
        if (d.companyId != companyId) throw StateError("quick discount belongs to a different company");
    }
    // Discounts with ids a, b, a come out as a, b, and the size difference of 1 is what gets
    // logged.
    ProductSettingsSnapshot out{snapshot.settings, keepFirstPerKey(snapshot.discounts, [](const ProductSettingDiscountTableData& d) {
                                    return std::optional<QString>(d.id);
                                })};
    // A repeated id would fail the insert on the key and block every later settings write.
    if (out.discounts.size() != snapshot.discounts.size()) {
        Log::w(QStringLiteral("product settings: %1 repeated quick discount id(s) dropped, the first entry of each kept")
                   .arg(snapshot.discounts.size() - out.discounts.size()));
    }
    return out;
}

std::optional<ProductSettingsSnapshot> ProductSettingsDao::get(sql::Session& s, const QString& companyId) {
    // Both selects share one transaction, so a write landing between them cannot pair old settings
    // with new discounts.
    return s.transaction([&companyId](sql::Session& tx) -> std::optional<ProductSettingsSnapshot> {
        auto settings = ProductSettingsTable::selectOne(tx, "WHERE \"company_id\" = ?", companyId);
        if (!settings) return std::nullopt;
        return ProductSettingsSnapshot{*settings,
                                       ProductSettingDiscountTable::select(tx, "WHERE \"company_id\" = ? ORDER BY \"sequence\"", companyId)};
    });
}

namespace {

// Expects a snapshot that has been through checked(), as both replace() overloads ensure. A
// failure at any step rolls back the deletions too.
void write(sql::Session& s, const ProductSettingsSnapshot& snapshot) {
    const QString& companyId = snapshot.settings.companyId;
    s.transaction([&](sql::Session& tx) {
        ProductSettingsTable::deleteWhere(tx, "\"company_id\" <> ?", companyId);
        // Clears the company's discounts before the insert, so those absent from the snapshot
        // disappear and a kept id does not collide with its stored row.
        ProductSettingDiscountTable::deleteWhere(tx, "\"company_id\" = ?", companyId);
        // Updated in place, so nothing cascades.
        ProductSettingsTable::upsert(tx, snapshot.settings);
        ProductSettingDiscountTable::insertAll(tx, snapshot.discounts);
    });
}

}  // namespace

void ProductSettingsDao::replace(sql::Session& s, const ProductSettingsSnapshot& snapshot) { write(s, checked(snapshot)); }

void ProductSettingsDao::clear(sql::Session& s) { ProductSettingsTable::deleteAll(s); }

QCoro::Task<std::optional<ProductSettingsSnapshot>> ProductSettingsDao::get(QString companyId) {
    // The one-argument call inside the coroutine's lambda picks the static overload, so the DAO
    // itself is not captured.
    auto body = [companyId](sql::Session& s) { return get(s, companyId); };
    auto reading = db_.run(std::move(body));
    co_return co_await std::move(reading);
}

Stream<std::optional<ProductSettingsSnapshot>> ProductSettingsDao::watch(QString companyId) {
    // Captures the database pointer and not the DAO, so later reads do not depend on this object;
    // the database must outlive them.
    TovixSqliteDatabase* db = &db_;
    std::function<QCoro::Task<std::optional<ProductSettingsSnapshot>>()> read = [db, companyId]() {
        return db->run([companyId](sql::Session& s) { return get(s, companyId); });
    };
    return watchReads<std::optional<ProductSettingsSnapshot>>(
        db_, {QString::fromLatin1(ProductSettingsTable::kName), QString::fromLatin1(ProductSettingDiscountTable::kName)}, read);
}

// A failed check is thrown inside the coroutine, so it reaches the caller on awaiting the task.
QCoro::Task<void> ProductSettingsDao::replace(ProductSettingsSnapshot snapshot) {
    // The state errors come before any database work, on the caller's side.
    auto body = [kept = checked(snapshot)](sql::Session& s) { write(s, kept); };
    auto writing = db_.run(std::move(body));
    co_await std::move(writing);
}

QCoro::Task<void> ProductSettingsDao::clear() {
    auto body = [](sql::Session& s) { clear(s); };
    auto clearing = db_.run(std::move(body));
    co_await std::move(clearing);
}

}  // namespace tovix
