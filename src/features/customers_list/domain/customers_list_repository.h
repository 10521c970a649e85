#pragma once

// The customers page's one way to the local store. Nothing here calls the server.

#include "core/database_sqlite/stream.h"
#include "features/customers_list/domain/customers_list_entities.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tovix::customers_list {

class CustomersListRepository {
public:
    virtual ~CustomersListRepository() = default;

    // `page` counts from 1.
    virtual QCoro::Task<CustomersPageEntity> getCustomers(CustomersListFilterEntity filter, int limit, int page) = 0;
    // Every match, in table order.
    virtual QCoro::Task<QList<CustomerListItemEntity>> getAllCustomers(CustomersListFilterEntity filter) = 0;
    // The same customers in the same order, handed to `onSlice` a slice at a time as they are read;
    // each hand-over is awaited before the next. By default one slice of getAllCustomers.
    using ExportSliceSink = std::function<QCoro::Task<void>(QList<CustomerListItemEntity>)>;
    virtual QCoro::Task<void> getAllCustomersSlices(CustomersListFilterEntity filter, ExportSliceSink onSlice);
    virtual QCoro::Task<CustomersStatisticsEntity> getStatistics() = 0;
    // Groups and tags together, by name.
    virtual QCoro::Task<QList<CustomerGroupEntity>> getGroups() = 0;
    // Always all fourteen columns once.
    virtual QCoro::Task<QList<CustomersListColumnSettingEntity>> getColumns() = 0;
    virtual QCoro::Task<void> saveColumns(QList<CustomersListColumnSettingEntity> columns) = 0;
    virtual QCoro::Task<int> getOfflineOrderCount(QString customerId) = 0;
    virtual QCoro::Task<std::optional<CustomerDeletionResult>> deleteCustomer(QString customerId) = 0;
    // Signals after every write to the customer tables.
    virtual Stream<bool> watchChanges() = 0;
};

// What the outbound side answers when an offline customer is to be removed.
enum class OfflineCustomerDeletionAnswer { deleted,
                                           heldByBackend,
                                           locked,
                                           other };

class CustomerDeletionGateway {
public:
    virtual ~CustomerDeletionGateway() = default;
    virtual QCoro::Task<OfflineCustomerDeletionAnswer> deleteOfflineCustomer(QString customerId) = 0;
    virtual QCoro::Task<int> getOfflineCustomerOrderCount(QString customerId) = 0;
};

}  // namespace tovix::customers_list
