#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "database/app_db.h"
#include "database/application/isar_application.h"
#include "database/cashbox/isar_cashbox.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/company/isar_company.h"
#include "database/customer/isar_customer.h"
#include "database/mappers/legacy_row_mappers.h"
#include "database/order/isar_order.h"
#include "database/product/isar_product.h"
#include "database/shop/isar_shop.h"

#include <QElapsedTimer>
#include <QMap>

namespace tovix::legacy {

namespace {

constexpr qint64 kFinalVersion = 8;
constexpr qint64 kCopyPage = 2000;

const QString kPrefix = QStringLiteral("performMigrationDB: ");

// The legacy objects of a collection in pages, each page mapped and handed to `write`, all in
// the caller's SQLite transaction; ids SQLite already holds are left alone. A failed write is
// logged with `importError` and fails the copy with `stateError`, so the transaction takes
// every page of this run back. Returns how many were written and how many had no id.
template <class Legacy, class Map, class Write>
std::pair<qint64, qint64> copyPaged(LegacyObjectStore& store, qint64 count, const QSet<QString>& held, Map&& map, Write&& write,
                                    const QString& importError, const char* stateError) {
    LegacyCollection<Legacy> collection(store);
    qint64 copied = 0;
    qint64 withoutId = 0;
    // Each page is read into the objects of the page before.
    QList<Legacy> page;
    for (qint64 offset = 0; offset < count; offset += kCopyPage) {
        collection.pageInto(page, offset, kCopyPage);
        if (page.isEmpty()) break;
        QList<std::invoke_result_t<Map&, const Legacy&>> mapped;
        mapped.reserve(page.size());
        for (const Legacy& object : page) {
            if (!object.id || object.id->isEmpty()) {
                ++withoutId;
                continue;
            }
            if (held.contains(*object.id)) continue;
            mapped.push_back(map(object));
        }
        if (mapped.isEmpty()) continue;
        try {
            write(mapped);
        } catch (...) {
            Log::e(importError, std::current_exception());
            throw LegacyStateError(stateError);
        }
        copied += mapped.size();
    }
    return {copied, withoutId};
}

template <class Legacy>
qint64 legacyCount(LegacyObjectStore* store) {
    return store ? LegacyCollection<Legacy>(*store).count() : 0;
}

template <class Legacy>
QList<Legacy> legacyAll(LegacyObjectStore* store) {
    return store ? LegacyCollection<Legacy>(*store).all() : QList<Legacy>{};
}

bool hasId(const std::optional<QString>& id) { return id && !id->isEmpty(); }

// A text the row holds: none for NULL and the empty text.
std::optional<QString> textIn(sql::Statement& stmt, int column) {
    if (stmt.isNull(column)) return std::nullopt;
    const QString text = stmt.text(column);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// What a debt an older release kept may lack and the debts page reads: its shop, taken from the
// sale it was given on, and its customer's names, taken from the customer (both copied before the
// debts). The names of the parts filled come back.
QStringList completeLegacyClientDebt(sql::Session& s, ClientDebtSnapshot& debt) {
    QStringList filled;
    const bool noShop = !debt.shop || !hasId(debt.shop->id);
    if (noShop && hasId(debt.orderId)) {
        auto stmt = s.prepare(
            "SELECT coalesce(nullif(o.shop_ref_id, ''), o.shop_id), coalesce(nullif(o.shop_ref_name, ''), sh.name) FROM orders o "
            "LEFT JOIN shops sh ON sh.id = coalesce(nullif(o.shop_ref_id, ''), o.shop_id) WHERE o.id = ?");
        stmt->bind(1, *debt.orderId);
        if (stmt->step()) {
            if (auto shopId = textIn(*stmt, 0)) {
                debt.shop = ClientDebtShopRecord{shopId, textIn(*stmt, 1)};
                filled << QStringLiteral("shop");
            }
        }
    }
    if (debt.customer && hasId(debt.customer->id) && debtPersonName(debt.customer->name, debt.customer->firstName, debt.customer->lastName).isEmpty()) {
        auto stmt = s.prepare("SELECT first_name, last_name FROM customers WHERE id = ?");
        stmt->bind(1, *debt.customer->id);
        if (stmt->step() && (textIn(*stmt, 0) || textIn(*stmt, 1))) {
            debt.customer->firstName = textIn(*stmt, 0);
            debt.customer->lastName = textIn(*stmt, 1);
            filled << QStringLiteral("customer");
        }
    }
    return filled;
}

}  // namespace

std::optional<LegacyMigrationSummary> AppDB::broughtOver() const {
    if (summary_.held == 0) return std::nullopt;
    return summary_;
}

QCoro::Task<LegacyCompanyFacts> AppDB::storeCompany() {
    LegacyCompanyFacts facts{companyId(), localStorage_ ? localStorage_->timeZone() : QString()};
    if (!facts.companyId.isEmpty() && !facts.timeZone.isEmpty()) co_return facts;
    auto reading = database_->companyDao().getAll();
    const QList<CompanyTableData> companies = co_await std::move(reading);
    for (const CompanyTableData& company : companies) {
        if (!facts.companyId.isEmpty() && company.id != facts.companyId) continue;
        if (facts.companyId.isEmpty() && !company.id.isEmpty()) {
            facts.companyId = company.id;
            if (!toldStoreCompany_) {
                toldStoreCompany_ = true;
                Log::w(kPrefix + QStringLiteral("no company id is stored — the migrated rows are filed under the company of ") +
                       QString::fromLatin1(kStoreLabel) + QStringLiteral(", ") + company.id);
            }
        }
        if (facts.timeZone.isEmpty()) facts.timeZone = company.timeZoneGmt.value_or(QString());
        break;
    }
    co_return facts;
}

QCoro::Task<void> AppDB::performMigrationDB() {
    migrationInProgress_ = true;
    qint64 version = localStorage_->dbVersion();
    if (database_->createdByThisOpen() && version > 1) {
        Log::w(kPrefix + QStringLiteral("tovix.sqlite was created by this open while the ladder stood at ") + QString::number(version) +
               QStringLiteral(" — replaying it from the bottom"));
        co_await localStorage_->setDbVersion(1);
        if (localStorage_->dbVersion() != 1)
            Log::e(kPrefix + QStringLiteral("the ladder reset was not persisted — replaying from the bottom on this start anyway"));
        version = 1;
    }
    co_await climbLadder(version);

    SyncMetadataDao sync(*database_);
    auto readingRepull = sync.readCustomersRepullPending();
    if (co_await std::move(readingRepull)) co_await repullCustomers();

    // What the legacy store still owes the server, read before the queue move marks its rows
    // queued: the notice counts what will be sent, not how many operations carried it.
    auto owing = legacyBacklog(false);
    const LegacyBacklog owed = co_await std::move(owing);
    summary_.unsentOrders = owed.orderIds.size();
    summary_.unsentCustomers = owed.customerIds.size();
    summary_.unsentProducts = owed.productIds.size();

    auto readingAdoption = sync.readLegacyRowAdoptionPending();
    if (co_await std::move(readingAdoption)) {
        co_await adoptRowsTheQueueNames();
        auto clearing = sync.writeLegacyRowAdoptionPending(false);
        co_await std::move(clearing);
    } else {
        auto moving = moveLegacyQueue(Alongside{});
        co_await std::move(moving);
    }
    migrationInProgress_ = false;
}

QCoro::Task<void> AppDB::climbLadder(qint64 version) {
    qint64 v = version;
    while (v >= 1 && v < kFinalVersion) {
        co_await runStep(v);
        const qint64 w = localStorage_->dbVersion();
        if (w <= v) {
            throw LegacyStateError("performMigrationDB is stuck at database version " + std::to_string(v) +
                                   ": the step for it returned without advancing the version (now " + std::to_string(w) +
                                   "). Refusing to run it again in a loop.");
        }
        v = w;
    }
    if (v >= kFinalVersion) co_return;
    Log::w(kPrefix + QStringLiteral("no migration step for version ") + QString::number(v));
    co_await localStorage_->setDbVersion(kFinalVersion);
}

namespace {

const char* stepErrorMessage(qint64 version) {
    switch (version) {
    case 2: return "application migration error";
    case 3: return "company migration error";
    case 4: return "shop migration error";
    case 5: return "cashbox migration error";
    case 6: return "product, order and customer migration error";
    case 7: return "client debt migration error";
    default: return nullptr;
    }
}

}  // namespace

QCoro::Task<void> AppDB::stepWork(qint64 version) {
    switch (version) {
    case 1: co_await localStorage_->resetLastUpdateDateProduct(); break;
    case 2: co_await migrateV2ToV3(); break;
    case 3: co_await migrateV3ToV4(); break;
    case 4: co_await migrateV4ToV5(); break;
    case 5: co_await migrateV5ToV6(); break;
    case 6: co_await migrateV6ToV7(); break;
    case 7: co_await migrateV7ToV8(); break;
    default: break;
    }
}

QCoro::Task<void> AppDB::runStep(qint64 version) {
    QElapsedTimer timer;
    timer.start();
    std::exception_ptr failure;
    auto working = stepWork(version);
    try {
        co_await std::move(working);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (const char* message = stepErrorMessage(version)) Log::e(QString::fromLatin1(message), failure);
        std::rethrow_exception(failure);
    }
    Log::i(kPrefix + QStringLiteral("step %1 to %2 done in %3 ms").arg(version).arg(version + 1).arg(timer.elapsed()));
    co_await localStorage_->setDbVersion(version + 1);
}

QCoro::Task<void> AppDB::migrateV2ToV3() {
    auto reading = database_->applicationDao().getAll();
    if (!(co_await std::move(reading)).isEmpty()) co_return;
    QList<ApplicationTableData> rows;
    for (const IsarApplication& a : legacyAll<IsarApplication>(store_.get())) {
        if (auto row = applicationTableDataFromIsar(a)) rows.push_back(*row);
    }
    if (rows.isEmpty()) co_return;
    auto writing = database_->applicationDao().replaceAll(rows);
    if (!co_await std::move(writing)) throw LegacyStateError("failed to migrate applications into SQLite");
}

QCoro::Task<void> AppDB::migrateV3ToV4() {
    auto reading = database_->companyDao().getAll();
    if (!(co_await std::move(reading)).isEmpty()) co_return;
    QList<CompanyTableData> rows;
    for (const IsarCompany& c : legacyAll<IsarCompany>(store_.get())) {
        if (auto row = companyTableDataFromIsar(c)) rows.push_back(*row);
    }
    if (rows.isEmpty()) co_return;
    const QString current = companyId();
    CompanyTableData chosen = rows.front();
    for (const CompanyTableData& row : rows) {
        if (row.id == current) {
            chosen = row;
            break;
        }
    }
    auto writing = database_->companyDao().replace(chosen);
    co_await std::move(writing);
}

QCoro::Task<void> AppDB::migrateV4ToV5() {
    auto reading = database_->shopDao().getAll();
    if (!(co_await std::move(reading)).isEmpty()) co_return;
    auto resolving = storeCompany();
    const QString company = (co_await std::move(resolving)).companyId;
    QList<ShopSnapshot> shops;
    for (const IsarShop& shop : legacyAll<IsarShop>(store_.get())) {
        if (hasId(shop.id)) shops.push_back(IsarShopTableMapper::toSqliteSnapshot(shop, company));
    }
    auto writing = database_->shopDao().replaceAll(shops);
    co_await std::move(writing);
}

QCoro::Task<void> AppDB::migrateV5ToV6() {
    auto reading = database_->cashboxDao().getAll();
    if (!(co_await std::move(reading)).isEmpty()) co_return;
    auto resolving = storeCompany();
    const QString company = (co_await std::move(resolving)).companyId;
    QList<CashboxSnapshot> cashboxes;
    for (const IsarCashbox& cashbox : legacyAll<IsarCashbox>(store_.get())) {
        if (hasId(cashbox.id)) cashboxes.push_back(IsarCashboxTableMapper::toSqliteSnapshot(cashbox, company));
    }
    auto writing = database_->cashboxDao().replaceAll(cashboxes);
    co_await std::move(writing);
}

QCoro::Task<void> AppDB::migrateV6ToV7() {
    if (!co_await holdsBusinessRows()) {
        const QStringList& all = SyncMetadataDao::ownCursorResources();
        auto seeding = seedOwnInboundCursors(QSet<QString>(all.begin(), all.end()));
        co_await std::move(seeding);
    }
    co_await copyLegacyProducts();
    co_await copyLegacyOrders();
    co_await copyLegacyCustomers();
}

QCoro::Task<void> AppDB::migrateV7ToV8() {
    auto resolving = storeCompany();
    const QString company = (co_await std::move(resolving)).companyId;
    ClientDebtDao debts(*database_);
    auto counting = debts.count(company);
    if (co_await std::move(counting) == 0) {
        QSet<QString> debtsOnly;
        debtsOnly.insert(QStringLiteral("clientDebts"));
        auto seeding = seedOwnInboundCursors(debtsOnly);
        co_await std::move(seeding);
    }
    auto copying = copyLegacyClientDebts(company);
    co_await std::move(copying);
}

QCoro::Task<bool> AppDB::holdsBusinessRows() {
    auto body = [](sql::Session& s) {
        static const char* const counts[] = {"SELECT count(*) FROM \"products\"", "SELECT count(*) FROM \"orders\"",
                                             "SELECT count(*) FROM \"customers\""};
        for (const char* table : counts) {
            const auto v = s.scalar(table);
            if (v && std::holds_alternative<qint64>(*v) && std::get<qint64>(*v) > 0) return true;
        }
        return false;
    };
    auto counting = database_->run(std::move(body));
    co_return co_await std::move(counting);
}

QCoro::Task<void> AppDB::seedOwnInboundCursors(QSet<QString> resources) {
    std::exception_ptr failure;
    try {
        SyncMetadataDao sync(*database_);
        auto seeding = sync.seedOwnCursors(resources);
        co_await std::move(seeding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        Log::e(kPrefix + QStringLiteral("the inbound cursors could not be carried over — the bootstraps download the collections again"), failure);
}

QCoro::Task<void> AppDB::repullCustomers() {
    auto body = [](sql::Session& s) {
        CustomerDao::fillNameLower(s);
        CustomerDao::fillCreatedOffline(s);
        SyncMetadataDao::forgetOwnCursors(s, {QStringLiteral("customersBootstrap"), QStringLiteral("customersDelta")});
        SyncMetadataDao::writeCustomersRepullPending(s, false);
    };
    auto running = database_->transaction(std::move(body));
    co_await std::move(running);
}

QCoro::Task<void> AppDB::copyLegacyProducts() {
    const qint64 count = legacyCount<IsarProduct>(store_.get());
    if (count == 0) co_return;
    QElapsedTimer timer;
    timer.start();
    auto body = [store = store_, count, now = now()](sql::Session& s) {
        return copyPaged<IsarProduct>(
            *store, count, ProductDao::getIds(s), [now](const IsarProduct& p) { return IsarProductTableMapper::toSqliteSnapshot(p, now); },
            [&s](const QList<ProductSnapshot>& page) { ProductDao::putAll(s, page); }, QStringLiteral("import product error"),
            "failed to migrate the products into SQLite");
    };
    auto copying = database_->transaction(std::move(body));
    const qint64 copied = (co_await std::move(copying)).first;
    summary_.products += copied;
    summary_.held += count;
    Log::i(kPrefix + QStringLiteral("copied %1 of %2 product(s) in %3 ms").arg(copied).arg(count).arg(timer.elapsed()));
}

QCoro::Task<void> AppDB::copyLegacyOrders() {
    const qint64 count = legacyCount<IsarOrder>(store_.get());
    if (count == 0) co_return;
    auto resolving = storeCompany();
    const LegacyCompanyFacts company = co_await std::move(resolving);
    QElapsedTimer timer;
    timer.start();
    auto body = [store = store_, count, now = now(), company](sql::Session& s) {
        QMap<QString, qint64> filled;
        const auto counts = copyPaged<IsarOrder>(
            *store, count, OrderDao::getIds(s),
            [now, &company, &filled](const IsarOrder& o) {
                OrderSnapshot order = IsarOrderTableMapper::toSqliteSnapshot(o, now);
                for (const QString& field : completeLegacyOrder(order, company)) ++filled[field];
                return order;
            },
            [&s](const QList<OrderSnapshot>& page) { OrderDao::putAll(s, page); }, QStringLiteral("import order error"),
            "failed to migrate the orders into SQLite");
        return std::make_pair(counts.first, filled);
    };
    auto copying = database_->transaction(std::move(body));
    const auto [copied, filled] = co_await std::move(copying);
    summary_.orders += copied;
    summary_.held += count;
    Log::i(kPrefix + QStringLiteral("copied %1 of %2 order(s) in %3 ms").arg(copied).arg(count).arg(timer.elapsed()));
    if (!filled.isEmpty())
        Log::i(kPrefix + QStringLiteral("filled what the copied orders lacked from their own times and the company: ") + filledFieldsText(filled));
}

QCoro::Task<void> AppDB::copyLegacyCustomers() {
    const qint64 count = legacyCount<IsarCustomer>(store_.get());
    if (count == 0) co_return;
    QElapsedTimer timer;
    timer.start();
    auto body = [store = store_, count, now = now()](sql::Session& s) {
        return copyPaged<IsarCustomer>(
            *store, count, CustomerDao::getIds(s),
            [now](const IsarCustomer& c) { return LegacyCustomerSnapshotMapper::toSqliteSnapshot(c, now); },
            [&s](const QList<CustomerSnapshot>& page) { CustomerDao::putAll(s, page); }, QStringLiteral("import customer error"),
            "failed to migrate the customers into SQLite");
    };
    auto copying = database_->transaction(std::move(body));
    const qint64 copied = (co_await std::move(copying)).first;
    summary_.customers += copied;
    summary_.held += count;
    Log::i(kPrefix + QStringLiteral("copied %1 of %2 customer(s) in %3 ms").arg(copied).arg(count).arg(timer.elapsed()));
}

QCoro::Task<void> AppDB::copyLegacyClientDebts(QString companyId) {
    const qint64 count = legacyCount<IsarClientDebt>(store_.get());
    std::pair<qint64, qint64> counts{0, 0};
    QMap<QString, qint64> filled;
    if (count > 0) {
        auto body = [store = store_, count, companyId](sql::Session& s) {
            QMap<QString, qint64> filled;
            const auto counts = copyPaged<IsarClientDebt>(
                *store, count, ClientDebtDao::getIds(s),
                [companyId, &s, &filled](const IsarClientDebt& d) {
                    ClientDebtSnapshot debt = LegacyClientDebtTableMapper::toSqliteSnapshot(d, companyId);
                    for (const QString& field : completeLegacyClientDebt(s, debt)) ++filled[field];
                    return debt;
                },
                [&s](const QList<ClientDebtSnapshot>& page) { ClientDebtDao::putAll(s, page); }, QStringLiteral("import client debts error"),
                "failed to migrate the client debts into SQLite");
            return std::make_pair(counts, filled);
        };
        auto copying = database_->transaction(std::move(body));
        std::tie(counts, filled) = co_await std::move(copying);
        summary_.clientDebts += counts.first;
        summary_.held += count;
    }
    Log::i(kPrefix + QStringLiteral("copied %1 client debt(s) from %2, %3 without an id skipped")
                         .arg(counts.first)
                         .arg(QString::fromLatin1(kStoreLabel))
                         .arg(counts.second));
    if (!filled.isEmpty())
        Log::i(kPrefix + QStringLiteral("filled what the copied client debts lacked from their sales and customers: ") + filledFieldsText(filled));
}

}  // namespace tovix::legacy
