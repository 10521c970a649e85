/*
 * Reads and writes one settings row, the one with the id "default". The getters load that whole
 * row through `row` and `readRow` and pick one field, so a missing row is handled in a single
 * place, and the locale stream goes the same way. The setters meet in `writeOwnColumn`, which
 * fills a companion with the id and one column and hands it to `upsert`.
 */
#include "core/database_sqlite/daos/app_settings_dao.h"

#include "core/database_sqlite/query_helpers.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

namespace {
const QString kDefaultId = QStringLiteral("default");

AppSettingsTableCompanion forDefaultRow() {
    AppSettingsTableCompanion c;
    c.set(&AppSettingsTableData::id, kDefaultId);
    return c;
}
}  // namespace

AppSettingsTableData AppSettingsDao::readRow(sql::Session& s) {
    if (auto row = AppSettingsTable::selectOne(s, "WHERE \"id\" = ?", kDefaultId)) return *row;
    // The values follow the field order of the struct, so a field added or moved there has to be
    // matched here. The optional price tag id stays empty.
    return AppSettingsTableData{kDefaultId, false, QStringLiteral("ru"), QStringLiteral("pdf"), std::nullopt, QStringLiteral("leftover")};
}

QCoro::Task<AppSettingsTableData> AppSettingsDao::row() {
    co_return co_await db_.run([](sql::Session& s) { return readRow(s); });
}

QCoro::Task<bool> AppSettingsDao::readScaleWeight() { co_return (co_await row()).readScaleWeight; }
QCoro::Task<QString> AppSettingsDao::readLocaleCode() { co_return (co_await row()).localeCode; }
QCoro::Task<QString> AppSettingsDao::readPrinterType() { co_return (co_await row()).printerType; }
QCoro::Task<std::optional<QString>> AppSettingsDao::readPriceTagId() { co_return (co_await row()).priceTagId; }
QCoro::Task<QString> AppSettingsDao::readPriceTagQuantityMode() { co_return (co_await row()).priceTagQuantityMode; }

Stream<QString> AppSettingsDao::watchLocaleCode() {
    // The inner closure outlives this call and holds the database rather than this object, so a
    // running stream needs only the database to stay alive.
    TovixSqliteDatabase* db = &db_;
    // Every change of the table gives a value, also an unchanged one; followers compare themselves.
    return watchReads<QString>(db_, {QString::fromUtf8(AppSettingsTable::kName)},
                               [db]() { return db->run([](sql::Session& s) { return readRow(s).localeCode; }); });
}

QCoro::Task<void> AppSettingsDao::upsert(AppSettingsTableCompanion companion) {
    // The companion is copied into the closure, which therefore depends on nothing of the
    // caller's.
    auto body = [companion](sql::Session& s) { AppSettingsTable::upsert(s, companion); };
    co_await db_.run(std::move(body));
}

// Each write sets only its own column: the others (the language code too) stay as chosen.
template <class Member, class Value>
QCoro::Task<void> AppSettingsDao::writeOwnColumn(Member member, Value value) {
    // The id has to be in the companion: it names the row to update, or to create on the first
    // write.
    auto c = forDefaultRow();
    c.set(member, std::move(value));
    co_await upsert(c);
}

QCoro::Task<void> AppSettingsDao::writeReadScaleWeight(bool value) {
    return writeOwnColumn(&AppSettingsTableData::readScaleWeight, std::move(value));
}
QCoro::Task<void> AppSettingsDao::writeLocaleCode(QString value) {
    return writeOwnColumn(&AppSettingsTableData::localeCode, std::move(value));
}
QCoro::Task<void> AppSettingsDao::writePrinterType(QString value) {
    return writeOwnColumn(&AppSettingsTableData::printerType, std::move(value));
}
QCoro::Task<void> AppSettingsDao::writePriceTagId(std::optional<QString> value) {
    return writeOwnColumn(&AppSettingsTableData::priceTagId, std::move(value));
}
QCoro::Task<void> AppSettingsDao::writePriceTagQuantityMode(QString value) {
    return writeOwnColumn(&AppSettingsTableData::priceTagQuantityMode, std::move(value));
}

}  // namespace tovix
