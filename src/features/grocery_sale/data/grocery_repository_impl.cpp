/*
 * Both lookups pass through two layers: GroceryDataSource asks a DAO over the shared database for
 * snapshots, and GroceryRepositoryImpl turns them into domain entities. An exception caught during
 * an await is kept in an exception_ptr, and a new one is thrown once the catch block has ended.
 * The repository reduces a failed lookup to text in a std::runtime_error, so its callers can't
 * tell a database error by type. Finding no product is a normal empty result.
 */
#include "features/grocery_sale/data/grocery_repository_impl.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/error/error_model.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"

namespace tovix::grocery {

namespace {
// Rethrows the kept exception to learn its type, so the pointer must not be null; each caller here
// tests it first. DbException is tried before std::exception so that its message field is used.
QString groceryFailureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const net::DbException& e) {
        return e.message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}
}  // namespace

GroceryDataSource::GroceryDataSource(std::shared_ptr<TovixSqliteDatabase> db) : db_(std::move(db)) {}

QCoro::Task<std::pair<qint64, QList<CustomerSnapshot>>> GroceryDataSource::searchCustomers(QString query) {
    // The DAO is a local of this coroutine, so it stays alive until the awaited search has
    // finished.
    CustomerDao customers(*db_);
    auto found = customers.fullTextSearch(std::move(query), 1);
    co_return co_await std::move(found);
}

QCoro::Task<std::optional<ProductSnapshot>> GroceryDataSource::getByScaleCode(qint64 scaleCode) {
    std::exception_ptr failure;
    std::optional<ProductSnapshot> product;
    try {
        ProductDao products(*db_);
        auto found = products.getByScaleCode(scaleCode);
        product = co_await std::move(found);
    } catch (...) {
        failure = std::current_exception();
    }
    // The repository puts its own prefix before this one: "locked" reaches its caller as "Error:
    // Get by scale code error: locked".
    if (failure) throw net::DbException(QStringLiteral("Get by scale code error: ") + groceryFailureText(failure));
    co_return product;
}

GroceryRepositoryImpl::GroceryRepositoryImpl(std::shared_ptr<GroceryDataSource> source, std::shared_ptr<LocalStorage> storage)
    : source_(std::move(source)), storage_(std::move(storage)) {}

QCoro::Task<std::pair<qint64, QList<CustomerEntity>>> GroceryRepositoryImpl::searchClient(int /*limit*/, int /*page*/, QString query) {
    std::exception_ptr failure;
    std::pair<qint64, QList<CustomerSnapshot>> found;
    try {
        auto searching = source_->searchCustomers(std::move(query));
        found = co_await std::move(searching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) throw std::runtime_error(("Error: " + groceryFailureText(failure)).toStdString());
    QList<CustomerEntity> clients;
    clients.reserve(found.second.size());
    for (const auto& c : found.second) {
        CustomerEntity e;
        e.id = c.id;
        e.firstName = c.firstName;
        e.lastName = c.lastName;
        e.phoneNumbers = c.phoneNumbers;
        if (c.balance) e.balance = *c.balance;
        e.loyaltyProgramLevelId = c.loyaltyProgramLevelId;
        clients.push_back(std::move(e));
    }
    // The count is passed on as the DAO gave it, not taken from the length of the list.
    co_return std::pair<qint64, QList<CustomerEntity>>(found.first, std::move(clients));
}

QCoro::Task<std::optional<SaleProductEntity>> GroceryRepositoryImpl::getByScaleCode(qint64 scaleCode) {
    std::exception_ptr failure;
    std::optional<ProductSnapshot> product;
    try {
        auto found = source_->getByScaleCode(scaleCode);
        product = co_await std::move(found);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) throw std::runtime_error(("Error: " + groceryFailureText(failure)).toStdString());
    if (!product) co_return std::nullopt;
    co_return sale::SaleHelpers::parseFromProduct(*product, storage_->currentShopId().value_or(QString()));
}

}  // namespace tovix::grocery
