#pragma once

// Customer look-ups for the customer search field: the store's full-text search, a page of
// ten at a time, as light customer values.

#include "shared/domain/entities/customer_entity.h"

#include <QCoroTask>

#include <memory>
#include <utility>

namespace tovix {

class CustomerDao;
namespace api::customers {
struct CustomerDto;
}

// The search field's reads of the customer store.
class SearchDbClient {
public:
    explicit SearchDbClient(std::shared_ptr<CustomerDao> dao) : dao_(std::move(dao)) {}
    virtual ~SearchDbClient() = default;
    // (total matches, the page's customers); pages count from 1.
    virtual QCoro::Task<std::pair<qint64, QList<api::customers::CustomerDto>>> searchCustomers(QString text, int page);

private:
    std::shared_ptr<CustomerDao> dao_;
};

class CustomerSearchRepository {
public:
    virtual ~CustomerSearchRepository() = default;
    virtual QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> search(int limit, int page, QString text) = 0;
};

class CustomerSearchRepositoryImpl : public CustomerSearchRepository {
public:
    explicit CustomerSearchRepositoryImpl(std::shared_ptr<SearchDbClient> client) : client_(std::move(client)) {}
    QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> search(int limit, int page, QString text) override;

private:
    std::shared_ptr<SearchDbClient> client_;
};

// A customer record as the search shows it: the six fields a suggestion carries.
CustomerEntity customerFromDto(const api::customers::CustomerDto& dto);

}  // namespace tovix
