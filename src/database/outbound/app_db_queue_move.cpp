/*
 * Moves the legacy outbound queue into SQLite and brings along the legacy products, orders and
 * customers its operations name. adoptRowsTheQueueNames resolves the company, then hands
 * moveLegacyQueue a callback that fills in missing rows in the transaction that imports the
 * operations. Legacy operations are deleted, and their orders and customers marked as queued,
 * after that transaction has ended. A failure in between leaves the operations in both places, and
 * the next run recognises them by their deduplication keys. Operations that cannot be moved stay
 * in the legacy store with a warning.
 */
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/tables/order_table.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "database/app_db.h"
#include "database/customer/isar_customer.h"
#include "database/mappers/legacy_row_mappers.h"
#include "database/order/isar_order.h"
#include "database/outbound/legacy_outbound_operation_record_mapper.h"
#include "database/outbound/legacy_unsent_marks.h"
#include "database/product/isar_product.h"

#include <QHash>

namespace tovix::legacy {

namespace {

const QString kMovePrefix = QStringLiteral("performMigrationDB: ");

QString storeLabel() { return QString::fromLatin1(AppDB::kStoreLabel); }

// Tells whether an operation's entityId is to be taken as an order id when marks are set. An
// unknown kind is not, and neither is a kind added later until it is listed here.
bool isAboutOrder(std::optional<OutboundOperationKind> kind) {
    if (!kind) return false;
    switch (*kind) {
    case OutboundOperationKind::orderCreate:
    case OutboundOperationKind::orderEdit:
    case OutboundOperationKind::orderDelete:
    case OutboundOperationKind::eposLogUpload: return true;
    default: return false;
    }
}

// The non-empty ids of the set that `held` does not return, in set order.
QStringList missingIds(const QSet<QString>& ids, const std::function<QSet<QString>(const QStringList&)>& held) {
    QStringList kept;
    for (const QString& id : ids)
        if (!id.isEmpty()) kept.push_back(id);
    // With nothing to ask about, `held` is not called, so its query does not run on an empty list.
    if (kept.isEmpty()) return kept;
    const QSet<QString> present = held(kept);
    QStringList missing;
    // With ids a, b and an empty one, of which `held` returns a, the result is just b.
    for (const QString& id : kept)
        if (!present.contains(id)) missing.push_back(id);
    return missing;
}

// The legacy objects of the ids, those whose own id is one of them.
template <class Legacy>
QList<Legacy> legacyObjectsOf(LegacyObjectStore& store, const QStringList& ids) {
    QList<std::int64_t> keys;
    keys.reserve(ids.size());
    for (const QString& id : ids) keys.push_back(fastHash(id));
    const QSet<QString> wanted(ids.begin(), ids.end());
    QList<Legacy> out;
    // Keys are hashes, so what is found is checked against the wanted texts. The result may be
    // shorter than the ids and need not line up with them.
    for (const auto& found : LegacyCollection<Legacy>(store).getAll(keys)) {
        if (found && found->id && wanted.contains(*found->id)) out.push_back(*found);
    }
    return out;
}

// Looks up the missing ids in the legacy store, maps what it finds and writes it in one call. Ids
// found in neither store are passed over without an error.
template <class Legacy, class Map, class Write>
void adoptMissing(LegacyObjectStore* store, const QStringList& missing, const char* noun, Map&& map, Write&& write, const char* stateError) {
    if (missing.isEmpty() || !store) return;
    const QList<Legacy> objects = legacyObjectsOf<Legacy>(*store, missing);
    if (objects.isEmpty()) return;
    Log::w(kMovePrefix + QStringLiteral("adopting %1 %2 a rolled-back build left in %3").arg(objects.size()).arg(QString::fromLatin1(noun), storeLabel()));
    // The row type is whatever `map` returns, so `write` has to accept a list of exactly that
    // type.
    QList<std::invoke_result_t<Map&, const Legacy&>> rows;
    rows.reserve(objects.size());
    // Mapping stands outside the try: an exception from it passes on unchanged, while one from the
    // write becomes a LegacyStateError.
    for (const Legacy& o : objects) rows.push_back(map(o));
    try {
        write(rows);
    } catch (...) {
        Log::e(QStringLiteral("adopt rows error"), std::current_exception());
        // Thrown on rather than swallowed, so that the queue is not imported while the rows it
        // names are lacking, and its legacy operations are not deleted.
        throw LegacyStateError(stateError);
    }
}

QSet<QString> idsOf(const QList<ProductTableData>& rows) {
    QSet<QString> out;
    for (const auto& r : rows) out.insert(r.id);
    return out;
}

}  // namespace

// Runs in three stages: sort out what can be moved, import it in one transaction together with
// `alongside`, then clean up the legacy store. It can be repeated, because operations already in
// SQLite are found by key and not added twice.
QCoro::Task<void> AppDB::moveLegacyQueue(Alongside alongside) {
    QList<IsarOutboundOperation> movable;
    if (store_) {
        for (const IsarOutboundOperation& op : isarOutboundOperations(*store_).all()) {
            const auto kind = LegacyOutboundOperationRecordMapper::knownKind(op);
            if (!kind) {
                // Left where it is, since an operation of an unknown kind cannot be given a typed
                // record. Movable operations are thus those with a known kind, typed dependencies
                // and a key.
                Log::w(kMovePrefix + QStringLiteral("outbound operation ") + op.deduplicationKey + QStringLiteral(" has the unknown kind \"") +
                       op.kind + QStringLiteral("\", left in ") + storeLabel());
            } else if (!LegacyOutboundOperationRecordMapper::typedDependencies(op)) {
                Log::w(kMovePrefix + QStringLiteral("outbound operation ") + op.deduplicationKey +
                       QStringLiteral(" has an edge it cannot type, left in ") + storeLabel());
            } else if (op.deduplicationKey.isEmpty()) {
                // Not movable and not to be dropped: its order or customer keeps its unsent mark
                // and reaches the queue by that.
                Log::w(kMovePrefix + QStringLiteral("outbound operation ") + op.operationId + QStringLiteral(" (") + op.kind +
                       QStringLiteral(" of ") + op.entityId + QStringLiteral(") has no deduplication key, left in ") + storeLabel());
            } else {
                movable.push_back(op);
            }
        }
    }
    // Without movable operations there may still be work: `alongside` also looks at the queue
    // already in SQLite.
    if (movable.isEmpty() && !alongside) co_return;

    // Read once, so operations reset in this move share one update time.
    const qint64 moveTime = now();
    auto body = [movable, alongside, moveTime](sql::Session& s) {
        QStringList keys;
        keys.reserve(movable.size());
        for (const auto& op : movable) keys.push_back(op.deduplicationKey);
        QHash<QString, OutboundOperationRecord> stored;
        // Indexed by deduplication key, the identity both stores have in common; it decides below
        // between adding, raising and leaving alone.
        for (const auto& r : OutboundOperationDao::getByDeduplicationKeys(s, keys)) stored.insert(r.deduplicationKey, r);

        if (alongside) {
            QList<OutboundOperationRecord> fresh;
            for (const auto& op : movable) {
                // `fresh` holds just what SQLite lacks; the callback can read the stored
                // operations through the session itself.
                if (stored.contains(op.deduplicationKey)) continue;
                if (auto r = LegacyOutboundOperationRecordMapper::toSqliteRecord(op)) fresh.push_back(*r);
            }
            // Called before the import and in the same transaction, so the rows an operation names
            // are in place when the operation arrives.
            alongside(s, fresh);
        }

        QList<OutboundOperationRecord> imports;
        for (const auto& op : movable) {
            const auto found = stored.constFind(op.deduplicationKey);
            if (found == stored.constEnd()) {
                auto record = LegacyOutboundOperationRecordMapper::toSqliteRecord(op);
                if (!record) continue;
                if (record->status == OutboundOperationStatus::running) {
                    // The build that ran it is gone: it is tried again, and the attempt counts.
                    record->status = OutboundOperationStatus::pending;
                    record->attemptCount += 1;
                    record->updatedAtMs = moveTime;
                    // The lease, correlation id and failure class belonged to the interrupted
                    // attempt. With those cleared, a running operation at attempt 2 arrives as
                    // pending at attempt 3.
                    record->leaseOwner.reset();
                    record->leaseUntilMs.reset();
                    record->correlationId.reset();
                    record->lastFailureClass.reset();
                }
                imports.push_back(*record);
            } else if (found->attemptCount < op.attemptCount) {
                // The stored record stays as it is but for the count, which takes the higher
                // value: 1 in SQLite and 3 in the legacy store give 3. With 3 against 1 nothing is
                // written.
                OutboundOperationRecord raised = *found;
                raised.attemptCount = op.attemptCount;
                imports.push_back(raised);
            }
        }
        // Ends just the body. If the operations were all stored before, the transaction still
        // completes and their legacy copies are deleted afterwards.
        if (imports.isEmpty()) return;
        try {
            OutboundOperationDao::importAll(s, imports);
        } catch (...) {
            Log::e(QStringLiteral("import outbound operation error"), std::current_exception());
            throw LegacyStateError("failed to move the outbound queue into SQLite");
        }
    };
    auto moving = database_->transaction(std::move(body));
    co_await std::move(moving);

    if (movable.isEmpty()) co_return;
    Log::i(kMovePrefix + QStringLiteral("moved %1 outbound operation(s) out of %2").arg(movable.size()).arg(storeLabel()));
    // Counts the movable operations, including those SQLite already had from an earlier move.
    summary_.operations += movable.size();
    summary_.held += movable.size();
    // Has to come after the transaction: deleted earlier, the operations would be lost if the
    // import failed.
    deleteMovedLegacyRows(movable);
}

void AppDB::deleteMovedLegacyRows(const QList<IsarOutboundOperation>& moved) {
    if (!store_) return;
    try {
        // Deleting and marking share one write. Split up, a failure between them could leave an
        // order or customer marked unsent though its operation is already in SQLite.
        store_->writeTxn([&] {
            QList<std::int64_t> keys;
            QSet<QString> customers;
            QSet<QString> orders;
            for (const auto& op : moved) {
                keys.push_back(op.isarId());
                const auto kind = LegacyOutboundOperationRecordMapper::knownKind(op);
                // Of the customer operations just the creating one sets a mark. This compares the
                // stored kind text, while orders go by the typed kind.
                if (op.kind == QLatin1String("customerCreate")) customers.insert(op.entityId);
                if (isAboutOrder(kind)) orders.insert(op.entityId);
            }
            isarOutboundOperations(*store_).deleteAll(keys);
            markLegacyCustomersQueuedInTxn(*store_, customers);
            markLegacyOrdersQueuedInTxn(*store_, orders);
        });
    } catch (...) {
        // Not thrown on, because SQLite already has the operations. The next move finds their keys
        // stored and can try the deletion again.
        Log::e(kMovePrefix + QStringLiteral("the moved outbound operations could not be removed from ") + storeLabel() +
                   QStringLiteral(" — moved again on the next start"),
               std::current_exception());
    }
}

QCoro::Task<void> AppDB::adoptRowsTheQueueNames() {
    auto resolving = storeCompany();
    // Resolved ahead of the move, since the callback is a plain function inside the transaction
    // and cannot await.
    const LegacyCompanyFacts company = co_await std::move(resolving);
    Alongside adopt = [this, company](sql::Session& s, const QList<OutboundOperationRecord>& fresh) {
        NamedRows named = rowsNamedByUnresolvedQueue(s);
        QList<OutboundOperationRecord> unresolved;
        for (const auto& r : fresh) {
            // Finished operations, and those without a status, bring in no rows: nothing will be
            // sent for them, so what they name need not be there.
            if (r.status && !isTerminal(*r.status)) unresolved.push_back(r);
        }
        const NamedRows more = rowsNamedBy(unresolved);
        // Two sets are joined: rows named by the unresolved operations already in SQLite and rows
        // named by those about to be imported.
        adoptLegacyProducts(s, named.productIds | more.productIds);
        adoptLegacyOrders(s, named.orderIds | more.orderIds, company);
        adoptLegacyCustomers(s, named.customerIds | more.customerIds);
    };
    auto moving = moveLegacyQueue(std::move(adopt));
    co_await std::move(moving);
}

void AppDB::adoptLegacyProducts(sql::Session& s, const QSet<QString>& ids) const {
    // Asks SQLite for just the named ids. Products already there are not adopted, so a legacy card
    // does not overwrite a newer row.
    const QStringList missing = missingIds(ids, [&s](const QStringList& kept) { return idsOf(ProductDao::byIds(s, kept)); });
    const qint64 at = now();
    adoptMissing<IsarProduct>(
        store_.get(), missing, "card(s)", [at](const IsarProduct& p) { return IsarProductTableMapper::toSqliteSnapshot(p, at); },
        [&s](const QList<ProductSnapshot>& rows) { ProductDao::putAll(s, rows); }, "failed to adopt the products the outbound queue names");
}

void AppDB::adoptLegacyOrders(sql::Session& s, const QSet<QString>& ids, const LegacyCompanyFacts& company) const {
    const QStringList missing = missingIds(ids, [&s](const QStringList& kept) {
        QSet<QString> out;
        for (const auto& row : OrderDao::byIds(s, kept)) out.insert(row.id);
        return out;
    });
    const qint64 at = now();
    // Counts the filled fields by name over the adopted orders: two orders lacking the same field
    // give it 2. A QMap keeps the names sorted, and so the log line in a steady order.
    QMap<QString, qint64> filled;
    adoptMissing<IsarOrder>(
        store_.get(), missing, "sale(s)",
        [at, &company, &filled](const IsarOrder& o) {
            OrderSnapshot order = IsarOrderTableMapper::toSqliteSnapshot(o, at);
            // Completed between mapping and writing, so the order is stored with its gaps already
            // filled.
            for (const QString& field : completeLegacyOrder(order, company)) ++filled[field];
            return order;
        },
        [&s](const QList<OrderSnapshot>& rows) { s.transaction([&rows](sql::Session& tx) { OrderDao::putAll(tx, rows); }); },
        "failed to adopt the orders the outbound queue names");
    // Reached only when adoption did not throw, so the log does not speak of orders that were not
    // written.
    if (!filled.isEmpty())
        Log::i(kMovePrefix + QStringLiteral("filled what the adopted orders lacked from their own times and the company: ") + filledFieldsText(filled));
}

void AppDB::adoptLegacyCustomers(sql::Session& s, const QSet<QString>& ids) const {
    // A customer row may lack an id, so that is checked before it counts as present.
    const QStringList missing = missingIds(ids, [&s](const QStringList& kept) {
        QSet<QString> out;
        for (const auto& c : CustomerDao::getAll(s, kept))
            if (c.id) out.insert(*c.id);
        return out;
    });
    const qint64 at = now();
    adoptMissing<IsarCustomer>(
        store_.get(), missing, "customer(s)", [at](const IsarCustomer& c) { return LegacyCustomerSnapshotMapper::toSqliteSnapshot(c, at); },
        [&s](const QList<CustomerSnapshot>& rows) { CustomerDao::putAll(s, rows); }, "failed to adopt the customers the outbound queue names");
}

// Follows operation dependencies outwards, a batch at a time, from the queue's operations by
// status, and returns the rows that those reached name. An operation found through a dependency is
// included whatever its own status.
NamedRows AppDB::rowsNamedByUnresolvedQueue(sql::Session& s) {
    QList<OutboundOperationRecord> entered;
    QSet<QString> seen;
    QList<OutboundOperationRecord> batch = OutboundOperationDao::getByStatusesInEveryCompany(s);
    while (!batch.isEmpty()) {
        QStringList next;
        for (const auto& r : batch) {
            // The same operation may come twice in a batch; entering it once keeps its rows from
            // being gathered again.
            if (seen.contains(r.operationId)) continue;
            seen.insert(r.operationId);
            entered.push_back(r);
        }
        // A second pass, so the whole batch is in `seen` before its dependencies are read and
        // operations within it are not fetched again. For A and B that depend on each other,
        // starting from A: the first round asks for B, the second finds A known and asks for
        // nothing.
        for (const auto& r : batch) {
            for (const auto& d : r.dependencies) {
                // Null for a dependency that is not on an operation; those do not carry the walk
                // further.
                const auto* op = d.asOperation();
                if (op && !seen.contains(op->operationId) && !next.contains(op->operationId)) next.push_back(op->operationId);
            }
        }
        batch = next.isEmpty() ? QList<OutboundOperationRecord>{} : OutboundOperationDao::getByOperationIds(s, next);
        // What the queue does not hold ends the walk, and so does a cycle back to a known one.
        QList<OutboundOperationRecord> unseen;
        for (const auto& r : batch)
            if (!seen.contains(r.operationId)) unseen.push_back(r);
        batch = unseen;
    }
    return rowsNamedBy(entered);
}

}  // namespace tovix::legacy
