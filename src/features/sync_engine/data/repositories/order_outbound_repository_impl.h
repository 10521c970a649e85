/*
 * Declares the outbound operations for orders: a validation step, three senders that go through
 * the remote source, a lookup of the order's shift, and a bulk move of orders to another shift.
 */
#pragma once

#include "features/sync_engine/data/datasources/order_outbound_remote_data_source.h"
#include "features/sync_engine/domain/repositories/order_outbound_repository.h"

#include <memory>

namespace tovix {

class TovixSqliteDatabase;
class OrderDao;
class OutboundOperationDao;

class OrderOutboundRepositoryImpl final : public OrderOutboundRepository {
public:
    OrderOutboundRepositoryImpl(TovixSqliteDatabase& db, OrderDao& orders, OutboundOperationDao& operations,
                                std::shared_ptr<OrderOutboundRemoteDataSource> remote);

    // An empty optional means the operation may be sent; otherwise the value says why it is
    // refused.
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) override;
    QCoro::Task<OrderOfflineResult> sendCreate(OutboundOperation operation) override;
    QCoro::Task<OrderOfflineResult> sendEdit(OutboundOperation operation) override;
    QCoro::Task<OrderOfflineResult> uploadEposLog(OutboundOperation operation) override;
    QCoro::Task<std::optional<OutboundOrderShift>> shiftOf(OutboundOperation operation) override;
    // Unlike the other methods it works on many orders at once and returns their ids.
    QCoro::Task<QStringList> changeHistoryIds(QString cashboxId, QString newHistoryId, std::optional<QString> oldHistoryId) override;

private:
    // The database and both DAOs are borrowed and must outlive this object and its running tasks;
    // the remote source is shared.
    TovixSqliteDatabase& db_;
    OrderDao& orders_;
    OutboundOperationDao& operations_;
    std::shared_ptr<OrderOutboundRemoteDataSource> remote_;
};

}  // namespace tovix
