/*
 * Serves the dashboard's figures from two sources. Local reads go straight to the database client,
 * and their streams and tasks are handed back as they come. The two server totals are coroutines
 * that ask an API client, keep nothing of the answer but its count and pass a failure through one
 * shared converter, so callers see HTTP failures as ServerException. Nothing is cached here, so
 * each call asks its source again.
 */
#include "features/dashboard/dashboard_repository.h"

#include "core/network/error/error_model.h"
#include "core/network/http/http_client.h"
#include "tovix_client/customers/customers_api_client.h"
#include "tovix_client/products/products_api_client.h"

namespace tovix::dashboard {

namespace {

// A failed request becomes ServerException; anything else goes on unchanged.
[[noreturn]] void rethrowAsServerException(std::exception_ptr error) {
    // Rethrowing is how the stored exception's type is found: an HttpError is caught and
    // converted, while any other type matches no handler and leaves this function as it was.
    try {
        std::rethrow_exception(error);
    } catch (const net::HttpError& e) {
        throw net::ServerException::fromServerError(net::ServerError::fromHttpError(e));
    }
}

}  // namespace

DashboardRepositoryImpl::DashboardRepositoryImpl(std::shared_ptr<api::products::ProductsApiClient> products,
                                                 std::shared_ptr<api::customers::CustomersApiClient> customers,
                                                 std::shared_ptr<DashboardDbClient> db)
    : products_(std::move(products)), customers_(std::move(customers)), db_(std::move(db)) {}

Stream<UserEntity> DashboardRepositoryImpl::watchUserSelf() { return db_->listenUserSelf(); }
Stream<QList<ShopEntity>> DashboardRepositoryImpl::watchShops() { return db_->watchShops(); }
QCoro::Task<SyncSplit> DashboardRepositoryImpl::getProductSyncCounts() { return db_->getProductSyncCounts(); }
QCoro::Task<SyncSplit> DashboardRepositoryImpl::getCustomerSyncCounts() { return db_->getCustomerSyncCounts(); }
QCoro::Task<SyncSplit> DashboardRepositoryImpl::getOrderSyncCounts(std::optional<QString> shopId) {
    return db_->getOrderSyncCounts(std::move(shopId));
}
QCoro::Task<int> DashboardRepositoryImpl::getSettings() { return db_->getSettings(); }
QCoro::Task<int> DashboardRepositoryImpl::getDbProductCount() { return db_->getProductCount(); }
QCoro::Task<int> DashboardRepositoryImpl::getDbCustomerCount() { return db_->getCustomerCount(); }

// Returns the total the server reports, not the products of the page; an answer without a count
// gives 0.
QCoro::Task<int> DashboardRepositoryImpl::getProducts(int page, int limit) {
    // The local copy keeps the client alive while the coroutine is suspended, even if the
    // repository is destroyed meanwhile.
    std::shared_ptr<api::products::ProductsApiClient> client = products_;
    std::exception_ptr failure;
    try {
        auto asking = client->getProducts(page, limit, std::nullopt, false);
        const auto answer = co_await std::move(asking);
        co_return int(answer.count.value_or(0));
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after a failure, since success returns inside the try; the call never returns,
    // so no co_return follows it.
    rethrowAsServerException(failure);
}

// Works as getProducts does, with the total taken from the count of a customer changes request.
QCoro::Task<int> DashboardRepositoryImpl::getCustomerCount() {
    std::shared_ptr<api::customers::CustomersApiClient> client = customers_;
    std::exception_ptr failure;
    try {
        auto asking = client->getCustomerChanges(1);
        const auto answer = co_await std::move(asking);
        co_return int(answer.count.value_or(0));
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsServerException(failure);
}

}  // namespace tovix::dashboard
