#pragma once

// The company's favourites on this device. Every change is written locally first, as a row
// carrying its pending server operation; the rows are sent (the outbox drained) each time the
// favourites are read from the server, and merged with the server's list. Reads, edits and the
// drain run one at a time in call order. Also the category questions of the favourites grid:
// category search with product counts, and a category's products by last sale.

#include "core/async/async.h"
#include "core/database_sqlite/models/company_bookmark_snapshot.h"
#include "features/grocery_sale/domain/grocery_repositories.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace tovix {
class TovixSqliteDatabase;
class LocalStorage;
namespace api::bookmarks {
class BookmarksApiClient;
}
}  // namespace tovix

namespace tovix::grocery {

// One stored favourite: the company bookmarks row.
using BookmarkLocalModel = CompanyBookmarkSnapshot;

class BookmarkLocalDataSource {
public:
    // Writes one company's rows in place of the stored ones; the program's own also keeps the
    // legacy store's copy in step. None: the rows go to SQLite only.
    using ReplaceRows = std::function<QCoro::Task<void>(QString companyId, QList<BookmarkLocalModel> rows)>;

    BookmarkLocalDataSource(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> storage, ReplaceRows replace = {});
    // The current company's rows by position; none without a company.
    QCoro::Task<QList<BookmarkLocalModel>> getAll();
    // Replaces all the company's rows; nothing without a company.
    QCoro::Task<void> saveAll(QList<BookmarkLocalModel> rows);
    TovixSqliteDatabase& db() const { return *db_; }
    QString shopId() const;

private:
    QString companyId() const;
    std::shared_ptr<TovixSqliteDatabase> db_;
    std::shared_ptr<LocalStorage> storage_;
    ReplaceRows replace_;
};

class CompanyBookmarkRepositoryImpl final : public CompanyBookmarkRepository,
                                            public std::enable_shared_from_this<CompanyBookmarkRepositoryImpl> {
public:
    CompanyBookmarkRepositoryImpl(std::shared_ptr<api::bookmarks::BookmarksApiClient> api, std::shared_ptr<BookmarkLocalDataSource> local,
                                  std::shared_ptr<LocalStorage> storage, std::function<QDateTime()> now = {});

    QCoro::Task<QList<GroceryFavorite>> getFavorites(FavoritesSource source = FavoritesSource::remote) override;
    QCoro::Task<void> replaceFavorites(QList<GroceryFavorite> favorites, QSet<QString> deletableKeys) override;
    QCoro::Task<void> addFavorite(QString productId, std::optional<QString> image, std::optional<QString> name) override;
    QCoro::Task<void> retryFailed() override;
    QCoro::Task<QList<GroceryCategoryEntity>> searchCategories(QString query) override;
    QCoro::Task<QList<SaleProductEntity>> getCategoryProducts(QString categoryId) override;
    void invalidateLastSoldCache() override;

    // Milliseconds since the epoch of an ISO-8601 time; 0 for none or a text that does not read.
    static qint64 parseServerUpdatedAt(const std::optional<QString>& text);
    // The server's rows with the local rows still to send laid over them, by position.
    static QList<BookmarkLocalModel> merge(QList<BookmarkLocalModel> server, const QList<BookmarkLocalModel>& pending);

private:
    QCoro::Task<QList<GroceryFavorite>> getFavoritesImpl(FavoritesSource source);
    QCoro::Task<void> replaceFavoritesImpl(QList<GroceryFavorite> favorites, QSet<QString> deletableKeys);
    QCoro::Task<void> addFavoriteImpl(QString productId, std::optional<QString> image, std::optional<QString> name);
    QCoro::Task<void> retryFailedImpl();
    QCoro::Task<void> migrateLegacyBookmarks();
    QCoro::Task<void> drainOutbox();
    QCoro::Task<QList<BookmarkLocalModel>> drainCreate(QList<BookmarkLocalModel> rows, QString localId);
    QCoro::Task<QList<BookmarkLocalModel>> drainDelete(QList<BookmarkLocalModel> rows, QString localId);
    QCoro::Task<QList<BookmarkLocalModel>> drainReorder(QList<BookmarkLocalModel> rows);
    QCoro::Task<std::optional<QString>> findServerId(QString entityType, QString entityId);
    QCoro::Task<QList<BookmarkLocalModel>> fetchServerRows(QList<BookmarkLocalModel> local);
    QCoro::Task<QList<GroceryFavorite>> resolve(QList<BookmarkLocalModel> rows);
    QCoro::Task<QHash<QString, QDateTime>> lastSoldByProduct();

    std::shared_ptr<api::bookmarks::BookmarksApiClient> api_;
    std::shared_ptr<BookmarkLocalDataSource> local_;
    std::shared_ptr<LocalStorage> storage_;
    std::function<QDateTime()> now_;
    async::SequentialChain queue_;
    std::optional<QHash<QString, QDateTime>> lastSold_;
    std::optional<QDateTime> lastSoldAt_;
    int invalidations_ = 0;
};

}  // namespace tovix::grocery
