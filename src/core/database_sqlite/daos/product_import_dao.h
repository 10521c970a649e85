#pragma once

// Goods-receipt documents and their lines: the only writer of both. Every edit of a draft puts
// the draft test, the change and the revision stamp in one transaction, so an acceptance or a
// deletion never falls between them. Quantities grow in SQL, never read-modify-write.

#include "core/database_sqlite/models/product_import_records.h"
#include "core/database_sqlite/stream.h"
#include "core/database_sqlite/tables/product_import_item_table.h"
#include "core/database_sqlite/tables/product_import_table.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace tovix {

class TovixSqliteDatabase;
struct ProductCatalogQuery;
struct ProductImportCatalogueCounts;

// The filter of the document list. createdTo is exclusive; shopId empty means every shop.
struct ProductImportListFilter {
    QString companyId;
    QString shopId;
    std::optional<QString> status;
    std::optional<QDateTime> createdFrom;
    std::optional<QDateTime> createdTo;
    std::optional<double> supplySumFrom;
    std::optional<double> supplySumTo;
    QString search;
    QSet<QString> matchingShopIds;
};

class ProductImportDao {
public:
    explicit ProductImportDao(TovixSqliteDatabase& db) : db_(db) {}

    static constexpr const char* kDraft = "draft";
    static constexpr const char* kAccepted = "accepted";

    // ---- documents and lines ----
    // The number given to the new draft: the company's highest plus 1.
    QCoro::Task<qint64> createDraft(ProductImportTableCompanion document);
    QCoro::Task<bool> updateHeader(QString id, QString name, QString shopId, QDateTime now);
    // A scan: the product's line grows by the given quantity, or a new line is written.
    QCoro::Task<bool> addToLine(ProductImportItemTableCompanion line, QDateTime now);
    QCoro::Task<bool> putLine(std::optional<ProductImportItemTableCompanion> changes, ProductImportItemTableCompanion line, QDateTime now);
    QCoro::Task<bool> updateLine(ProductImportItemTableCompanion changes, QString importId, QString productId, QDateTime now);
    QCoro::Task<bool> updateLines(ProductImportItemTableCompanion changes, QString importId, QDateTime now);
    QCoro::Task<bool> deleteLine(QString importId, QString productId, QDateTime now);
    QCoro::Task<bool> markUpLines(QString importId, double percent, int digits, QDateTime now);
    QCoro::Task<bool> acceptDraft(QString id, QDateTime now);
    QCoro::Task<bool> deleteDraft(QString id);

    QCoro::Task<std::optional<ProductImportTableData>> readDocument(QString id);
    QCoro::Task<QList<ProductImportItemTableData>> readLines(QString id);
    QCoro::Task<QList<ProductImportItemTableData>> readLinesOf(QString importId, QStringList productIds);
    Stream<std::optional<ProductImportTableData>> watchDocument(QString id);
    // The document's figures summed in SQL: a scan into a long draft reads no line.
    Stream<ProductImportTotalsRecord> watchTotals(QString id);

    // ---- pages ----
    // How long a watched draft page lets a burst of catalogue writes (an inbound sync) settle
    // before it reads again; the document's own writes are read at once. While the database
    // still has work queued or running the page waits on, at most `longest` after the first
    // write: a sync whose pages take longer than `quiet` each still costs one read at its end.
    struct Settling {
        std::chrono::milliseconds quiet{300};
        std::chrono::milliseconds deadline{2000};
        std::chrono::milliseconds longest{20000};
    };
    void setCatalogueSettling(Settling settling) { catalogueSettling_ = settling; }
    QCoro::Task<ProductImportDraftPageRecord> readDraftPage(QString importId, ProductCatalogQuery query);
    Stream<ProductImportDraftPageRecord> watchDraftPage(QString importId, ProductCatalogQuery query);
    QCoro::Task<ProductImportPageRecord> readPage(ProductImportListFilter filter, qint64 limit, qint64 page);
    Stream<ProductImportPageRecord> watchPage(ProductImportListFilter filter, qint64 limit, qint64 page);

    // ---- upkeep ----
    // Lines of a product created offline follow it to the id the server gave it. Throws
    // std::logic_error when a document holds both with different prices or suppliers.
    QCoro::Task<void> repointProduct(QString oldId, QString newId, std::optional<QString> barcode, std::optional<QString> sku);
    QCoro::Task<void> refreshDraftLines(QString productId, QString barcode, QString sku);
    QCoro::Task<void> clear();
    QCoro::Task<void> clearExcept(QSet<QString> keep);

    // ---- the same on the database thread, inside the caller's transaction ----
    static qint64 createDraft(sql::Session& s, const ProductImportTableCompanion& document);
    static bool updateHeader(sql::Session& s, const QString& id, const QString& name, const QString& shopId, const QDateTime& now);
    static bool addToLine(sql::Session& s, const ProductImportItemTableCompanion& line, const QDateTime& now);
    static bool putLine(sql::Session& s, const std::optional<ProductImportItemTableCompanion>& changes, const ProductImportItemTableCompanion& line,
                        const QDateTime& now);
    static bool updateLine(sql::Session& s, const ProductImportItemTableCompanion& changes, const QString& importId, const QString& productId,
                           const QDateTime& now);
    static bool updateLines(sql::Session& s, const ProductImportItemTableCompanion& changes, const QString& importId, const QDateTime& now);
    static bool deleteLine(sql::Session& s, const QString& importId, const QString& productId, const QDateTime& now);
    static bool markUpLines(sql::Session& s, const QString& importId, double percent, int digits, const QDateTime& now);
    static bool acceptDraft(sql::Session& s, const QString& id, const QDateTime& now);
    // The document's lines with a quantity into the shop's stock on hand and prices, inside the
    // caller's transaction and in a few set-based statements: the lines of one product add up,
    // the last line with a supply (retail) price sets it, a shop without a stock or price row
    // gets one. Answers the products of lines that are not in the catalogue, in line order;
    // those lines receive nothing.
    static QStringList receiveLines(sql::Session& s, const QString& importId, const QString& shopId);
    static bool deleteDraft(sql::Session& s, const QString& id);
    static std::optional<ProductImportTableData> readDocument(sql::Session& s, const QString& id);
    static QList<ProductImportItemTableData> readLines(sql::Session& s, const QString& id);
    static QList<ProductImportItemTableData> readLinesOf(sql::Session& s, const QString& importId, const QStringList& productIds);
    static ProductImportTotalsRecord readTotals(sql::Session& s, const QString& importId);
    static ProductImportDraftPageRecord readDraftPage(sql::Session& s, const QString& importId, const ProductCatalogQuery& query);
    static ProductImportPageRecord readPage(sql::Session& s, const ProductImportListFilter& filter, qint64 limit, qint64 page);
    static void repointProduct(sql::Session& s, const QString& oldId, const QString& newId, const std::optional<QString>& barcode,
                               const std::optional<QString>& sku);
    static void refreshDraftLines(sql::Session& s, const QString& productId, const QString& barcode, const QString& sku);
    static void clear(sql::Session& s);
    static void clearExcept(sql::Session& s, const QSet<QString>& keep);
    // The drafts that hold a line, newest first: the work a wipe of the till would take.
    static QList<ProductImportTableData> draftsWithLines(sql::Session& s);

    // Numbers every document whose number is 0 after its company's highest number, in order
    // of creation (then id).
    static void backfillNumbers(sql::Session& s);
    // Fills the search text of every line that has none.
    static void backfillLineSearch(sql::Session& s);

    // The company's highest number plus 1; 1 for a company without documents.
    static qint64 nextNumber(sql::Session& s, const QString& companyId);
    // Lower-cased "name\nsku\nbarcode": what line searches look in.
    static QString lineSearch(const QString& productName, const QString& sku, const QString& barcode);
    // The line with its search text; std::invalid_argument when name, SKU or barcode is missing.
    static ProductImportItemTableCompanion withSearchText(ProductImportItemTableCompanion line);

private:
    TovixSqliteDatabase& db_;
    Settling catalogueSettling_;
    std::shared_ptr<ProductImportCatalogueCounts> catalogueCounts_;
};

// Which optional columns of the lines table the user has hidden, per company and shop.
class ProductImportHiddenColumnDao {
public:
    explicit ProductImportHiddenColumnDao(TovixSqliteDatabase& db) : db_(db) {}

    QCoro::Task<void> replace(QStringList keys, QString companyId, QString shopId);
    QCoro::Task<QStringList> read(QString companyId, QString shopId);

private:
    TovixSqliteDatabase& db_;
};

}  // namespace tovix
