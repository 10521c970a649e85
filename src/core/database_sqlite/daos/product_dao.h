#pragma once

// The product store: each product as one aggregate (ProductSnapshot) over the products table
// and its thirteen child tables.
//
// Two kinds of operation. Those taking a Session run on the database thread inside the
// caller's transaction and let errors through (put, putAll, hydrate, hydrateIds, pairOwner, ...). The awaitable ones open their own transaction; the stand-alone writes
// and `get` log a failure and answer false or none, the other reads let it through.

#include "core/database_sqlite/daos/product_pending_work.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/stream.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovix {

class TovixSqliteDatabase;
namespace sql {
struct IndexInfo;
}

class ProductDao {
public:
    explicit ProductDao(TovixSqliteDatabase& db);

    // ---- pending local work ----
    void setPendingMutationsAmong(ProductPendingCheck check) { pending_ = std::move(check); }
    QSet<QString> pendingMutationsAmong(sql::Session& s, const QStringList& ids) const { return pending_(s, ids); }

    // ---- writes ----
    // The lower-case copies of name, base name, SKU and barcode, and the visibility (neither
    // archived nor deleted), recomputed from the row's own fields.
    static ProductTableData normalised(ProductTableData row);
    // Writes whole aggregates: a repeated id keeps its first place with the last content; a
    // snapshot without a confirmation time keeps the stored one; every products row, then each
    // snapshot's distinct children. Over a stored product only what differs is written.
    static void putAll(sql::Session& s, const QList<ProductSnapshot>& snapshots);
    static void put(sql::Session& s, const ProductSnapshot& snapshot) { putAll(s, {snapshot}); }

    // One stand-alone edit; false (logged "add update product error") when it fails.
    QCoro::Task<bool> addUpdate(ProductSnapshot snapshot);
    // A server page merged with the stored products; false (logged "add product error").
    // `askedAtMs`: when the page was asked for (0 when not known), which tells the sales of this
    // till it counts (stock_holds).
    QCoro::Task<bool> addBulk(QList<ProductSnapshot> page, qint64 askedAtMs = 0);
    // Several server pages, merged in their order, each written in slices of a few
    // milliseconds, a transaction each (a first load: in one, its products in the order of
    // their ids when none repeats); false as addBulk, with the slices before the failure written.
    // `onLogCopy` hears on the application's thread that a first load's write is in and the
    // database copies its log into the file (Session::noticingLogCopies).
    QCoro::Task<bool> addBulkPages(QList<QList<ProductSnapshot>> pages, qint64 askedAtMs = 0, std::function<void()> onLogCopy = {});
    // How many server pages a bulk load writes a transaction: each commit writes every page of
    // the id-keyed indexes its rows touched, most of them once the catalogue is large.
    static int loadPagesPerTransaction();
    // The legacy store's products in one transaction; false (logged "import product error").
    QCoro::Task<bool> importAll(QList<ProductSnapshot> snapshots);
    // Around a bulk load: its pages are written without the search index and without the
    // product tables' secondary indexes of spread keys (each page would rewrite most of their
    // pages), with a larger cache, mapped file and write-ahead log; the indexes are built once
    // from the tables at the end, or by the next open (the schema's self-repair and the search
    // index's check) should the load not reach its end, and the settings put back.
    QCoro::Task<void> suspendIndexesForLoad();
    // `onParts` hears on the application's thread how far the build has got.
    QCoro::Task<void> restoreIndexesAfterLoad(std::function<void(int done, int total)> onParts = {});
    // The connection settings of a bulk load alone, around a first load of other tables (the
    // customers, the orders): a large page cache and few copies of the log into the file. Nothing
    // is done while the catalogue's own load holds them.
    QCoro::Task<void> holdLoadSettings();
    QCoro::Task<void> releaseLoadSettings();
    // The connection settings of a bulk load (pragma and value).
    static const std::vector<std::pair<const char*, qint64>>& loadSettings();
    // The declared indexes of the product tables that a bulk load leaves out (none unique).
    static const std::vector<const sql::IndexInfo*>& loadIndexes();

    // The body of addBulk, inside the caller's transaction.
    void mergeServerPage(sql::Session& s, const QList<ProductSnapshot>& page, qint64 askedAtMs = 0) const;
    // What a server page writes for one product: with pending work the stored product keeps its
    // content and takes only the server's confirmation, timestamps, price totals, scale code
    // and (non-empty) supplier stocks; without it the incoming product keeps the local
    // bookkeeping. `nowMs` stamps a product that neither side has confirmed.
    static ProductSnapshot mergeFromServer(bool pending, const std::optional<ProductSnapshot>& stored, const ProductSnapshot& incoming,
                                           qint64 nowMs);

    // ---- reads ----
    static QList<ProductSnapshot> hydrate(sql::Session& s, const QList<ProductTableData>& rows);
    static QList<ProductTableData> byIds(sql::Session& s, const QStringList& ids);
    // Snapshots in the order of the ids; ids without a row are skipped, repeats repeat.
    static QList<ProductSnapshot> hydrateIds(sql::Session& s, const QStringList& ids);
    static std::optional<ProductSnapshot> find(sql::Session& s, const QString& id);
    static QSet<QString> getIds(sql::Session& s);

    QCoro::Task<std::optional<ProductSnapshot>> find(QString id);
    // find(), a failure logged as "get product error" and read as none.
    QCoro::Task<std::optional<ProductSnapshot>> get(QString id);
    QCoro::Task<QList<ProductSnapshot>> getAll(QStringList ids);
    // The product now and after each committed change of the products table; repeats dropped.
    Stream<std::optional<ProductSnapshot>> watch(QString id);
    // The written tables among products, product_barcodes and product_shop_stocks, per commit.
    Stream<QSet<QString>> watchChanges();
    QCoro::Task<qint64> count();
    QCoro::Task<QSet<QString>> getIds();
    QCoro::Task<int> clear();
    QCoro::Task<void> clearExcept(QSet<QString> keep);
    // In the caller's transaction: every product but those of `keep`.
    static void clearExcept(sql::Session& s, const QSet<QString>& keep);

    // ---- deletion bookkeeping ----
    QCoro::Task<int> markDeleted(QStringList ids);
    QCoro::Task<QStringList> getReconcilableIds();
    // Logged as "get offline product ids error" and read as empty on failure.
    QCoro::Task<QStringList> getCreatedOfflineIds(QString companyId);
    static int deleteById(sql::Session& s, const QString& id);
    QCoro::Task<int> deleteById(QString id);

    // ---- lookups by code (codes lower-cased, not trimmed; visible products only) ----
    QCoro::Task<QList<ProductSnapshot>> barcodeSearch(QString code);
    static QList<ProductSnapshot> barcodeSearch(sql::Session& s, const QString& code);
    QCoro::Task<QList<ProductSnapshot>> additionalBarcodesSearch(QString code);
    static QList<ProductSnapshot> additionalBarcodesSearch(sql::Session& s, const QString& code);
    QCoro::Task<QList<ProductSnapshot>> anyBarcodeSearch(QString code);
    // Whether a visible product has the code as its main or an additional barcode, whatever the
    // setting of additional barcodes: two index look-ups, no product read.
    static bool holdsBarcode(sql::Session& s, const QString& code);
    // Logged as "product search by scale code error" and read as none on failure.
    QCoro::Task<std::optional<ProductSnapshot>> getByScaleCode(qint64 scaleCode);
    QCoro::Task<std::optional<qint64>> getHighestScalePlu();
    // The product other than `ownId` that holds the SKU-and-barcode pair in the company.
    static std::optional<QString> pairOwner(sql::Session& s, const QString& barcode, const QString& companyId,
                                            const std::optional<QString>& ownId, const QString& sku);
    QCoro::Task<QStringList> getDistinctSkus();

    // ---- categories and characteristic values ----
    // Visible products per category, by own category or a link row (a product counts once);
    // categories without one have no entry.
    QCoro::Task<QHash<QString, qint64>> countByCategories(QSet<QString> categoryIds);
    QCoro::Task<qint64> countInCategory(QString categoryId);
    // Newest first (created_at as text, NULL last), then by id.
    QCoro::Task<QList<ProductSnapshot>> getCategoryProducts(QString categoryId);
    // Up to 100 stored values of the characteristic on live products of the company or of none.
    QCoro::Task<QStringList> getCustomFieldValues(QString characteristicId, QString companyId);
    // The values on the company's offline-created products whose creation is still unresolved.
    QCoro::Task<QStringList> getUnresolvedCustomFieldValues(QString characteristicId, QString companyId);

    static QHash<QString, qint64> countByCategories(sql::Session& s, const QSet<QString>& categoryIds);
    static qint64 countInCategory(sql::Session& s, const QString& categoryId);
    static QList<ProductSnapshot> getCategoryProducts(sql::Session& s, const QString& categoryId);
    static QStringList getCustomFieldValues(sql::Session& s, const QString& characteristicId, const QString& companyId);
    static QStringList getUnresolvedCustomFieldValues(sql::Session& s, const ProductPendingCheck& pending, const QString& characteristicId,
                                                      const QString& companyId);

    static const QStringList& childTables();

private:
    QCoro::Task<QList<ProductSnapshot>> selectVisible(QString condition, QString code);

    TovixSqliteDatabase& db_;
    ProductPendingCheck pending_ = nothingPending;
    // The connection settings a bulk load changed, as they were; read and written on the
    // database thread only.
    std::vector<std::pair<std::string, qint64>> settingsBeforeLoad_;
    std::vector<std::pair<std::string, qint64>> settingsHeld_;
    // The connection's values of the load settings, and their return.
    static std::vector<std::pair<std::string, qint64>> settingsOf(sql::Session& s);
    static void applyLoadSettings(sql::Session& s);
    static void restoreSettings(sql::Session& s, const std::vector<std::pair<std::string, qint64>>& settings);
};

}  // namespace tovix
