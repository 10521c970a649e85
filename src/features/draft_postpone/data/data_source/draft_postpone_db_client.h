#pragma once

// The parked-orders feature's reads and writes of the local store. Park statuses are worked
// out here, at the start of every list request: a paid order is "completed", an unpaid one
// whose time has passed "expired", any other "active". A time with "T" or "Z" is an instant in
// UTC; any other is shop time.

#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/stream.h"
#include "core/async/async.h"
#include "features/draft_postpone/domain/repositories/draft_postpone_repository.h"

#include <QDateTime>

#include <memory>

namespace tovix {
class OrderDao;
class ProductDao;
class CustomerDao;
}  // namespace tovix

namespace tovix::draft_postpone {

struct ParkedOrdersPage {
    qint64 count = 0;
    QList<OrderSnapshot> orders;
};

// The park status of a candidate now; none when its unpaid time does not read (it keeps what
// it has).
std::optional<QString> parkStatusOf(const OrderSnapshot& order, const QDateTime& nowUtc, const QDateTime& shopNow);

class DraftPostponeDbClient {
public:
    struct Deps {
        std::shared_ptr<OrderDao> orders;
        std::shared_ptr<ProductDao> products;
        std::shared_ptr<CustomerDao> customers;
        std::function<QDateTime()> nowUtc;
        std::function<QDateTime()> shopNow;  // the shop's wall clock
    };
    explicit DraftPostponeDbClient(Deps deps) : d_(std::move(deps)) {}

    Stream<QList<OrderSnapshot>> watchOrders(std::function<QStringList()> pageIds);
    QCoro::Task<ParkedOrdersPage> getOrders(DraftPostponeQuery query);
    // Concurrent calls run as one refresh.
    QCoro::Task<void> changeParkStatuses();
    QCoro::Task<std::optional<OrderSnapshot>> getOrder(QString orderId);
    QCoro::Task<void> updateOrder(std::optional<OrderSnapshot> order);
    QCoro::Task<void> deleteOrder(QString orderId);
    // Raises DbException "get customer error: ..." when the customer is not stored.
    QCoro::Task<CustomerSnapshot> getCustomer(QString customerId);
    // The order's lines with their characteristics from the catalogue (none for a product that
    // left it).
    QCoro::Task<OrderSnapshot> withCatalogueCustomFields(OrderSnapshot order);

private:
    QCoro::Task<void> refreshParkStatuses();
    Deps d_;
    async::SingleFlight<void> refresh_;
};

}  // namespace tovix::draft_postpone
