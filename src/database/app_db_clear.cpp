/*
 * Empties the local databases while holding back the rows that unfinished work still needs.
 * heldBackIn reads what SQLite holds open, unresolvedGraph widens that with drafts and legacy rows
 * into one NamedRows, and clear deletes what lies outside it, first in the legacy object store and
 * then in SQLite. The two queries that list doomed drafts subtract the same kind of graph, so a
 * warning and the wipe follow one rule. heldBack_ carries the SQLite part from one call to the
 * next until a clear drops it.
 */
#include "core/database_sqlite/bulk_wipe.h"
#include "core/database_sqlite/daos/company_store_logout.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/fiscal_refund_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/tables/fiscal_refund_table.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"
#include "core/database_sqlite/tables/outbound_operation_table.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "database/app_db.h"
#include "database/application/isar_application.h"
#include "database/brands/isar_brand.h"
#include "database/cashbox/isar_cashbox.h"
#include "database/cheque/isar_cheque.h"
#include "database/client_debt/isar_client_debt.h"
#include "database/company/isar_company.h"
#include "database/company_bookmark/isar_company_bookmark.h"
#include "database/company_currency/isar_company_currency.h"
#include "database/company_payment_type/isar_company_payment_type.h"
#include "database/customer/isar_customer.h"
#include "database/gift_card/isar_gift_card.h"
#include "database/local_storage/isar_storage.h"
#include "database/local_storage/secret_setting_keys.h"
#include "database/loyalty_program/isar_loyalty_program.h"
#include "database/order/isar_order.h"
#include "database/outbound/isar_outbound_operation.h"
#include "database/product/isar_product.h"
#include "database/product_categories/product_categories.h"
#include "database/product_characteristics/isar_product_characteristic.h"
#include "database/product_measurment_units/isar_measurment_unit.h"
#include "database/product_sku/isar_product_sku.h"
#include "database/product_suppliers/isar_supplier.h"
#include "database/shop/isar_shop.h"
#include "database/user/isar_user.h"
#include "database/user_permissions/isar_user_permissions.h"

#include <QHash>

#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace tovix::legacy {

namespace {

// Everything but the kept ids: the kept objects are read out, the collection cleared and the
// kept ones put back, inside the caller's write.
template <class Legacy>
void clearLegacyExcept(LegacyObjectStore& store, const QSet<QString>& keep) {
    LegacyCollection<Legacy> collection(store);
    // With nothing to keep, the read and the write back are skipped.
    if (keep.isEmpty()) return collection.clear();
    QList<std::int64_t> keys;
    // The collection is looked up by integer key, so each text id is hashed first.
    for (const QString& id : keep) keys.push_back(fastHash(id));
    QList<Legacy> kept;
    // An id with no legacy object comes back empty and is passed over; its row may exist in SQLite
    // alone.
    for (auto& found : collection.getAll(keys))
        if (found) kept.push_back(std::move(*found));
    // The kept objects must already be in memory here, since this removes them along with the
    // rest.
    collection.clear();
    collection.putAll(kept);
}

// The fold clears one collection after another, in the order of the template arguments.
template <class... Legacy>
void clearWhole(LegacyObjectStore& store) {
    (LegacyCollection<Legacy>(store).clear(), ...);
}

// An unpaid order that carries a fiscal receipt.
constexpr const char* kFiscalisedDraft =
    "is_paid = 0 AND (COALESCE(epos_fiscal_sign, '') <> '' OR COALESCE(epos_qr_code_url, '') <> '' OR COALESCE(epos_terminal_id, '') <> '')";

// One SQLite step of the clearing: its failure is logged and the next step still runs.
QCoro::Task<void> guardedStep(std::function<QCoro::Task<void>()> step, QString failure) {
    // The exception is carried out of the handler and logged afterwards, so this task ends
    // normally and the awaiting caller goes on.
    std::exception_ptr error;
    try {
        // The call sits inside the try, so a step that throws before returning its task is caught
        // too. The step was taken by value and lives, with its captures, in this coroutine's frame
        // until the await is over.
        auto running = step();
        co_await std::move(running);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) Log::e(failure, error);
}

}  // namespace

// Returns the known result unchanged when the same session reports the same write stamp for the
// tables read here; otherwise it queries again and labels the new result with the session and
// stamp.
AppDB::HeldBack AppDB::heldBackIn(sql::Session& s, const std::optional<HeldBack>& known) {
    // These are the tables whose writes make a cached result stale. A query below that reads a
    // further table needs it listed here, or the cache would outlive a change to it.
    static const QSet<QString> read{QString::fromLatin1(OutboundOperationTable::kName), QString::fromLatin1(OutboundOperationDependencyTable::kName),
                                    QString::fromLatin1(OrderTable::kName), QString::fromLatin1(FiscalRefundTable::kName)};
    // Taken before the queries, so the stamp is never newer than the rows it labels.
    const quint64 stamp = s.writeStamp(read);
    // Both must match: an equal stamp from another session says nothing about this one.
    if (known && known->session == &s && known->stamp == stamp) return *known;
    HeldBack out{&s, stamp, rowsNamedByUnresolvedQueue(s), {}};
    // Parked sales, and a sale or return fiscalised before its local write or a return whose
    // refund went to the fiscal service: their receipts exist, so the orders stay to be finished.
    for (const QString& id : OrderDao::getParkedIds(s)) out.orderIds.insert(id);
    out.orderIds |= FiscalRefundDao::orderIds(s);
    // COALESCE makes NULL count as empty. An order with is_paid 0 and only epos_terminal_id filled
    // matches; one whose three fields are NULL or '' does not.
    auto stmt = s.prepare(std::string("SELECT id FROM orders WHERE ") + kFiscalisedDraft);
    while (stmt->step()) out.orderIds.insert(stmt->text(0));
    return out;
}

// Joins every reason to keep a row into one graph. The order and customer ids in open count only
// when withDrafts is true; its other sets are not read.
QCoro::Task<NamedRows> AppDB::unresolvedGraph(bool withDrafts, NamedRows open) {
    // The cached value is copied into the work, which never touches the member; the member is
    // replaced only after the await.
    auto reading = database_->run([known = heldBack_](sql::Session& s) { return heldBackIn(s, known); });
    const HeldBack kept = co_await std::move(reading);
    heldBack_ = kept;
    QSet<QString> drafts;
    QSet<QString> receiptDrafts;
    if (withDrafts) {
        // The drafts as the drafts sheet lists them, with the customers they name, the
        // goods-receipt drafts being filled, and the orders held open with those they return.
        auto listing = database_->run([openIds = open.orderIds](sql::Session& s) {
            const QStringList ids = OrderDao::selectOrderIds(s, OrderDao::draftPostponeIdsSql(QString(), true, {}, QString(), std::nullopt));
            QSet<QString> orders(ids.begin(), ids.end());
            orders |= openIds;
            // An open return R whose parent is sale S keeps both R and S. Only the open orders are
            // followed to a parent, not the listed drafts.
            for (const auto& row : OrderDao::byIds(s, QStringList(openIds.begin(), openIds.end()))) {
                if (row.parentId && !row.parentId->isEmpty()) orders.insert(*row.parentId);
            }
            QSet<QString> receipts;
            for (const auto& doc : ProductImportDao::draftsWithLines(s)) receipts.insert(doc.id);
            return std::pair(orders, receipts);
        });
        std::tie(drafts, receiptDrafts) = co_await std::move(listing);
    }
    // The queue's rows are the base. Everything after this only adds to the sets, so an id named
    // twice is held once.
    NamedRows graph = kept.queue;
    graph.importIds |= receiptDrafts;
    // The backlog is asked for only while the migration runs, and it adds no goods receipts.
    if (migrationInProgress_) {
        const LegacyBacklog backlog = co_await legacyBacklog(true);
        graph.operationKeys |= backlog.operationKeys;
        graph.productIds |= backlog.productIds;
        graph.orderIds |= backlog.orderIds;
        graph.customerIds |= backlog.customerIds;
    }
    // Orders held for their own sake are gathered apart from those the queue or backlog names,
    // because their customers still have to be looked up below.
    QSet<QString> held = kept.orderIds;
    held |= drafts;
    held |= co_await unqueuedLegacyOrderIds();
    graph.orderIds |= held;
    // Without held orders there are no customers to look up, so the query is skipped.
    if (!held.isEmpty()) {
        OrderDao orders(*database_);
        auto customers = orders.getCustomerIdsOf(held);
        graph.customerIds |= co_await std::move(customers);
    }
    graph.customerIds |= co_await unqueuedLegacyCustomerIds();
    if (withDrafts) graph.customerIds |= open.customerIds;
    co_return graph;
}

// Lists the drafts a clear would remove by taking the kept orders out of the sheet's list.
QCoro::Task<QList<UnpaidDraft>> AppDB::draftsAClearDeletes() {
    const NamedRows graph = co_await unresolvedGraph();
    auto reading = database_->run([kept = graph.orderIds](sql::Session& s) {
        // The drafts as the drafts sheet lists them (every shop, any customer), less those the
        // clear keeps: the cashier is never warned of one the sheet cannot show.
        QStringList ids;
        // The arguments match those unresolvedGraph uses for its drafts, so both see the same
        // list.
        for (const QString& id : OrderDao::selectOrderIds(s, OrderDao::draftPostponeIdsSql(QString(), true, {}, QString(), std::nullopt))) {
            if (!kept.contains(id)) ids.push_back(id);
        }
        // The rows are indexed by id so that the result follows the sheet's order, whatever order
        // byIds returns. With ids A, B, C and no row for B, the result is A, C.
        QHash<QString, UnpaidDraft> byId;
        // A missing number is shown as empty text and a missing total as 0.0.
        for (const auto& row : OrderDao::byIds(s, ids)) byId.insert(row.id, UnpaidDraft{row.orderNumber.value_or(QString()), row.totalPrice.value_or(0.0)});
        QList<UnpaidDraft> out;
        for (const QString& id : ids) {
            if (const auto it = byId.constFind(id); it != byId.constEnd()) out.push_back(*it);
        }
        return out;
    });
    co_return co_await std::move(reading);
}

// The goods-receipt counterpart of draftsAClearDeletes: it compares against importIds and keeps
// the order of the listing.
QCoro::Task<QList<ReceiptDraft>> AppDB::receiptDraftsAClearDeletes() {
    const NamedRows graph = co_await unresolvedGraph();
    auto reading = database_->run([kept = graph.importIds](sql::Session& s) {
        QList<ReceiptDraft> out;
        for (const auto& doc : ProductImportDao::draftsWithLines(s)) {
            if (!kept.contains(doc.id)) out.push_back(ReceiptDraft{doc.number, doc.name});
        }
        return out;
    });
    co_return co_await std::move(reading);
}

// Works out what to keep before the first delete, because the graph is read from the very rows
// about to go.
QCoro::Task<void> AppDB::clear(OutboundRetentionPolicy policy, NamedRows open) {
    NamedRows graph;
    // Under discardEverything the graph stays empty, and an empty keep set means a full clear in
    // each step below.
    if (policy != OutboundRetentionPolicy::discardEverything) {
        graph = co_await unresolvedGraph(policy == OutboundRetentionPolicy::keepUnresolvedAndDrafts, std::move(open));
    }
    // Dropped after the graph is built, since building it fills the cache, and before the rows it
    // describes are deleted.
    heldBack_.reset();

    if (store_) {
        QSet<QString> keys;
        // Without a local storage the set stays empty, so every legacy storage row is deleted
        // below.
        if (localStorage_) keys = localStorage_->store().getKeys();
        store_->writeTxn([&] {
            LegacyObjectStore& store = *store_;
            clearLegacyExcept<IsarProduct>(store, graph.productIds);
            clearLegacyExcept<IsarOrder>(store, graph.orderIds);
            clearLegacyExcept<IsarCustomer>(store, graph.customerIds);
            clearLegacyExcept<IsarOutboundOperation>(store, graph.operationKeys);
            // These collections have no keep set in the graph, so nothing in them is held back.
            clearWhole<IsarShop, IsarCompanyPaymentType, IsarUser, IsarUserPermissions, IsarCompany, IsarCompanyCurrency, IsarCheque,
                       IsarLoyaltyProgram, IsarGiftCards, IsarCashbox, IsarClientDebt, IsarBrand, IsarProductCharacteristic,
                       IsarProductCategory, IsarSupplier, IsarProductSku, IsarMeasurementUnit, IsarApplication>(store);
            // Bookmarks are removed by a filter on their sync status, so those it does not match
            // survive.
            isarCompanyBookmarks(store).deleteWhere(IsarCompanyBookmarkQueryFilter::syncStatusEqualTo());
            auto storages = isarStorages(store);
            QList<std::int64_t> gone;
            // A row stays only if the current storage has its key and the key is not secret. A
            // secret key goes even when the storage has it. Keys are collected first and deleted
            // after the walk.
            for (const IsarStorage& row : storages.all())
                if (!keys.contains(row.id) || isSecretSettingKey(row.id)) gone.push_back(row.isarId());
            storages.deleteAll(gone);
        });
    }

    // The catalogue, the orders, the customers, the goods receipts and the queue in one wipe:
    // at a large shop's size their rows' index triggers and cascades took a minute. Each part
    // stands alone: its failure is logged, its rows stay, and the next part still runs.
    auto db = database_;
    // Each part copies its own keep set, so it does not depend on graph while it runs.
    const std::pair<std::function<void(sql::Session&)>, QString> parts[] = {
        {[keep = graph.productIds](sql::Session& s) { ProductDao::clearExcept(s, keep); }, QStringLiteral("AppDB: clearing the product SQLite cache failed")},
        {[keep = graph.orderIds](sql::Session& s) { OrderDao::clearExcept(s, keep); }, QStringLiteral("AppDB: clearing the order SQLite rows failed")},
        {[keep = graph.customerIds](sql::Session& s) { CustomerDao::clearExcept(s, keep); }, QStringLiteral("AppDB: clearing the customer SQLite rows failed")},
        {[keep = graph.importIds](sql::Session& s) { ProductImportDao::clearExcept(s, keep); },
         QStringLiteral("AppDB: clearing the product import SQLite rows failed")},
        {[keep = graph.operationKeys](sql::Session& s) {
             if (keep.isEmpty()) OutboundOperationDao::clear(s);
             else OutboundOperationDao::clearExcept(s, keep);
         },
         QStringLiteral("AppDB: clearing the outbound queue failed")},
    };
    // The vector is copied into the step and again into the database work, so the parts outlive
    // this scope's locals.
    std::vector<std::pair<std::function<void(sql::Session&)>, QString>> each(std::begin(parts), std::end(parts));
    auto wiping = guardedStep(
        [db, each] {
            return db->run([each](sql::Session& s) {
                sql::wipeInBulk(s, [&each](sql::Session& tx) {
                    for (const auto& [part, failure] : each) {
                        try {
                            // Each part gets its own transaction. If the orders part throws, its
                            // deletes are undone while the product part before it stands and the
                            // customer part still runs.
                            tx.transaction([&](sql::Session& one) { part(one); });
                        } catch (...) {
                            // Caught inside the loop, so guardedStep sees only failures of the
                            // bulk wipe around the parts.
                            Log::e(failure, std::current_exception());
                        }
                    }
                });
            });
        },
        QStringLiteral("AppDB: clearing the SQLite rows failed"));
    // Awaited here so that the company data is cleared only after the wipe has ended.
    co_await std::move(wiping);
    // The session caches and the reference books log their own failures.
    auto clearingCompany = company_store::clearForLogout(db);
    co_await std::move(clearingCompany);
}

}  // namespace tovix::legacy
