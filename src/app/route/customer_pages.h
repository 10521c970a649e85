#pragma once

#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/entities/shop_entity.h"

#include <QCoroTask>

#include <functional>
#include <memory>

class QWidget;

namespace tovix {
class ShopDao;
}
namespace tovix::create_customer {
class CreateCustomerRepository;
}
namespace tovix::di {
class Container;
}

namespace tovix::app {

// Every shop of the local store, in its order.
QCoro::Task<QList<ShopEntity>> storedShops(std::shared_ptr<ShopDao> shops);

// The registration's repository over the local store and the outbound queue; empty when the
// session lacks them.
std::shared_ptr<create_customer::CreateCustomerRepository> createCustomerRepository(di::Container& c);

// The customers page on "/customersList".
void installCustomerPages();

// Opens the registration with a shop id and the cashier's search text as the first name, as the
// sale screens do; empty when the session lacks the stores.
std::function<QCoro::Task<std::optional<CustomerEntity>>(QWidget* parent, QString shopId, QString firstName)> customerRegistration(
    di::Container& c);

}  // namespace tovix::app
