/*
 * Fills in new outbound operations for products, customers, orders and import documents. The
 * public builders choose a deduplication key and a kind and pass through base() for the shared
 * fields; orders and imports then add revision and dependency fields. A fiscalised order yields
 * two linked operations, and the order names its log by operation id, so the log has to be built
 * first. The clock and the id source are the only state, and the caller must keep what is
 * returned.
 */
#include "features/sync_engine/domain/outbound_intent_factory.h"

#include "features/sync_engine/domain/outbound_deduplication_keys.h"

#include <QSet>

namespace tovix {

namespace Keys = OutboundDeduplicationKeys;
using K = OutboundOperationKind;

QList<OutboundOperation> OutboundOrderIntents::all() const {
    QList<OutboundOperation> out;
    // The create operation depends on the log, so the log goes ahead of it; an order that is not
    // fiscalised gives a list of one.
    if (eposLog) out.push_back(*eposLog);
    out.push_back(create);
    return out;
}

OutboundIntentFactory::OutboundIntentFactory(OutboundClock clock, OutboundIdGenerator ids) : clock_(std::move(clock)), ids_(std::move(ids)) {}

// An empty clock falls back to system time. An injected clock may answer in another time zone,
// because the result is converted here.
QDateTime OutboundIntentFactory::nowUtc() const { return clock_ ? clock_().toUTC() : QDateTime::currentDateTimeUtc(); }

OutboundOperation OutboundIntentFactory::base(const QDateTime& now, QString key, QString companyId, std::optional<QString> shopId,
                                              std::optional<QString> userId, QString deviceId, K kind, QString entityId) const {
    OutboundOperation op;
    // Asked for anew on each call, while the deduplication key comes from the entity id: building
    // the same intent twice gives the same key both times.
    op.operationId = ids_();
    op.deduplicationKey = std::move(key);
    op.companyId = std::move(companyId);
    op.shopId = std::move(shopId);
    op.userId = std::move(userId);
    op.deviceId = std::move(deviceId);
    op.kind = kind;
    op.entityId = std::move(entityId);
    op.status = OutboundOperationStatus::pending;
    op.createdAtUtc = now;
    op.updatedAtUtc = now;
    return op;
}

OutboundOperation OutboundIntentFactory::productCreate(QString companyId, QString deviceId, QString productId,
                                                       std::optional<QString> shopId, QString userId) const {
    // productId is copied, not moved, because it feeds both the key and the entity id. C++ leaves
    // the order of argument evaluation open, so a move could empty it before the key is built.
    return base(nowUtc(), Keys::productCreate(productId), std::move(companyId), std::move(shopId), std::move(userId), std::move(deviceId),
                K::productCreate, productId);
}

OutboundOperation OutboundIntentFactory::customerCreate(QString companyId, QString customerId, QString deviceId,
                                                        std::optional<QString> shopId, QString userId) const {
    return base(nowUtc(), Keys::customerCreate(customerId), std::move(companyId), std::move(shopId), std::move(userId), std::move(deviceId),
                K::customerCreate, customerId);
}

OutboundOrderIntents OutboundIntentFactory::orderCreate(const OrderCreateInput& in) const {
    // Read once, so the log and the order carry the same creation time.
    const QDateTime now = nowUtc();
    std::optional<OutboundOperation> eposLog;
    if (in.fiscalised) {
        OutboundOperation log = base(now, Keys::eposLogUpload(in.orderId), in.companyId, in.shopId, in.userId, in.deviceId, K::eposLogUpload, in.orderId);
        log.historyRootId = in.historyRootId;
        log.sequence = in.sequence;
        log.sourceRevision = in.sourceRevision;
        eposLog = std::move(log);
    }
    QList<OutboundDependency> deps;
    // Repeated product ids collapse into the first. Products p1, p1, p2 with customer c1, on a
    // fiscalised order without a parent, give four dependencies: p1, p2, c1 and the log operation.
    QSet<QString> seen;
    for (const auto& id : in.unconfirmedProductIds) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        deps.push_back(OutboundDependency::entity(OutboundEntityType::product, id));
    }
    if (in.unconfirmedCustomerId) deps.push_back(OutboundDependency::entity(OutboundEntityType::customer, *in.unconfirmedCustomerId));
    if (in.parentOperationId) deps.push_back(OutboundDependency::operation(*in.parentOperationId));
    if (eposLog) deps.push_back(OutboundDependency::operation(eposLog->operationId));

    OutboundOperation create = base(now, Keys::orderCreate(in.orderId), in.companyId, in.shopId, in.userId, in.deviceId, K::orderCreate, in.orderId);
    create.historyRootId = in.historyRootId;
    create.sequence = in.sequence;
    create.sourceRevision = in.sourceRevision;
    create.dependencies = std::move(deps);
    create.flags.skipOfd = in.skipOfd;
    return {std::move(create), std::move(eposLog)};
}

OutboundOperation OutboundIntentFactory::orderMutation(const OrderMutationInput& in) const {
    // A kind other than orderEdit takes the delete key, so callers must pass only the two order
    // mutations.
    const QString key = in.kind == K::orderEdit ? Keys::orderEdit(in.orderId) : Keys::orderDelete(in.orderId);
    OutboundOperation op = base(nowUtc(), key, in.companyId, in.shopId, in.userId, in.deviceId, in.kind, in.orderId);
    // Without a given root, the order counts as the root of its own history.
    op.historyRootId = in.historyRootId.value_or(in.orderId);
    op.sequence = in.sequence;
    op.sourceRevision = in.sourceRevision;
    if (in.createOperationId) op.dependencies.push_back(OutboundDependency::operation(*in.createOperationId));
    // Appended as given; duplicates are not removed here, unlike the product ids in orderCreate().
    op.dependencies.append(in.entityDependencies);
    return op;
}

OutboundOperation OutboundIntentFactory::productImportAccept(QString companyId, QString deviceId, QString documentId,
                                                             QStringList unconfirmedProductIds, QString shopId, qint64 sourceRevision,
                                                             QString userId) const {
    OutboundOperation op = base(nowUtc(), Keys::productImportAccept(documentId), std::move(companyId), std::move(shopId), std::move(userId),
                                std::move(deviceId), K::productImportAccept, documentId);
    op.sourceRevision = sourceRevision;
    QSet<QString> seen;
    for (const auto& id : unconfirmedProductIds) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        op.dependencies.push_back(OutboundDependency::entity(OutboundEntityType::product, id));
    }
    return op;
}

}  // namespace tovix
