#pragma once

// The server's cache protocol for the first load of products, orders and customers: one
// request answered with a correlation id, the chunk list announced on the websocket under
// that id, each chunk a JSON file; and the on-disk copies read when the server's cache fails.

#include "features/sync_engine/inbound_sync/data/inbound_retry.h"
#include "features/sync_engine/inbound_sync/domain/resource_runner.h"

#include <QCoroTask>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "tovix_client/shared/skipped_records.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace tovix {
namespace net {
class HttpService;
class WsRpcClient;
}  // namespace net
namespace api::products {
class ProductsApiClient;
}
namespace api::orders {
class OrdersApiClient;
}
namespace api::customers {
class CustomersApiClient;
}
}  // namespace tovix

namespace tovix::sync {

class InboundSyncLocalDataSource;
class SyncSessionContext;

struct CacheDownloadResult {
    qint64 fetched = 0;
    qint64 persisted = 0;
    // Rows that could not be read and were left out; counted in `fetched` too.
    qint64 skipped = 0;
    std::optional<QDateTime> snapshotAt;
};

struct CacheDataSourceDeps {
    std::shared_ptr<net::WsRpcClient> rpc;
    std::shared_ptr<net::HttpService> http;
    // Looked up at the first download when the two above are not given.
    std::function<std::shared_ptr<net::WsRpcClient>()> rpcOf;
    std::function<std::shared_ptr<net::HttpService>()> httpOf;
    std::shared_ptr<InboundSyncLocalDataSource> local;
    std::shared_ptr<api::products::ProductsApiClient> products;
    std::shared_ptr<api::orders::OrdersApiClient> orders;
    std::shared_ptr<api::customers::CustomersApiClient> customers;
    std::shared_ptr<SyncSessionContext> context;
    // The folder whose "tovix/product-cache", "tovix/order-cache" and "tovix/customer-cache"
    // hold the on-disk copies; it must be a folder the application owns.
    QString documentsFolder;
    std::chrono::milliseconds answerLimit{240000};
    // The cache request runs under it.
    InboundRetry retry;
};

class InboundCacheDataSource {
public:
    explicit InboundCacheDataSource(CacheDataSourceDeps deps) : deps_(std::move(deps)) {}

    // `onRows` hears the rows written so far and the rows the server announced (0: not known).
    QCoro::Task<CacheDownloadResult> download(SyncResource resource, SyncCancellationToken token, std::function<void(SyncBootstrapEvent)> onEvent,
                                              std::function<void(qint64 done, qint64 total)> onRows = {});

    // An address a chunk may be fetched from: https, or http on a loopback host.
    static bool isAllowedChunkUrl(const QString& url);
    // The address as logged and stored: without its query string.
    static QString withoutQuery(const QString& url);

private:
    using RowsReport = std::function<void(qint64 done, qint64 total)>;
    QCoro::Task<CacheDownloadResult> downloadRemote(SyncResource resource, SyncCancellationToken token, std::function<void(SyncBootstrapEvent)> onEvent,
                                                    RowsReport onRows);
    QCoro::Task<CacheDownloadResult> readLocal(SyncResource resource, SyncCancellationToken token, std::function<void(SyncBootstrapEvent)> onEvent,
                                               RowsReport onRows);
    // A chunk's rows read and mapped to the store's rows; pure, so that it runs on the pool.
    struct PreparedRows {
        QList<ProductSnapshot> products;
        SplitOrders orders;
        CustomerLoadPage customers;
        qint64 received = 0;
        qint64 uniqueIds = 0;  // products
        QList<api::SkippedRecord> skipped;
    };
    struct ReadyChunk {
        PreparedRows rows;
        std::optional<QDateTime> snapshotAt;
    };
    static PreparedRows prepareRows(SyncResource resource, const std::vector<nlohmann::ordered_json>& rows);
    QCoro::Task<ReadyChunk> fetchChunk(SyncResource resource, nlohmann::ordered_json chunk, SyncCancellationToken token);
    // Adds the rows received and skipped to `totals`; answers the rows written, one transaction.
    QCoro::Task<qint64> writePrepared(SyncResource resource, QList<PreparedRows> batch, CacheDownloadResult* totals,
                                      std::function<void()> onLogCopy = {});
    // An on-disk copy's rows for the current company, read on the pool.
    struct LocalFile {
        qint64 rows = 0;
        std::optional<QDateTime> snapshotAt;
        PreparedRows prepared;
    };

    CacheDataSourceDeps deps_;
};

}  // namespace tovix::sync
