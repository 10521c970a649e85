// The favourites store on a database file against the demo server: local changes wait in the
// rows and reach the server when the favourites are read from it, each answer status leaving
// the row as the outbox rules say.

#include "features/shared/gcc_workarounds.h"

#include "coro_test.h"
#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/network/http/http_client.h"
#include "features/grocery_sale/data/company_bookmark_repository_impl.h"
#include "features/grocery_sale/presentation/bookmark_edit/bookmark_edit_bloc.h"
#include "features/sale/sale_store_fixture.h"
#include "features/sync_engine/demo_server_client.h"
#include "server/demo_server.h"
#include "tovix_client/bookmarks/bookmarks_api_client.h"
#include "tovix_client/shared/isolate_compute.h"

#include <gtest/gtest.h>

namespace tovix::grocery {
namespace {

using namespace std::chrono_literals;
using tovix::test::runTask;

// Each test gets its own database from the base fixture and its own demo server. The rows of
// company c1 are read straight from the table, past the repository, so the tests see what was
// stored and not what the repository makes of it.
class CompanyBookmarkRepositoryTest : public sale::test::SaleStoreTest {
protected:
    void SetUp() override {
        SaleStoreTest::SetUp();
        api::setComputeHook(api::backgroundWorkerHook());
        // Three products in the local store for the tests to mark as favourites by id.
        for (const char* id : {"b1", "b2", "b3"}) {
            auto p = stocked(QString::fromLatin1(id), 10, 5);
            p.product.name = QStringLiteral("Product ") + QString::fromLatin1(id);
            putProduct(p);
        }
        demo::ServerOptions options;
        options.seed.products = 5;
        server = std::make_unique<demo::DemoServer>(options);
        ASSERT_TRUE(server->start());
        // The tests count the server's bookmarks, so they have to begin from none whatever the
        // seed brought.
        server->store().bookmarks.clear();
        auto http = ::tovix::test::demoHttpClient(::tovix::test::demoAccessToken(*server));
        auto bookmarksApi = std::make_shared<api::bookmarks::BookmarksApiClientImpl>(http, server->baseUrl() + "/api", api::apiParseErrorLogger());
        // Saves go through the replacer the program gives (the one that also writes the legacy copy).
        auto replace = [this](QString companyId, QList<CompanyBookmarkSnapshot> rows) { return recordReplace(this, companyId, rows); };
        // The clock moves on by a millisecond at each reading, so no two readings give the same
        // time: the first is 10:00:00.001, the second 10:00:00.002.
        repo = std::make_unique<CompanyBookmarkRepositoryImpl>(bookmarksApi, std::make_shared<BookmarkLocalDataSource>(db, storage, replace), storage,
                                                               [this] { return now = now.addMSecs(1); });
    }
    // The repository goes first because it uses both the server and the database; the base fixture
    // is taken down last.
    void TearDown() override {
        repo.reset();
        server.reset();
        SaleStoreTest::TearDown();
    }
    // Rows waiting to be deleted are included here, although the repository does not show them as
    // favourites.
    QList<CompanyBookmarkSnapshot> rows() {
        CompanyBookmarkDao dao(*db);
        return runTask(dao.getForCompany(QStringLiteral("c1")));
    }
    // Looks for the entity id alone, without its type, and gives nullopt when there is no such
    // row.
    std::optional<CompanyBookmarkSnapshot> row(const QString& entityId) {
        for (const auto& r : rows()) {
            if (r.entityId == entityId) return r;
        }
        return std::nullopt;
    }
    // Takes everything as parameters because a coroutine keeps those in its own frame; the company
    // and the rows are then still there after the suspension. The call is noted before the write,
    // with the number of rows it was given.
    static QCoro::Task<void> recordReplace(CompanyBookmarkRepositoryTest* self, QString companyId, QList<CompanyBookmarkSnapshot> rows) {
        self->replaced.push_back({companyId, rows.size()});
        CompanyBookmarkDao dao(*self->db);
        auto writing = dao.replaceForCompany(companyId, rows);
        co_await std::move(writing);
    }
    // Scripts a single failure: the next matching request gets the status, and the one after it is
    // answered as usual. The path is given without its /api prefix.
    void failNext(const QString& method, const QString& path, int status) {
        server->faults().addFailure({QStringLiteral("/api") + path, method, status, 1, QStringLiteral("scripted")});
    }

    // Where the repository's clock starts; reading the clock moves this value on.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    std::unique_ptr<demo::DemoServer> server;
    std::unique_ptr<CompanyBookmarkRepositoryImpl> repo;
    QList<std::pair<QString, qsizetype>> replaced;  // company, rows
};

TEST_F(CompanyBookmarkRepositoryTest, LocalFavouritesReachTheServerOnTheNextRead) {
    runTask(repo->addFavorite(QStringLiteral("b1"), std::nullopt, QStringLiteral("Product b1")));
    runTask(repo->addFavorite(QStringLiteral("b2"), std::nullopt, QStringLiteral("Product b2")));
    // The same product a second time. The database must keep two rows, and the replacer must not
    // be called a third time.
    runTask(repo->addFavorite(QStringLiteral("b1"), std::nullopt, QStringLiteral("Product b1")));
    ASSERT_EQ(rows().size(), 2) << "adding a favourite twice changes nothing";
    // The replacer gets the whole list at each change and not just the new row, so the sizes grow
    // from 1 to 2.
    EXPECT_EQ(replaced, (QList<std::pair<QString, qsizetype>>{{QStringLiteral("c1"), 1}, {QStringLiteral("c1"), 2}}))
        << "each change replaces the company's rows through the program's replacer";
    EXPECT_EQ(rows()[0].pendingOp, BookmarkOp::create);
    EXPECT_TRUE(server->store().bookmarks.isEmpty()) << "nothing is sent before a server read";

    // A favourite still waiting to be sent is already shown when the favourites are read from the
    // cache.
    const auto cached = runTask(repo->getFavorites(FavoritesSource::cache));
    ASSERT_EQ(cached.size(), 2);
    EXPECT_EQ(cached[0].product->name, QStringLiteral("Product b1"));

    // Reading from the server first sends what is waiting, so both favourites are among those it
    // returns.
    const auto favorites = runTask(repo->getFavorites(FavoritesSource::remote));
    ASSERT_EQ(favorites.size(), 2);
    EXPECT_EQ(server->store().bookmarks.size(), 2);
    for (const auto& r : rows()) {
        EXPECT_EQ(r.syncStatus, BookmarkSync::success) << r.entityId.toStdString();
        EXPECT_EQ(r.pendingOp, BookmarkOp::none) << r.entityId.toStdString();
        // The server id arrives with the answer and marks a row the server knows about; whether a
        // later removal has to be sent depends on it.
        EXPECT_TRUE(r.serverId) << r.entityId.toStdString();
    }
    EXPECT_TRUE(favorites[0].bookmarkId);
}

// The server fails every read: the stored favourites stand in; with none stored the read fails
// rather than answering that there are none.
TEST_F(CompanyBookmarkRepositoryTest, AFailedServerReadGivesTheStoredFavouritesOrFails) {
    runTask(repo->addFavorite(QStringLiteral("b1"), std::nullopt, QStringLiteral("Product b1")));
    // A successful read first, so that the favourite is on the server and its row is stored before
    // the failures begin.
    ASSERT_EQ(runTask(repo->getFavorites(FavoritesSource::remote)).size(), 1);
    // The pattern and the count of 100 make every read in this test fail, unlike failNext with its
    // single failure. Only GET is matched.
    server->faults().addFailure({QStringLiteral("/api/v2/company-bookmark*"), QStringLiteral("GET"), 503, 100, QStringLiteral("down")});

    const auto stored = runTask(repo->getFavorites(FavoritesSource::remote));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].product->name, QStringLiteral("Product b1"));

    CompanyBookmarkDao dao(*db);
    // Empties the local rows past the repository, while the server still has the bookmark.
    runTask(dao.replaceForCompany(QStringLiteral("c1"), {}));
    EXPECT_ANY_THROW(runTask(repo->getFavorites(FavoritesSource::remote)));
    server->faults().clear();
    EXPECT_EQ(runTask(repo->getFavorites(FavoritesSource::remote)).size(), 1) << "the server's copy once it answers";
}

TEST_F(CompanyBookmarkRepositoryTest, EachCreateAnswerLeavesTheRowAsItShould) {
    struct Case {
        const char* name;
        int status;
        bool kept;
        BookmarkSync sync;
        BookmarkOp op;
    };
    // Covers the three outcomes. After 400 the row is gone, so the last two values of that case
    // are not compared. 401 and 403 keep the creation but mark it failed, and 503 leaves it in
    // process, ready for the next read.
    const Case cases[] = {
        {"400 gives the favourite up", 400, false, BookmarkSync::process, BookmarkOp::none},
        {"401 parks it", 401, true, BookmarkSync::fail, BookmarkOp::create},
        {"403 parks it", 403, true, BookmarkSync::fail, BookmarkOp::create},
        {"503 tries again later", 503, true, BookmarkSync::process, BookmarkOp::create},
    };
    for (const auto& c : cases) {
        // Both sides are emptied before each case, so that the favourite is a new creation and the
        // row of the case before cannot be mistaken for it.
        server->store().bookmarks.clear();
        CompanyBookmarkDao dao(*db);
        runTask(dao.replaceForCompany(QStringLiteral("c1"), {}));
        runTask(repo->addFavorite(QStringLiteral("b3"), std::nullopt, std::nullopt));
        // Only the POST fails; the list read after it succeeds and does not contain the favourite.
        // A row that stays was therefore kept for its pending creation and not because the server
        // listed it.
        failNext(QStringLiteral("POST"), QStringLiteral("/v2/company-bookmark"), c.status);
        runTask(repo->getFavorites(FavoritesSource::remote));
        const auto r = row(QStringLiteral("b3"));
        EXPECT_EQ(r.has_value(), c.kept) << c.name;
        // The optional is read only when the row exists; a missing row has already been reported
        // above.
        if (r && c.kept) {
            EXPECT_EQ(r->syncStatus, c.sync) << c.name;
            EXPECT_EQ(r->pendingOp, c.op) << c.name;
        }
        server->faults().clear();
    }
    // A parked row waits for retryFailed, then goes with the next read.
    CompanyBookmarkDao dao(*db);
    runTask(dao.replaceForCompany(QStringLiteral("c1"), {}));
    runTask(repo->addFavorite(QStringLiteral("b3"), std::nullopt, std::nullopt));
    failNext(QStringLiteral("POST"), QStringLiteral("/v2/company-bookmark"), 403);
    runTask(repo->getFavorites(FavoritesSource::remote));
    // The single scripted failure was used up by the read before, so sending again would now
    // succeed. A row that still says fail was therefore not sent.
    runTask(repo->getFavorites(FavoritesSource::remote));
    EXPECT_EQ(row(QStringLiteral("b3"))->syncStatus, BookmarkSync::fail) << "not sent again by itself";
    // Only makes the row ready to go again; the read on the next line sends it.
    runTask(repo->retryFailed());
    runTask(repo->getFavorites(FavoritesSource::remote));
    EXPECT_EQ(row(QStringLiteral("b3"))->syncStatus, BookmarkSync::success);
    EXPECT_EQ(server->store().bookmarks.size(), 1);
}

TEST_F(CompanyBookmarkRepositoryTest, AConflictTakesTheServersIdAndDeletionsFollow) {
    runTask(repo->addFavorite(QStringLiteral("b1"), std::nullopt, std::nullopt));
    runTask(repo->getFavorites(FavoritesSource::remote));
    // Remembered so that the row can be checked for this very id after the conflict, and not just
    // for any id.
    const QString serverId = *row(QStringLiteral("b1"))->serverId;

    // The same favourite made on this device again (its row lost its server id): the server
    // answers 409 and the row takes the id the server holds.
    auto lost = rows();
    // All three fields are needed to make the row look like a new favourite: no server id, a
    // pending creation, and a status that lets it be sent.
    lost[0].serverId.reset();
    lost[0].pendingOp = BookmarkOp::create;
    lost[0].syncStatus = BookmarkSync::process;
    CompanyBookmarkDao dao(*db);
    runTask(dao.replaceForCompany(QStringLiteral("c1"), lost));
    runTask(repo->getFavorites(FavoritesSource::remote));
    EXPECT_EQ(server->store().bookmarks.size(), 1) << "no second bookmark";
    EXPECT_EQ(row(QStringLiteral("b1"))->serverId, serverId);

    // Removed in the editor: a deletion, sent with the next read. Deleted on another device
    // meanwhile, the server answers 404, which counts as done.
    runTask(repo->replaceFavorites({}, {QStringLiteral("product:b1")}));
    // The server knows this favourite, so its row has to stay until the deletion has been sent.
    EXPECT_EQ(row(QStringLiteral("b1"))->pendingOp, BookmarkOp::delete_);
    EXPECT_TRUE(runTask(repo->getFavorites(FavoritesSource::cache)).isEmpty()) << "a pending deletion is not shown";
    // Stands for the deletion on the other device, so that the request finds nothing to delete.
    server->store().bookmarks.clear();
    runTask(repo->getFavorites(FavoritesSource::remote));
    EXPECT_FALSE(row(QStringLiteral("b1")));

    // One that never reached the server is dropped at once.
    runTask(repo->addFavorite(QStringLiteral("b2"), std::nullopt, std::nullopt));
    // This row has no server id, so there is nothing to tell the server and the row need not wait
    // for a read.
    runTask(repo->replaceFavorites({}, {QStringLiteral("product:b2")}));
    EXPECT_FALSE(row(QStringLiteral("b2")));
}

// The category list comes after the first download: the favourite category's tile counts the
// products filed in it (by their category or a link) before the list is stored, as many as it
// opens, and the same once the category row is there; a category deleted since is not shown.
TEST_F(CompanyBookmarkRepositoryTest, AFavouriteCategoryCountsTheProductsItOpensBeforeTheCategoryListArrives) {
    const QString drinks = QStringLiteral("cat-drinks");
    // Files a product under drinks by its own category, by a link, or by both, since a category's
    // products are found either way.
    auto filed = [&](const char* id, std::optional<QString> categoryId, bool linked, bool archived) {
        auto p = stocked(QString::fromLatin1(id), 10, 5);
        p.product.categoryId = std::move(categoryId);
        p.product.isArchived = archived;
        if (linked) {
            ProductCategoryLinkTableData link;
            link.productId = p.product.id;
            link.categoryId = drinks;
            p.categories.push_back(link);
        }
        putProduct(p);
    };
    // Filed both ways, so it would count twice if the two were simply added up. With d2 by its
    // category and d3 by its link, the right answer is 3.
    filed("d1", drinks, true, false);
    filed("d2", drinks, false, false);
    filed("d3", QStringLiteral("cat-other"), true, false);  // filed in two, one of them by a link
    filed("d4", drinks, true, true);                        // archived: neither counted nor listed
    // Placed on the server only: this device has no row for it until the favourites are read from
    // there.
    demo::Json bookmark = demo::Json::object();
    bookmark["id"] = "bm-drinks";
    bookmark["company_id"] = "c1";
    bookmark["entity_type"] = "category";
    bookmark["entity_id"] = drinks.toStdString();
    bookmark["entity_info"] = {{"name", "Напитки"}, {"image", nullptr}};
    bookmark["position"] = 1;
    bookmark["updated_at"] = "2026-03-01T09:00:00.000Z";
    server->store().bookmarks.push_back(bookmark);
    // The length of this list is what the tile is compared with below, so the number shown and the
    // products opened are held to the same rule.
    const auto listed = runTask(repo->getCategoryProducts(drinks));
    ASSERT_EQ(listed.size(), 3) << "d1, d2 and d3 are listed";

    // Finds the first favourite that is a category; nullopt means that no such tile is shown.
    const auto tileOf = [](const QList<GroceryFavorite>& favorites) -> std::optional<GroceryCategoryEntity> {
        for (const auto& f : favorites) {
            if (f.type == GroceryFavoriteType::category && f.category) return f.category;
        }
        return std::nullopt;
    };
    const auto before = tileOf(runTask(repo->getFavorites(FavoritesSource::remote)));
    ASSERT_TRUE(before) << "the tile is shown by the bookmark's own name";
    EXPECT_EQ(before->name, QStringLiteral("Напитки"));
    EXPECT_EQ(before->productCount, listed.size()) << "no category row yet";

    CatalogCategorySnapshot category;
    category.id = drinks;
    category.name = QStringLiteral("Напитки и соки");
    CatalogCategoryDao categories(*db);
    // The stored category has a longer name than the bookmark, which shows that the tile changes
    // over to the category's own name.
    runTask(categories.putAll({category}));
    // The cache is enough now, because the read before has stored the bookmark on this device.
    const auto after = tileOf(runTask(repo->getFavorites(FavoritesSource::cache)));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name, category.name);
    EXPECT_EQ(after->productCount, listed.size()) << "with the category row";

    // Nothing is listed to be kept, so the drinks category is marked deleted. The bookmark stays
    // as it is, and the tile has to disappear because of its category.
    runTask(categories.markDeletedExcept({}, 1000));
    EXPECT_FALSE(tileOf(runTask(repo->getFavorites(FavoritesSource::cache)))) << "a deleted category";
}

// The merge is called directly with made-up rows, so the times can be set to the millisecond
// without a server or a database.
TEST_F(CompanyBookmarkRepositoryTest, TheMergeLetsTheNewerServerOrderWin) {
    auto r = [](const char* entity, qint64 position, std::optional<QString> serverId, BookmarkOp op, qint64 serverMs) {
        CompanyBookmarkSnapshot s;
        s.localId = QString::fromLatin1(entity);
        s.entityType = QStringLiteral("product");
        s.entityId = QString::fromLatin1(entity);
        s.position = position;
        s.serverId = std::move(serverId);
        s.pendingOp = op;
        s.serverUpdatedAt = QDateTime::fromMSecsSinceEpoch(serverMs, Qt::UTC);
        return s;
    };
    const QList<CompanyBookmarkSnapshot> server = {r("a", 0, QStringLiteral("s1"), BookmarkOp::none, 2000),
                                                   r("b", 1, QStringLiteral("s2"), BookmarkOp::none, 1000)};
    // For a the server's time, 2000, is later than the 1000 the move was based on, so the server's
    // position 0 stays. For b the times are equal at 1000, so the local position 9 holds. The
    // second row for a is a creation the server already has, and it must not add another
    // favourite.
    const QList<CompanyBookmarkSnapshot> pending = {r("a", 5, QStringLiteral("s1"), BookmarkOp::reorder, 1000),
                                                    r("b", 9, QStringLiteral("s2"), BookmarkOp::reorder, 1000),
                                                    r("c", 3, std::nullopt, BookmarkOp::create, 0),
                                                    r("a", 7, std::nullopt, BookmarkOp::create, 0)};
    const auto merged = CompanyBookmarkRepositoryImpl::merge(server, pending);
    // Four pending rows and two from the server leave three favourites: a at 0, c at 3 and b at 9,
    // ordered by position.
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[0].entityId, QStringLiteral("a")) << "the server changed a later: its position stays";
    EXPECT_EQ(merged[0].position, 0);
    EXPECT_EQ(merged[1].entityId, QStringLiteral("c"));
    EXPECT_EQ(merged[2].entityId, QStringLiteral("b"));
    EXPECT_EQ(merged[2].position, 9);
    // A time that cannot be read gives 0 instead of an error.
    EXPECT_EQ(CompanyBookmarkRepositoryImpl::parseServerUpdatedAt(QStringLiteral("nonsense")), 0);
}

TEST(BookmarkEditBlocTest, TheEditorRefusesDuplicatesAndMovesReplacedProducts) {
    BookmarkEditBloc bloc;
    auto product = [](const char* id) {
        SaleProductEntity p;
        p.id = QString::fromLatin1(id);
        return p;
    };
    // Opens the editor on one product; its key is kept as the starting set against which removals
    // can be told later.
    bloc.add(InitializeBookmarkEditEvent{{GroceryFavorite::ofProduct(product("a"), QStringLiteral("a"), 0)}});
    bloc.add(AddBookmarkEditProductEvent{product("b")});
    // The same product again must change nothing, so the list ends at three: a, b and the category
    // c.
    bloc.add(AddBookmarkEditProductEvent{product("b")});
    bloc.add(AddBookmarkEditCategoryEvent{GroceryCategoryEntity{QStringLiteral("c"), QStringLiteral("Milk"), 2, {}}});
    // Events are handled on the event loop, so the state is waited for before it is read.
    ASSERT_TRUE(tovix::test::waitUntil([&] { return bloc.state().favorites.size() == 3; }));
    EXPECT_TRUE(bloc.state().isEditing);
    EXPECT_EQ(bloc.state().initialKeys, QSet<QString>{QStringLiteral("product:a")});
    // Index 2 is the category, counted while a still stands at 0. Putting a there takes it away
    // from its old place, so a, b, c becomes b, a and not a list with a twice.
    bloc.add(ReplaceBookmarkEditProductEvent{2, product("a")});
    ASSERT_TRUE(tovix::test::waitUntil([&] { return bloc.state().favorites.size() == 2; }));
    EXPECT_EQ(bloc.state().favorites[0].entityId, QStringLiteral("b"));
    EXPECT_EQ(bloc.state().favorites[1].entityId, QStringLiteral("a")) << "moved onto the replaced tile";
    // Only the indexes 0 and 1 are left, so this replacement has to be ignored. Had x been added,
    // removing b on the next line would leave two favourites and the wait for one would fail.
    bloc.add(ReplaceBookmarkEditProductEvent{2, product("x")});
    bloc.add(RemoveBookmarkEditFavoriteEvent{GroceryFavoriteType::product, QStringLiteral("b")});
    ASSERT_TRUE(tovix::test::waitUntil([&] { return bloc.state().favorites.size() == 1; }));
    // Ends the editing and empties the list together, so both are checked.
    bloc.add(ClearBookmarkEditEvent{});
    ASSERT_TRUE(tovix::test::waitUntil([&] { return !bloc.state().isEditing; }));
    EXPECT_TRUE(bloc.state().favorites.isEmpty());
}

}  // namespace
}  // namespace tovix::grocery
