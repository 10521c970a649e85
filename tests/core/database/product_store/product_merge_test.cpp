/*
 * Checks how products arriving from the server are merged with rows already stored, and what the
 * store keeps when such a write is large or breaks off. A hook set with setPendingMutationsAmong
 * tells the store which stored products still have local work waiting, and its answer decides
 * whether local or server content wins. The tests replace this hook to force either outcome, to
 * record what it was asked or to make it fail midway. Later tests write pages of 3000 products to
 * see reads come between slices and a broken write made good by repeating it.
 */
#include "product_store_fixture.h"

#include "core/database_sqlite/models/product_type_ids.h"

namespace tovix::test {
namespace {

using MergeTest = ProductStoreTest;

// The stored side of a merge. It differs from server() in name, barcode, totals and stock, and
// holds fields the server copy leaves empty, so the winner can be told field by field.
ProductSnapshot local() {
    ProductSnapshot p = product("p", "local name", "111");
    p.product.createdOffline = true;
    p.product.outboundShopId = "shop-local";
    p.product.localRevision = 4;
    p.product.outboundProfitMargin = 12;
    p.product.scaleCode = 7;
    p.product.totalMeasurementValue = 5;
    p.product.totalRetailPrice = 1;
    p.shopStocks = {stock("s1", 5)};
    p.productSupplierStock = {{"p", QString("sup"), QString("s1"), 1.0}};
    return p;
}

// The incoming side for the same id. It has no scale code, margin, outbound shop or supplier
// stock, so a test can see whether a gap in the page clears the stored value or leaves it.
ProductSnapshot server(std::optional<qint64> confirmed) {
    ProductSnapshot p = product("p", "server name", "222");
    p.product.serverConfirmedAtMs = confirmed;
    p.product.createdAt = "2024-01-01";
    p.product.updatedAt = "2024-01-02";
    p.product.totalRetailPrice = 99;
    p.product.totalMeasurementValue = 50;
    p.product.localRevision = 0;
    p.shopStocks = {stock("s1", 50)};
    return p;
}

TEST_F(MergeTest, ServerPageMergeRules) {
    // A confirmation already stored outlives the incoming one: with 300 stored and 500 arriving,
    // 300 stays. With none stored, the 500 is taken, even when local work is pending.
    struct Case {
        const char* name;
        bool storedLocally;
        bool pending;
        std::optional<qint64> storedConfirmation;
        std::optional<qint64> incomingConfirmation;
        bool incomingSupplierStock;
    } cases[] = {
        {"new product keeps the incoming confirmation", false, false, std::nullopt, 500, false},
        {"pending work keeps local content", true, true, std::nullopt, 500, false},
        {"pending work takes non-empty supplier stock", true, true, 300, 500, true},
        {"no pending work takes the server content", true, false, 300, 500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the product left by the previous case has to go, or the
        // new product case would find a stored row.
        onDb(*db, [](sql::Session& s) { ProductTable::deleteAll(s); });
        if (c.storedLocally) {
            ProductSnapshot l = local();
            l.product.serverConfirmedAtMs = c.storedConfirmation;
            store({l});
        }
        const bool pending = c.pending;
        // Reports everything it is asked about as pending, or nothing at all. The flag is copied
        // into the hook, which therefore does not depend on the loop's case.
        dao->setPendingMutationsAmong([pending](sql::Session&, const QStringList& ids) {
            return pending ? QSet<QString>(ids.begin(), ids.end()) : QSet<QString>{};
        });
        ProductSnapshot incoming = server(c.incomingConfirmation);
        if (c.incomingSupplierStock) incoming.productSupplierStock = {{"p", QString("sup2"), QString("s1"), 9.0}};
        ASSERT_TRUE(runTask(dao->addBulk({incoming})));
        const auto got = stored("p");
        ASSERT_TRUE(got);
        const auto& row = got->product;
        // Holds for all four cases, which is why it stands before the branch for a new product,
        // where there is no local content left to compare.
        EXPECT_EQ(row.serverConfirmedAtMs, c.storedConfirmation ? c.storedConfirmation : c.incomingConfirmation);
        if (!c.storedLocally) {
            EXPECT_EQ(row.name, QString("server name"));
            continue;
        }
        EXPECT_EQ(row.createdOffline, true);  // local bookkeeping always stays
        EXPECT_EQ(row.outboundShopId, QString("shop-local"));
        EXPECT_EQ(row.localRevision, 4);
        EXPECT_EQ(row.createdAt, QString("2024-01-01"));
        EXPECT_EQ(row.totalRetailPrice, 99);
        // Pending work protects the content, but not everything: the creation date and the retail
        // total checked above come from the page either way. Supplier stock is replaced only when
        // the page brings some, as an empty list does not clear it.
        if (c.pending) {
            EXPECT_EQ(row.name, QString("local name"));
            EXPECT_EQ(row.barcode, QString("111"));
            EXPECT_EQ(row.totalMeasurementValue, 5);  // stock totals are not taken from the page
            EXPECT_EQ(row.scaleCode, 7);              // kept when the page has none
            EXPECT_EQ(row.outboundProfitMargin, 12);
            EXPECT_EQ(got->shopStocks[0].totalActiveMeasurementValue, 5);
            EXPECT_EQ(got->productSupplierStock[0].supplierId, QString(c.incomingSupplierStock ? "sup2" : "sup"));
        } else {
            // Without pending work a gap in the page counts as content: the scale code 7, the
            // margin 12 and the supplier stock are cleared.
            EXPECT_EQ(row.name, QString("server name"));
            EXPECT_EQ(row.scaleCode, std::nullopt);
            EXPECT_EQ(row.outboundProfitMargin, std::nullopt);
            EXPECT_EQ(got->shopStocks[0].totalActiveMeasurementValue, 50);
            EXPECT_TRUE(got->productSupplierStock.isEmpty());
        }
    }
}

TEST_F(MergeTest, UnconfirmedNewProductIsStampedWithTheCurrentTime) {
    // The clock is read before and after the write, so the stamp is checked to lie between the two
    // without assuming how long the write takes.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(runTask(dao->addBulk({server(std::nullopt)})));
    const auto stamped = stored("p")->product.serverConfirmedAtMs;
    ASSERT_TRUE(stamped);
    EXPECT_GE(*stamped, before);
    EXPECT_LE(*stamped, QDateTime::currentMSecsSinceEpoch());
}

TEST_F(MergeTest, CheckIsAskedOnlyAboutStoredProducts) {
    store({local()});
    QList<QStringList> asked;
    dao->setPendingMutationsAmong([&asked](sql::Session&, const QStringList& ids) {
        asked.push_back(ids);
        return QSet<QString>{};
    });
    ProductSnapshot fresh = server(1);
    fresh.product.id = "new";
    // The first write brings a product not stored yet, so the hook is not called at all. By the
    // second write both ids are stored and are asked about in one call, which leaves a single
    // entry in the list.
    ASSERT_TRUE(runTask(dao->addBulk({fresh})));
    ASSERT_TRUE(runTask(dao->addBulk({server(1), fresh})));
    EXPECT_EQ(asked, (QList<QStringList>{{"p", "new"}}));
}

// Pages written in one transaction merge as written one by one: a product on two pages merges
// its second copy with what the first page wrote (here its confirmation), not with the row stored
// before the write.
TEST_F(MergeTest, PagesWrittenTogetherMergeEachWithThePagesBeforeIt) {
    ProductSnapshot unconfirmed = local();
    unconfirmed.product.serverConfirmedAtMs = std::nullopt;
    store({unconfirmed});
    QList<QStringList> asked;
    dao->setPendingMutationsAmong([&asked](sql::Session&, const QStringList& ids) {
        asked.push_back(ids);
        return QSet<QString>{};
    });
    // This copy has no confirmation of its own. Merged with the row from before the write it would
    // be stamped with the current time; merged with the first page's result it keeps 500.
    ProductSnapshot again = server(std::nullopt);
    again.product.name = "second copy";
    ProductSnapshot fresh = server(1);
    fresh.product.id = "new";
    // The empty page in the middle causes no question to the hook. The last page asks about p
    // alone, since the product "new" has no stored row at that point.
    ASSERT_TRUE(runTask(dao->addBulkPages({{server(500)}, {}, {again, fresh}})));
    const auto got = stored("p");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->product.name, QString("second copy"));
    EXPECT_EQ(got->product.serverConfirmedAtMs, 500);
    EXPECT_EQ(got->product.createdOffline, true);
    EXPECT_EQ(got->product.localRevision, 4);
    EXPECT_TRUE(stored("new"));
    EXPECT_EQ(asked, (QList<QStringList>{{"p"}, {"p"}}));
}

TEST_F(MergeTest, QueueCheckCountsUnresolvedProductCreatesOnly) {
    // One row for each way the check can decide. Waiting, to be retried and permanently failed
    // creates count as unresolved; succeeded and cancelled ones do not, and neither does an
    // order's create.
    onDb(*db, [](sql::Session& s) {
        const char* rows[][4] = {
            {"k1", "productCreate", "a", "pending"},
            {"k2", "productCreate", "b", "succeeded"},
            {"k3", "productCreate", "c", "retryWait"},
            {"k4", "orderCreate", "d", "pending"},
            {"k5", "productCreate", "e", "cancelled"},
            {"k6", "productCreate", "f", "failedPermanent"},
        };
        for (const auto& r : rows) {
            s.execute("INSERT INTO outbound_operations (deduplication_key, kind, entity_id, status) VALUES (?, ?, ?, ?)", r[0], r[1], r[2], r[3]);
        }
    });
    // The id zz has no queue row at all, and asking about it must not add it to the answer.
    const auto pending = onDb(*db, [](sql::Session& s) { return queuedProductCreatesAmong(s, {"a", "b", "c", "d", "e", "f", "zz"}); });
    EXPECT_EQ(pending, (QSet<QString>{"a", "c", "f"}));

    // Wired into the store, a pending create keeps the local product.
    dao->setPendingMutationsAmong(queuedProductCreatesAmong);
    ProductSnapshot l = local();
    l.product.id = "a";
    ProductSnapshot s = server(1);
    s.product.id = "a";
    store({l});
    ASSERT_TRUE(runTask(dao->addBulk({s})));
    EXPECT_EQ(stored("a")->product.name, QString("local name"));
}

TEST_F(MergeTest, MarkDeletedCountsOnlyNewlyDeletedRows) {
    QList<ProductSnapshot> many;
    QStringList ids;
    // The 1200 rows are deleted in one call, so a count that covered just part of a long id list
    // would show.
    for (int i = 0; i < 1200; ++i) {
        many.push_back(product(QString::number(i), "n"));
        ids.push_back(QString::number(i));
    }
    ProductSnapshot gone = product("gone");
    gone.product.deleted = true;
    many.push_back(gone);
    store(many);
    // Neither of these two ids may be counted: one row is deleted already and the other does not
    // exist. So 1202 ids give 1200.
    ids.push_back("gone");
    ids.push_back("missing");
    EXPECT_EQ(runTask(dao->markDeleted(ids)), 1200);
    EXPECT_EQ(runTask(dao->markDeleted({"0"})), 0);
    EXPECT_EQ(runTask(dao->markDeleted({})), 0);
    // Deleting marks the row and hides it but keeps its content, so the name can still be read.
    // Marked rows are also no longer offered for reconciling.
    const auto row = stored("5")->product;
    EXPECT_EQ(row.deleted, true);
    EXPECT_FALSE(row.isVisible);
    EXPECT_EQ(row.name, QString("n"));
    EXPECT_TRUE(runTask(dao->getReconcilableIds()).isEmpty());
}

TEST_F(MergeTest, BookkeepingReads) {
    auto offline = [](const QString& id, const QString& company, bool deleted) {
        ProductSnapshot p = product(id);
        p.product.createdOffline = true;
        p.product.companyId = company;
        p.product.deleted = deleted;
        return p;
    };
    // The product with an empty id is left out of the reconcilable ids, as is the deleted b. Being
    // created offline makes no difference there, since "plain" is included.
    store({offline("a", "c1", false), offline("b", "c1", true), offline("c", "c2", false), product(""), product("plain")});
    EXPECT_EQ(runTask(dao->getCreatedOfflineIds("c1")), (QStringList{"a"}));
    EXPECT_TRUE(runTask(dao->getCreatedOfflineIds("c3")).isEmpty());
    QStringList reconcilable = runTask(dao->getReconcilableIds());
    // Sorted here so that the comparison does not depend on the order in which the ids are read.
    reconcilable.sort();
    EXPECT_EQ(reconcilable, (QStringList{"a", "c", "plain"}));
    EXPECT_EQ(runTask(dao->deleteById("a")), 1);
    EXPECT_EQ(runTask(dao->deleteById("a")), 0);
}

// A page of server products, every one stored before with the name "old".
constexpr int kPageSize = 3000;
// Pads the number to four digits, so 50 gives p0050 and text order equals number order for the
// whole page.
QString pageId(int i) { return QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0')); }
// The amount changes together with the name, so a test can tell from stock and price as well as
// the name which write a row comes from: active 2 gives a retail price of 20.
QList<ProductSnapshot> pageNamed(const QString& name, double active) {
    QList<ProductSnapshot> page;
    for (int i = 0; i < kPageSize; ++i) {
        ProductSnapshot p = product(pageId(i), name + QStringLiteral(" %1").arg(i));
        p.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
        p.product.serverConfirmedAtMs = 100;
        // The active stock in s2 runs through 0, 1 and 2, so the statistics compared later include
        // rows with nothing active.
        p.shopStocks = {stock("s1", active, active), stock("s2", i % 3, 1)};
        p.shopPrices = {price("s1", active * 10, 1)};
        page.push_back(p);
    }
    return page;
}

// Task and name are taken by value because the coroutine outlives the call and still needs them
// after it resumes. The list is only pointed to and must stay alive until the task has ended.
QCoro::Task<void> noteWhenDone(QCoro::Task<bool> task, QStringList* order, QString name) {
    co_await std::move(task);
    order->push_back(name);
}

// What a write leaves of a page: the names, and whether the search index answers as the tables.
struct PageState {
    int written = 0, old = 0;
    bool indexAnswersAsTables = false;
};

// Counts and comparisons are made in one database call, so they describe the same moment, even for
// a page that is half written.
PageState pageState(TovixSqliteDatabase& db) {
    return runTask(db.run([](sql::Session& s) {
        PageState out;
        for (const auto& p : ProductDao::hydrate(s, ProductTable::select(s))) {
            if (p.product.name->startsWith(QStringLiteral("new"))) ++out.written;
            else if (p.product.name->startsWith(QStringLiteral("old"))) ++out.old;
        }
        // Naming the same shops for stock and for tabs is the form of query the kept totals can
        // answer, so figures left behind by a slice would differ from those of the tables.
        ProductCatalogStatisticsQuery q;
        q.stockShopIds = {QStringLiteral("s1"), QStringLiteral("s2")};
        q.tabShopIds = q.stockShopIds;
        q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
        // The same sale search is run through the index and through the tables. Both parts of the
        // result are compared, so a product whose index entry lags behind its row is noticed.
        const auto sale = [&s](SearchPath path) { return ProductSearchDao::saleSearch(s, {QStringLiteral("new")}, 20, 3, QStringLiteral("s1"), false, true, path); };
        const auto indexed = sale(SearchPath::indexed), plain = sale(SearchPath::tables);
        out.indexAnswersAsTables = ProductSearchDao::statistics(s, q) == ProductSearchDao::statistics(s, q, SearchPath::tables) &&
                                   indexed.first == plain.first && indexed.second == plain.second;
        return out;
    }));
}

// A large page is written in short transactions: a read submitted right behind the write answers
// before the write's end, between two slices (it sees the first products written and the last
// not yet); products with pending local work keep their content in every slice; watchers get one
// notice for the whole page.
TEST_F(MergeTest, ALargePageIsWrittenInSlicesAReadAnswersBetween) {
    store(pageNamed(QStringLiteral("old"), 1));
    dao->setPendingMutationsAmong([](sql::Session&, const QStringList& ids) {
        QSet<QString> pending;
        for (const auto& id : ids) {
            if (id.endsWith(QLatin1String("50"))) pending.insert(id);  // one in a hundred, in every slice
        }
        return pending;
    });
    int notices = 0;
    auto watching = db->onTablesChanged([&notices](const QSet<QString>& tables) { notices += tables.contains(QStringLiteral("products")); });
    QStringList order;
    // A QCoro task starts running as soon as it is called, so the write is under way before the
    // read is submitted. Waiting for them comes later and does not set their order.
    auto writing = noteWhenDone(dao->addBulk(pageNamed(QStringLiteral("new"), 2)), &order, QStringLiteral("write"));
    std::pair<QString, QString> seen;
    // Looks at the two ends of the page. A new first name beside an old last name proves that the
    // read came between slices and not before or after the write.
    auto read = [&seen](sql::Session& s) {
        seen = {ProductDao::find(s, pageId(0))->product.name.value_or(QString()), ProductDao::find(s, pageId(kPageSize - 1))->product.name.value_or(QString())};
        return true;
    };
    auto reading = noteWhenDone(db->run(read), &order, QStringLiteral("read"));
    runTask(std::move(reading));
    runTask(std::move(writing));
    EXPECT_EQ(order, (QStringList{QStringLiteral("read"), QStringLiteral("write")}));
    EXPECT_EQ(seen.first, QStringLiteral("new 0"));
    EXPECT_EQ(seen.second, QStringLiteral("old %1").arg(kPageSize - 1));
    EXPECT_EQ(notices, 1);
    const PageState after = pageState(*db);
    // The ids ending in 50 run from p0050 to p2950, which is 3000 / 100 = 30 products. They keep
    // the old name, and the other 2970 take the new one.
    EXPECT_EQ(after.old, kPageSize / 100);
    EXPECT_EQ(after.written, kPageSize - kPageSize / 100);
    EXPECT_TRUE(after.indexAnswersAsTables);
    // The first and the last pending product lie at opposite ends of the page, so the local stock
    // is checked in an early and in a late slice.
    for (const QString& id : {pageId(50), pageId(kPageSize - 50)}) {
        const auto kept = stored(id);
        EXPECT_EQ(kept->shopStocks[0].totalActiveMeasurementValue, 1) << id.toStdString();  // the local stock stays
    }
}

// A page stopped between two slices (a slice fails, or the program stops) leaves its first
// products written and the cursor where it was; the next run writes the page again, and it is
// then as one write leaves it.
TEST_F(MergeTest, APageStoppedBetweenSlicesIsRepairedByWritingItAgain) {
    // The two cases break the write off in different ways but must leave the same kind of state,
    // so they share the checks that follow.
    const struct Case {
        const char* name;
        bool closes;
    } cases[] = {{"a slice fails", false}, {"the database closes between slices", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onDb(*db, [](sql::Session& s) { ProductTable::deleteAll(s); });
        store(pageNamed(QStringLiteral("old"), 1));
        int checks = 0;
        dao->setPendingMutationsAmong([&checks, closes = c.closes](sql::Session&, const QStringList&) -> QSet<QString> {
            // The first two checks succeed and the third throws, by which time earlier slices are
            // already committed. The counter is referred to, not copied, so it goes on counting
            // from one call to the next.
            if (!closes && ++checks == 3) throw std::runtime_error("the queue cannot be read");
            return {};
        });
        auto writing = dao->addBulk(pageNamed(QStringLiteral("new"), 2));
        // The write has been started but not waited for, so the database closes while slices are
        // still to come.
        if (c.closes) closeDb(db);
        // A broken write is reported as false; the exception thrown in the hook does not reach the
        // caller.
        EXPECT_FALSE(runTask(std::move(writing)));
        if (c.closes) {
            // Both DAO pointers belong to the closed database, so they have to be fetched again
            // from the new one before they are used.
            db = openDb();
            dao = &productDaoOf(*db);
            search = &productSearchDaoOf(*db);
        }
        // The previous hook refers to the counter of this round of the loop and must not stay in
        // place after it. The repeated write also needs a hook that answers without failing.
        dao->setPendingMutationsAmong(nothingPending);
        const PageState stopped = pageState(*db);
        // Both kinds must be present, or the write was not stopped in the middle. Their sum shows
        // that no product was lost or left with a name from neither page.
        EXPECT_GT(stopped.written, 0);
        EXPECT_GT(stopped.old, 0);
        EXPECT_EQ(stopped.written + stopped.old, kPageSize);
        EXPECT_TRUE(stopped.indexAnswersAsTables);
        // Writes the same page from the start. Products that already took the new content simply
        // take it again, so the caller needs no record of where the first attempt stopped.
        ASSERT_TRUE(runTask(dao->addBulk(pageNamed(QStringLiteral("new"), 2))));
        const PageState repaired = pageState(*db);
        EXPECT_EQ(repaired.written, kPageSize);
        EXPECT_TRUE(repaired.indexAnswersAsTables);
        // The last product is one the broken write had not reached, so its stock, price and
        // confirmation show that the second run went through to the end.
        const auto last = stored(pageId(kPageSize - 1));
        ASSERT_TRUE(last);
        EXPECT_EQ(last->shopStocks[0].totalActiveMeasurementValue, 2);
        EXPECT_EQ(last->shopPrices[0].retailPrice, 20);
        EXPECT_EQ(last->product.serverConfirmedAtMs, 100);
    }
}

}  // namespace
}  // namespace tovix::test
