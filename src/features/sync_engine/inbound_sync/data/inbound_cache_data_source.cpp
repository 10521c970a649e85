/*
 * Fills the local store with a full set of products, orders or customers, first from chunks the
 * server has prepared and, if that fails, from JSON files on disk. The server path asks over HTTP,
 * waits for the chunk list on the websocket, then downloads the chunks several at a time. Both
 * paths decode and map rows on the pool with the same preparation step and hand them to the same
 * write step. A write gathers several downloaded chunks or holds the rows of one disk file.
 * Progress goes out through two callbacks, one for events and one for row counts, and the totals
 * are built up in the result that the load returns. The network clients are held in the shared
 * dependencies and may be created at the first load that needs them.
 */
#include "features/sync_engine/inbound_sync/data/inbound_cache_data_source.h"

#include "core/async/async.h"
#include "core/debugging/log.h"
#include "core/network/http/http_types.h"
#include "core/network/http_service.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "core/utils/functions/free_memory.h"
#include "features/sync_engine/inbound_sync/data/inbound_sync_coordinator.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_entity_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_order_table_mapper.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_row_mappers.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"
#include "tovix_client/customers/customers_api_client.h"
#include "tovix_client/customers/customers_records.h"
#include "tovix_client/orders/order_dto_records.h"
#include "tovix_client/orders/orders_api_client.h"
#include "tovix_client/products/product_dto.h"
#include "tovix_client/products/products_api_client.h"
#include "tovix_client/shared/responses/base_response.h"
#include "tovix_client/shared/skipped_records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <utility>

namespace tovix::sync {

namespace {

// The fixed names of one resource. The slug is what the websocket wait is matched on, the list key
// finds the chunk list in the answer, the rows key finds the rows inside a chunk, and the folder
// is where the disk copy is looked for.
struct Protocol {
    const char* slug;
    const char* listKey;
    const char* rowsKey;  // "" for a plain array
    const char* folder;
    const char* noun;  // product, order, customer
};

// Refuses any other resource by throwing. download calls this before its try blocks, so such an
// error goes straight to the caller and does not start the fallback to disk.
Protocol protocolOf(SyncResource r) {
    switch (r) {
    case SyncResource::productsBootstrap: return {"getProductsCache", "product_cache", "products", "product-cache", "product"};
    case SyncResource::ordersBootstrap: return {"getOrdersCache", "order_cache", "", "order-cache", "order"};
    case SyncResource::customersBootstrap: return {"getCustomersCache", "customer_cache", "customers", "customer-cache", "customer"};
    default: break;
    }
    throw std::invalid_argument("resource: is not a bootstrap resource");
}

// An absent key and a JSON null both give an empty string, so callers test only for emptiness. A
// number or object under the key throws instead of being converted.
QString textOf(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) throw SyncFormatException(QStringLiteral("%1: a value of the wrong type").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

// A missing time counts as older than any time, and on a tie the first one is kept. Folding it
// over rows or chunks, starting from nothing, gives the newest time or stays empty when none had
// one.
std::optional<QDateTime> latest(std::optional<QDateTime> a, const std::optional<QDateTime>& b) {
    if (!b) return a;
    if (!a || *b > *a) return b;
    return a;
}

// The row's snapshot time in an on-disk batch.
std::optional<QDateTime> rowTime(SyncResource r, const Json& row) {
    if (!row.is_object()) return std::nullopt;
    // More lenient than textOf: a value of the wrong type counts as absent here, where textOf
    // would throw.
    auto text = [&](const char* key) -> std::optional<QString> {
        auto it = row.find(key);
        if (it == row.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    if (r == SyncResource::customersBootstrap) return SyncTimestampParser::parseUtc(text("last_update_date"));
    // created_at stands in only when updated_at is absent, not a string or empty. An updated_at
    // that has text is the one parsed, whatever the parser makes of it.
    auto updated = text("updated_at");
    if (updated && !updated->isEmpty()) return SyncTimestampParser::parseUtc(updated);
    return SyncTimestampParser::parseUtc(text("created_at"));
}

}  // namespace

// https is accepted for any host, plain http only for this machine. Strict parsing refuses a
// malformed address instead of correcting it, and an address without a host is refused too.
bool InboundCacheDataSource::isAllowedChunkUrl(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost")) return true;
    // Only a literal IP address gives a non-null value; no name lookup is made. So a host name
    // other than localhost is refused over http, even if it would resolve to loopback.
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

// Gives the form of an address that goes into logs and exceptions: query, fragment and user info
// are dropped. Text that does not parse as a URL is cut at its first question mark instead.
QString InboundCacheDataSource::withoutQuery(const QString& address) {
    QUrl url(address);
    if (!url.isValid()) return address.section(QLatin1Char('?'), 0, 0);
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

// Tries downloadRemote, then readLocal. Cancellation and write errors leave at once from either
// attempt; any other server error is logged and leads to the disk files. If those fail as well,
// their error is only logged and the caller gets the server's.
QCoro::Task<CacheDownloadResult> InboundCacheDataSource::download(SyncResource resource, SyncCancellationToken token,
                                                                  std::function<void(SyncBootstrapEvent)> onEvent,
                                                                  std::function<void(qint64, qint64)> onRows) {
    const Protocol proto = protocolOf(resource);
    if (!onRows) onRows = [](qint64, qint64) {};
    token.throwIfCancelled();
    // The error is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and the fallback has to await.
    std::exception_ptr serverError;
    try {
        auto remote = downloadRemote(resource, token, onEvent, onRows);
        CacheDownloadResult out = co_await std::move(remote);
        co_return out;
    } catch (const SyncCancelledException&) {
        throw;
    } catch (const InboundSyncWriteException&) {
        // readLocal writes through the same store, so a failed write is no reason to try the disk
        // files.
        throw;
    } catch (...) {
        serverError = std::current_exception();
    }
    // A cancellation that came while the server attempt was failing for another reason is noticed
    // here, before the fallback starts.
    token.throwIfCancelled();
    Log::e(QStringLiteral("Server %1 cache failed; trying local %1 cache").arg(QLatin1String(proto.noun)), LogError(serverError));
    std::exception_ptr localError;
    try {
        // What the server's attempt wrote is counted afresh.
        onRows(0, 0);
        auto local = readLocal(resource, token, onEvent, onRows);
        CacheDownloadResult out = co_await std::move(local);
        co_return out;
    } catch (const SyncCancelledException&) {
        throw;
    } catch (const InboundSyncWriteException&) {
        throw;
    } catch (...) {
        localError = std::current_exception();
    }
    token.throwIfCancelled();
    Log::e(QStringLiteral("The local %1 cache could not be used").arg(QLatin1String(proto.noun)), LogError(localError));
    std::rethrow_exception(serverError);
}

namespace {

// Each row read by the record's own reader; a row that breaks a type rule is left out and noted,
// so that one bad record does not fail the chunk and every chunk after it.
template <class Record, class Map>
auto readRows(const std::vector<Json>& rows, const char* what, QList<api::SkippedRecord>& skipped, Map map) {
    // The element type is whatever the mapping function returns, so one reader serves all three
    // record types.
    QList<decltype(map(std::declval<Record>()))> list;
    list.reserve(qsizetype(rows.size()));
    for (const auto& row : rows) {
        // A row that is not an object fails the whole set of rows, unlike an object with an
        // unreadable field, which is only skipped below.
        if (!row.is_object()) throw SyncFormatException(QStringLiteral("%1 cache row is not a JSON object").arg(QLatin1String(what)));
        try {
            list.push_back(map(Record::fromJson(row)));
        } catch (const JsonReadError& e) {
            // The id is looked up with care because it may itself be the value that could not be
            // read. Without a string id the skipped record is noted with an empty one.
            const auto id = row.find("id");
            skipped.push_back({id != row.end() && id->is_string() ? QString::fromStdString(id->get<std::string>()) : QString(),
                               QString::fromUtf8(e.what())});
        }
    }
    return list;
}

// The rows of a load's write: several chunks in one transaction, as many as are ready up to
// this. Each commit writes nearly every page of the id-keyed indexes once the catalogue is
// large, so the products' load of few large writes copies them few times.
constexpr qint64 kRowsPerWrite = 5000;
// The limit is tested after a chunk is added, so a write can exceed it by part of a chunk. With a
// thousand products in each chunk, the twentieth brings the batch to 20000 and the write is due.
constexpr qint64 kProductRowsPerWrite = 20000;
// Chunks downloaded, decoded and mapped ahead of the one being written.
constexpr std::size_t kChunksAhead = 3;
// Products: a whole write's worth and more, so that the next write's rows are ready when one ends.
constexpr std::size_t kProductChunksAhead = 24;
// An order chunk costs the pool (decoding, mapping, splitting into the rows of 24 tables) about
// twice what its write costs the database, so more of them are under way at once.
constexpr std::size_t kOrderChunksAhead = 6;
// Customers: a chunk is small (500) and costs the pool several times what its write costs the
// database, so a write's worth of them is under way while one is written.
constexpr std::size_t kCustomerChunksAhead = 16;
// At 500 rows a chunk this is reached with the twentieth chunk, more than are under way at once;
// the queue is refilled as chunks are taken from it, so a batch can still grow that far.
constexpr qint64 kCustomerRowsPerWrite = 10000;

}  // namespace

// Runs on a pool thread and works from its arguments alone, so several chunks can be prepared at
// the same time. Whatever is neither products nor orders is treated as customers; fetchChunk and
// readLocal call protocolOf first, which has refused everything else by then.
InboundCacheDataSource::PreparedRows InboundCacheDataSource::prepareRows(SyncResource resource, const std::vector<Json>& rows) {
    PreparedRows out;
    // Counts the rows as they came, before unreadable ones are left out. Batch sizes and progress
    // rest on this number.
    out.received = qint64(rows.size());
    if (resource == SyncResource::productsBootstrap) {
        out.products = readRows<api::products::ProductDto>(rows, "a product", out.skipped, [](const api::products::ProductDto& p) {
            return SyncProductTableMapper::toSqliteSnapshot(SyncProductEntityMapper::toEntity(p));
        });
        QSet<QString> ids;
        for (const auto& p : out.products) {
            if (!p.product.id.isEmpty()) ids.insert(p.product.id);
        }
        out.uniqueIds = ids.size();
    } else if (resource == SyncResource::ordersBootstrap) {
        // Split into the store's rows here on the pool too: the database thread only writes them.
        out.orders = SplitOrders::split(readRows<api::orders::OrderDto>(rows, "an order", out.skipped, [](const api::orders::OrderDto& o) {
            return SyncOrderTableMapper::toSqliteSnapshot(SyncOrderEntityMapper::toEntity(o));
        }));
    } else {
        // Made ready for the load's write here on the pool too: the database thread only binds.
        out.customers = CustomerLoadPage::prepare(readRows<api::customers::CustomerDto>(
            rows, "a customer", out.skipped, [](const api::customers::CustomerDto& c) { return SyncCustomerTableMapper::toSqliteSnapshot(c); }));
    }
    return out;
}

// Adds to the fetched and skipped totals itself but returns the written count, which the caller
// adds to persisted once the write has succeeded. The totals are reached through a pointer, so
// they must outlive the task; both callers keep them in their own frame and await it.
QCoro::Task<qint64> InboundCacheDataSource::writePrepared(SyncResource resource, QList<PreparedRows> batch, CacheDownloadResult* totals,
                                                          std::function<void()> onLogCopy) {
    const char* what = resource == SyncResource::productsBootstrap ? "Products" : resource == SyncResource::ordersBootstrap ? "Orders"
                                                                                                                            : "Customers";
    qint64 written = 0;
    // Logging and counting come first because the second pass moves the rows out of the parts,
    // after which their sizes no longer mean anything.
    for (const auto& part : batch) {
        if (resource == SyncResource::productsBootstrap) {
            // For products with ids A, A, B, C, C there are 3 unique ids and so 2 duplicates. The
            // comparison is within one part; an id repeated in another chunk does not show here.
            // The figure is only logged, and the rows are passed on unchanged.
            const qint64 duplicates = qint64(part.products.size()) - part.uniqueIds;
            Log::i(QStringLiteral("Products cache: total=%1, unique_ids=%2, duplicates=%3").arg(part.products.size()).arg(part.uniqueIds).arg(duplicates));
            if (duplicates > 0) Log::e(QStringLiteral("WARNING: Product cache contains %1 duplicate products from server!").arg(duplicates));
        }
        if (!part.skipped.isEmpty()) {
            Log::w(QStringLiteral("%1 cache: %2 record(s) could not be read and were skipped: %3")
                       .arg(QLatin1String(what))
                       .arg(part.skipped.size())
                       .arg(api::describeSkipped(part.skipped)));
        }
        // A chunk of 1000 rows with 3 unreadable ones adds 1000 to fetched and 3 to skipped, and
        // 997 rows go on to the write.
        totals->fetched += part.received;
        totals->skipped += part.skipped.size();
    }
    if (resource == SyncResource::productsBootstrap) {
        QList<QList<ProductSnapshot>> pages;
        for (auto& part : batch) pages.push_back(std::move(part.products));
        written = co_await deps_.local->writeProductPages(std::move(pages), 0, std::move(onLogCopy));
    } else if (resource == SyncResource::ordersBootstrap) {
        QList<SplitOrders> pages;
        for (auto& part : batch) pages.push_back(std::move(part.orders));
        written = co_await deps_.local->writeSplitOrders(std::move(pages), std::move(onLogCopy));
    } else {
        QList<CustomerLoadPage> pages;
        for (auto& part : batch) pages.push_back(std::move(part.customers));
        written = co_await deps_.local->writeCustomerPages(std::move(pages), std::move(onLogCopy));
    }
    co_return written;
}

namespace {

// The rows the chunk list announces: each chunk's own count where every chunk gives one, else the
// answer's total; 0 when neither is there.
qint64 announcedRows(const Json& data, const Json& chunks) {
    // Chunks of 500, 500 and 200 give 1200. If the second one has no count, the partial sum is
    // thrown away and total_records decides.
    qint64 sum = 0;
    for (const auto& chunk : chunks) {
        const auto n = chunk.is_object() ? chunk.find("current_records") : chunk.end();
        if (n == chunk.end() || !n->is_number() || n->get<double>() < 0) {
            // Minus one marks the sum as unusable and keeps it apart from a true sum of zero,
            // which is returned as it is.
            sum = -1;
            break;
        }
        sum += n->get<qint64>();
    }
    if (sum >= 0) return sum;
    const auto total = data.find("total_records");
    return total != data.end() && total->is_number() && total->get<double>() > 0 ? total->get<qint64>() : 0;
}

}  // namespace

// Checks the chunk's address, downloads it, has the pool decode and map it, and returns the rows
// with the chunk's time. It writes nothing, so many of these can run side by side while
// downloadRemote keeps the writes in order. The chunk record is taken by value, so the task holds
// its own copy across its suspensions.
QCoro::Task<InboundCacheDataSource::ReadyChunk> InboundCacheDataSource::fetchChunk(SyncResource resource, Json chunk, SyncCancellationToken token) {
    const Protocol proto = protocolOf(resource);
    if (!chunk.is_object()) throw SyncFormatException(QStringLiteral("a chunk record is not a JSON object"));
    const QString url = textOf(chunk, "url");
    const QString shown = withoutQuery(url);
    // Checked before any request is made. The exception carries the shortened address, as do the
    // ones below.
    if (url.isEmpty() || !isAllowedChunkUrl(url)) throw InboundSyncCacheChunkFormatException(resource, shown);
    token.throwIfCancelled();
    Json document;
    try {
        document = co_await deps_.http->downloadJson(url);
    } catch (const net::HttpJsonDownloadException& e) {
        Log::e(QStringLiteral("Cache chunk of %1 answered HTTP %2: %3").arg(resourceName(resource)).arg(e.statusCode).arg(shown));
        // Client errors mean this address will not deliver the chunk, except 408 (request timeout)
        // and 429 (too many requests), which can pass. So 404 is reported as gone, while 408, 429
        // and 503 become the general chunk error with their status.
        if (e.statusCode >= 400 && e.statusCode < 500 && e.statusCode != 408 && e.statusCode != 429) throw InboundSyncCacheChunkGoneException(resource, shown, e.statusCode);
        throw InboundSyncCacheChunkException(resource, shown, e.statusCode);
    } catch (const net::HttpJsonConnectionException&) {
        // The connection failed, so there is no HTTP status to pass on.
        throw InboundSyncCacheChunkException(resource, shown, std::nullopt);
    } catch (const net::JsonFormatException&) {
        throw InboundSyncCacheChunkFormatException(resource, shown);
    }
    const char* rowsKey = proto.rowsKey;
    // The document is moved into the task, so it lives as long as the rows read from it. A wrong
    // shape is returned as nullopt, and the exception with the resource and address is thrown
    // after the await.
    auto preparing = async::runInPool([resource, rowsKey, document = std::move(document)]() -> std::optional<PreparedRows> {
        const Json* rows = &document;
        if (rowsKey[0] != '\0') {
            // The key must be tested first: the captured document is const here, and the const
            // operator[] of nlohmann::json has undefined behaviour for a missing key.
            if (!document.is_object() || !document.contains(rowsKey)) return std::nullopt;
            rows = &document[rowsKey];
        }
        if (!rows->is_array()) return std::nullopt;
        // The document's own rows, not a copy of them: a chunk holds a thousand products.
        return prepareRows(resource, rows->get_ref<const Json::array_t&>());
    });
    std::optional<PreparedRows> prepared = co_await std::move(preparing);
    if (!prepared) throw InboundSyncCacheChunkFormatException(resource, shown);
    ReadyChunk out;
    out.rows = std::move(*prepared);
    // The time comes from the chunk's record in the list, not from its rows as in readLocal.
    // created_at is used when updated_at is absent, null or empty.
    QString when = textOf(chunk, "updated_at");
    if (when.isEmpty()) when = textOf(chunk, "created_at");
    out.snapshotAt = SyncTimestampParser::parseUtc(when);
    co_return out;
}

// The steps depend on their order: the websocket must be up before the HTTP request, whose answer
// gives the correlation id, and only with that id can the pushed chunk list be awaited. Then
// chunks are fetched ahead, gathered into batches and written one batch at a time.
QCoro::Task<CacheDownloadResult> InboundCacheDataSource::downloadRemote(SyncResource resource, SyncCancellationToken token,
                                                                        std::function<void(SyncBootstrapEvent)> onEvent, RowsReport onRows) {
    const Protocol proto = protocolOf(resource);
    // Clients obtained here stay in deps_, so later loads reuse them. Without either one the load
    // fails like a timed-out cache, and download turns to the disk files.
    if (!deps_.rpc && deps_.rpcOf) deps_.rpc = deps_.rpcOf();
    if (!deps_.http && deps_.httpOf) deps_.http = deps_.httpOf();
    if (!deps_.rpc || !deps_.http) throw InboundSyncCacheTimeoutException(resource);
    // The answer is pushed once, to the sockets connected then: asked while the websocket is
    // still connecting (a session that has just begun), it would be lost and the wait would last
    // its whole limit. Without a socket the cache cannot answer, and the pages take over at once.
    auto connecting = deps_.rpc->awaitTransport();
    if (!co_await std::move(connecting)) throw InboundSyncCacheTimeoutException(resource);
    QString correlationId;
    try {
        std::function<QCoro::Task<api::BaseResponse>()> request = [resource, products = deps_.products, orders = deps_.orders,
                                                                   customers = deps_.customers] {
            if (resource == SyncResource::productsBootstrap) return products->getProductsCache();
            if (resource == SyncResource::ordersBootstrap) return orders->getOrdersCache();
            return customers->getCustomersCache();
        };
        // The retry is given a function that starts the request, not a task already under way, so
        // an attempt can be made anew. The second function lets it see a cancellation.
        auto requesting = deps_.retry.run<api::BaseResponse>(std::move(request), [token] { return token.isCancelled(); });
        const api::BaseResponse answer = co_await std::move(requesting);
        // The HTTP answer carries no rows; its message field holds the id under which the real
        // answer will be pushed.
        correlationId = answer.message.value_or(QString());
    } catch (const net::HttpError& e) {
        if (e.type == net::HttpErrorType::ConnectionTimeout || e.type == net::HttpErrorType::SendTimeout ||
            e.type == net::HttpErrorType::ReceiveTimeout) {
            throw InboundSyncCacheTimeoutException(resource);
        }
        throw toInboundSyncTransportException(e);
    }
    if (correlationId.isEmpty()) throw InboundSyncBadAnswerException(resource, QStringLiteral("the cache endpoint answered without a correlation id"));

    onEvent(SyncBootstrapEvent::awaitingServerStarted);
    std::optional<net::WsRpcResponse> response;
    // The error is held back so that the end of the wait is reported after a failure too, and a
    // listener that saw the start is not left waiting.
    std::exception_ptr waitError;
    try {
        response = co_await deps_.rpc->awaitResponse(correlationId, QString::fromLatin1(proto.slug), deps_.answerLimit);
    } catch (...) {
        waitError = std::current_exception();
    }
    onEvent(SyncBootstrapEvent::awaitingServerEnded);
    // A wait that timed out or whose client was disposed becomes the cache timeout; any other
    // error leaves the inner try unchanged. Past this block the response therefore holds a value.
    if (waitError) {
        try {
            std::rethrow_exception(waitError);
        } catch (const net::WsRpcTimeoutException&) {
            throw InboundSyncCacheTimeoutException(resource);
        } catch (const net::WsRpcDisposedException&) {
            throw InboundSyncCacheTimeoutException(resource);
        }
    }
    if (!response->isSuccess()) {
        Log::e(QStringLiteral("Cache response failed for %1: StatusCode.fail").arg(QLatin1String(proto.slug)));
        throw InboundSyncCacheTimeoutException(resource);
    }
    onEvent(SyncBootstrapEvent::progress);
    // An answer without data becomes a JSON null and is refused by the object test that follows.
    const Json data = response->data.data.value_or(Json());
    if (!data.is_object()) throw SyncFormatException(QStringLiteral("the cache answer's data is not a JSON object"));
    Json chunks = Json::array();
    // An absent or null list is treated as an empty one and reported as an empty cache; a list of
    // another type is a format error.
    if (auto it = data.find(proto.listKey); it != data.end() && !it->is_null()) {
        if (!it->is_array()) throw SyncFormatException(QStringLiteral("the chunk list is not a JSON array"));
        chunks = *it;
    }
    if (chunks.empty()) throw InboundSyncCacheEmptyException(resource);
    const qint64 announced = announcedRows(data, chunks);
    onRows(0, announced);

    // Chunks download, decode and map ahead on the pool while the ones before them are written;
    // they are written in their order, and a failing chunk fails the load only when its turn
    // comes, the chunks before it written.
    CacheDownloadResult out;
    // The front is the next chunk in the list's order. Tasks may finish in any order, but they are
    // taken only from the front.
    std::deque<QCoro::Task<ReadyChunk>> ahead;
    std::size_t next = 0;
    const bool products = resource == SyncResource::productsBootstrap;
    const bool customers = resource == SyncResource::customersBootstrap;
    const std::size_t depth = products                                    ? kProductChunksAhead
                              : resource == SyncResource::ordersBootstrap ? kOrderChunksAhead
                              : customers                                 ? kCustomerChunksAhead
                                                                          : kChunksAhead;
    const qint64 rowsPerWrite = products ? kProductRowsPerWrite : customers ? kCustomerRowsPerWrite
                                                                            : kRowsPerWrite;
    // A QCoro task starts running when it is created, so adding it to the queue begins the
    // download. The depth bounds how many fetched chunks wait in the queue.
    const auto fill = [&] {
        while (ahead.size() < depth && next < chunks.size()) ahead.push_back(fetchChunk(resource, chunks[next++], token));
    };
    QList<PreparedRows> batch;
    qint64 batchRows = 0;
    std::exception_ptr failure;
    try {
        fill();
        while (!ahead.empty()) {
            // Taken out of the queue before it is awaited, so that the clean-up loop after a
            // failure does not await the same task again.
            auto fetching = std::move(ahead.front());
            ahead.pop_front();
            ReadyChunk ready = co_await std::move(fetching);
            // Refilled at once, so that new downloads run during the write that may follow.
            fill();
            token.throwIfCancelled();
            onEvent(SyncBootstrapEvent::progress);
            out.snapshotAt = latest(out.snapshotAt, ready.snapshotAt);
            batchRows += ready.rows.received;
            batch.push_back(std::move(ready.rows));
            // Writes when nothing is left, when the batch is large enough, or when the next chunk
            // is not ready, instead of holding rows while waiting for it. With three product
            // chunks ready and the fourth still downloading, 3000 rows are written now. The empty
            // test must come first because front() needs an element.
            if (ahead.empty() || batchRows >= rowsPerWrite || !ahead.front().isReady()) {
                batchRows = 0;
                // The write's rows are in before the database copies its log into the file,
                // which at a shop's size takes seconds: the line says so meanwhile.
                qint64 through = out.fetched;
                for (const auto& part : batch) through += part.received;
                // The announced number may be 0 or too low; taking the larger keeps the total from
                // falling below the rows counted.
                const qint64 ofAll = std::max(announced, through);
                auto copying = [onRows, onEvent, through, ofAll] {
                    onRows(through, ofAll);
                    onEvent(SyncBootstrapEvent::logCopyStarted);
                };
                // The exchange leaves a new empty list in place, so the next round starts its
                // batch from nothing.
                auto writing = writePrepared(resource, std::exchange(batch, {}), &out, std::move(copying));
                out.persisted += co_await std::move(writing);
                // The written chunks' memory, freed on the pool threads that decoded them, is
                // not kept until the end of a load that takes gigabytes on the way.
                giveBackFreeMemoryInBackground();
                onRows(out.fetched, std::max(announced, out.fetched));
                onEvent(SyncBootstrapEvent::progress);
            }
        }
    } catch (...) {
        // Kept instead of thrown on, because the tasks still in the queue have to be awaited
        // first, which a handler cannot do.
        failure = std::current_exception();
    }
    // Downloads still under way end before the load does; their rows are not written.
    for (auto& pending : ahead) {
        // Tasks remain here only after a failure, since the loop above otherwise runs until the
        // queue is empty. They use this object's dependencies, so they are waited for, and their
        // own errors are dropped in favour of the first one.
        try {
            co_await std::move(pending);
        } catch (...) {
        }
    }
    if (failure) std::rethrow_exception(failure);
    co_return out;
}

// Goes through the files one after another: a file is parsed and mapped on the pool, then written
// before the next is opened. Any bad file ends the whole attempt with an exception.
QCoro::Task<CacheDownloadResult> InboundCacheDataSource::readLocal(SyncResource resource, SyncCancellationToken token,
                                                                   std::function<void(SyncBootstrapEvent)> onEvent, RowsReport onRows) {
    const Protocol proto = protocolOf(resource);
    const QString noun = QLatin1String(proto.noun);
    // Rows are filtered by company below, so without a company id nothing can be chosen and the
    // read is refused.
    const QString company = deps_.context ? deps_.context->companyId() : QString();
    if (company.isEmpty()) throw std::runtime_error(QStringLiteral("Cannot read %1 cache without a company").arg(noun).toStdString());
    if (deps_.documentsFolder.isEmpty()) throw std::runtime_error("no local cache folder");
    // Only the application's own folder is read; links are not followed.
    const QString folder = QDir(deps_.documentsFolder).filePath(QStringLiteral("tovix/") + QLatin1String(proto.folder));
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || folderInfo.isSymLink()) throw std::runtime_error(QStringLiteral("No local %1 cache JSON files in %2").arg(noun, folder).toStdString());
    QStringList files;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden)) {
        if (f.isSymLink() || !f.isFile()) continue;
        // The ending is compared without regard to case, so .JSON files are taken as well.
        if (f.suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) != 0) continue;
        files.push_back(f.absoluteFilePath());
    }
    // Fixes the order in which files are written. Paths compare as text, so page10.json comes
    // before page2.json.
    std::sort(files.begin(), files.end());
    if (files.isEmpty()) throw std::runtime_error(QStringLiteral("No local %1 cache JSON files in %2").arg(noun, folder).toStdString());
    // Also the key under which a file may wrap its rows. Unlike a downloaded order chunk, which
    // must be a plain array, an order file may have either form.
    const char* plural = resource == SyncResource::productsBootstrap ? "products" : resource == SyncResource::ordersBootstrap ? "orders"
                                                                                                                              : "customers";
    CacheDownloadResult out;
    qint64 yielded = 0;
    for (const QString& path : files) {
        auto parse = [path, plural, noun, company, resource]() {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(QStringLiteral("cannot read %1").arg(path).toStdString());
            // With exceptions switched off, broken JSON gives a discarded value. That is no array,
            // so it ends in the same format error as a file of the wrong shape.
            Json doc = Json::parse(file.readAll().toStdString(), nullptr, false);
            // The assignment takes its argument by value, so the inner array is copied before the
            // document that contains it is replaced.
            if (doc.is_object() && doc.contains(plural)) doc = doc[plural];
            if (!doc.is_array()) throw SyncFormatException(QStringLiteral("Invalid local %1 cache (%2)").arg(noun, path));
            std::vector<Json> rows;
            for (auto& row : doc) {
                if (!row.is_object()) throw SyncFormatException(QStringLiteral("Invalid %1 cache record (%2)").arg(noun, path));
                auto id = row.find("id");
                // Stricter than readRows, which skips an unreadable record: one row without a
                // non-empty string id rejects the file and with it the whole local read.
                if (id == row.end() || !id->is_string() || id->get<std::string>().empty()) {
                    const QString capital = noun.left(1).toUpper() + noun.mid(1);
                    throw SyncFormatException(QStringLiteral("%1 cache record has no id (%2)").arg(capital, path));
                }
                auto c = row.find("company_id");
                // Rows that name another company are left out; a row with no company_id, or one
                // that is not a string, is kept. Of 10 rows with 4 naming another company, 6 go
                // on.
                if (c != row.end() && c->is_string() && QString::fromStdString(c->get<std::string>()) != company) continue;
                rows.push_back(row);
            }
            // The file's rows read, timed and mapped here on the pool, as a downloaded chunk's are.
            LocalFile read;
            // Counted after the company filter, so fetched here means rows kept for this company,
            // not all rows in the file.
            read.rows = qint64(rows.size());
            for (const auto& row : rows) read.snapshotAt = latest(read.snapshotAt, rowTime(resource, row));
            if (!rows.empty()) read.prepared = prepareRows(resource, rows);
            return read;
        };
        LocalFile read = co_await async::runInPool(parse);
        yielded += read.rows;
        out.snapshotAt = latest(out.snapshotAt, read.snapshotAt);
        // Checked between reading and writing, so a file read while the load was being cancelled
        // is not written.
        token.throwIfCancelled();
        if (read.rows > 0) {
            auto writing = writePrepared(resource, {std::move(read.prepared)}, &out);
            out.persisted += co_await std::move(writing);
        }
        // The total is given as 0 because the rows of the files still to come are not known yet.
        onRows(out.fetched, 0);
        onEvent(SyncBootstrapEvent::progress);
    }
    token.throwIfCancelled();
    // An empty result is an error, not a success with zero rows, so download goes on to report the
    // server's failure. This case means no file had a row for the company; the next one means
    // there were rows but the writes counted none.
    if (yielded == 0) throw SyncFormatException(QStringLiteral("Local %1 cache has no %2 for the current company").arg(noun, QLatin1String(plural)));
    if (out.persisted == 0) throw SyncFormatException(QStringLiteral("Local %1 cache wrote nothing").arg(noun));
    co_return out;
}

}  // namespace tovix::sync
