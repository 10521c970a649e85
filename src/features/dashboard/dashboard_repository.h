#pragma once

// The dashboard's local reads and its two server totals.

#include "features/dashboard/dashboard_bloc.h"
#include "features/sync_engine/inbound_sync/domain/sync_types.h"

#include <functional>
#include <memory>

namespace tovix {
class CustomerDao;
class LocalStorage;
class OrderDao;
class OutboundStatusSnapshot;
class ProductDao;
class SyncMetadataDao;
class TovixSqliteDatabase;
struct ShopSnapshot;
struct UserSnapshot;
enum class OutboundEntityKind;
enum class OutboundEntityStatus;
namespace api::customers {
class CustomersApiClient;
}
namespace api::products {
class ProductsApiClient;
}
}  // namespace tovix

namespace tovix::dashboard {

class DashboardDbClient {
public:
    struct Stores {
        std::shared_ptr<TovixSqliteDatabase> db;  // shops, users, permissions, reference tables
        std::shared_ptr<ProductDao> products;
        std::shared_ptr<CustomerDao> customers;
        std::shared_ptr<OrderDao> orders;
        std::shared_ptr<LocalStorage> storage;
        // The outbound status reader's current snapshot, whose counts the figures are; the empty
        // one when none.
        std::function<OutboundStatusSnapshot()> outboundSnapshot;
        // The signed-in user's rights as the inbound gates read them; none gates nothing.
        std::function<QCoro::Task<sync::SyncPermissionSnapshot>()> rights;
    };
    explicit DashboardDbClient(Stores stores);

    Stream<UserEntity> listenUserSelf();
    Stream<QList<ShopEntity>> watchShops();
    QCoro::Task<SyncSplit> getProductSyncCounts();
    QCoro::Task<SyncSplit> getCustomerSyncCounts();
    QCoro::Task<SyncSplit> getOrderSyncCounts(std::optional<QString> shopId);
    // How many of the ten reference groups a working till needs are stored (0 to 10); a group
    // the user's rights keep from the till counts as in, since nothing more of it can come.
    QCoro::Task<int> getSettings();
    QCoro::Task<int> getProductCount();
    QCoro::Task<int> getCustomerCount();

private:
    Stores s_;
};

class DashboardRepositoryImpl final : public DashboardRepository {
public:
    DashboardRepositoryImpl(std::shared_ptr<api::products::ProductsApiClient> products,
                            std::shared_ptr<api::customers::CustomersApiClient> customers, std::shared_ptr<DashboardDbClient> db);

    Stream<UserEntity> watchUserSelf() override;
    Stream<QList<ShopEntity>> watchShops() override;
    QCoro::Task<SyncSplit> getProductSyncCounts() override;
    QCoro::Task<SyncSplit> getCustomerSyncCounts() override;
    QCoro::Task<SyncSplit> getOrderSyncCounts(std::optional<QString> shopId) override;
    QCoro::Task<int> getSettings() override;
    QCoro::Task<int> getDbProductCount() override;
    QCoro::Task<int> getDbCustomerCount() override;
    QCoro::Task<int> getProducts(int page, int limit) override;
    QCoro::Task<int> getCustomerCount() override;

private:
    std::shared_ptr<api::products::ProductsApiClient> products_;
    std::shared_ptr<api::customers::CustomersApiClient> customers_;
    std::shared_ptr<DashboardDbClient> db_;
};

// The first-load flag as the inbound engine answers it, and the cursors from the sync metadata
// store.
class SyncMetadataDashboardSource final : public DashboardSyncSource {
public:
    SyncMetadataDashboardSource(std::shared_ptr<SyncMetadataDao> dao, std::function<QCoro::Task<bool>()> initialSyncCompleted);
    QCoro::Task<bool> readInitialSyncCompleted() override;
    QCoro::Task<std::optional<QMap<QString, SyncCursorInfo>>> readCursors() override;

private:
    std::shared_ptr<SyncMetadataDao> dao_;
    std::function<QCoro::Task<bool>()> initialSyncCompleted_;
};

// The user as the dashboard shows it: the current shop's name from the user's own shop links.
UserEntity dashboardUserOf(const UserSnapshot& user);
ShopEntity dashboardShopOf(const ShopSnapshot& shop);

}  // namespace tovix::dashboard
