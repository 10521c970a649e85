/*
 * Gives tests fake shops and a fake deletion gateway whose answers are plain public fields. A test
 * fills the fields before the code under test asks, and can read afterwards which customers were
 * to be deleted.
 */
#pragma once

// Small fakes of the customers page's collaborators.

#include "features/customers_list/domain/customers_list_repository.h"
#include "features/customers_list/presentation/customers_list_bloc.h"

#include <QHash>

namespace tovix::test {

class FakeCustomerDeletionGateway : public customers_list::CustomerDeletionGateway {
public:
    QCoro::Task<customers_list::OfflineCustomerDeletionAnswer> deleteOfflineCustomer(QString customerId) override {
        // The id is recorded whatever the answer is, so a refused deletion is listed too.
        deleted.push_back(customerId);
        co_return answer;
    }
    // An id missing from orders counts as 0 orders.
    QCoro::Task<int> getOfflineCustomerOrderCount(QString customerId) override { co_return orders.value(customerId); }

    customers_list::OfflineCustomerDeletionAnswer answer = customers_list::OfflineCustomerDeletionAnswer::deleted;
    QHash<QString, int> orders;
    QStringList deleted;
};

class FakeShopRepository : public customers_list::ShopRepository {
public:
    QCoro::Task<QList<ShopEntity>> getShops() override { co_return QList<ShopEntity>(shops); }
    QList<ShopEntity> shops;
};

inline ShopEntity shopNamed(const QString& id, const QString& name) {
    ShopEntity s;
    s.id = id;
    s.name = name;
    return s;
}

}  // namespace tovix::test
