#pragma once

// The grocery mode's own local lookups: clients by text (customer store) and a product by its
// scale code (catalogue), priced for the shop of this till.

#include "features/grocery_sale/domain/grocery_repositories.h"

#include <memory>

namespace tovix {
class TovixSqliteDatabase;
class LocalStorage;
struct CustomerSnapshot;
struct ProductSnapshot;
}  // namespace tovix

namespace tovix::grocery {

class GroceryDataSource {
public:
    explicit GroceryDataSource(std::shared_ptr<TovixSqliteDatabase> db);
    QCoro::Task<std::pair<qint64, QList<CustomerSnapshot>>> searchCustomers(QString query);
    // A failure is thrown as DbException "Get by scale code error: ...".
    QCoro::Task<std::optional<ProductSnapshot>> getByScaleCode(qint64 scaleCode);

private:
    std::shared_ptr<TovixSqliteDatabase> db_;
};

class GroceryRepositoryImpl final : public GroceryRepository {
public:
    GroceryRepositoryImpl(std::shared_ptr<GroceryDataSource> source, std::shared_ptr<LocalStorage> storage);
    QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> searchClient(int limit, int page, QString query) override;
    QCoro::Task<std::optional<SaleProductEntity>> getByScaleCode(qint64 scaleCode) override;

private:
    std::shared_ptr<GroceryDataSource> source_;
    std::shared_ptr<LocalStorage> storage_;
};

}  // namespace tovix::grocery
