/*
 * Turns each local change to an order, product, customer or goods receipt into rows of the
 * outbound queue, or into changes to rows already queued. What is queued depends on the state of
 * the entity's own create: an order change may be folded into a waiting create or sent as an edit,
 * and a delete may cancel the create out. Static methods work on a session the caller already
 * holds, while the coroutines copy what they need into a lambda and run it through the database
 * object. Rules on dependencies, doubt and collapsing sit in Store, operations are built by the
 * factory, and rows are found again by deduplication key. Hooks into the legacy store run only
 * after the local transaction has finished.
 */
#include "features/sync_engine/data/outbound_intent_service.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/data/datasources/customer_outbound_local_data_source.h"
#include "features/sync_engine/data/mappers/outbound_record_mapping.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "features/sync_engine/domain/repositories/customer_outbound_repository.h"
#include "features/sync_engine/domain/repositories/product_outbound_repository.h"

namespace tovix {

namespace Keys = OutboundDeduplicationKeys;
namespace Store = OutboundIntentStore;
using K = OutboundOperationKind;
using S = OutboundOperationStatus;

// Gives a readable verdict for the log line of deleteOfflineCustomer. The switch has no default,
// so a new enumerator needs its own case here.
QString offlineCustomerDeletionName(OfflineCustomerDeletion verdict) {
    switch (verdict) {
    case OfflineCustomerDeletion::OfflineCustomerDeleted: return QStringLiteral("OfflineCustomerDeleted");
    case OfflineCustomerDeletion::OfflineCustomerHeldByBackend: return QStringLiteral("OfflineCustomerHeldByBackend");
    case OfflineCustomerDeletion::OfflineCustomerLocked: return QStringLiteral("OfflineCustomerLocked");
    }
    // Reached only for a number outside the enumeration, which the cast in deleteOfflineCustomer
    // could produce; the name is then an empty string.
    return {};
}

namespace {

// Back in line with back-off and every trace of earlier attempts cleared; attempts stay.
void resetToPending(OutboundOperationRecord& r, qint64 nowMs) {
    // Changes only the record in memory: the caller has to save it, and has to set sourceRevision
    // itself if the entity has moved on.
    r.status = S::pending;
    r.backoffAttempt = 0;
    r.updatedAtMs = nowMs;
    // With no next attempt time and no lease left, the row carries neither a delay nor an owner
    // from its last run.
    r.nextAttemptAtMs.reset();
    r.leaseOwner.reset();
    r.leaseUntilMs.reset();
    r.correlationId.reset();
    r.lastErrorCode.reset();
    r.lastErrorMessage.reset();
    r.lastErrorData.reset();
    r.lastFailureClass.reset();
    r.completedAtMs.reset();
    r.onlineFailureSinceMs.reset();
}

}  // namespace

// The database and the order DAO are held by reference, so both must outlive the service and any
// coroutine still running on it. The session values are copied once, here.
OutboundIntentService::OutboundIntentService(TovixSqliteDatabase& db, OrderDao& orders, std::shared_ptr<OutboundIntentFactory> factory,
                                             OutboundSessionValues session, LegacyStoreHooks legacy)
    : db_(db), orders_(orders), factory_(std::move(factory)), session_(std::move(session)), legacy_(std::move(legacy)) {}

// Takes the time from the factory's clock, not the system's, so both share one source of time; the
// result is UTC milliseconds.
qint64 OutboundIntentService::nowMs() const { return factory_->nowUtc().toMSecsSinceEpoch(); }

// ---------------------------------------------------------------- orders

namespace {

// Touches no database: everything read from the queue comes in as an argument. Both forms of
// completeOrder go through it, so they build the same input from the same facts.
OrderCreateInput orderCreateInputOf(const QString& companyId, const QString& deviceId, const OrderSnapshot& order,
                                    const Store::History& history, const QStringList& products, const std::optional<QString>& customer,
                                    bool fiscalAnswerLost) {
    OrderCreateInput in;
    in.companyId = companyId;
    in.deviceId = deviceId;
    // A receipt whose answer was lost was sent to the fiscal service all the same: the server is
    // told so, and its fiscal log goes with the fiscal data left empty.
    in.fiscalised = (order.eposInfo && order.eposInfo->qrCodeUrl && !order.eposInfo->qrCodeUrl->isEmpty()) || fiscalAnswerLost;
    in.historyRootId = history.rootId;
    in.unconfirmedCustomerId = customer;
    in.unconfirmedProductIds = products;
    // An order without an id yields an empty orderId here, so callers should pass an order that
    // already has one.
    in.orderId = order.id.value_or(QString());
    in.sequence = history.sequence;
    // Without order details the shop and user keep the defaults of OrderCreateInput.
    if (order.orderDetail) {
        in.shopId = order.orderDetail->shopId;
        in.userId = order.orderDetail->userId;
    }
    // Exact opposite of fiscalised. With an empty QR link and a lost answer, fiscalised is true
    // and skipOfd false; with no fiscal data and no lost answer, fiscalised is false and skipOfd
    // true.
    in.skipOfd = !in.fiscalised;
    // Ties the create to the revision it describes; later code compares such a number with the
    // order's localRevision to see whether a queued row is out of date.
    in.sourceRevision = order.localRevision;
    in.parentOperationId = history.parentOperationId;
    return in;
}

// Converts every operation of the intents, not just the create, so that all of them can be saved
// in the same transaction as the order.
QList<OutboundOperationRecord> recordsOf(const OutboundOrderIntents& intents) {
    QList<OutboundOperationRecord> records;
    for (const auto& op : intents.all()) records.push_back(outbound_mapping::toRecord(op));
    return records;
}

// Works on its own copy, so the flag reaches the stored order while the caller's object stays as
// it was.
OrderSnapshot asCreatedOffline(OrderSnapshot order) {
    order.createdOffline = true;
    return order;
}

}  // namespace

// Works in three steps: read the queue facts, build the operations in memory, then write order and
// operations together. Parameters are taken by value because the coroutine suspends and must not
// depend on the caller's objects.
QCoro::Task<OutboundOperation> OutboundIntentService::completeOrder(QString companyId, OrderSnapshot order) {
    struct Derived {
        Store::History history;
        QStringList products;
        std::optional<QString> customer;
        bool fiscalAnswerLost = false;
    };
    // All four facts are read in one go, so the input is built from a single visit to the
    // database.
    auto reading = [order](sql::Session& s) {
        return Derived{Store::historyOf(s, order), Store::unconfirmedProductIdsOf(s, order), Store::unconfirmedCustomerIdOf(s, order),
                       Store::fiscalAnswerLost(s, order)};
    };
    const Derived d = co_await db_.run(std::move(reading));

    const OutboundOrderIntents intents =
        factory_->orderCreate(orderCreateInputOf(companyId, session_.device(), order, d.history, d.products, d.customer, d.fiscalAnswerLost));
    // Records and order are moved into the lambda as its own data, which keeps them valid while
    // the transaction runs. Only the stored copy is marked as created offline.
    auto writing = [records = recordsOf(intents), stored = asCreatedOffline(order)](sql::Session& s) {
        Store::saveOrderWithIntents(s, records, stored);
    };
    co_await db_.transaction(std::move(writing));
    OutboundOperation create = intents.create;
    co_return create;
}

// Reads and writes through the caller's session and opens no transaction of its own, so the order,
// its operations and the caller's other writes share one outcome.
OutboundOperation OutboundIntentService::completeOrder(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session,
                                                       const QString& companyId, const OrderSnapshot& order) {
    const auto in = orderCreateInputOf(companyId, session.device(), order, Store::historyOf(s, order), Store::unconfirmedProductIdsOf(s, order),
                                       Store::unconfirmedCustomerIdOf(s, order), Store::fiscalAnswerLost(s, order));
    const OutboundOrderIntents intents = factory.orderCreate(in);
    Store::saveOrderWithIntents(s, recordsOf(intents), asCreatedOffline(order));
    return intents.create;
}

// Decides how a changed order reaches the server. If its create is absent, finished or in doubt,
// an edit is queued; otherwise the create is put back in line, and an edit is touched only if one
// is already waiting.
void OutboundIntentService::orderChanged(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session,
                                         const QString& orderId, qint64 now) {
    const auto create = OutboundOperationDao::getByDeduplicationKey(s, Keys::orderCreate(orderId));
    if (!create || (create->status && isTerminal(*create->status)) || Store::isInDoubt(*create)) {
        // The server may hold the order already: the change travels as an edit.
        Store::enqueueMutation(s, factory, session.device(), session.company(), K::orderEdit, orderId);
        return;
    }
    // The unsent create carries the change itself.
    Store::refreshOrderDependencies(s, orderId);
    // Read again because refreshing the dependencies may have rewritten the row; saving the copy
    // fetched above would put the old values back.
    if (auto current = OutboundOperationDao::getByOperationId(s, create->operationId)) {
        // Earlier failures belong to the previous content. A create at backoffAttempt 3 with a
        // later attempt time returns to 0 with no attempt time, so the changed order need not wait
        // out the old delay.
        resetToPending(*current, now);
        OutboundOperationDao::saveAll(s, {*current});
    }
    // An edit queued earlier is enqueued anew for the order as it is now, under the company it was
    // first queued for and not the session's current one.
    if (const auto edit = Store::waiting(s, Keys::orderEdit(orderId))) {
        Store::enqueueMutation(s, factory, session.device(), edit->companyId, K::orderEdit, orderId);
    }
}

void OutboundIntentService::enqueueOrderEdit(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session,
                                             const QString& companyId, const QString& orderId) {
    // Makes no check of the order's create at this level; a caller that wants the change folded
    // into a waiting create uses orderChanged.
    Store::enqueueMutation(s, factory, session.device(), companyId, K::orderEdit, orderId);
}

// Tries three outcomes in a fixed order: drop a create that was not sent, abandon one that was
// refused, and only then queue a real delete. The first two return early because there is no
// server copy to remove.
void OutboundIntentService::enqueueOrderDelete(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session,
                                               const QString& companyId, const QString& orderId, qint64 now) {
    const QString createKey = Keys::orderCreate(orderId);
    const QString logKey = Keys::eposLogUpload(orderId);
    if (Store::collapseUnsentCreate(s, createKey, logKey)) {
        QStringList keys;
        // With the create gone, a waiting edit or delete would refer to an order the server does
        // not know. For example, a create with one waiting edit leaves nothing queued, and no
        // delete is added.
        if (Store::waiting(s, Keys::orderEdit(orderId))) keys.push_back(Keys::orderEdit(orderId));
        if (Store::waiting(s, Keys::orderDelete(orderId))) keys.push_back(Keys::orderDelete(orderId));
        if (!keys.isEmpty()) OutboundOperationDao::deleteByKeys(s, keys);
        Log::i(QStringLiteral("OutboundIntentService: dropped the unsent create of ") + orderId + QStringLiteral(" together with its delete"));
        return;
    }
    // Reached only when the create could not be collapsed.
    if (Store::abandonRefusedCreate(s, createKey, logKey, now)) {
        // Here the waiting rows are settled as cancelled, whereas the branch above deletes them by
        // key.
        for (const auto& key : {Keys::orderEdit(orderId), Keys::orderDelete(orderId)}) {
            if (auto r = Store::waiting(s, key)) Store::settle(s, *r, S::cancelled, now);
        }
        Log::i(QStringLiteral("OutboundIntentService: abandoned the refused create of ") + orderId + QStringLiteral(" — there is no server copy to delete"));
        return;
    }
    Store::enqueueMutation(s, factory, session.device(), companyId, K::orderDelete, orderId);
    // A waiting edit follows the order to its deleted revision, so the sender accepts it.
    auto edit = Store::waiting(s, Keys::orderEdit(orderId));
    // The lookup takes a list and may come back empty, so the result is tested before front() is
    // used.
    const auto order = OrderDao::hydrateIds(s, {orderId});
    if (edit && !order.isEmpty() && order.front().localRevision != edit->sourceRevision) {
        // If the edit was queued at revision 4 and the order now stands at 5, the edit is saved
        // with 5. With equal revisions nothing is written.
        edit->sourceRevision = order.front().localRevision;
        OutboundOperationDao::saveAll(s, {*edit});
    }
}

void OutboundIntentService::cancelOrderDeletion(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session,
                                                const QString& orderId, qint64 now) {
    // Comes first because it may throw while the deletion awaits a verdict, and the edit below
    // must not be touched in that case. The true flag is what sets this call apart from
    // acceptServerOrder.
    Store::resolveOrderMutations(s, orderId, true, now);
    const auto edit = OutboundOperationDao::getByDeduplicationKey(s, Keys::orderEdit(orderId));
    // Only an edit that is still unresolved can need renewal; a missing or settled one ends the
    // work here.
    if (!edit || !edit->status || !isUnresolved(*edit->status)) return;
    const auto order = OrderDao::hydrateIds(s, {orderId});
    if (!order.isEmpty() && order.front().localRevision != edit->sourceRevision) {
        // The order's revision has moved since the edit was queued, for example from 4 to 6, so
        // the edit is enqueued again for the current one.
        Store::enqueueMutation(s, factory, session.device(), edit->companyId, K::orderEdit, orderId);
    }
}

void OutboundIntentService::acceptServerOrder(sql::Session& s, const QString& orderId, qint64 now) {
    // The false flag selects the outcome in which the server's order is accepted, and unlike
    // cancelOrderDeletion no edit is queued afterwards.
    Store::resolveOrderMutations(s, orderId, false, now);
}

// Opens a transaction around the static form. The lambda owns copies of the factory pointer and
// session, so it does not reach back into the service while it runs.
QCoro::Task<void> OutboundIntentService::orderChanged(QString orderId) {
    auto factory = factory_;
    auto session = session_;
    // Fixed before the transaction starts, so the time written is that of the request and not of
    // the moment the database gets to it.
    const qint64 now = nowMs();
    auto body = [factory, session, orderId, now](sql::Session& s) { orderChanged(s, *factory, session, orderId, now); };
    co_await db_.transaction(std::move(body));
}

// Uses the session's company; call enqueueOrderEdit when the order belongs to another one.
QCoro::Task<void> OutboundIntentService::orderEdited(QString orderId) {
    auto editing = enqueueOrderEdit(session_.company(), orderId);
    co_await std::move(editing);
}

QCoro::Task<void> OutboundIntentService::enqueueOrderEdit(QString companyId, QString orderId) {
    auto factory = factory_;
    auto session = session_;
    auto body = [factory, session, companyId, orderId](sql::Session& s) { enqueueOrderEdit(s, *factory, session, companyId, orderId); };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<void> OutboundIntentService::refreshOrderDependencies(QString orderId) {
    auto body = [orderId](sql::Session& s) { Store::refreshOrderDependencies(s, orderId); };
    co_await db_.transaction(std::move(body));
}

// Like orderEdited, supplies the session's company and leaves the choice between dropping the
// create and queuing a delete to the static form.
QCoro::Task<void> OutboundIntentService::orderDeleted(QString orderId) {
    auto deleting = enqueueOrderDelete(session_.company(), orderId);
    co_await std::move(deleting);
}

QCoro::Task<void> OutboundIntentService::enqueueOrderDelete(QString companyId, QString orderId) {
    auto factory = factory_;
    auto session = session_;
    const qint64 now = nowMs();
    auto body = [factory, session, companyId, orderId, now](sql::Session& s) { enqueueOrderDelete(s, *factory, session, companyId, orderId, now); };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<void> OutboundIntentService::cancelOrderDeletion(QString orderId) {
    auto factory = factory_;
    auto session = session_;
    const qint64 now = nowMs();
    auto body = [factory, session, orderId, now](sql::Session& s) { cancelOrderDeletion(s, *factory, session, orderId, now); };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<void> OutboundIntentService::acceptServerOrder(QString orderId) {
    const qint64 now = nowMs();
    auto body = [orderId, now](sql::Session& s) { acceptServerOrder(s, orderId, now); };
    co_await db_.transaction(std::move(body));
}

// ---------------------------------------------------------------- products

QCoro::Task<OfflineProductCreateResult> OutboundIntentService::createOfflineProduct(QString companyId, ProductSnapshot product, QString shopId) {
    // Normalised before both the duplicate check and the save, so that pairs are compared in the
    // same form in which they are stored.
    const auto pair = OutboundProductIdentity::normalize(product.product.barcode, product.product.sku);
    const OutboundOperation op = factory_->productCreate(companyId, session_.device(), product.product.id, shopId, session_.user());
    product.product.companyId = companyId;
    product.product.sku = pair.sku;
    product.product.barcode = pair.barcode;
    product.product.createdOffline = true;
    // A new offline product has no server confirmation yet, and its revision count starts at 0;
    // resubmitOfflineProduct raises it by one per accepted edit.
    product.product.serverConfirmedAtMs.reset();
    product.product.outboundShopId = shopId;
    product.product.localRevision = 0;
    const OutboundOperationRecord record = outbound_mapping::toRecord(op);
    // The duplicate check and both writes share one transaction, so no other write can take the
    // pair in between. Returning an owner means that neither the product nor its create was
    // stored.
    auto body = [companyId, pair, product, record](sql::Session& s) -> std::optional<QString> {
        if (auto owner = ProductDao::pairOwner(s, pair.barcode, companyId, product.product.id, pair.sku)) return owner;
        ProductDao::put(s, product);
        OutboundOperationDao::appendAll(s, {record});
        return std::nullopt;
    };
    const auto owner = co_await db_.transaction(std::move(body));
    // Exactly one of the two fields is filled: the existing product's id on a duplicate, otherwise
    // the product as stored, with its normalised pair.
    OfflineProductCreateResult result;
    if (owner) {
        Log::i(QStringLiteral("OutboundIntentService: refused a duplicate SKU+barcode, existing product ") + *owner);
        result.existingProductId = owner;
    } else {
        result.createdProduct = product;
    }
    co_return result;
}

// Lets the user correct an offline product whose create has failed for good and sends the same
// create again. The edit function receives the product as the database holds it now, and must keep
// its id, since the create and the pair are looked up by productId.
QCoro::Task<OfflineProductResubmission> OutboundIntentService::resubmitOfflineProduct(std::function<ProductSnapshot(const ProductSnapshot&)> edit,
                                                                                      QString productId) {
    const qint64 now = nowMs();
    auto body = [edit, productId, now](sql::Session& s) -> OfflineProductResubmission {
        const auto stored = ProductDao::find(s, productId);
        if (!stored || stored->product.deleted == true || stored->product.createdOffline != true) return OfflineProductLocked{};
        auto create = Store::productCreateOf(s, productId);
        // Only a permanently failed create may be changed; in any other state the product is
        // reported as locked and nothing is written.
        if (!create || create->status != S::failedPermanent) return OfflineProductLocked{};
        ProductSnapshot edited = edit(*stored);
        const auto pair = OutboundProductIdentity::normalize(edited.product.barcode, edited.product.sku);
        // Checked after the edit, since the edit may have changed the SKU or barcode. A pair held
        // by another product ends the transaction body before its first write.
        if (auto owner = ProductDao::pairOwner(s, pair.barcode, edited.product.companyId.value_or(QString()), productId, pair.sku)) {
            return OfflineProductPairTaken{*owner};
        }
        edited.product.sku = pair.sku;
        edited.product.barcode = pair.barcode;
        // The create below takes over this number, so product and operation agree: a product at
        // revision 2 is stored as 3 and its create gets sourceRevision 3.
        edited.product.localRevision += 1;
        ProductDao::put(s, edited);
        // Draft goods-receipt lines are refreshed with the new pair in the same transaction, so
        // they do not keep the old SKU and barcode.
        ProductImportDao::refreshDraftLines(s, productId, pair.barcode, pair.sku);
        resetToPending(*create, now);
        create->sourceRevision = edited.product.localRevision;
        OutboundOperationDao::saveAll(s, {*create});
        return OfflineProductResubmitted{};
    };
    const OfflineProductResubmission answer = co_await db_.transaction(std::move(body));
    if (std::holds_alternative<OfflineProductResubmitted>(answer)) {
        Log::i(QStringLiteral("OutboundIntentService: the edited product ") + productId + QStringLiteral(" is back in line"));
    } else if (const auto* taken = std::get_if<OfflineProductPairTaken>(&answer)) {
        Log::i(QStringLiteral("OutboundIntentService: refused an edit of ") + productId + QStringLiteral(", its pair belongs to ") + taken->ownerProductId);
    } else {
        Log::i(QStringLiteral("OutboundIntentService: refused an edit of ") + productId + QStringLiteral(", its create is not parked"));
    }
    co_return answer;
}

QCoro::Task<int> OutboundIntentService::getOfflineProductOrderCount(QString productId) {
    auto body = [productId](sql::Session& s) {
        const auto d = Store::offlineProductDeletionOf(s, productId);
        // A result of 0 has two meanings: the product cannot be deleted now, or it can and no
        // orders depend on it.
        return d ? int(d->orderIds.size()) : 0;
    };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<bool> OutboundIntentService::deleteOfflineProduct(QString productId) {
    // Fetched before the lambda is built, so the transaction body carries its own handle and needs
    // nothing from the service.
    auto stock = orders_.stockAdjuster();
    struct Outcome {
        bool deleted = false;
        int orders = 0;
        QStringList debts;
    };
    // The orders are soft-deleted only after the check that the product is still parked, in
    // the same transaction: a failed check leaves every order as it was.
    auto body = [productId, stock](sql::Session& s) -> Outcome {
        const auto deletion = Store::offlineProductDeletionOf(s, productId);
        if (!deletion) return {};
        Store::softDeleteOrders(s, deletion->orderIds, *stock);
        // The result is gathered while the product still exists; its row is removed last, after
        // its orders and stranded rows are dealt with.
        Outcome out{true, int(deletion->orderIds.size()), Store::deleteStranded(s, *deletion)};
        ProductDao::deleteById(s, productId);
        return out;
    };
    const Outcome outcome = co_await db_.transaction(std::move(body));
    if (!outcome.deleted) {
        Log::i(QStringLiteral("OutboundIntentService: refused to delete ") + productId + QStringLiteral(", its create is not parked"));
        co_return false;
    }
    // An unset hook must not be called, as an empty std::function throws. The call waits for the
    // transaction to finish, so a refused deletion leaves the legacy debts alone.
    if (legacy_.forgetLegacyClientDebts && !outcome.debts.isEmpty()) {
        auto forgetting = legacy_.forgetLegacyClientDebts(outcome.debts);
        co_await std::move(forgetting);
    }
    Log::i(QStringLiteral("OutboundIntentService: deleted ") + productId + QStringLiteral(" with %1 unsent order(s)").arg(outcome.orders));
    co_return true;
}

// ---------------------------------------------------------------- customers

QCoro::Task<std::optional<QString>> OutboundIntentService::createOfflineCustomer(QString companyId, bool createdOffline, CustomerSnapshot customer) {
    // A customer without an id gets an empty one here, both in the operation and in the comparison
    // with other customers.
    const QString id = customer.id.value_or(QString());
    const std::optional<QString> shopId = customer.registeredShop ? customer.registeredShop->id : std::nullopt;
    const OutboundOperationRecord record =
        outbound_mapping::toRecord(factory_->customerCreate(companyId, id, session_.device(), shopId, session_.user()));
    // The caller decides this flag, whereas createOfflineProduct sets it to true in every case.
    customer.createdOffline = createdOffline;
    customer.serverConfirmedAtMs.reset();
    // The patterns serve a broad database search, and the normalised set then settles whether a
    // number really matches.
    const QStringList patterns = CustomerPhoneIdentity::patternsOf(customer.phoneNumbers);
    const QSet<QString> phones = CustomerPhoneIdentity::normalizeAll(customer.phoneNumbers);
    auto body = [customer, record, patterns, phones, id](sql::Session& s) -> std::optional<QString> {
        // With no usable phone number there is nothing to compare, so the customer is saved
        // without a duplicate check.
        if (!phones.isEmpty()) {
            for (const auto& other : CustomerDao::searchByPhonePatterns(s, patterns)) {
                const QString otherId = other.id.value_or(QString());
                // Skips rows without an id, the customer itself and deleted customers. A deletedAt
                // of 0 counts as not deleted, so such a row can still block the save.
                if (otherId.isEmpty() || otherId == id || (other.deletedAt && *other.deletedAt != 0)) continue;
                // One shared number is enough: a new customer with numbers A and B is refused if
                // another holds B and C. The first match found is returned and nothing is written.
                if (CustomerPhoneIdentity::normalizeAll(other.phoneNumbers).intersects(phones)) return otherId;
            }
        }
        CustomerDao::putAll(s, {customer});
        OutboundOperationDao::appendAll(s, {record});
        return std::nullopt;
    };
    const auto holder = co_await db_.transaction(std::move(body));
    if (holder) Log::i(QStringLiteral("OutboundIntentService: refused a duplicate phone number, existing customer ") + *holder);
    co_return holder;
}

QCoro::Task<int> OutboundIntentService::getOfflineCustomerOrderCount(QString customerId) {
    auto body = [customerId](sql::Session& s) {
        const auto d = Store::offlineCustomerDeletionOf(s, customerId);
        // Also 0 when the verdict does not allow a deletion, so the count alone does not tell
        // whether deleting is possible.
        return d.hasOrders ? int(d.deletion.orderIds.size()) : 0;
    };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<OfflineCustomerDeletion> OutboundIntentService::deleteOfflineCustomer(QString customerId) {
    auto stock = orders_.stockAdjuster();
    struct Outcome {
        OfflineCustomerDeletion verdict = OfflineCustomerDeletion::OfflineCustomerDeleted;
        bool wrote = false;
        QStringList debts;
    };
    auto body = [customerId, stock](sql::Session& s) -> Outcome {
        const auto d = Store::offlineCustomerDeletionOf(s, customerId);
        Outcome out;
        // The cast goes by number, so the stored verdicts must keep the order of
        // OfflineCustomerDeletion: 0 deleted, 1 held by the backend, 2 locked.
        out.verdict = OfflineCustomerDeletion(d.verdict);
        // Without a deletion plan the verdict is returned as it is, with wrote left false, so the
        // hooks below are skipped too.
        if (!d.hasOrders) return out;
        Store::softDeleteOrders(s, d.deletion.orderIds, *stock);
        out.debts = Store::deleteStranded(s, d.deletion);
        // Done after the dependent orders were soft-deleted, in the same transaction, so that
        // remaining orders do not keep a link to the removed customer.
        CustomerOutboundLocalDataSource::detachFromOrders(s, customerId);
        out.wrote = true;
        return out;
    };
    const Outcome outcome = co_await db_.transaction(std::move(body));
    if (outcome.wrote) {
        if (legacy_.forgetLegacyClientDebts && !outcome.debts.isEmpty()) {
            auto forgetting = legacy_.forgetLegacyClientDebts(outcome.debts);
            co_await std::move(forgetting);
        }
        // Runs after each deletion that wrote something, even when there were no debts to forget.
        if (legacy_.forgetLegacyCustomers) {
            auto forgetting = legacy_.forgetLegacyCustomers(QStringList{customerId});
            co_await std::move(forgetting);
        }
    }
    Log::i(QStringLiteral("OutboundIntentService: the deletion of the offline customer ") + customerId + QStringLiteral(" answered ") +
           offlineCustomerDeletionName(outcome.verdict));
    co_return outcome.verdict;
}

// ---------------------------------------------------------------- goods receipts

void OutboundIntentService::productImportAccepted(sql::Session& s, const OutboundIntentFactory& factory, const OutboundSessionValues& session,
                                                  const QString& documentId) {
    const auto document = ProductImportDao::readDocument(s, documentId);
    if (!document) {
        // Throwing instead of returning tells the caller's transaction that no operation was
        // queued, so the acceptance cannot pass unnoticed without one.
        throw OutboundIntentStateError(QStringLiteral("OutboundIntentService: cannot queue the accept of ") + documentId +
                                       QStringLiteral(", the document is gone"));
    }
    // Collects one id per line without removing repeats: lines for P1, P2 and P2 give three
    // entries.
    QStringList productIds;
    for (const auto& line : ProductImportDao::readLines(s, documentId)) productIds.push_back(line.productId);
    // Only products the server has not confirmed are handed to the factory, as the accept depends
    // on them.
    const QStringList unconfirmed = Store::getUnconfirmedProductIds(s, productIds);
    const OutboundOperation op = factory.productImportAccept(document->companyId, session.device(), documentId, unconfirmed, document->shopId,
                                                             document->localRevision, session.user());
    OutboundOperationDao::enqueue(s, outbound_mapping::toRecord(op));
}

QCoro::Task<void> OutboundIntentService::productImportAccepted(QString documentId) {
    auto factory = factory_;
    auto session = session_;
    auto body = [factory, session, documentId](sql::Session& s) { productImportAccepted(s, *factory, session, documentId); };
    co_await db_.transaction(std::move(body));
}

// ---------------------------------------------------------------- legacy helpers

QCoro::Task<void> OutboundIntentService::holdOrderMutationsBehindCreates(QStringList orderIds) {
    // The whole list is handled in one transaction, so the orders are held together or not at all.
    auto body = [orderIds](sql::Session& s) { Store::holdOrderMutationsBehindCreates(s, orderIds); };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<void> OutboundIntentService::enqueueAll(QList<OutboundOperationRecord> records) {
    auto body = [records](sql::Session& s) { Store::enqueueAll(s, records); };
    co_await db_.transaction(std::move(body));
}

QCoro::Task<bool> OutboundIntentService::isUnconfirmedCustomer(QString customerId) {
    // A pure lookup, so it goes through run and not transaction, as do the three queries after it.
    auto body = [customerId](sql::Session& s) { return Store::isUnconfirmedCustomer(s, customerId); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<QStringList> OutboundIntentService::getUnconfirmedProductIds(QStringList productIds) {
    auto body = [productIds](sql::Session& s) { return Store::getUnconfirmedProductIds(s, productIds); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<bool> OutboundIntentService::isKnownToQueue(QString entityId) {
    auto body = [entityId](sql::Session& s) { return Store::isKnownToQueue(s, entityId); };
    co_return co_await db_.run(std::move(body));
}

QCoro::Task<bool> OutboundIntentService::hasOrderCreate(QString orderId) {
    auto body = [orderId](sql::Session& s) { return Store::hasOrderCreate(s, orderId); };
    co_return co_await db_.run(std::move(body));
}

}  // namespace tovix
