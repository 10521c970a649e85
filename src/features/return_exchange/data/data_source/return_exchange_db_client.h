#pragma once

// The return feature's reads of the local store: the search of past orders (the statement
// limits the text, customer, days and shop; orders whose upload failed are dropped here, and
// only the page is assembled), one order with the quantities its paid returns took back, and
// its cash box and company.

#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/tables/company_table.h"
#include "features/return_exchange/domain/repositories/return_exchange_repository.h"

#include <QCoroTask>

#include <memory>

namespace tovix {
class LocalStorage;
class OrderDao;
class ProductDao;
class TovixSqliteDatabase;
class OutboundStatusSnapshots;
}  // namespace tovix

namespace tovix::return_exchange {

struct ReturnSearchPage {
    qint64 count = 0;
    QList<OrderSnapshot> orders;
};

class ReturnExchangeDbClient {
public:
    struct Deps {
        std::shared_ptr<TovixSqliteDatabase> db;  // cash boxes and the company
        std::shared_ptr<OrderDao> orders;
        std::shared_ptr<ProductDao> products;
        std::shared_ptr<OutboundStatusSnapshots> outbound;  // none: no order counts as failed
        std::shared_ptr<LocalStorage> storage;
    };
    explicit ReturnExchangeDbClient(Deps deps) : d_(std::move(deps)) {}

    // Raises DbException "search order error: ..." when the store fails.
    QCoro::Task<ReturnSearchPage> getOrders(ReturnSearchQuery query);
    QString getOrderPrefix() const;
    // The empty snapshot when the order is not stored.
    QCoro::Task<OrderSnapshot> getOrder(QString orderId);
    QCoro::Task<std::optional<CashboxSnapshot>> getCashbox(QString cashboxId);
    QCoro::Task<std::optional<CompanyTableData>> getCompany(QString companyId);
    // The order's lines with their catalogue image, characteristics and marking flag.
    QCoro::Task<OrderSnapshot> withCatalogueData(OrderSnapshot order);

private:
    Deps d_;
};

}  // namespace tovix::return_exchange
