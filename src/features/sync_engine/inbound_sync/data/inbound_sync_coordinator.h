#pragma once

// Every server page and snapshot of the inbound sync goes through here: the guarded server
// call, the page steps of products, orders, customers and debts, the reconciliation of deleted
// products, the snapshot handlers, and the local writers behind them.

#include "features/sync_engine/inbound_sync/data/inbound_retry.h"
#include "features/sync_engine/inbound_sync/data/records/sync_product_records.h"
#include "features/sync_engine/inbound_sync/domain/sync_types.h"

#include <QCoroTask>

#include <memory>

namespace tovix {
class ProductDao;
struct ProductSnapshot;
struct OrderSnapshot;
struct CustomerSnapshot;
class OrderDao;
struct SplitOrders;
class CustomerDao;
struct CustomerLoadPage;
class ClientDebtDao;
class UserDao;
class UserPermissionsDao;
class CompanyDao;
class ShopDao;
class CashboxDao;
class ApplicationDao;
class ProductSettingsDao;
class LoyaltyProgramDao;
class LocalStorage;
class LegacyIsarStore;
class KeyValueStore;
namespace api::products {
class ProductsApiClient;
struct ProductDto;
}  // namespace api::products
namespace api::orders {
class OrdersApiClient;
struct OrderDto;
}  // namespace api::orders
namespace api::customers {
class CustomersApiClient;
struct CustomerDto;
}  // namespace api::customers
namespace api::debts {
class DebtsApiClient;
}
namespace api::system {
class SystemApiClient;
}
namespace api::users {
class UsersApiClient;
}
namespace api::company {
class CompanyApiClient;
}
namespace api::shops {
class ShopsApiClient;
}
namespace api::cashbox {
class CashboxApiClient;
}
namespace api::cheques {
class ChequesApiClient;
}
namespace api::applications {
class ApplicationsApiClient;
}
namespace net {
class HttpService;
class HttpClient;
}
class CompanyCurrencyDao;
class CompanyPaymentTypeDao;
class ChequeDao;
class CatalogCategoryDao;
class BrandDao;
class SupplierDao;
class ProductCharacteristicDao;
class MeasurementUnitDao;
class PriceTagTemplateDao;
struct CatalogCategorySnapshot;
namespace api::price_tag {
class PriceTagApiClient;
}
namespace api::loyalty {
class LoyaltyApiClient;
}
namespace api::products {
struct ProductCategoryDto;
}
}  // namespace tovix

namespace tovix::sync {

class SyncSessionContext;
class SyncMetadataRepository;
struct SyncOrderEntity;

namespace SyncTimestampParser {
// A text with a zone ("Z" or an offset) converted to UTC; one without a zone read as UTC.
std::optional<QDateTime> parseUtc(const std::optional<QString>& text);
}  // namespace SyncTimestampParser

// UTC "yyyy-MM-dd HH:mm:ss".
std::optional<QString> formatCursor(const std::optional<QDateTime>& t);
// The calendar date in the zone the instant carries.
std::optional<QString> formatWindowDate(const std::optional<QDateTime>& t);

struct RowPosition {
    std::optional<QString> id;
    QDateTime instant;
    // Whole seconds first, then the id in text order.
    bool isAfter(const RowPosition& other) const;
    QString toString() const;
};

struct PagePersistResult {
    qint64 fetched = 0;
    qint64 persisted = 0;
    qint64 removed = 0;
    // Received but not readable; counted in `fetched` too, so that paging sees the whole page.
    qint64 skipped = 0;
    std::optional<qint64> serverTotal;
    std::optional<QDateTime> latestUpdatedAt;
    std::optional<RowPosition> nextPosition;
};

struct ReconcilePersistResult {
    qint64 checked = 0;
    qint64 flagged = 0;
    int failedChunks = 0;
};

struct SnapshotPersistResult {
    qint64 persisted = 0;
    qint64 removed = 0;
};

// Writes downloaded rows; every page is one store transaction.
class InboundSyncLocalDataSource {
public:
    InboundSyncLocalDataSource(std::shared_ptr<ProductDao> products, std::shared_ptr<OrderDao> orders, std::shared_ptr<CustomerDao> customers)
        : products_(std::move(products)), orders_(std::move(orders)), customers_(std::move(customers)) {}

    QCoro::Task<qint64> upsertProducts(QList<SyncProductEntity> records);
    // Rows mapped already (see FetchedProductsPage), one transaction. `askedAtMs`: when the
    // earliest of the pages was asked for, 0 when not known (ProductDao::addBulk).
    QCoro::Task<qint64> writeProductRows(QList<ProductSnapshot> rows, qint64 askedAtMs = 0);
    // Several such pages in their order, one transaction.
    // `onLogCopy`: the write is in and the database copies its log into the file
    // (ProductDao::addBulkPages), for the pages of the first loads.
    QCoro::Task<qint64> writeProductPages(QList<QList<ProductSnapshot>> pages, qint64 askedAtMs = 0, std::function<void()> onLogCopy = {});
    QCoro::Task<qint64> upsertOrders(QList<SyncOrderEntity> records);
    QCoro::Task<qint64> upsertCustomers(QList<api::customers::CustomerDto> records);
    // Rows mapped already, one transaction.
    QCoro::Task<qint64> writeOrderRows(QList<OrderSnapshot> rows);
    // Pages of orders split into their rows ahead, in their order, one transaction.
    QCoro::Task<qint64> writeSplitOrders(QList<SplitOrders> pages, std::function<void()> onLogCopy = {});
    QCoro::Task<qint64> writeCustomerRows(QList<CustomerSnapshot> rows);
    // Pages of customers made ready for a first load, in their order, one transaction.
    QCoro::Task<qint64> writeCustomerPages(QList<CustomerLoadPage> pages, std::function<void()> onLogCopy = {});
    QCoro::Task<QSet<QString>> applyCustomerChanges(QList<api::customers::CustomerDto> live, QStringList tombstones);
    QCoro::Task<QStringList> readReconcilableProductIds();
    ProductDao& productDao() const { return *products_; }
    OrderDao& orderDao() const { return *orders_; }
    CustomerDao& customerDao() const { return *customers_; }

private:
    std::shared_ptr<ProductDao> products_;
    std::shared_ptr<OrderDao> orders_;
    std::shared_ptr<CustomerDao> customers_;
};

struct CoordinatorDeps {
    std::shared_ptr<SyncSessionContext> context;
    std::shared_ptr<SyncMetadataRepository> cursors;
    std::shared_ptr<const SyncClock> clock;
    std::shared_ptr<api::products::ProductsApiClient> products;
    std::shared_ptr<api::orders::OrdersApiClient> orders;
    std::shared_ptr<api::customers::CustomersApiClient> customers;
    std::shared_ptr<api::debts::DebtsApiClient> debts;
    std::shared_ptr<api::system::SystemApiClient> system;
    std::shared_ptr<api::users::UsersApiClient> users;
    std::shared_ptr<api::company::CompanyApiClient> company;
    std::shared_ptr<api::shops::ShopsApiClient> shops;
    std::shared_ptr<api::cashbox::CashboxApiClient> cashboxes;
    std::shared_ptr<api::cheques::ChequesApiClient> cheques;
    std::shared_ptr<api::applications::ApplicationsApiClient> applications;
    std::shared_ptr<ClientDebtDao> debtDao;
    std::shared_ptr<ProductSettingsDao> productSettingsDao;
    std::shared_ptr<api::loyalty::LoyaltyApiClient> loyalty;
    std::shared_ptr<LoyaltyProgramDao> loyaltyDao;
    std::shared_ptr<UserDao> userDao;
    std::shared_ptr<UserPermissionsDao> permissionsDao;
    std::shared_ptr<CompanyDao> companyDao;
    std::shared_ptr<CompanyCurrencyDao> currencyDao;
    std::shared_ptr<ShopDao> shopDao;
    std::shared_ptr<CompanyPaymentTypeDao> paymentTypeDao;
    std::shared_ptr<ChequeDao> chequeDao;
    std::shared_ptr<CashboxDao> cashboxDao;
    std::shared_ptr<ApplicationDao> applicationDao;
    std::shared_ptr<api::price_tag::PriceTagApiClient> priceTags;
    std::shared_ptr<CatalogCategoryDao> categoryDao;
    std::shared_ptr<BrandDao> brandDao;
    std::shared_ptr<SupplierDao> supplierDao;
    std::shared_ptr<ProductCharacteristicDao> characteristicDao;
    std::shared_ptr<MeasurementUnitDao> unitDao;
    std::shared_ptr<PriceTagTemplateDao> priceTagDao;
    // Downloads the receipt-template logos into the logo folder.
    std::shared_ptr<net::HttpService> logos;
    // Every server call of a page or snapshot step runs under it.
    InboundRetry retry;
    std::function<std::shared_ptr<net::HttpService>()> logosOf;  // when logos is not given
    // The configuration file's address (a setting); empty: page sizes stay at their defaults.
    QString configurationUrl;
    // Reads an absolute URL's body (the configuration file); empty: none.
    std::function<QCoro::Task<QByteArray>(QString url)> fetchText;
    // The platform device id; empty text when it cannot be read.
    std::function<QCoro::Task<QString>()> readDeviceId;
    // The legacy store's copies of the customers and debts a page removes; none: nothing to forget.
    std::shared_ptr<LegacyIsarStore> legacy;
};

// GETs the page-size configuration file: https only (http only from a loopback development
// server); a status other than 2xx fails.
QCoro::Task<QByteArray> fetchConfigurationFile(std::shared_ptr<net::HttpClient> client, QString url);

// A products delta page as downloaded, decoded and mapped to rows, not yet written.
struct FetchedProductsPage {
    QList<ProductSnapshot> rows;
    std::optional<QDateTime> latestUpdatedAt;
    std::optional<qint64> serverTotal;
    qint64 skipped = 0;
    qint64 askedAtMs = 0;  // when the request left (its first attempt)
};

class InboundSyncPersistenceCoordinator {
public:
    explicit InboundSyncPersistenceCoordinator(CoordinatorDeps deps) : deps_(std::move(deps)) {}

    // A products delta page's download, decoding and mapping, so that the next page can
    // download while one is written (InboundSyncLocalDataSource::writeProductPages);
    // `persistDeltaPage` downloads and writes one.
    QCoro::Task<FetchedProductsPage> fetchProductsPage(SyncCancellationToken token, int page, int size, std::optional<QDateTime> since);

    QCoro::Task<PagePersistResult> persistDeltaPage(SyncResource resource, SyncCancellationToken token, int pageSize,
                                                    std::shared_ptr<InboundSyncLocalDataSource> local, int page, std::optional<QDateTime> since,
                                                    std::optional<QDateTime> windowStart, std::optional<QDateTime> windowEnd);
    QCoro::Task<PagePersistResult> persistKeysetPage(SyncResource resource, RowPosition position, SyncCancellationToken token, int pageSize,
                                                     std::shared_ptr<InboundSyncLocalDataSource> local);
    QCoro::Task<ReconcilePersistResult> reconcileDeletedProducts(SyncCancellationToken token, int chunkSize,
                                                                 std::shared_ptr<InboundSyncLocalDataSource> local);
    QCoro::Task<SnapshotPersistResult> replaceSnapshot(SyncResource resource, SyncCancellationToken token, SyncLimits limits);

    SyncLimits limits() const { return limits_; }

    // "cheque_logo_" + the template id reduced to a safe file name (a new UUID when nothing
    // usable is left) + "_" + the FNV-1a digest of the bytes with the top bit cleared.
    static QString logoFileName(const QString& templateId, const QByteArray& bytes);
    // The name of an administrator's role; it only widens what is downloaded.
    static bool hasAdminRoleName(const QStringList& roleNames);
    // The category tree as rows, parents before children; deleted categories give no row and
    // their live children hang on the nearest live ancestor.
    static QList<CatalogCategorySnapshot> flattenCategoryTree(const QList<api::products::ProductCategoryDto>& records);

    static SyncLimits limitsFrom(std::optional<qint64> limitOrder, std::optional<qint64> limitProduct, std::optional<qint64> limitCustomer);

private:
    QCoro::Task<PagePersistResult> persistProductsPage(SyncCancellationToken token, std::shared_ptr<InboundSyncLocalDataSource> local, int page,
                                                       int size, std::optional<QDateTime> since);
    QCoro::Task<PagePersistResult> persistOrdersPage(SyncCancellationToken token, std::shared_ptr<InboundSyncLocalDataSource> local, int page,
                                                     int size, std::optional<QDateTime> since, std::optional<QDateTime> windowStart,
                                                     std::optional<QDateTime> windowEnd);
    QCoro::Task<PagePersistResult> persistDebtsPage(SyncCancellationToken token, int page, int size, std::optional<QDateTime> since);
    QCoro::Task<PagePersistResult> persistCustomerChanges(SyncCancellationToken token, std::shared_ptr<InboundSyncLocalDataSource> local,
                                                          RowPosition position, int size);
    QString requireCompanyId() const;

    // Snapshot handlers.
    QCoro::Task<SnapshotPersistResult> syncServerUtcTime(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncConfigurations();
    QCoro::Task<SnapshotPersistResult> syncDeviceId();
    QCoro::Task<SnapshotPersistResult> syncOrderPrefix(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncProductSettings(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncUserSelf(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncUserPermissions(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncUsers(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncCompany(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncCompanyCurrencies(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncShops(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncCompanyPaymentTypes(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncCheques(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncCashBoxes(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncApplications(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncLoyaltyProgram(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncCategories(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncBrands(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncSuppliers(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncProductCharacteristics(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncMeasurementUnits(SyncCancellationToken token);
    QCoro::Task<SnapshotPersistResult> syncPriceTags(SyncCancellationToken token);

    CoordinatorDeps deps_;
    SyncLimits limits_;
    std::optional<SyncLimits> configured_;
    std::optional<QDateTime> configuredAt_;
};

}  // namespace tovix::sync
