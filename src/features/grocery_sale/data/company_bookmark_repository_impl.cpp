/*
 * Keeps the current company's favourites as local SQLite rows that double as an outbox: an edit
 * only marks a row with a pending operation, and the next server read sends it. That read has a
 * fixed order: legacy migration, outbox drain, fetch, merge, save, and then resolve turns the rows
 * into products and categories. Reads and edits of favourites go through one queue, because an
 * edit loads the whole list, changes it and writes the whole list back. Category search and
 * category products bypass the queue, and the product order comes from a short-lived cache of last
 * sale times.
 */
#include "features/grocery_sale/data/company_bookmark_repository_impl.h"

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/error/error_model.h"
#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "tovix_client/bookmarks/bookmarks_api_client.h"

#include <QUuid>

#include <algorithm>
#include <numeric>

namespace tovix::grocery {

namespace {

// A page with fewer rows than this ends the paging loops, so a full last page costs one more call:
// 250 rows in pages of 100 stop after page 3, and 200 rows stop after an empty page 3.
constexpr int kBookmarkPageSize = 100;
// Bounds the paging loops even if the server keeps answering with full pages.
constexpr int kBookmarkMaxPages = 100;

QString newBookmarkId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Zero milliseconds is this code's mark for an unknown time. It makes a valid QDateTime at the
// epoch, and bookmarkMs turns both that and an invalid date back into 0, so comparisons need only
// one test for "unknown".
QDateTime bookmarkTime(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }
qint64 bookmarkMs(const QDateTime& t) { return t.isValid() ? t.toMSecsSinceEpoch() : 0; }
// Identifies the bookmarked entity and not the row, for example "product:42". replaceFavoritesImpl
// builds the same form by hand and compares deletableKeys with it, so the formats must stay equal.
QString bookmarkKey(const BookmarkLocalModel& r) { return r.entityType + QLatin1Char(':') + r.entityId; }

// The status of a failed server call: none for an error that is no HTTP failure, 0 for a call
// that got no answer.
std::optional<int> bookmarkHttpStatus(std::exception_ptr error) {
    // Rethrowing is the way to sort a stored exception by type; the pointer must not be null.
    // Callers treat an empty result as an error to pass on, and a number as a server trouble they
    // can live with.
    try {
        std::rethrow_exception(error);
    } catch (const net::HttpError& e) {
        return e.response ? e.response->statusCode : 0;
    } catch (const net::ServerException& e) {
        return e.statusCode;
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

// A given replace function takes the place of the database write in saveAll; reads go to the
// database either way.
BookmarkLocalDataSource::BookmarkLocalDataSource(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> storage,
                                                 ReplaceRows replace)
    : db_(std::move(db)), storage_(std::move(storage)), replace_(std::move(replace)) {}

QString BookmarkLocalDataSource::companyId() const { return storage_->store().get(QStringLiteral("companyId")).value_or(QString()); }

QString BookmarkLocalDataSource::shopId() const { return storage_->currentShopId().value_or(QString()); }

QCoro::Task<QList<BookmarkLocalModel>> BookmarkLocalDataSource::getAll() {
    const QString company = companyId();
    // Without a company there is nothing to read and saveAll writes nothing, so rows are not
    // stored under an empty company id.
    if (company.isEmpty()) co_return QList<BookmarkLocalModel>{};
    CompanyBookmarkDao dao(*db_);
    auto reading = dao.getForCompany(company);
    co_return co_await std::move(reading);
}

QCoro::Task<void> BookmarkLocalDataSource::saveAll(QList<BookmarkLocalModel> rows) {
    const QString company = companyId();
    if (company.isEmpty()) co_return;
    // The current company is stamped on all rows, whatever they carried before; rows built from
    // server answers come without one.
    for (auto& r : rows) r.companyId = company;
    if (replace_) {
        auto replacing = replace_(company, std::move(rows));
        co_await std::move(replacing);
        co_return;
    }
    CompanyBookmarkDao dao(*db_);
    auto writing = dao.replaceForCompany(company, std::move(rows));
    co_await std::move(writing);
}

CompanyBookmarkRepositoryImpl::CompanyBookmarkRepositoryImpl(std::shared_ptr<api::bookmarks::BookmarksApiClient> api,
                                                             std::shared_ptr<BookmarkLocalDataSource> local,
                                                             std::shared_ptr<LocalStorage> storage, std::function<QDateTime()> now)
    : api_(std::move(api)), local_(std::move(local)), storage_(std::move(storage)), now_(std::move(now)) {
    // Callers may pass their own clock; it dates the edits and decides the age of the sale-time
    // cache.
    if (!now_) now_ = [] { return QDateTime::currentDateTimeUtc(); };
}

QCoro::Task<QList<GroceryFavorite>> CompanyBookmarkRepositoryImpl::getFavorites(FavoritesSource source) {
    // The queued entry points only wrap their Impl counterparts. Code already running in a job
    // must call the Impl directly, as the migration does, because the entry point would enqueue a
    // second job and wait for it inside the first.
    auto queued = queue_.enqueue<QList<GroceryFavorite>>([this, source] { return getFavoritesImpl(source); });
    co_return co_await std::move(queued);
}

QCoro::Task<void> CompanyBookmarkRepositoryImpl::replaceFavorites(QList<GroceryFavorite> favorites, QSet<QString> deletableKeys) {
    // The lambda holds copies and the Impl takes its arguments by value, so the coroutine owns its
    // data and does not depend on the lambda living on.
    auto queued = queue_.enqueue<void>([this, favorites, deletableKeys] { return replaceFavoritesImpl(favorites, deletableKeys); });
    co_await std::move(queued);
}

QCoro::Task<void> CompanyBookmarkRepositoryImpl::addFavorite(QString productId, std::optional<QString> image, std::optional<QString> name) {
    auto queued = queue_.enqueue<void>([this, productId, image, name] { return addFavoriteImpl(productId, image, name); });
    co_await std::move(queued);
}

QCoro::Task<void> CompanyBookmarkRepositoryImpl::retryFailed() {
    auto queued = queue_.enqueue<void>([this] { return retryFailedImpl(); });
    co_await std::move(queued);
}

qint64 CompanyBookmarkRepositoryImpl::parseServerUpdatedAt(const std::optional<QString>& text) {
    // A missing, empty or unreadable time becomes 0, "unknown", which never makes a local move
    // count as outdated.
    if (!text || text->isEmpty()) return 0;
    const QDateTime t = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

QList<BookmarkLocalModel> CompanyBookmarkRepositoryImpl::merge(QList<BookmarkLocalModel> rows, const QList<BookmarkLocalModel>& pending) {
    // Rows without a server id never match here, not even each other.
    auto sameServerId = [](const BookmarkLocalModel& a, const BookmarkLocalModel& b) { return a.serverId && b.serverId && *a.serverId == *b.serverId; };
    for (const auto& p : pending) {
        switch (p.pendingOp) {
        case BookmarkOp::create:
            // If the server already lists the entity, its row stays and the pending creation is
            // dropped, so the entity does not appear twice.
            if (std::none_of(rows.begin(), rows.end(),
                             [&](const BookmarkLocalModel& r) { return r.entityType == p.entityType && r.entityId == p.entityId; })) {
                rows.push_back(p);
            }
            break;
        case BookmarkOp::delete_:
            // The server's row gives way to the pending deletion. The deletion is kept even when
            // the server no longer lists the row; resolve hides it, and the next drain settles it.
            rows.removeIf([&](const BookmarkLocalModel& r) { return sameServerId(r, p); });
            rows.push_back(p);
            break;
        case BookmarkOp::reorder: {
            auto it = std::find_if(rows.begin(), rows.end(), [&](const BookmarkLocalModel& r) { return sameServerId(r, p); });
            // The server no longer has the bookmark, so the move has no target and the local row
            // drops out.
            if (it == rows.end()) break;
            // The server changed the row after this move was made: its order wins.
            const qint64 mine = bookmarkMs(p.serverUpdatedAt);
            // With a known time of 1000, a server time of 1000 keeps the local move, while 2000
            // means somebody changed the row since and the server's row stays. An unknown time (0)
            // keeps the local move.
            if (mine < 1 || mine >= bookmarkMs(it->serverUpdatedAt)) {
                BookmarkLocalModel kept = p;
                // The kept move takes the server's time as its new base, so the next drain does
                // not judge it against an older one.
                kept.serverUpdatedAt = it->serverUpdatedAt;
                *it = kept;
            }
            break;
        }
        case BookmarkOp::none: break;
        }
    }
    // Equal positions can come from merging two lists; the entity id then decides, so the order
    // does not change from one read to the next.
    std::stable_sort(rows.begin(), rows.end(), [](const BookmarkLocalModel& a, const BookmarkLocalModel& b) {
        if (a.position != b.position) return a.position < b.position;
        return a.entityId < b.entityId;
    });
    return rows;
}

QCoro::Task<QList<GroceryFavorite>> CompanyBookmarkRepositoryImpl::getFavoritesImpl(FavoritesSource source) {
    // The outbox drain goes on after a caller that gave up waiting, so it keeps the repository.
    const auto keepAlive = weak_from_this().lock();
    // The cache source returns what is stored, with no server call and no write.
    if (source == FavoritesSource::cache) {
        auto reading = local_->getAll();
        auto rows = co_await std::move(reading);
        auto resolving = resolve(std::move(rows));
        co_return co_await std::move(resolving);
    }
    auto migrating = migrateLegacyBookmarks();
    co_await std::move(migrating);
    // A failed drain is logged and does not stop the read. The rows it could not send keep their
    // pending operation, and merge lays them over the server's list below.
    try {
        auto draining = drainOutbox();
        co_await std::move(draining);
    } catch (...) {
        Log::e(QStringLiteral("drainOutbox error"), std::current_exception());
    }
    // C++ does not allow co_await in a catch block, so the exception is stored and handled after
    // it. The other methods with a `failure` variable do the same.
    std::exception_ptr failure;
    QList<BookmarkLocalModel> merged;
    try {
        auto reading = local_->getAll();
        const auto local = co_await std::move(reading);
        // The fetch comes before any write: if a page fails, the exception skips saveAll and the
        // stored rows stay whole for the fallback.
        auto fetching = fetchServerRows(local);
        const auto server = co_await std::move(fetching);
        QList<BookmarkLocalModel> pending;
        for (const auto& r : local) {
            // Only rows with unsent work survive from the local list. A settled row that the
            // server no longer lists is thereby removed here too.
            if (r.pendingOp != BookmarkOp::none) pending.push_back(r);
        }
        merged = merge(server, pending);
        auto saving = local_->saveAll(merged);
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Only a server failure, including a call without an answer, falls back to the stored
        // rows. Other errors, such as one from the database, go to the caller.
        if (!bookmarkHttpStatus(failure)) std::rethrow_exception(failure);
        Log::w(QStringLiteral("getFavorites remote error"), failure);
        auto reading = local_->getAll();
        merged = co_await std::move(reading);
        // Nothing stored to fall back on: "no favourites" would not be true.
        if (merged.isEmpty()) std::rethrow_exception(failure);
    }
    auto resolving = resolve(std::move(merged));
    co_return co_await std::move(resolving);
}

QCoro::Task<QList<BookmarkLocalModel>> CompanyBookmarkRepositoryImpl::fetchServerRows(QList<BookmarkLocalModel> local) {
    QHash<QString, BookmarkLocalModel> byKey;
    // The stored rows serve here only as a source of names and images for bookmarks the server
    // sends without them.
    for (const auto& r : local) byKey.insert(bookmarkKey(r), r);
    QList<BookmarkLocalModel> rows;
    for (int page = 1; page <= kBookmarkMaxPages; ++page) {
        auto fetching = api_->getBookmarks(page);
        const auto answer = co_await std::move(fetching);
        for (const auto& b : answer.bookmarks) {
            BookmarkLocalModel r;
            // A fetched row uses the server id as its local id; a random one is made only when the
            // server gives none.
            r.localId = b.id && !b.id->isEmpty() ? *b.id : newBookmarkId();
            r.entityType = b.entityType;
            r.entityId = b.entityId;
            r.position = b.position;
            r.serverId = b.id;
            const auto known = byKey.constFind(bookmarkKey(r));
            r.entityName = b.entityInfo && b.entityInfo->name ? b.entityInfo->name : (known != byKey.cend() ? known->entityName : std::nullopt);
            r.entityImage = b.entityInfo && b.entityInfo->image ? b.entityInfo->image : (known != byKey.cend() ? known->entityImage : std::nullopt);
            r.syncStatus = BookmarkSync::success;
            r.pendingOp = BookmarkOp::none;
            // The row carries no local edit, so its edit time is "unknown"; updatedAt only orders
            // waiting work in drainOutbox.
            r.updatedAt = bookmarkTime(0);
            r.serverUpdatedAt = bookmarkTime(parseServerUpdatedAt(b.updatedAt));
            rows.push_back(std::move(r));
        }
        if (answer.bookmarks.size() < kBookmarkPageSize) break;
    }
    co_return rows;
}

// Runs until it has once succeeded. The done flag is written only at the end, so a run that breaks
// off is repeated, and addFavoriteImpl skips the products it has already added.
QCoro::Task<void> CompanyBookmarkRepositoryImpl::migrateLegacyBookmarks() {
    if (storage_->bookmarksMigratedToBackend()) co_return;
    const QStringList legacy = storage_->bookmarkProducts();
    if (legacy.isEmpty()) {
        co_await storage_->setBookmarksMigratedToBackend();
        co_return;
    }
    std::exception_ptr failure;
    bool serverHasSome = false;
    try {
        auto fetching = api_->getBookmarks(1);
        const auto first = co_await std::move(fetching);
        // One bookmark on the server is enough to leave the old local list out: the two lists are
        // not mixed.
        serverHasSome = !first.bookmarks.isEmpty();
    } catch (...) {
        failure = std::current_exception();
    }
    // Unreachable: try again at the next read.
    if (failure) co_return;
    if (!serverHasSome) {
        for (const auto& id : legacy) {
            if (id.isEmpty()) continue;
            ProductDao products(local_->db());
            auto reading = products.get(id);
            const auto product = co_await std::move(reading);
            std::optional<QString> name, image;
            // A product that is not stored here is still bookmarked, only without name and image.
            if (product) {
                const auto sale = sale::SaleHelpers::parseFromProduct(*product, local_->shopId());
                name = sale.name;
                image = sale.image;
            }
            // This only writes pending creations; the drain that follows in getFavoritesImpl sends
            // them.
            auto adding = addFavoriteImpl(id, image, name);
            co_await std::move(adding);
        }
    }
    co_await storage_->setBookmarksMigratedToBackend();
}

QCoro::Task<void> CompanyBookmarkRepositoryImpl::drainOutbox() {
    auto reading = local_->getAll();
    QList<BookmarkLocalModel> rows = co_await std::move(reading);
    QList<BookmarkLocalModel> waiting;
    for (const auto& r : rows) {
        // Rows marked as failed stay out until retryFailed puts them back.
        if (r.syncStatus == BookmarkSync::process) waiting.push_back(r);
    }
    // Operations go out in the order in which the edits were made, oldest first.
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const BookmarkLocalModel& a, const BookmarkLocalModel& b) { return bookmarkMs(a.updatedAt) < bookmarkMs(b.updatedAt); });
    for (const auto& r : waiting) {
        if (r.pendingOp == BookmarkOp::create) {
            // `waiting` holds copies taken before the first step, while each step returns a
            // changed list. The row is therefore found again by its local id.
            auto creating = drainCreate(rows, r.localId);
            rows = co_await std::move(creating);
        } else if (r.pendingOp == BookmarkOp::delete_) {
            auto deleting = drainDelete(rows, r.localId);
            rows = co_await std::move(deleting);
        }
    }
    // Moves go last because a successful creation turns into a move: the request to create carries
    // no position, and this step sends it in the same drain.
    auto reordering = drainReorder(rows);
    rows = co_await std::move(reordering);
    // Saved once, after all steps. If a step throws, the stored rows stay as they were and the
    // next drain repeats the work; a creation sent twice is covered by the 409 branch, a deletion
    // by the 404 one.
    auto saving = local_->saveAll(rows);
    co_await std::move(saving);
}

QCoro::Task<QList<BookmarkLocalModel>> CompanyBookmarkRepositoryImpl::drainCreate(QList<BookmarkLocalModel> rows, QString localId) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const BookmarkLocalModel& r) { return r.localId == localId; });
    if (it == rows.end()) co_return rows;
    const BookmarkLocalModel row = *it;
    api::bookmarks::BookmarkRequest request;
    request.entityType = row.entityType;
    request.entityId = row.entityId;
    std::exception_ptr failure;
    api::bookmarks::BookmarkDto created;
    try {
        auto creating = api_->createBookmark(request);
        created = co_await std::move(creating);
    } catch (...) {
        failure = std::current_exception();
    }
    // The row was found above and nothing removes it on the paths that call this, so they use the
    // pointer without a null check. A new branch that removes the row must not call it afterwards.
    auto at = [&]() -> BookmarkLocalModel* {
        for (auto& r : rows) {
            if (r.localId == localId) return &r;
        }
        return nullptr;
    };
    if (!failure) {
        BookmarkLocalModel* r = at();
        r->serverId = created.id;
        r->syncStatus = BookmarkSync::process;
        // The creation is done but its position is still unsent, so the row stays in the outbox as
        // a move.
        r->pendingOp = BookmarkOp::reorder;
        r->serverUpdatedAt = bookmarkTime(parseServerUpdatedAt(created.updatedAt));
        co_return rows;
    }
    const auto status = bookmarkHttpStatus(failure);
    if (!status) std::rethrow_exception(failure);
    // The server refuses this bookmark as such, so the row is dropped instead of being sent again.
    // Statuses without a branch here, such as 500 or 0 for no answer, leave the row waiting for
    // the next drain.
    if (*status == 400) {
        rows.removeIf([&](const BookmarkLocalModel& r) { return r.localId == localId; });
    } else if (*status == 401 || *status == 403) {
        // Sending again does not help while access is denied, so the row leaves the outbox but
        // keeps its operation for retryFailed.
        at()->syncStatus = BookmarkSync::fail;
    } else if (*status == 409) {
        // The server has it already (made on another device, or sent before an answer was lost).
        auto finding = findServerId(row.entityType, row.entityId);
        const auto serverId = co_await std::move(finding);
        BookmarkLocalModel* r = at();
        if (serverId) {
            r->serverId = serverId;
            r->syncStatus = BookmarkSync::process;
            r->pendingOp = BookmarkOp::reorder;
        } else {
            // With no id there is nothing to move by. The row counts as settled, and the next
            // merge takes whatever the server lists.
            r->syncStatus = BookmarkSync::success;
            r->pendingOp = BookmarkOp::none;
        }
    }
    co_return rows;
}

QCoro::Task<QList<BookmarkLocalModel>> CompanyBookmarkRepositoryImpl::drainDelete(QList<BookmarkLocalModel> rows, QString localId) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const BookmarkLocalModel& r) { return r.localId == localId; });
    if (it == rows.end()) co_return rows;
    // Without a server id there is nothing to ask the server for; removing the row here is the
    // whole deletion.
    if (!it->serverId) {
        rows.erase(it);
        co_return rows;
    }
    const QString serverId = *it->serverId;
    std::exception_ptr failure;
    try {
        auto deleting = api_->deleteBookmark(serverId);
        co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    // 200 merely stands for "no failure", so that an empty status can only mean an error that is
    // not the server's.
    const auto status = failure ? bookmarkHttpStatus(failure) : std::optional<int>(200);
    if (!status) std::rethrow_exception(failure);
    // 404 means the bookmark is already gone, which is the wanted result. Other failures except
    // 401 and 403 leave the deletion waiting.
    if (!failure || *status == 404) {
        rows.removeIf([&](const BookmarkLocalModel& r) { return r.localId == localId; });
    } else if (*status == 401 || *status == 403) {
        for (auto& r : rows) {
            if (r.localId == localId) r.syncStatus = BookmarkSync::fail;
        }
    }
    co_return rows;
}

QCoro::Task<QList<BookmarkLocalModel>> CompanyBookmarkRepositoryImpl::drainReorder(QList<BookmarkLocalModel> rows) {
    QList<int> moves;
    for (int i = 0; i < rows.size(); ++i) {
        // Indexes are collected instead of copies because the rows are updated in place below;
        // nothing may be added or removed in between.
        if (rows[i].pendingOp == BookmarkOp::reorder && rows[i].serverId && rows[i].syncStatus == BookmarkSync::process) moves.push_back(i);
    }
    if (moves.isEmpty()) co_return rows;
    QHash<QString, qint64> serverTimes;
    try {
        auto fetching = api_->getBookmarks(1);
        const auto first = co_await std::move(fetching);
        for (const auto& b : first.bookmarks) {
            if (b.id) serverTimes.insert(*b.id, parseServerUpdatedAt(b.updatedAt));
        }
    } catch (...) {
        // A server failure leaves the times empty or incomplete, and moves without a server time
        // count as fresh. Any other error is passed on.
        if (!bookmarkHttpStatus(std::current_exception())) throw;
    }
    QList<int> fresh, stale;
    for (int i : moves) {
        const qint64 mine = bookmarkMs(rows[i].serverUpdatedAt);
        // A move is stale only if both times are known and the server's is later: 1000 against
        // 2000 is stale, while 0 against 2000 or 1000 against 0 (not on the page read above) is
        // fresh and gets sent.
        const qint64 theirs = serverTimes.value(*rows[i].serverId, 0);
        (mine > 0 && mine < theirs ? stale : fresh).push_back(i);
    }
    std::exception_ptr failure;
    if (!fresh.isEmpty()) {
        api::bookmarks::BookmarkPositionsRequest request;
        for (int i : fresh) request.bookmarks.push_back(api::bookmarks::BookmarkPositionItemDto{rows[i].serverId, rows[i].position});
        try {
            auto sending = api_->updatePositions(request);
            co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!failure) {
        for (int i : fresh) {
            rows[i].pendingOp = BookmarkOp::none;
            rows[i].syncStatus = BookmarkSync::success;
            // Sending the positions may have changed the server's time, so the old one is
            // forgotten. Otherwise the next move could look outdated because of this very update.
            rows[i].serverUpdatedAt = bookmarkTime(0);
        }
        // Stale moves are given up without being sent; the server's position arrives with the next
        // merge. They are settled only if sending the fresh ones did not fail.
        for (int i : stale) {
            rows[i].pendingOp = BookmarkOp::none;
            rows[i].syncStatus = BookmarkSync::success;
            const qint64 theirs = serverTimes.value(*rows[i].serverId, 0);
            if (theirs > 0) rows[i].serverUpdatedAt = bookmarkTime(theirs);
        }
        co_return rows;
    }
    const auto status = bookmarkHttpStatus(failure);
    if (!status) std::rethrow_exception(failure);
    if (*status == 401 || *status == 403) {
        for (int i : fresh) rows[i].syncStatus = BookmarkSync::fail;
    }
    // After other server failures the moves stay pending and go out again with the next drain.
    co_return rows;
}

// An empty result means no match, a match without an id, or a server failure during the search;
// the caller does not tell these apart.
QCoro::Task<std::optional<QString>> CompanyBookmarkRepositoryImpl::findServerId(QString entityType, QString entityId) {
    try {
        for (int page = 1; page <= kBookmarkMaxPages; ++page) {
            auto fetching = api_->getBookmarks(page);
            const auto answer = co_await std::move(fetching);
            for (const auto& b : answer.bookmarks) {
                if (b.entityType == entityType && b.entityId == entityId) co_return std::optional<QString>(b.id);
            }
            if (answer.bookmarks.size() < kBookmarkPageSize) break;
        }
    } catch (...) {
        if (!bookmarkHttpStatus(std::current_exception())) throw;
    }
    co_return std::nullopt;
}

QCoro::Task<void> CompanyBookmarkRepositoryImpl::addFavoriteImpl(QString productId, std::optional<QString> image, std::optional<QString> name) {
    auto reading = local_->getAll();
    auto rows = co_await std::move(reading);
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const BookmarkLocalModel& r) { return r.entityType == u"product" && r.entityId == productId; });
    const QDateTime now = now_();
    if (it == rows.end()) {
        // Starting at -1 gives the first favourite position 0. With stored positions 0, 1 and 4
        // the new one gets 5: gaps are not filled.
        qint64 last = -1;
        for (const auto& r : rows) last = std::max(last, r.position);
        BookmarkLocalModel r;
        r.localId = newBookmarkId();
        r.entityType = QStringLiteral("product");
        r.entityId = productId;
        r.position = last + 1;
        r.entityName = name;
        r.entityImage = image;
        r.syncStatus = BookmarkSync::process;
        r.pendingOp = BookmarkOp::create;
        r.updatedAt = now;
        r.serverUpdatedAt = bookmarkTime(0);
        rows.push_back(r);
    } else if (it->pendingOp == BookmarkOp::delete_) {
        // Added again while its deletion waits: it becomes a creation the server has not seen.
        it->serverId.reset();
        // The row keeps its local id and its old position; only the fields that concern the server
        // start afresh.
        it->syncStatus = BookmarkSync::process;
        it->pendingOp = BookmarkOp::create;
        it->updatedAt = now;
        it->serverUpdatedAt = bookmarkTime(0);
    } else {
        // Already a favourite: nothing is changed or written, so adding twice is harmless and a
        // pending move is not disturbed.
        co_return;
    }
    auto saving = local_->saveAll(rows);
    co_await std::move(saving);
}

QCoro::Task<void> CompanyBookmarkRepositoryImpl::replaceFavoritesImpl(QList<GroceryFavorite> favorites, QSet<QString> deletableKeys) {
    auto reading = local_->getAll();
    const auto stored = co_await std::move(reading);
    QStringList order;
    QHash<QString, BookmarkLocalModel> byKey;
    for (const auto& r : stored) {
        const QString key = bookmarkKey(r);
        // Each key is listed once, at its first place, while byKey keeps the last row stored under
        // it.
        if (!byKey.contains(key)) order.push_back(key);
        byKey.insert(key, r);
    }
    const QDateTime now = now_();
    // Positions are dealt out anew from 0. Example: stored A, C, D, edited list A, B, C deletable.
    // A becomes 0 as a move, B becomes 1 as a creation, D goes behind them to 2, and C waits as a
    // deletion if it has a server id.
    qint64 counter = 0;
    QSet<QString> seen;
    QList<BookmarkLocalModel> out;
    for (const auto& f : favorites) {
        const QString type = f.type == GroceryFavoriteType::product ? QStringLiteral("product") : QStringLiteral("category");
        const QString key = type + QLatin1Char(':') + f.entityId;
        // Skipped before the counter moves on, so an empty or repeated entry leaves no gap in the
        // positions.
        if (f.entityId.isEmpty() || seen.contains(key)) continue;
        seen.insert(key);
        if (const auto it = byKey.constFind(key); it != byKey.cend()) {
            BookmarkLocalModel r = *it;
            r.position = counter;
            r.syncStatus = BookmarkSync::process;
            // Kept in the edit: a pending deletion is revoked.
            r.pendingOp = r.pendingOp == BookmarkOp::create ? BookmarkOp::create : BookmarkOp::reorder;
            r.updatedAt = now;
            out.push_back(r);
        } else {
            BookmarkLocalModel r;
            r.localId = newBookmarkId();
            r.entityType = type;
            r.entityId = f.entityId;
            r.position = counter;
            if (f.product) {
                r.entityName = f.product->name;
                r.entityImage = f.product->image;
            } else if (f.category) {
                r.entityName = f.category->name;
                r.entityImage = f.category->image;
            }
            r.syncStatus = BookmarkSync::process;
            r.pendingOp = BookmarkOp::create;
            r.updatedAt = now;
            r.serverUpdatedAt = bookmarkTime(0);
            out.push_back(r);
        }
        ++counter;
    }
    for (const auto& key : order) {
        if (seen.contains(key)) continue;
        BookmarkLocalModel r = byKey.value(key);
        if (deletableKeys.contains(key)) {
            // Without a server id the row is simply left out of the new list; no deletion needs to
            // be sent.
            if (!r.serverId) continue;
            r.syncStatus = BookmarkSync::process;
            r.pendingOp = BookmarkOp::delete_;
            r.updatedAt = now;
        } else {
            // Not shown by the editor (a folder, an entity missing here): kept behind the rest.
            r.position = counter++;
        }
        out.push_back(r);
    }
    // The list replaces the stored one as a whole, so whatever was not copied into `out` is gone.
    auto saving = local_->saveAll(out);
    co_await std::move(saving);
}

QCoro::Task<void> CompanyBookmarkRepositoryImpl::retryFailedImpl() {
    auto reading = local_->getAll();
    auto rows = co_await std::move(reading);
    bool any = false;
    for (auto& r : rows) {
        if (r.syncStatus == BookmarkSync::fail) {
            // The pending operation was kept when the row failed, so the same step is repeated.
            // Nothing is sent here; the next server read drains it.
            r.syncStatus = BookmarkSync::process;
            any = true;
        }
    }
    if (!any) co_return;
    auto saving = local_->saveAll(rows);
    co_await std::move(saving);
}

// Leaves rows out of the result only, not out of storage: a product that is missing here now shows
// up again once it is stored.
QCoro::Task<QList<GroceryFavorite>> CompanyBookmarkRepositoryImpl::resolve(QList<BookmarkLocalModel> rows) {
    QList<GroceryFavorite> out;
    CatalogCategoryDao categories(local_->db());
    ProductDao products(local_->db());
    const QString shop = local_->shopId();
    for (const auto& r : rows) {
        if (r.pendingOp == BookmarkOp::delete_ || r.entityType == u"folder") continue;
        if (r.entityType == u"category") {
            auto finding = categories.find(r.entityId);
            const auto category = co_await std::move(finding);
            GroceryCategoryEntity entity;
            if (category) {
                // A missing deletion time or 0 means the category is live.
                if (category->deletedAt.value_or(0) >= 1) continue;
                entity = GroceryCategoryEntity{category->id, category->name, 0, r.entityImage};
            } else {
                // The category is not stored yet, so the name kept in the bookmark stands in for
                // it; without one there is nothing to show.
                if (!r.entityName) continue;
                entity = GroceryCategoryEntity{r.entityId, *r.entityName, 0, r.entityImage};
            }
            // The products carry their category's id: they are counted (as the tile lists them)
            // before the category list, which comes after the first download, is stored.
            try {
                auto counting = products.countInCategory(entity.id);
                entity.productCount = co_await std::move(counting);
            } catch (...) {
                // A failed count leaves 0 in place, and the category is shown all the same.
                Log::e(QStringLiteral("activeCategoryProductCount error"), std::current_exception());
            }
            out.push_back(GroceryFavorite::ofCategory(entity, r.entityId, r.position, r.serverId));
            continue;
        }
        auto reading = products.get(r.entityId);
        const auto product = co_await std::move(reading);
        if (!product || product->product.isArchived == true || product->product.deleted == true) continue;
        out.push_back(GroceryFavorite::ofProduct(sale::SaleHelpers::parseFromProduct(*product, shop), r.entityId, r.position, r.serverId));
    }
    co_return out;
}

QCoro::Task<QList<GroceryCategoryEntity>> CompanyBookmarkRepositoryImpl::searchCategories(QString query) {
    try {
        CatalogCategoryDao categories(local_->db());
        auto searching = categories.search(query);
        const auto found = co_await std::move(searching);
        QSet<QString> ids;
        for (const auto& c : found) ids.insert(c.id);
        ProductDao products(local_->db());
        auto counting = products.countByCategories(ids);
        const auto counts = co_await std::move(counting);
        QList<GroceryCategoryEntity> out;
        // A category absent from the counts gets 0 products.
        for (const auto& c : found) out.push_back(GroceryCategoryEntity{c.id, c.name, counts.value(c.id, 0), std::nullopt});
        co_return out;
    } catch (...) {
        Log::e(QStringLiteral("searchCategories error"), std::current_exception());
        // The error goes on to the caller, so a failed search differs from one without hits.
        // getCategoryProducts, in contrast, logs its error and returns an empty list.
        throw;
    }
}

QCoro::Task<QList<SaleProductEntity>> CompanyBookmarkRepositoryImpl::getCategoryProducts(QString categoryId) {
    try {
        ProductDao products(local_->db());
        auto reading = products.getCategoryProducts(categoryId);
        const auto found = co_await std::move(reading);
        QList<ProductSnapshot> live;
        for (const auto& p : found) {
            if (p.product.isArchived != true && p.product.deleted != true) live.push_back(p);
        }
        auto sold = lastSoldByProduct();
        const auto lastSold = co_await std::move(sold);
        // Indexes are sorted instead of the snapshots, and they double as the tie-breaker:
        // products sold at the same time or not at all keep the order in which they were read.
        QList<int> order(live.size());
        std::iota(order.begin(), order.end(), 0);
        auto soldAt = [&](int i) { return lastSold.value(live[i].product.id); };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const QDateTime ta = soldAt(a), tb = soldAt(b);
            // A product without a known sale has an invalid time and goes behind the sold ones.
            // With A never sold, B sold yesterday and C sold today, the order is C, B, A.
            if (ta.isValid() != tb.isValid()) return ta.isValid();
            if (ta.isValid() && ta != tb) return ta > tb;
            return a < b;
        });
        QList<SaleProductEntity> out;
        const QString shop = local_->shopId();
        for (int i : order) out.push_back(sale::SaleHelpers::parseFromProduct(live[i], shop));
        co_return out;
    } catch (...) {
        Log::e(QStringLiteral("getCategoryProducts error"), std::current_exception());
    }
    co_return QList<SaleProductEntity>{};
}

QCoro::Task<QHash<QString, QDateTime>> CompanyBookmarkRepositoryImpl::lastSoldByProduct() {
    const QDateTime now = now_();
    // The map is reused for under 5 minutes: at 299 seconds it is returned, at 300 the orders are
    // read again.
    if (lastSold_ && lastSoldAt_ && lastSoldAt_->secsTo(now) < 5 * 60) co_return QHash<QString, QDateTime>(*lastSold_);
    // Remembers the count before the read suspends, so that an invalidation in the meantime can be
    // noticed afterwards.
    const int noted = invalidations_;
    // The seconds make 90 days of 86400 each; older sales do not affect the order.
    const QDateTime cutOff = now.addSecs(-7776000);
    QHash<QString, QDateTime> map;
    try {
        OrderDao orders(local_->db());
        auto reading = orders.getSoldLines();
        const auto lines = co_await std::move(reading);
        QString lastText;
        QDateTime lastParsed;
        for (const auto& l : lines) {
            const QString text = l.soldAtUtc.value_or(QString());
            // Lines of one order share their time: parse it once.
            if (text != lastText || !lastParsed.isValid()) {
                lastText = text;
                lastParsed = QDateTime::fromString(text, Qt::ISODateWithMs);
            }
            if (!lastParsed.isValid() || lastParsed < cutOff) continue;
            auto it = map.find(l.productId);
            // The lines may come in any order; the latest sale of each product wins.
            if (it == map.end() || *it < lastParsed) map.insert(l.productId, lastParsed);
        }
    } catch (...) {
        Log::e(QStringLiteral("lastSoldByProduct error"), std::current_exception());
        // A half-filled map would rank some products by sales and others not, so it is emptied and
        // the products keep their stored order.
        map.clear();
    }
    // If the cache was invalidated during the read, this map may lack the newest sale. The current
    // caller still gets it, but it is not stored.
    if (invalidations_ == noted) {
        lastSold_ = map;
        lastSoldAt_ = now;
    }
    co_return map;
}

void CompanyBookmarkRepositoryImpl::invalidateLastSoldCache() {
    lastSold_.reset();
    lastSoldAt_.reset();
    // Clearing the fields is not enough: a read already under way would fill them again with older
    // data. The raised count makes it skip that.
    ++invalidations_;
}

}  // namespace tovix::grocery
