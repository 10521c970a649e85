/*
 * Sends queued order operations to the backend and moves unsent orders onto a new shift. The
 * operation carries just the order id, so validation, sending and the shift lookup each read the
 * order from the database again. The revision on the order row and the one on the operation tie
 * the two together: validation compares them, and the shift move raises the first and copies it to
 * the second in one transaction.
 */
#include "features/sync_engine/data/repositories/order_outbound_repository_impl.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/data/outbound_kinds.h"

namespace tovix {

namespace {

using K = OutboundOperationKind;

// Shared by validation and the three senders, so an order missing at any step is reported with the
// same dangling_source code.
OutboundError danglingOrder(const QString& id) {
    return OutboundError::invariantViolation(QStringLiteral("dangling_source"), QStringLiteral("the order ") + id + QStringLiteral(" no longer exists locally"));
}


}  // namespace

OrderOutboundRepositoryImpl::OrderOutboundRepositoryImpl(TovixSqliteDatabase& db, OrderDao& orders, OutboundOperationDao& operations,
                                                         std::shared_ptr<OrderOutboundRemoteDataSource> remote)
    : db_(db), orders_(orders), operations_(operations), remote_(std::move(remote)) {}

// Returns nullopt when the operation may go. A missing order is refused first, even for a delete,
// because that check precedes the one on the kind.
QCoro::Task<std::optional<OutboundError>> OrderOutboundRepositoryImpl::validate(OutboundOperation operation) {
    auto reading = orders_.get(operation.entityId);
    const auto order = co_await std::move(reading);
    if (!order) co_return danglingOrder(operation.entityId);
    // A delete passes at any revision. Other kinds need equality: an edit queued at revision 4 is
    // refused once the order stands at 5.
    if (operation.kind == K::orderDelete || order->localRevision == operation.sourceRevision) co_return std::nullopt;
    if (operation.kind == K::orderCreate) {
        // A create whose order moved on still goes while an edit or delete of it is unresolved.
        auto following = operations_.getByEntityIds({operation.entityId}, OutboundOperationDao::unresolvedStatuses());
        // One unresolved edit or delete is enough to let the create through; with none, the create
        // falls to the mismatch below like any other kind.
        const auto records = co_await std::move(following);
        for (const auto& r : records) {
            if (r.kind == K::orderEdit || r.kind == K::orderDelete) co_return std::nullopt;
        }
    }
    co_return OutboundError::invariantViolation(QStringLiteral("revision_mismatch"), QStringLiteral("order revision changed before sending"));
}

QCoro::Task<OrderOfflineResult> OrderOutboundRepositoryImpl::sendCreate(OutboundOperation operation) {
    auto reading = orders_.get(operation.entityId);
    const auto order = co_await std::move(reading);
    // The order may have gone since validation, so it is checked again. The remote source is not
    // called in that case, and the result is the unknown variant carrying the error.
    if (!order) co_return OrderOfflineUnknown{danglingOrder(operation.entityId)};
    // An unset skipOfd flag counts as true.
    auto sending = remote_->createOffline(*order, operation.flags.skipOfd.value_or(true));
    co_return co_await std::move(sending);
}

// Sends the order as it is stored now, not as it was when the operation was queued.
QCoro::Task<OrderOfflineResult> OrderOutboundRepositoryImpl::sendEdit(OutboundOperation operation) {
    auto reading = orders_.get(operation.entityId);
    const auto order = co_await std::move(reading);
    if (!order) co_return OrderOfflineUnknown{danglingOrder(operation.entityId)};
    auto sending = remote_->edit(*order);
    co_return co_await std::move(sending);
}

QCoro::Task<OrderOfflineResult> OrderOutboundRepositoryImpl::uploadEposLog(OutboundOperation operation) {
    auto reading = orders_.get(operation.entityId);
    const auto order = co_await std::move(reading);
    if (!order) co_return OrderOfflineUnknown{danglingOrder(operation.entityId)};
    auto sending = remote_->uploadEposLog(*order);
    co_return co_await std::move(sending);
}

// Nullopt means the order is gone; a shift with unset fields means the order exists but has no
// detail.
QCoro::Task<std::optional<OutboundOrderShift>> OrderOutboundRepositoryImpl::shiftOf(OutboundOperation operation) {
    auto reading = orders_.get(operation.entityId);
    const auto order = co_await std::move(reading);
    if (!order) co_return std::nullopt;
    OutboundOrderShift shift;
    if (order->orderDetail) {
        shift.shopId = order->orderDetail->shopId;
        shift.cashboxId = order->orderDetail->cashboxId;
        shift.cashboxHistoryId = order->orderDetail->cashboxHistoryId;
    }
    co_return shift;
}

// Moves the unsent orders of the old shift to the new cashbox and history id, and returns the ids
// of the moved orders. An empty list means either that nothing matched or that the transaction
// threw.
QCoro::Task<QStringList> OrderOutboundRepositoryImpl::changeHistoryIds(QString cashboxId, QString newHistoryId,
                                                                       std::optional<QString> oldHistoryId) {
    auto body = [cashboxId, newHistoryId, oldHistoryId](sql::Session& s) {
        // Only orders that the queue knows through a create operation are candidates; the DAO then
        // narrows them to the old shift.
        const QSet<QString> unsent = OutboundOperationDao::getEntityIds(s, {K::orderCreate});
        const QStringList ids = OrderDao::unsentOfShiftIds(s, oldHistoryId, unsent);
        QList<OrderSnapshot> moved = OrderDao::hydrateIds(s, ids);
        for (auto& order : moved) {
            if (order.orderDetail) {
                order.orderDetail->cashboxId = cashboxId;
                order.orderDetail->cashboxHistoryId = newHistoryId;
            }
            // The revision rises even for an order without detail, whose shift fields were not
            // touched.
            order.localRevision += 1;
        }
        OrderDao::putAll(s, moved);
        QStringList out;
        OutboundRecords restamped;
        for (const auto& order : moved) {
            const QString id = order.id.value_or(QString());
            // An order without an id has no operations to look up and is left out of the returned
            // list.
            if (id.isEmpty()) continue;
            out.push_back(id);
            for (auto r : OutboundOperationDao::getByEntityIds(s, {id}, OutboundOperationDao::unresolvedStatuses())) {
                // A running operation keeps the revision it was claimed with.
                if (!isOrderKind(r.kind) || r.status == OutboundOperationStatus::running) continue;
                // Without this, validate would refuse the moved order's edits: an order going from
                // 2 to 3 needs its waiting edit stamped 3 as well.
                r.sourceRevision = order.localRevision;
                restamped.push_back(std::move(r));
            }
        }
        OutboundOperationDao::saveAll(s, restamped);
        return out;
    };
    QStringList moved;
    // The failure is logged and turned into an empty list, so the caller sees no exception derived
    // from std::exception.
    try {
        moved = co_await db_.transaction(std::move(body));
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("OrderOutboundRepository: moving orders onto the new shift failed"), e);
        moved.clear();
    }
    co_return moved;
}

}  // namespace tovix
