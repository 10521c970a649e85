/*
 * Declares the repository that gives the customers page its rows, exports, counters, groups and
 * column layout, and passes deletions to a gateway. It keeps no customer data between calls: its
 * state is three shared collaborators and two functions, one giving the company id and one the
 * time.
 */
#pragma once

// The customers page's data over the local store: the filter becomes a store query at every
// call, with the company id and now read at that moment.

#include "features/customers_list/domain/customers_list_repository.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace tovix {
class CustomerListDao;
class CustomerListColumnDao;
class LocalStorage;
}  // namespace tovix

namespace tovix::customers_list {

class CustomersListRepositoryImpl : public CustomersListRepository {
public:
    using CompanyIdSource = std::function<QString()>;
    using Clock = std::function<QDateTime()>;

    CustomersListRepositoryImpl(std::shared_ptr<CustomerListDao> customers, std::shared_ptr<CustomerListColumnDao> columns,
                                std::shared_ptr<CustomerDeletionGateway> deletion, CompanyIdSource companyId, Clock clock);
    // The session's: "companyId" read from the settings at every call, the local clock.
    static std::shared_ptr<CustomersListRepositoryImpl> ofSession(std::shared_ptr<CustomerListDao> customers,
                                                                  std::shared_ptr<CustomerListColumnDao> columns,
                                                                  std::shared_ptr<CustomerDeletionGateway> deletion,
                                                                  std::shared_ptr<LocalStorage> storage);

    // Parameters are taken by value here and below because these are coroutines: a reference could
    // dangle once the caller moves on during a suspension.
    QCoro::Task<CustomersPageEntity> getCustomers(CustomersListFilterEntity filter, int limit, int page) override;
    QCoro::Task<QList<CustomerListItemEntity>> getAllCustomers(CustomersListFilterEntity filter) override;
    // Calls the sink with one slice at a time, in key order, and completes after the last call has
    // finished.
    QCoro::Task<void> getAllCustomersSlices(CustomersListFilterEntity filter, ExportSliceSink onSlice) override;
    QCoro::Task<CustomersStatisticsEntity> getStatistics() override;
    QCoro::Task<QList<CustomerGroupEntity>> getGroups() override;
    QCoro::Task<QList<CustomersListColumnSettingEntity>> getColumns() override;
    QCoro::Task<void> saveColumns(QList<CustomersListColumnSettingEntity> columns) override;
    QCoro::Task<int> getOfflineOrderCount(QString customerId) override;
    // An empty optional is a normal outcome, for an answer that is neither a deletion nor a lock,
    // and callers must handle it.
    QCoro::Task<std::optional<CustomerDeletionResult>> deleteCustomer(QString customerId) override;
    Stream<bool> watchChanges() override;

private:
    // Shared, since a running export holds its own reference to it.
    std::shared_ptr<CustomerListDao> customers_;
    std::shared_ptr<CustomerListColumnDao> columns_;
    std::shared_ptr<CustomerDeletionGateway> deletion_;
    CompanyIdSource companyId_;
    Clock clock_;
};

}  // namespace tovix::customers_list
