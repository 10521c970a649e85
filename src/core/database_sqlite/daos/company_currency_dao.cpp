/*
 * Stores a company's currency settings across three tables and puts them together again on
 * reading. The static methods do the SQL on a session they are given, and the asynchronous ones
 * wrap them in a database run or transaction. first() serves both find() and watch(), so the two
 * build the settings in the same way. A missing company id is stored as empty text and read back
 * as missing.
 */
#include "core/database_sqlite/daos/company_currency_dao.h"

#include "core/database_sqlite/daos/company_store_sql.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

namespace tovix {

namespace {

// Settings without a company id share the empty key, so a list holding both a missing and an empty
// id counts them as duplicates and keeps the first.
QString keyOf(const CompanyCurrencySnapshot& c) { return c.companyId.value_or(QString()); }

// A rate is identified by its direction: USD to EUR and EUR to USD are two different pairs. A rate
// missing either currency yields no key.
std::optional<std::pair<QString, QString>> pairOf(const CurrencyRateSnapshot& rate) {
    if (!rate.sourceCurrency || !rate.targetCurrency) return std::nullopt;
    return std::pair{*rate.sourceCurrency, *rate.targetCurrency};
}

}  // namespace

std::optional<CompanyCurrencySnapshot> CompanyCurrencyDao::first(sql::Session& s) {
    // The transaction makes the three selects see one state, so the parent row cannot be combined
    // with rates or supply currencies from a later write.
    return s.transaction([](sql::Session& tx) -> std::optional<CompanyCurrencySnapshot> {
        const auto row = CompanyCurrencyTable::selectOne(tx, "ORDER BY rowid LIMIT 1");
        if (!row) return std::nullopt;
        CompanyCurrencySnapshot out;
        out.companyId = company_store::nonEmpty(row->companyId);
        // The children are looked up by the stored id, not by the converted one in the snapshot,
        // so rows kept under an empty id are found too.
        for (const auto& r : CompanyCurrencyRateTable::select(tx, "WHERE \"company_id\" = ? ORDER BY rowid", row->companyId)) {
            out.currencyRates.push_back(CurrencyRateSnapshot{r.sourceCurrency, r.targetCurrency, r.rate});
        }
        for (const auto& r : CompanySupplyCurrencyTable::select(tx, "WHERE \"company_id\" = ? ORDER BY rowid", row->companyId)) {
            out.supplyCurrencies.push_back(SupplyCurrencySnapshot{r.type, r.code});
        }
        // One filled column is enough: a row with only a code gives a retail currency with no type
        // or precision. With all three null there is none, so a retail currency stored with every
        // field empty reads back as absent.
        if (row->retailCurrencyType || row->retailCurrencyCode || row->retailCurrencyPrecision) {
            out.retailCurrency = RetailCurrencySnapshot{row->retailCurrencyType, row->retailCurrencyCode, row->retailCurrencyPrecision};
        }
        return out;
    });
}

// Opens no transaction of its own; the callers in this class supply one, which keeps the deletes
// and inserts below together.
void CompanyCurrencyDao::putAll(sql::Session& s, const QList<CompanyCurrencySnapshot>& settings) {
    const auto kept = keepFirstPerKey(settings, [](const CompanyCurrencySnapshot& c) { return std::optional<QString>(keyOf(c)); });
    if (kept.isEmpty()) return;
    QStringList keys;
    for (const auto& c : kept) keys.push_back(keyOf(c));
    QList<CompanyCurrencyRateTableData> rates;
    for (const auto& c : kept) {
        for (const auto& r : keepFirstPerKey(c.currencyRates, pairOf)) {
            rates.push_back(CompanyCurrencyRateTableData{keyOf(c), r.sourceCurrency, r.targetCurrency, r.rate});
        }
    }
    // The same rates again are left as they are: a rate written values the stock of every product
    // priced in another currency anew.
    QList<CompanyCurrencyRateTableData> stored;
    // Collected in the order of the keys and then by rowid, to line up with the order in which the
    // new rates were gathered above.
    for (const auto& key : keys) stored += CompanyCurrencyRateTable::select(s, "WHERE \"company_id\" = ? ORDER BY rowid", key);
    // The comparison covers all listed companies at once and depends on order. If A's rates are
    // unchanged and B has one new rate, the rates of both are deleted and inserted again; the same
    // rates in another order also count as a change.
    const bool sameRates = stored == rates;
    if (!sameRates) company_store::deleteIn<CompanyCurrencyRateTable>(s, "company_id", keys);
    // Supply currencies are not compared: they are deleted here and inserted again below on each
    // call.
    company_store::deleteIn<CompanySupplyCurrencyTable>(s, "company_id", keys);
    for (const auto& c : kept) {
        const auto& retail = c.retailCurrency;
        // The parent row goes in before its rates and supply currencies, so each child inserted
        // below finds its company already stored. Without a retail currency its three columns are
        // passed as empty.
        CompanyCurrencyTable::upsert(s, CompanyCurrencyTable::toCompanion(CompanyCurrencyTableData{
                                            keyOf(c), retail ? retail->type : std::nullopt, retail ? retail->code : std::nullopt,
                                            retail ? retail->precision : std::nullopt}));
    }
    if (!sameRates) CompanyCurrencyRateTable::insertAll(s, rates, sql::InsertMode::InsertOrReplace);
    QList<CompanySupplyCurrencyTableData> supply;
    for (const auto& c : kept) {
        // Within one company a supply currency is identified by its code alone: the same code
        // listed under two types keeps the first type.
        for (const auto& sc : keepFirstPerKey(c.supplyCurrencies, [](const SupplyCurrencySnapshot& x) { return x.code; })) {
            supply.push_back(CompanySupplyCurrencyTableData{keyOf(c), sc.code, sc.type});
        }
    }
    CompanySupplyCurrencyTable::insertAll(s, supply, sql::InsertMode::InsertOrReplace);
}

void CompanyCurrencyDao::deleteAll(sql::Session& s) {
    CompanyCurrencyRateTable::deleteAll(s);
    CompanySupplyCurrencyTable::deleteAll(s);
    CompanyCurrencyTable::deleteAll(s);
}

QCoro::Task<std::optional<CompanyCurrencySnapshot>> CompanyCurrencyDao::find() {
    // Holding the exception past the catch block lets it be logged first and then rethrown with
    // its original type.
    std::exception_ptr failure;
    try {
        auto reading = db_.run([](sql::Session& s) { return first(s); });
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("get company currency error"), failure);
    std::rethrow_exception(failure);
}

Stream<CompanyCurrencySnapshot> CompanyCurrencyDao::watch() {
    // The closures capture the database pointer instead of this, so a stream does not depend on
    // the DAO object. The database itself must outlive the stream's reads.
    TovixSqliteDatabase* db = &db_;
    // All three tables are named because the settings are spread over them; leave one out and a
    // write to that table alone would not bring a fresh read.
    auto reads = watchReads<std::optional<CompanyCurrencySnapshot>>(
        db_, {QStringLiteral("company_currencies"), QStringLiteral("company_currency_rates"), QStringLiteral("company_supply_currencies")},
        [db]() { return db->run([](sql::Session& s) { return first(s); }); });
    return Stream<CompanyCurrencySnapshot>([reads](StreamHandlers<CompanyCurrencySnapshot> h) {
        auto onValue = std::move(h.onValue);
        return reads.listen(
            [onValue](const std::optional<CompanyCurrencySnapshot>& v) {
                // An empty read is dropped here, so a listener is not told when the settings are
                // cleared and keeps the last value it received.
                if (v && onValue) onValue(*v);
            },
            [](std::exception_ptr e) { Log::e(QStringLiteral("watchCompanyCurrency error"), e); }, std::move(h.onDone));
    });
}

QCoro::Task<bool> CompanyCurrencyDao::replace(CompanyCurrencySnapshot settings) {
    std::exception_ptr failure;
    try {
        auto writing = db_.transaction([settings](sql::Session& s) {
            // Delete and write share the transaction, so a failure in putAll() brings the former
            // settings back before false is returned.
            deleteAll(s);
            putAll(s, {settings});
        });
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(QStringLiteral("replace currency error"), failure);
    co_return false;
}

QCoro::Task<void> CompanyCurrencyDao::putAll(QList<CompanyCurrencySnapshot> settings) {
    auto writing = db_.transaction([settings](sql::Session& s) { putAll(s, settings); });
    co_await std::move(writing);
}

QCoro::Task<void> CompanyCurrencyDao::clear() {
    auto clearing = db_.transaction([](sql::Session& s) { deleteAll(s); });
    co_await std::move(clearing);
}

QCoro::Task<qint64> CompanyCurrencyDao::count() {
    // Counts parent rows, that is companies with settings, not their rates.
    auto counting = db_.run([](sql::Session& s) { return company_store::countRows<CompanyCurrencyTable>(s); });
    co_return co_await std::move(counting);
}

}  // namespace tovix
