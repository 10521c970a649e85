#pragma once

// The return feature's way into the local store: the search of past orders to return, and one
// order with what is still returnable on each of its lines.

#include "features/order_single/domain/order_repository.h"
#include "shared/domain/entities/cashbox_entity.h"
#include "shared/domain/models/orders_response_entity.h"

#include <QCoroTask>

#include <optional>

namespace tovix::return_exchange {

using order_single::CompanyEntity;

struct ReturnSearchQuery {
    int page = 1;  // from 1
    int limit = 10;
    QString search;
    QString startDate;  // "yyyy-MM-dd"
    QString endDate;    // "yyyy-MM-dd"
    std::optional<QString> customerId;
    std::optional<QString> shopId;  // none: every shop
    bool operator==(const ReturnSearchQuery&) const = default;
};
TOVIX_VALUE(ReturnSearchQuery, page, limit, search, startDate, endDate, customerId, shopId)

class ReturnExchangeRepository {
public:
    virtual ~ReturnExchangeRepository() = default;
    // A failure of the store is raised; a page past the last row is an empty page.
    virtual QCoro::Task<OrdersResponseEntity> getOrders(ReturnSearchQuery query) = 0;
    virtual QCoro::Task<QString> getOrderPrefix() = 0;
    // The order with corrected and returned quantities and catalogue data on its lines; the
    // empty order when it is not stored.
    virtual QCoro::Task<OrderEntity> getOrder(QString orderId) = 0;
    virtual QCoro::Task<std::optional<CashboxEntity>> getCashBox(QString cashboxId) = 0;
    virtual QCoro::Task<CompanyEntity> getCompany(QString companyId) = 0;
};

}  // namespace tovix::return_exchange
