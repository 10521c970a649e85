/*
 * Sends locally created products as import batches and carries out the user's answer to a conflict
 * with a backend product. For a batch, prepare checks each operation and keeps its request row in
 * preparedRows_; send then looks those rows up by operation id, so it must follow the prepare call
 * for the same lines. For a conflict, resolveConflict picks the new operation state, while the
 * local data source changes products, orders, drafts and related operations in one transaction per
 * answer. Local revisions tie operations to rows throughout, so code that changes a product or
 * order also restamps the operations waiting on it.
 */
#include "features/sync_engine/data/repositories/product_outbound_repository_impl.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/data/datasources/customer_outbound_local_data_source.h"
#include "features/sync_engine/data/mappers/outbound_record_mapping.h"
#include "features/sync_engine/data/mappers/product_import_request_mapper.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"

#include <QSet>

namespace tovix {

using K = OutboundOperationKind;
using S = OutboundOperationStatus;
using api::product_import::ProductImportItemDto;
using api::product_import::ProductImportRequest;

// ---- small values ----

OutboundProductIdentity OutboundProductIdentity::normalize(const std::optional<QString>& barcode, const std::optional<QString>& sku) {
    // Missing and blank values both become empty strings. The result is filled SKU first, although
    // the parameters take the barcode first; mixing them up would still compile.
    return {sku.value_or(QString()).trimmed(), barcode.value_or(QString()).trimmed()};
}

QString productSyncVerdictText(ProductSyncVerdict v) {
    static const char* names[] = {"synced", "conflict", "terminal", "retry", "requeue"};
    // The enum value is the index, so the names must keep the order of the enumerators, and a new
    // enumerator needs a new entry to avoid reading past the array.
    return QStringLiteral("ProductSyncVerdict.") + QLatin1String(names[int(v)]);
}

QString productConflictResolutionText(ProductConflictResolution r) {
    static const char* names[] = {"retryUnchanged", "editedLocally", "acceptServerProduct", "deleteLocalProduct"};
    // Indexed by enum value too, so this list must change together with the enum.
    return QStringLiteral("ProductConflictResolution.") + QLatin1String(names[int(r)]);
}

namespace {

// Missing text, malformed JSON and JSON that is not an object all give nullopt, so callers need
// only one check.
std::optional<Json> decodedMap(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    try {
        Json j = Json::parse(text->toStdString());
        if (j.is_object()) return j;
    } catch (...) {
    }
    return std::nullopt;
}

// A missing key, a value that is not a string and a blank string all count as absent; " A1 " comes
// back as "A1".
std::optional<QString> trimmedText(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return std::nullopt;
    const QString t = QString::fromStdString(it->get<std::string>()).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// The product may be nested under existing_product or be the payload itself. The result refers
// into the argument, which must outlive it.
const Json& productMapOf(const Json& map) {
    const auto it = map.find("existing_product");
    return (it != map.end() && it->is_object()) ? *it : map;
}

// Gives the backend id of the conflicting product. Malformed JSON is logged, whereas a payload
// without a usable string id just yields nullopt; a numeric id counts as unusable.
std::optional<QString> conflictingIdOf(const std::optional<QString>& errorData) {
    if (!errorData || errorData->isEmpty()) return std::nullopt;
    Json j;
    try {
        j = Json::parse(errorData->toStdString());
    } catch (...) {
        Log::e(QStringLiteral("ProductOutboundRepository: unreadable conflict payload"));
        return std::nullopt;
    }
    if (!j.is_object()) return std::nullopt;
    const Json& source = productMapOf(j);
    const auto it = source.find("id");
    if (it == source.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}


// True only for an entity dependency of type product with this id; the same id under another
// entity type does not match.
bool hasProductEdge(const OutboundOperationRecord& r, const QString& productId) {
    for (const auto& d : r.dependencies) {
        const auto* e = d.asEntity();
        if (e && e->entityType == OutboundEntityType::product && e->entityId == productId) return true;
    }
    return false;
}

}  // namespace

// Unreadable error data gives no card at all, while a readable object gives a card whose fields
// may each be unset.
std::optional<ProductConflictServerCard> ProductConflictServerCard::fromErrorData(const std::optional<QString>& errorData) {
    const auto map = decodedMap(errorData);
    if (!map) return std::nullopt;
    const Json& source = productMapOf(*map);
    return ProductConflictServerCard{trimmedText(source, "name"), trimmedText(source, "sku"), trimmedText(source, "barcode")};
}

// ---- local side ----

ProductOutboundLocalDataSource::ProductOutboundLocalDataSource(TovixSqliteDatabase& db, ProductDao& products) : db_(db), products_(products) {}

// Writes the corrected product and the restamped operation together. The outcome holds either the
// id of a product that already has the pair, or the revision the operation must now carry.
QCoro::Task<ProductOutboundLocalDataSource::EditOutcome> ProductOutboundLocalDataSource::applyUserEdit(OutboundOperationRecord operation,
                                                                                                       std::optional<QString> name,
                                                                                                       std::optional<QString> sku,
                                                                                                       std::optional<QString> barcode) {
    auto body = [operation, name, sku, barcode](sql::Session& s) mutable -> EditOutcome {
        // If the product is gone, this initial value is returned: no duplicate and the operation's
        // old revision.
        EditOutcome out{std::nullopt, operation.sourceRevision};
        auto product = ProductDao::find(s, operation.entityId);
        if (!product) return out;
        // An unset argument keeps the stored value, while a set but empty one clears it. The pair
        // is checked as a whole: changing only the SKU still tests the new SKU with the stored
        // barcode.
        const auto pair = OutboundProductIdentity::normalize(barcode ? barcode : product->product.barcode, sku ? sku : product->product.sku);
        // The check comes before any write, so a duplicate leaves the product, the draft lines and
        // the operation as they were.
        if (auto owner = ProductDao::pairOwner(s, pair.barcode, product->product.companyId.value_or(QString()), product->product.id, pair.sku)) {
            out.duplicateProductId = owner;
            return out;
        }
        product->product.localRevision += 1;
        if (name) product->product.name = name;
        product->product.sku = pair.sku;
        product->product.barcode = pair.barcode;
        ProductDao::put(s, *product);
        // Draft import lines hold their own barcode and SKU, so they are given the new pair along
        // with the product.
        ProductImportDao::refreshDraftLines(s, product->product.id, pair.barcode, pair.sku);
        // Product and operation move together: a product at 3 becomes 4 and so does the operation.
        // Otherwise prepare would refuse it with revision_mismatch.
        operation.sourceRevision = product->product.localRevision;
        OutboundOperationDao::saveAll(s, {operation});
        out.revision = product->product.localRevision;
        return out;
    };
    co_return co_await db_.transaction(std::move(body));
}

// Replaces the local product by the backend one and redirects what refers to it, all in one
// transaction that also stores the resolved operation. The caller passes that operation already in
// its final state.
QCoro::Task<void> ProductOutboundLocalDataSource::acceptServerProduct(OutboundOperationRecord resolved, QString localId, QString serverId,
                                                                      std::optional<QString> name, std::optional<QString> sku,
                                                                      std::optional<QString> barcode) {
    auto body = [resolved, localId, serverId, name, sku, barcode](sql::Session& s) {
        const auto local = ProductDao::find(s, localId);
        // With equal ids there is no second row to look up, and the local row serves as the base.
        const auto server = serverId == localId ? std::nullopt : ProductDao::find(s, serverId);
        const auto& base = server ? server : local;
        // With neither product stored there is nothing to build the kept row from, so only the
        // operation is saved.
        if (!base) {
            OutboundOperationDao::saveAll(s, {resolved});
            return;
        }
        ProductSnapshot kept = *base;
        kept.product.id = serverId;
        // Each field is taken from the answer if set, else from the base row, which is the stored
        // server product when there is one and the local product otherwise.
        kept.product.name = name ? name : base->product.name;
        kept.product.sku = sku ? sku : base->product.sku;
        kept.product.barcode = barcode ? barcode : base->product.barcode;
        // An earlier local confirmation time is kept. Failing that, the operation's completion
        // time is used, then its update time.
        kept.product.serverConfirmedAtMs =
            local && local->product.serverConfirmedAtMs ? local->product.serverConfirmedAtMs : resolved.completedAtMs.value_or(resolved.updatedAtMs);
        // These fields describe the local row's own history, so they come from it even when the
        // rest is based on the server product.
        if (local) {
            kept.product.createdOffline = local->product.createdOffline;
            kept.product.outboundShopId = local->product.outboundShopId;
            kept.product.localRevision = local->product.localRevision;
        }
        ProductDao::put(s, kept);
        // Must return before the delete below: with equal ids it would remove the row just
        // written.
        if (serverId == localId) {
            OutboundOperationDao::saveAll(s, {resolved});
            return;
        }
        ProductDao::deleteById(s, localId);
        // Import lines that named the local id are moved to the server id with the kept barcode
        // and SKU.
        ProductImportDao::repointProduct(s, localId, serverId, kept.product.barcode, kept.product.sku);

        // Unsent orders and parked baskets that sold the local product.
        QSet<QString> ids = OutboundOperationDao::getEntityIds(s, {K::orderCreate});
        // The set merges both sources, so an order that is both unsent and parked is handled, and
        // its revision raised, only once.
        for (const auto& id : OrderDao::getParkedBasketIds(s)) ids.insert(id);
        QStringList orderIds(ids.begin(), ids.end());
        orderIds.sort();
        for (auto order : OrderDao::hydrateIds(s, orderIds)) {
            bool sold = false;
            // Only items that sold the local product change; sold records whether there was one,
            // so that unrelated orders keep their revision.
            order = order.mapItems([&](OrderItemRecord item) {
                if (item.productId == localId) {
                    item.productId = serverId;
                    sold = true;
                }
                return item;
            });
            if (!sold) continue;
            // The changed items make a new revision, say 7 to 8, which is then handed on to the
            // order's queued operations; order validation compares the two numbers.
            order.localRevision += 1;
            OrderDao::putAll(s, {order});
            CustomerOutboundLocalDataSource::restampOrderOperations(s, order.id.value_or(QString()), order.localRevision);
        }

        OutboundRecords save{resolved};
        for (auto r : OutboundOperationDao::referencing(s, localId)) {
            // The resolved operation is already in the save list in its new state. The copy read
            // from the database is the old one, and saving it as well could overwrite the result.
            if (r.operationId == resolved.operationId) continue;
            bool changed = false;
            // Only product creates are retargeted by entity id; operations of other kinds are
            // changed through their dependencies alone.
            if (r.kind == K::productCreate && r.entityId == localId) {
                r.entityId = serverId;
                changed = true;
            }
            for (auto& d : r.dependencies) {
                const auto* e = d.asEntity();
                // A dependency left on the local id would name a product deleted above, so the
                // whole record is replaced by an edge to the server id.
                if (e && e->entityType == OutboundEntityType::product && e->entityId == localId) {
                    d = OutboundDependencyRecord::entity(OutboundEntityType::product, serverId);
                    changed = true;
                }
            }
            if (changed) save.push_back(std::move(r));
        }
        OutboundOperationDao::saveAll(s, save);
    };
    co_await db_.transaction(std::move(body));
}

// Cancels the listed operations and deletes the product in one transaction, so there is no stored
// state with the product gone and its dependents still waiting. The caller decides which
// operations to list.
QCoro::Task<void> ProductOutboundLocalDataSource::deleteLocalProduct(QString productId, QStringList operationIds, qint64 nowMs) {
    auto body = [productId, operationIds, nowMs](sql::Session& s) {
        OutboundRecords cancelled;
        auto cancel = [&](OutboundOperationRecord r) {
            r.status = S::cancelled;
            // The lease is dropped, so that a cancelled operation no longer has an owner.
            r.leaseOwner.reset();
            r.leaseUntilMs.reset();
            r.updatedAtMs = nowMs;
            r.completedAtMs = nowMs;
            cancelled.push_back(std::move(r));
        };
        for (const auto& id : operationIds) {
            const auto r = OutboundOperationDao::getByOperationId(s, id);
            // Ids that are no longer stored are skipped.
            if (!r) continue;
            cancel(*r);
            // A cancelled order create takes its log upload with it. The upload is found by its
            // deduplication key, as it need not be in the list.
            if (r->kind == K::orderCreate) {
                const auto log = OutboundOperationDao::getByDeduplicationKey(s, OutboundDeduplicationKeys::eposLogUpload(r->entityId));
                // An upload that has succeeded or is running keeps its status; any other status is
                // overwritten with cancelled.
                if (log && log->status != S::succeeded && log->status != S::running) cancel(*log);
            }
        }
        OutboundOperationDao::saveAll(s, cancelled);
        ProductDao::deleteById(s, productId);
    };
    co_await db_.transaction(std::move(body));
}

// Lists the operations that still wait for this product. The lookup by id is broad, so its records
// are filtered below.
QCoro::Task<OutboundRecords> ProductOutboundLocalDataSource::dependents(QString companyId, QString productId) {
    auto body = [companyId, productId](sql::Session& s) {
        OutboundRecords out;
        for (auto& r : OutboundOperationDao::referencing(s, productId)) {
            // Kept are records of the same company, with a known unresolved status and a product
            // dependency on this id. An operation that refers to the id in some other way does not
            // count as a dependent.
            if (r.companyId != companyId || !r.status || !isUnresolved(*r.status) || !hasProductEdge(r, productId)) continue;
            out.push_back(std::move(r));
        }
        return out;
    };
    co_return co_await db_.run(std::move(body));
}

// ---- repository ----

ProductOutboundRepositoryImpl::ProductOutboundRepositoryImpl(std::shared_ptr<ProductOutboundLocalDataSource> local,
                                                             std::shared_ptr<ProductImportRemoteDataSource> remote, OutboundClock clock)
    : local_(std::move(local)), remote_(std::move(remote)), clock_(std::move(clock)) {}

// Sorts the operations into lines to send and refusals keyed by operation id. One bad product does
// not stop the others: of three operations with one stale, two lines and one refusal come out.
QCoro::Task<ProductRequestPreparation> ProductOutboundRepositoryImpl::prepare(QList<OutboundOperation> operations) {
    // Rows belong to the latest call only, so a second prepare invalidates lines from the first
    // that have not been sent.
    preparedRows_.clear();
    ProductRequestPreparation out;
    for (const auto& op : operations) {
        auto reading = local_->products().get(op.entityId);
        const auto product = co_await std::move(reading);
        if (!product) {
            out.refused.insert(op.operationId, OutboundError::invariantViolation(QStringLiteral("dangling_source"), QStringLiteral("the product ") +
                                                                                                                        op.entityId +
                                                                                                                        QStringLiteral(" no longer exists locally")));
            continue;
        }
        // Any difference counts, in either direction. The row is built from the current product,
        // which must be the one the operation was queued for.
        if (product->product.localRevision != op.sourceRevision) {
            out.refused.insert(op.operationId, OutboundError::invariantViolation(
                                                   QStringLiteral("revision_mismatch"),
                                                   QStringLiteral("the product changed after this operation was queued (row %1, operation %2)")
                                                       .arg(product->product.localRevision)
                                                       .arg(op.sourceRevision)));
            continue;
        }
        // The mapper returns either a row or an error; its error becomes this operation's refusal
        // unchanged.
        auto row = ProductImportRequestMapper::toProductImportItem(*product, op.operationId);
        if (const auto* error = std::get_if<OutboundError>(&row)) {
            out.refused.insert(op.operationId, *error);
            continue;
        }
        // The row is kept here and not in the line, so send finds it again by operation id.
        preparedRows_.insert(op.operationId, std::get<ProductImportItemDto>(row));
        out.lines.push_back({op, OutboundProductIdentity::normalize(product->product.barcode, product->product.sku), product->product.name});
    }
    co_return out;
}

// Sends one batch built from the prepared rows. Local problems come back as a rejection, without a
// call to the remote source.
QCoro::Task<ProductImportResult> ProductOutboundRepositoryImpl::send(QList<OutboundProductLine> lines) {
    if (lines.isEmpty()) co_return ProductImportCompleted{};
    // The first line's shop addresses the whole request, so the caller must pass lines of one
    // shop; the others are not compared.
    const auto shopId = lines.front().operation.shopId;
    if (!shopId || shopId->isEmpty()) {
        co_return ProductImportRejected{OutboundError::invariantViolation(QStringLiteral("local_validation"), QStringLiteral("the import has no shop to address"))};
    }
    ProductImportRequest request;
    request.shopId = shopId;
    for (const auto& line : lines) {
        const auto it = preparedRows_.constFind(line.operation.operationId);
        if (it != preparedRows_.constEnd()) request.products.push_back(*it);
    }
    // A batch is sent whole or not at all: if only two of three lines have a prepared row, nothing
    // goes out.
    if (request.products.size() < lines.size()) {
        co_return ProductImportRejected{
            OutboundError::invariantViolation(QStringLiteral("local_validation"), QStringLiteral("the prepared rows no longer match the batch"))};
    }
    auto sending = remote_->send(std::move(request));
    co_return co_await std::move(sending);
}

// Gives nullopt for an operation that is not a product conflict. If the product is gone, the offer
// still carries both ids but no name, SKU or barcode.
QCoro::Task<std::optional<ProductConflictOffer>> ProductOutboundRepositoryImpl::getConflictOffer(OutboundOperation operation) {
    if (!operation.isProductConflict()) co_return std::nullopt;
    auto reading = local_->products().get(operation.entityId);
    const auto product = co_await std::move(reading);
    ProductConflictOffer offer{operation.operationId, operation.entityId, std::nullopt, std::nullopt, std::nullopt};
    if (product) {
        offer.name = product->product.name;
        offer.sku = product->product.sku;
        offer.barcode = product->product.barcode;
    }
    co_return offer;
}

QCoro::Task<QList<OutboundOperation>> ProductOutboundRepositoryImpl::dependentOperations(QString productId) {
    auto reading = local_->products().get(productId);
    const auto product = co_await std::move(reading);
    const QString companyId = product ? product->product.companyId.value_or(QString()) : QString();
    // The company is read from the product row, so a missing product or one without a company
    // gives an empty list.
    if (companyId.isEmpty()) co_return QList<OutboundOperation>{};
    auto collecting = local_->dependents(companyId, productId);
    const auto records = co_await std::move(collecting);
    co_return outbound_mapping::toOperations(records);
}

// Returns the operation in the state the answer leads to. When an answer cannot be carried out,
// the operation comes back unchanged or as a permanent failure, so callers must look at the result
// and not assume success.
QCoro::Task<OutboundOperation> ProductOutboundRepositoryImpl::resolveConflict(OutboundOperation operation, ProductConflictAnswer answer) {
    // Read once, so the timestamps written for one answer agree. Without a clock the system time
    // is used.
    const QDateTime now = clock_ ? clock_().toUTC() : QDateTime::currentDateTimeUtc();
    const QString productId = operation.entityId;
    switch (answer.resolution) {
    case ProductConflictResolution::retryUnchanged: {
        // Nothing is written to the database for this answer; only the returned copy changes, and
        // its source revision stays as it was.
        OutboundOperationChanges c;
        c.status = S::pending;
        c.updatedAtUtc = now;
        c.backoffAttempt = 0;
        c.clearError = c.clearLease = c.clearNextAttempt = true;
        co_return operation.copyWith(c);
    }
    case ProductConflictResolution::editedLocally: {
        // The unmodified operation is passed in, and the transaction stores it with just a new
        // revision. Status and error changes are made afterwards on the returned copy.
        auto editing = local_->applyUserEdit(outbound_mapping::toRecord(operation), answer.name, answer.sku, answer.barcode);
        const auto outcome = co_await std::move(editing);
        OutboundOperationChanges c;
        c.updatedAtUtc = now;
        c.clearLease = c.clearNextAttempt = true;
        if (outcome.duplicateProductId) {
            Log::w(QStringLiteral("ProductOutboundRepository: the corrected pair of ") + productId + QStringLiteral(" already belongs to ") +
                   *outcome.duplicateProductId);
            // The operation leaves the conflict with a local error. The backend's error data is
            // cleared, since it describes the earlier refusal and not this one.
            c.status = S::failedPermanent;
            c.lastErrorCode = QStringLiteral("local_duplicate_sku_barcode");
            c.lastErrorMessage = QStringLiteral("another local product already carries this SKU and barcode");
            c.clearErrorData = true;
        } else {
            c.status = S::pending;
            // The returned copy must take the revision stored by the edit; with the old one, the
            // next prepare would refuse it.
            c.sourceRevision = outcome.revision;
            c.backoffAttempt = 0;
            c.clearError = true;
        }
        co_return operation.copyWith(c);
    }
    case ProductConflictResolution::acceptServerProduct: {
        const auto serverId = conflictingIdOf(operation.lastErrorData);
        // Without a backend id there is nothing to adopt, so the conflict stays open as it was.
        if (!serverId) {
            Log::e(QStringLiteral("ProductOutboundRepository: no server product to accept [operationId=") + operation.operationId + QStringLiteral("]"));
            co_return operation;
        }
        OutboundOperationChanges c;
        c.status = S::succeeded;
        // The operation itself is moved to the server product, because the redirect in the local
        // source skips it.
        c.entityId = *serverId;
        c.updatedAtUtc = now;
        c.completedAtUtc = now;
        c.lastErrorCode = QStringLiteral("duplicate_accepted_by_user");
        c.lastErrorMessage = QStringLiteral("the user accepted the backend product ") + *serverId;
        c.clearLease = c.clearNextAttempt = true;
        // Built before the transaction, which stores this finished state together with the product
        // change.
        OutboundOperation resolved = operation.copyWith(c);
        auto adopting = local_->acceptServerProduct(outbound_mapping::toRecord(resolved), productId, *serverId, answer.name, answer.sku,
                                                    answer.barcode);
        co_await std::move(adopting);
        co_return resolved;
    }
    case ProductConflictResolution::deleteLocalProduct: {
        // Dependents are read fresh at the time of the answer, not taken from what the user was
        // shown.
        auto collecting = dependentOperations(productId);
        const auto dependents = co_await std::move(collecting);
        for (const auto& d : dependents) {
            // An accepted import blocks the delete even when the user agreed to cancel dependent
            // transactions, so this check must precede the one on that flag.
            if (d.kind == K::productImportAccept) {
                Log::w(QStringLiteral("ProductOutboundRepository: refusing to delete ") + productId +
                       QStringLiteral(" — an accepted product import still waits for it"));
                co_return operation;
            }
        }
        // Other dependents block only without that consent. With two waiting orders and the flag
        // unset, nothing is deleted and the conflict remains.
        if (!dependents.isEmpty() && !answer.cancelDependentTransactions) {
            Log::w(QStringLiteral("ProductOutboundRepository: refusing to delete ") + productId + QStringLiteral(" — %1 transaction(s) still reference it").arg(dependents.size()));
            co_return operation;
        }
        QStringList ids;
        for (const auto& d : dependents) ids.push_back(d.operationId);
        // Receives the ids of the dependents found above; the cancelled state of the operation
        // being resolved is set on the returned copy below.
        auto deleting = local_->deleteLocalProduct(productId, ids, now.toMSecsSinceEpoch());
        co_await std::move(deleting);
        OutboundOperationChanges c;
        c.status = S::cancelled;
        c.updatedAtUtc = now;
        c.completedAtUtc = now;
        c.clearLease = c.clearNextAttempt = true;
        co_return operation.copyWith(c);
    }
    }
    // Reached only for a value outside the four cases, since each of them returns.
    co_return operation;
}

}  // namespace tovix
