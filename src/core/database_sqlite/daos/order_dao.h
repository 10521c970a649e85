#pragma once

// The only way into and out of the order tables: whole OrderSnapshot values in and out. Every
// write leaves exactly the rows of each order written (one stored order is written over its
// stored rows, see order_rewrite.h). The static members run on the database
// thread inside a caller's body (`db.transaction([](sql::Session& s) { OrderDao::putAll(s,
// ...); })`), the others are the asynchronous entries.

#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/sql_values.h"
#include "core/database_sqlite/stream.h"
#include "shared/domain/models/skip_fields_entity.h"

#include <QCoroTask>
#include <QDate>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovix {

class TovixSqliteDatabase;
class OrderRows;
class OrderStockAdjuster;
struct OrderTableData;

namespace sql {
class Statement;
}

struct OrderSoldLine {
    QString productId;
    std::optional<QString> soldAtUtc;
    bool operator==(const OrderSoldLine&) const = default;
};

struct OrderOrigin {
    QString orderId;
    bool createdOffline = false;
    std::optional<qint64> serverConfirmedAtMs;
    bool operator==(const OrderOrigin&) const = default;
};

// The paid orders of a selection as the sync figures count them: how many were made on this till
// and confirmed by the server, the latest confirmation, and the origins of the orders asked for.
struct OrderOriginFigures {
    int confirmedOffline = 0;
    std::optional<qint64> lastConfirmedAtMs;
    QList<OrderOrigin> listed;
};

struct OrderHistoryQuery {
    QString companyId;
    std::optional<QString> paymentTypeIds;  // comma-separated
    bool deleted = false;
    std::optional<double> maxTotal;
    std::optional<bool> fiscal;
    QString scannedNumber;
    QString searchText;
    std::optional<QString> sellerId;
    std::optional<QString> shopIds;  // comma-separated
    std::optional<double> minTotal;
    std::optional<QString> userId;
    // The period: orders whose sale time starts with a day from `firstDay` to `lastDay`, and
    // the orders of `anyDayIds` whatever their day. Both days or none.
    std::optional<QDate> firstDay;
    std::optional<QDate> lastDay;
    QStringList anyDayIds;
    // Only these orders of the selection, when given.
    std::optional<QStringList> amongIds;
    // The period read through the table instead of down the sale-time index: where it holds
    // most of the orders, the walk's lookup of each one costs more than reading them all.
    bool throughTable = false;
};

// The return search's date and shop limits, applied in the statement: the creation day
// ("yyyy-MM-dd", both ends included; a creation time that is no date passes) and the shop.
struct ReturnExchangeWindow {
    std::optional<QString> startDay;
    std::optional<QString> endDay;
    std::optional<QString> shopId;
    bool operator==(const ReturnExchangeWindow&) const = default;
};

// A select with numbered placeholders and its bound values, built together.
struct OrderSql {
    std::string text;
    std::vector<sql::SqlValue> values;
    // Appends a value; returns its placeholder "?N".
    std::string next(sql::SqlValue value);
    // A condition through the search index that keeps every row the select keeps, with its own
    // values numbered after `values`; added before the ordering while the index is there.
    std::string narrowed;
    std::vector<sql::SqlValue> narrowedValues;
    // Where a period's first sale time bounds the walk down the sale-time index: its place in
    // `values`, so that a later first time can take its place.
    std::optional<std::size_t> saleTimeFrom;
};

// Orders from the server split into their rows ahead, on any thread, for OrderDao::addSplit: the
// rows of each id's last snapshot, in the order the ids first came.
struct SplitOrders {
    QList<OrderSnapshot> snapshots;
    std::shared_ptr<OrderRows> rows;
    qsizetype idless = 0;
    static SplitOrders split(QList<OrderSnapshot> snapshots);
};

class OrderDao {
public:
    explicit OrderDao(TovixSqliteDatabase& db);
    ~OrderDao();

    // ---- on the database thread (callers hold the transaction) ----

    static void putAll(sql::Session& s, const QList<OrderSnapshot>& snapshots);
    // putAll's body, inside the caller's transaction without a savepoint of its own. The orders
    // of `unstored` are known to have no stored row (nor child rows): nothing of theirs is
    // looked for to be removed.
    static void writeAll(sql::Session& tx, const QList<OrderSnapshot>& snapshots, const QSet<QString>& unstored = {});
    static std::optional<OrderSnapshot> get(sql::Session& s, const QString& id);
    static QList<OrderSnapshot> hydrateIds(sql::Session& s, const QStringList& ids);
    static QList<OrderSnapshot> hydrate(sql::Session& s, const QList<OrderTableData>& rows);
    static OrderRows ownedBy(sql::Session& s, const QList<OrderTableData>& rows);
    static QList<OrderTableData> byIds(sql::Session& s, const QStringList& ids);
    // Hard deletes: the orders and every row of theirs in the 23 child tables.
    static int deleteIds(sql::Session& s, const QStringList& ids);
    static int clear(sql::Session& s);
    static void clearExcept(sql::Session& s, const QSet<QString>& keep);
    static QSet<QString> getIds(sql::Session& s);
    // Merges a page of server orders; see addBulk. `owed`: orders another store still owes the
    // server, kept as those with queued work are.
    void mergePage(sql::Session& s, const QList<OrderSnapshot>& incoming, const QSet<QString>& owed = {}) const;
    static void markChanged(sql::Session& s, const QString& orderId, const std::optional<SkipFieldsEntity>& update);
    // Soft delete with the stock and parent reversal; raises on any failed write.
    static void deleteOrder(sql::Session& s, const QString& orderId, OrderStockAdjuster& stock);
    // The stock and parent reversal of a deletion alone, and its undoing: the same figures with
    // the opposite sign, for an order whose deleted flag another write sets or clears.
    static void giveBackDeletedGoods(sql::Session& s, const OrderSnapshot& order, OrderStockAdjuster& stock);
    static void takeBackDeletedGoods(sql::Session& s, const OrderSnapshot& order, OrderStockAdjuster& stock);
    // Whether the stored deleted order gave its goods back: it is deleted and the server did not
    // refuse its create for good. Asked before the order's operations are settled.
    static bool deletionGaveBackGoods(sql::Session& s, const OrderSnapshot& order);
    // Order ids among `ids` with an order operation still owed to the server.
    static QSet<QString> unresolvedMutationsAmong(sql::Session& s, const QStringList& ids);
    // The server refused the order's create for good: it never took the order's goods.
    static bool createRefusedForGood(sql::Session& s, const QString& orderId);
    // Orders not deleted and paid (or unmarked) that name `parentId` as their parent.
    static QStringList childIds(sql::Session& s, const QString& parentId);
    static QStringList getParkedBasketIds(sql::Session& s);
    static QStringList getParkedIds(sql::Session& s);
    // The ids of getUnsentOfShift, in table order.
    static QStringList unsentOfShiftIds(sql::Session& s, const std::optional<QString>& cashboxHistoryId, const QSet<QString>& orderIds);

    static OrderSnapshot mergeFromServer(const std::optional<OrderSnapshot>& existing, const OrderSnapshot& incoming, qint64 nowMs);
    static OrderSkipFieldsRecord mergeSkipFields(const std::optional<OrderSkipFieldsRecord>& stored, const std::optional<SkipFieldsEntity>& update);

    // The text with \, % and _ escaped for LIKE ... ESCAPE '\', wrapped in %.
    static QString likeContains(const QString& text);
    // `columns` is the select list over the orders "o".
    static OrderSql searchOrderRowsSql(const OrderHistoryQuery& q, std::string_view columns = "o.*");
    // The same selection as one condition over the orders "o", for a count or an aggregate that
    // needs no order (the period and the orders of any day are an OR there).
    static OrderSql searchOrderRowsWhere(const OrderHistoryQuery& q);
    // The conditions every listed order of the history meets (paid or never marked; parked only
    // when finished, a return or an exchange, or a draft), over the orders as `o`.
    static const char* listedConditions();
    // The parked list and the return search select ids only: they count every match and read
    // whole orders for one page.
    static OrderSql draftPostponeIdsSql(const QString& customerId, bool drafts, const QStringList& parkStatuses, const QString& scannedNumber,
                                        const std::optional<QString>& shopId);
    static OrderSql returnExchangeIdsSql(const std::optional<QString>& customerId, const QString& scannedNumber, const QString& searchText,
                                         const ReturnExchangeWindow& window = {});
    static QList<OrderTableData> selectOrders(sql::Session& s, const OrderSql& query);
    static QStringList selectOrderIds(sql::Session& s, const OrderSql& query);
    // The statement of `query` prepared with its values bound, the search index's narrowing in
    // it while the index is there.
    static sql::Session::Use prepared(sql::Session& s, const OrderSql& query);
    // Each row of the select given to `row` as the statement stands on it.
    static void eachRow(sql::Session& s, const OrderSql& query, const std::function<void(const sql::Statement&)>& row);

    // ---- asynchronous entries ----

    QCoro::Task<void> addUpdate(std::optional<OrderSnapshot> snapshot);
    QCoro::Task<void> addUpdateBulk(QList<OrderSnapshot> snapshots);
    QCoro::Task<void> put(OrderSnapshot snapshot);
    QCoro::Task<void> putAll(QList<OrderSnapshot> snapshots);
    // One transaction; false (logged) on failure, nothing written.
    QCoro::Task<bool> importAll(QList<OrderSnapshot> snapshots);
    QCoro::Task<int> clear();
    QCoro::Task<void> clearExcept(QSet<QString> keep);
    // Rows deleted; none (logged) on failure.
    QCoro::Task<std::optional<int>> deleteBulk(QStringList ids);
    QCoro::Task<void> deleteById(QString id);

    QCoro::Task<std::optional<OrderSnapshot>> get(std::optional<QString> id);
    QCoro::Task<QList<OrderSnapshot>> hydrateIds(QStringList ids);
    QCoro::Task<QList<OrderSnapshot>> getByNumber(QString orderNumber);
    QCoro::Task<QList<OrderSnapshot>> getAllOrders();
    QCoro::Task<QSet<QString>> getIds();
    QCoro::Task<qint64> count();
    // The order (none when not stored) at once and after every change of its rows or of its
    // order operations in the outbound queue; equal readings are dropped.
    Stream<std::optional<OrderSnapshot>> watchOrder(QString orderId);
    // The written table names of every commit that touched an order table.
    Stream<QSet<QString>> watchChanges();

    // A page of server orders merged and written in one transaction; false (logged) on failure.
    QCoro::Task<bool> addBulk(QList<OrderSnapshot> incoming);
    // Pages in one transaction, each stored as addBulk stores it, in their order: a page none of
    // whose orders is stored writes the rows split ahead, the database thread only binding them.
    // `onLogCopy`: as ProductDao::addBulkPages.
    QCoro::Task<bool> addSplit(QList<SplitOrders> pages, std::function<void()> onLogCopy = {});
    // A first load writes the order tables without their secondary indexes and the orders'
    // search texts, and builds them once at the end. What a stopped load left out comes back
    // when the file is next opened.
    QCoro::Task<void> suspendIndexesForLoad();
    // `onParts` hears on the application's thread how far the build has got.
    QCoro::Task<void> restoreIndexesAfterLoad(std::function<void(int done, int total)> onParts = {});
    QCoro::Task<void> markChanged(QString orderId, std::optional<SkipFieldsEntity> update);
    // Runs in one transaction (joined when the caller holds one).
    QCoro::Task<void> deleteOrder(QString orderId);

    QCoro::Task<QList<OrderTableData>> searchOrderRows(OrderHistoryQuery query);
    QCoro::Task<QStringList> draftPostponeIds(QString customerId, bool drafts, QStringList parkStatuses, QString scannedNumber,
                                              std::optional<QString> shopId);
    QCoro::Task<QStringList> returnExchangeIds(std::optional<QString> customerId, QString scannedNumber, QString searchText,
                                               ReturnExchangeWindow window = {});
    QCoro::Task<QList<OrderSoldLine>> getSoldLines();
    QCoro::Task<QSet<QString>> getCustomerIdsOf(QSet<QString> orderIds);
    QCoro::Task<QList<OrderOrigin>> getOriginsOf(QStringList orderIds);
    QCoro::Task<QList<OrderOrigin>> getOrigins(QString companyId, std::optional<QString> shopId = std::nullopt);
    // The same selection counted in the statement, with the origins of `listed` among it.
    QCoro::Task<OrderOriginFigures> getOriginFigures(QString companyId, std::optional<QString> shopId, QStringList listed);
    QCoro::Task<QStringList> getChildIds(QString parentId);
    QCoro::Task<QStringList> getParkedIds();
    QCoro::Task<QStringList> getParkedBasketIds();
    QCoro::Task<QList<OrderSnapshot>> getUnsentOfShift(std::optional<QString> cashboxHistoryId, QSet<QString> orderIds);
    // The park-status refresh reads only what decides a status and writes only the status.
    struct ParkStatusRow {
        QString id;
        std::optional<bool> isPaid;
        std::optional<QString> futureTime;
        std::optional<QString> parkStatus;
    };
    QCoro::Task<QList<ParkStatusRow>> getParkStatusCandidates();
    // The statuses (order id, status) in one transaction.
    QCoro::Task<void> setParkStatuses(QList<std::pair<QString, QString>> statuses);
    QCoro::Task<QList<OrderSnapshot>> getOrdersWithErrorType(QString companyId);
    QCoro::Task<QList<OrderSnapshot>> getReturnsByParentId(QString parentId);
    // The same with the server's copies of returns, which carry no paid flag: every return and
    // exchange of the order that stands, whichever side made it.
    QCoro::Task<QList<OrderSnapshot>> getLiveReturnsByParentId(QString parentId);

    // Which stored orders still have an order operation owed; the queue by default.
    std::function<QSet<QString>(sql::Session&, const QStringList&)> pendingMutationsAmong;
    // The orders the legacy store still owes the server (while its migration is unfinished), read
    // before a page's transaction: a server page keeps their local content as it keeps the
    // queue's. None by default.
    std::function<QCoro::Task<QSet<QString>>()> owedElsewhere;
    // Milliseconds since the epoch, for the confirmation stamp of merged orders.
    std::function<qint64()> nowMs;
    void setStockAdjuster(std::shared_ptr<OrderStockAdjuster> stock);
    const std::shared_ptr<OrderStockAdjuster>& stockAdjuster() const { return stock_; }

private:
    QCoro::Task<QSet<QString>> owedOrders() const;
    QCoro::Task<QList<OrderSnapshot>> whereRows(std::string where, std::vector<sql::SqlValue> values);
    TovixSqliteDatabase& db_;
    std::shared_ptr<OrderStockAdjuster> stock_;
};

}  // namespace tovix
