#include "product_store_fixture.h"

#include "core/database_sqlite/lowered_pragma.h"
#include "core/database_sqlite/schema_catalogue.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/models/product_type_ids.h"

#include "support/log_capture.h"

#include <QFile>

#include <cstring>

namespace tovix::test {
namespace {

using WriteTest = ProductStoreTest;

// Every row of the product tables as text, table by table, each table's in rowid order.
QStringList productTablesRows(sql::Session& s) {
    QStringList out;
    QStringList tables = ProductDao::childTables();
    tables.prepend(QStringLiteral("products"));
    for (const auto& table : tables) {
        auto stmt = s.prepare("SELECT * FROM \"" + table.toStdString() + "\" ORDER BY rowid");
        while (stmt->step()) {
            QStringList row{table};
            for (int i = 0; i < stmt->columnCount(); ++i) row.push_back(stmt->isNull(i) ? QStringLiteral("NULL") : stmt->text(i));
            out.push_back(row.join(QLatin1Char('|')));
        }
    }
    return out;
}

// A first load writes its pages with the product tables' secondary indexes and the search index
// left out; whether it reaches its end or is stopped after some pages (as a killed program leaves
// the file: what the pages committed), the indexes come back, the search answers from them, and
// the write-ahead log goes back to its usual size.
TEST_F(WriteTest, AFirstLoadFinishedOrStoppedHalfwayLeavesEveryIndexAndASearchableStore) {
    const auto indexes = [this] {
        return onDb(*db, [](sql::Session& s) {
            QStringList names;
            auto stmt = s.prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
            while (stmt->step()) names.push_back(stmt->text(0));
            return names;
        });
    };
    const auto checkpointPages = [this] { return onDb(*db, [](sql::Session& s) { return std::get<qint64>(*s.scalar("PRAGMA wal_autocheckpoint")); }); };
    const auto syncLevel = [this] { return onDb(*db, [](sql::Session& s) { return std::get<qint64>(*s.scalar("PRAGMA synchronous")); }); };
    const qint64 usualSync = syncLevel();
    const QStringList declared = indexes();
    ASSERT_EQ(ProductDao::loadIndexes().size(), 6u) << "every index the load leaves out is declared";
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "finished" : "stopped");
        runTask(dao->clear());
        runTask(dao->suspendIndexesForLoad());
        for (const auto* i : ProductDao::loadIndexes()) EXPECT_FALSE(indexes().contains(QString::fromUtf8(i->name))) << i->name;
        // The load's commits are not synced one by one; the connection's own level comes back.
        EXPECT_EQ(syncLevel(), 1);
        for (int page = 0; page < 3; ++page) {
            QList<ProductSnapshot> rows;
            for (int i = 0; i < 40; ++i) {
                const int n = page * 40 + i;
                auto p = product(QStringLiteral("p%1").arg(n), QStringLiteral("Молоко Lactel №%1").arg(n), QStringLiteral("478%1").arg(n, 9, 10, QLatin1Char('0')));
                p.shopStocks = {stock(QStringLiteral("s1"), n)};
                rows.push_back(p);
            }
            ASSERT_TRUE(runTask(dao->addBulk(rows)));
        }
        if (finished) {
            runTask(dao->restoreIndexesAfterLoad());
            // The connection's own mark comes back once the log is copied while the database is
            // quiet (each look a job that would put the copy off were it sooner).
            EXPECT_TRUE(waitUntil([&] {
                pumpEvents(std::chrono::milliseconds(50));
                return checkpointPages() == 1000;
            }));
            EXPECT_EQ(syncLevel(), usualSync);
        } else {
            closeDb(db);
            db = openDb();
            dao = &productDaoOf(*db);
            search = &productSearchDaoOf(*db);
        }
        EXPECT_EQ(indexes(), declared);
        EXPECT_TRUE(onDb(*db, [](sql::Session& s) { return sql::search_index::ready(s); }));
        EXPECT_EQ(runTask(dao->count()), 120);
        const auto [found, page] = runTask(search->searchForSale(QStringLiteral("lactel №77"), 50, 1, std::nullopt, true, true, {}));
        ASSERT_EQ(found, 1);
        EXPECT_EQ(page.front().product.id, QStringLiteral("p77"));
        EXPECT_EQ(runTask(dao->anyBarcodeSearch(QStringLiteral("478000000042"))).size(), 1);
    }
}

// The frames in the write-ahead log and how many of them are copied into the file, as the log's
// shared index holds them (its header, then the checkpoint's record).
std::pair<quint32, quint32> walFrames(const QString& dbPath) {
    QFile shm(dbPath + QStringLiteral("-shm"));
    if (!shm.open(QIODevice::ReadOnly)) return {0, 0};
    const QByteArray head = shm.read(100);
    if (head.size() < 100) return {0, 0};
    quint32 frames = 0, copied = 0;
    std::memcpy(&frames, head.constData() + 16, sizeof frames);
    std::memcpy(&copied, head.constData() + 96, sizeof copied);
    return {frames, copied};
}

// A bulk load's writes stay in the write-ahead log through the pauses between them (a copy there
// rewrote every key page each write touches, and held up the next write); once the load's
// settings are given back, the log is copied while the database is quiet.
TEST_F(WriteTest, ABulkLoadsWritesAreCopiedIntoTheFileOnlyAfterTheLoad) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>()> begin, end;
    };
    const std::vector<Case> cases{
        {"the catalogue's own load", [this] { return dao->suspendIndexesForLoad(); }, [this] { return dao->restoreIndexesAfterLoad(); }},
        {"another load under its settings", [this] { return dao->holdLoadSettings(); }, [this] { return dao->releaseLoadSettings(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(c.begin());
        for (int page = 0; page < 2; ++page) {
            QList<ProductSnapshot> rows;
            for (int i = 0; i < 50; ++i) rows.push_back(product(QStringLiteral("%1-%2-%3").arg(c.name).arg(page).arg(i), QStringLiteral("Кефир")));
            store(rows);
            pumpEvents(std::chrono::milliseconds(100));
            const auto [frames, copied] = walFrames(db->path());
            EXPECT_GT(frames, 0u);
            EXPECT_LT(copied, frames) << "page " << page;
        }
        runTask(c.end());
        EXPECT_TRUE(waitUntil([&] {
            pumpEvents(std::chrono::milliseconds(20));
            const auto [frames, copied] = walFrames(db->path());
            return frames > 0 && copied == frames;
        }));
    }
}

TEST_F(WriteTest, ChildrenAreDeduplicatedPerTableAndTakeTheProductId) {
    ProductSnapshot p = product("p1", "Milk");
    p.barcodes = {{"other", "ABC", "stale"}, {"x", "abc", ""}, {"x", "ABC", ""}};
    p.shopStocks = {stock("s1", 1), stock("s1", 2), stock(std::nullopt, 3), stock(std::nullopt, 4)};
    p.shopPrices = {price("s1", 10), price(std::nullopt, 11), price(std::nullopt, 12), price("s2", 13)};
    p.currencyPrices = {{"p1", QString("s1"), QString("USD")}, {"p1", QString("s1"), QString("USD")}, {"p1", QString("s9"), QString("USD")}};
    ProductPromoTableData promoA{"p1", QString("s1"), std::nullopt, {}, QString("first")};
    ProductPromoTableData promoB{"p1", QString("s1"), std::nullopt, {}, QString("second")};
    ProductPromoTableData promoC{"p1", QString("s9"), QString("pr"), {}, QString("no price row")};
    p.promos = {promoA, promoB, promoC};
    p.promoShops = {{"p1", QString("s1"), std::nullopt, "a"}, {"p1", QString("s1"), std::nullopt, "a"}, {"p1", QString("s9"), QString("pr"), "b"}};
    p.categories = {{"p1", QString("c1")}, {"p1", QString("c1")}};
    p.categoryParentIds = {{"p1", QString("c1"), "root"}, {"p1", QString("c1"), "root"}, {"p1", QString("c2"), "orphan"}};
    p.suppliers = {{"zz", "sup"}, {"p1", "sup"}};
    p.setProducts = {{"someone", QString("part")}, {"p1", QString("part")}};
    ProductSupplierStockTableData noShop{"p1", QString("sup"), std::nullopt};
    p.productSupplierStock = {noShop, noShop};
    store({p});

    const auto barcodes = rows<ProductBarcodeTable>();
    ASSERT_EQ(barcodes.size(), 2);  // case-sensitive distinctness, lower copy recomputed
    EXPECT_EQ(barcodes[0], (ProductBarcodeTableData{"p1", "ABC", "abc"}));
    EXPECT_EQ(barcodes[1], (ProductBarcodeTableData{"p1", "abc", "abc"}));

    const auto stocks = rows<ProductShopStockTable>();
    ASSERT_EQ(stocks.size(), 3);  // absent shop ids are all kept
    EXPECT_EQ(stocks[0].totalActiveMeasurementValue, 1);
    EXPECT_EQ(stocks[1].totalActiveMeasurementValue, 3);
    EXPECT_EQ(stocks[2].totalActiveMeasurementValue, 4);

    const auto prices = rows<ProductShopPriceTable>();
    ASSERT_EQ(prices.size(), 3);  // one row without a shop
    EXPECT_EQ(prices[1].retailPrice, 11);

    const auto currencies = rows<ProductCurrencyPriceTable>();
    ASSERT_EQ(currencies.size(), 1);  // only shops that have a price row
    EXPECT_EQ(currencies[0].shopId, QString("s1"));

    const auto promos = rows<ProductPromoTable>();
    ASSERT_EQ(promos.size(), 1);
    EXPECT_EQ(promos[0].name, QString("first"));
    EXPECT_EQ(rows<ProductPromoShopTable>(), (QList<ProductPromoShopTableData>{{"p1", QString("s1"), std::nullopt, "a"}}));

    EXPECT_EQ(rows<ProductCategoryLinkTable>().size(), 1);
    EXPECT_EQ(rows<ProductCategoryParentIdTable>(), (QList<ProductCategoryParentIdTableData>{{"p1", QString("c1"), "root"}}));
    EXPECT_EQ(rows<ProductSupplierTable>(), (QList<ProductSupplierTableData>{{"p1", "sup"}}));
    EXPECT_EQ(rows<ProductSetProductTable>(), (QList<ProductSetProductTableData>{{"p1", QString("part")}}));
    EXPECT_EQ(rows<ProductSupplierStockTable>().size(), 2);  // no key without a shop: both kept

    // A long list (its keys kept in a set) the same way, into an empty store and over the stored
    // product.
    ProductSnapshot many = product("p2", "Bread");
    for (int round = 0; round < 2; ++round) {
        for (int shop = 0; shop < 10; ++shop) many.shopStocks.push_back(stock(QStringLiteral("s%1").arg(shop), round * 100 + shop));
    }
    runTask(dao->clear());
    for (const char* into : {"an empty store", "the stored product"}) {
        SCOPED_TRACE(into);
        store({many});
        const auto longList = rows<ProductShopStockTable>();
        ASSERT_EQ(longList.size(), 10);
        for (int shop = 0; shop < 10; ++shop) EXPECT_EQ(longList[shop].totalActiveMeasurementValue, shop);
    }
}

// A product not stored before goes in by a plain insert. Should that insert conflict with a
// stored row all the same (here a unique SKU index made by hand), the write ends as the
// replacing insert ends it: the stored row goes with its child rows, and the new one is there,
// in both a single write and a page of a load.
TEST_F(WriteTest, ANewProductThatConflictsAfterAllIsWrittenAsTheReplacingInsertWritesIt) {
    // A page of new products goes in many rows a statement: the conflict fails a whole statement
    // in the middle of a page (after one that was written), whose rows then go one by one.
    struct Case {
        const char* name;
        int others;  // new products beside the conflicting one; -1: a single write
        int at;      // the conflicting product's place in the page
    };
    for (const Case& c : {Case{"a single write", -1, 0}, Case{"a small page", 1, 0}, Case{"a page of several statements", 60, 25}}) {
        SCOPED_TRACE(c.name);
        runTask(dao->clear());
        onDb(*db, [](sql::Session& s) { s.exec("DROP INDEX IF EXISTS test_unique_sku; CREATE UNIQUE INDEX test_unique_sku ON products (sku);"); });
        auto old = product("old", "Old");
        old.product.sku = QStringLiteral("SKU-1");
        old.shopStocks = {stock(QStringLiteral("s1"), 4)};
        store({old});
        auto fresh = product("fresh", "Fresh");
        fresh.product.sku = QStringLiteral("SKU-1");
        fresh.shopStocks = {stock(QStringLiteral("s1"), 7)};
        QList<ProductSnapshot> page;
        for (int i = 0; i < c.others; ++i) page.push_back(product(QStringLiteral("other%1").arg(i), QStringLiteral("Other")));
        page.insert(c.at, fresh);
        if (c.others >= 0) ASSERT_TRUE(runTask(dao->addBulk(page)));
        else ASSERT_TRUE(runTask(dao->addUpdate(fresh)));
        QStringList ids;
        for (const auto& p : rows<ProductTable>()) ids.push_back(p.id);
        EXPECT_EQ(ids, idsOf(page));
        const auto stocks = rows<ProductShopStockTable>();
        ASSERT_EQ(stocks.size(), 1);
        EXPECT_EQ(stocks[0].productId, QStringLiteral("fresh"));
        EXPECT_EQ(stocks[0].totalActiveMeasurementValue, 7);
        onDb(*db, [](sql::Session& s) { s.exec("DROP INDEX test_unique_sku;"); });
    }
}

// A page of new products is written many rows a statement, a single product a row at a time:
// every table holds the same rows in the same order either way.
TEST_F(WriteTest, APageOfNewProductsStoresEveryRowInTheOrderOfSingleWrites) {
    QList<ProductSnapshot> page;
    for (int n = 0; n < 150; ++n) {
        auto p = product(QStringLiteral("p%1").arg(n), QStringLiteral("Product %1").arg(n), QStringLiteral("47%1").arg(n, 6, 10, QLatin1Char('0')));
        for (int k = 0; k < n % 4; ++k) {
            p.barcodes.push_back({{}, QStringLiteral("extra-%1-%2").arg(n).arg(k), {}});
            p.shopStocks.push_back(stock(QStringLiteral("s%1").arg(k), n + k));
            p.shopPrices.push_back(price(QStringLiteral("s%1").arg(k), n * 10 + k));
        }
        p.categories = {{{}, QStringLiteral("c%1").arg(n % 7)}};
        p.customFields = {{{}, QStringLiteral("f%1").arg(n % 3)}};
        page.push_back(p);
    }
    const auto contents = [this] { return onDb(*db, productTablesRows); };
    for (auto& p : page) p.product.serverConfirmedAtMs = 1;
    for (const auto& p : page) ASSERT_TRUE(runTask(dao->addBulk({p})));
    const QStringList single = contents();
    ASSERT_GT(single.size(), 600);
    runTask(dao->clear());
    ASSERT_TRUE(runTask(dao->addBulk(page)));
    EXPECT_EQ(contents(), single);
}

// A first load writes several pages in one transaction, its products in the order of their ids
// rather than the server's: every row is still the one the pages write one by one, and a product
// on two pages keeps its last copy.
TEST_F(WriteTest, AFirstLoadsPagesWrittenTogetherStoreWhatTheyStoreOneByOne) {
    // The rows whatever their order: the load's own order is the ids'.
    const auto contents = [this] {
        QStringList rows = onDb(*db, productTablesRows);
        rows.sort();
        return rows;
    };
    for (const int kind : {0, 1, 2}) {
        const bool repeated = kind == 1, over = kind == 2;
        SCOPED_TRACE(repeated ? "an id on two pages" : over ? "over products a stopped load stored"
                                                            : "every id once");
        // Some of the products stored already, with children the pages no longer carry.
        const auto storeBefore = [&] {
            if (!over) return;
            QList<ProductSnapshot> was;
            for (int n = 0; n < 90; n += 7) {
                auto p = product(QStringLiteral("p%1").arg(n), QStringLiteral("Old %1").arg(n));
                p.shopStocks = {stock(QStringLiteral("s9"), 5)};
                p.customFields = {{{}, QStringLiteral("old")}};
                p.product.serverConfirmedAtMs = 7;
                was.push_back(p);
            }
            ASSERT_TRUE(runTask(dao->addBulk(was)));
        };
        QList<QList<ProductSnapshot>> pages(3);
        for (int i = 0; i < 90; ++i) {
            const int n = i * 37 % 90;  // the ids spread over the pages, out of order
            auto p = product(QStringLiteral("p%1").arg(n), QStringLiteral("Product %1").arg(n), QStringLiteral("47%1").arg(n, 6, 10, QLatin1Char('0')));
            for (int k = 0; k < n % 3 + 1; ++k) {
                p.shopStocks.push_back(stock(QStringLiteral("s%1").arg(k), n + k));
                p.shopPrices.push_back(price(QStringLiteral("s%1").arg(k), n * 10 + k));
            }
            p.customFields = {{{}, QStringLiteral("f%1").arg(n % 4)}};
            p.product.serverConfirmedAtMs = 1;
            pages[i / 30].push_back(p);
        }
        if (repeated) {
            ProductSnapshot again = pages[0][3];
            again.product.name = QStringLiteral("second copy");
            // Without a confirmation of its own it keeps the one its first copy wrote.
            again.product.serverConfirmedAtMs = std::nullopt;
            again.shopStocks = {stock(QStringLiteral("s9"), 1)};
            pages[2].push_back(again);
        }
        runTask(dao->clear());
        storeBefore();
        for (const auto& page : pages) ASSERT_TRUE(runTask(dao->addBulk(page)));
        const QStringList single = contents();
        ASSERT_GT(single.size(), 300);
        runTask(dao->clear());
        storeBefore();
        runTask(dao->suspendIndexesForLoad());
        ASSERT_TRUE(runTask(dao->addBulkPages(pages)));
        // The load's writes leave the child rows unchecked; the connection checks them again after.
        EXPECT_EQ(onDb(*db, [](sql::Session& s) { return sql::pragmaInteger(s, "foreign_keys"); }), 1);
        runTask(dao->restoreIndexesAfterLoad());
        EXPECT_EQ(contents(), single);
        if (repeated) {
            const auto got = stored(pages[0][3].product.id);
            ASSERT_TRUE(got);
            EXPECT_EQ(got->product.name, QString("second copy"));
            EXPECT_EQ(got->product.serverConfirmedAtMs, 1);
        }
    }
}

TEST_F(WriteTest, RepeatedIdKeepsFirstPlaceWithLastContent) {
    store({product("b", "first b"), product("a", "a"), product("b", "last b")});
    const auto products = rows<ProductTable>();
    ASSERT_EQ(products.size(), 2);
    EXPECT_EQ(products[0].id, "b");
    EXPECT_EQ(products[0].name, QString("last b"));
    EXPECT_EQ(products[1].id, "a");
}

TEST_F(WriteTest, RowsAreNormalised) {
    struct Case {
        std::optional<bool> archived, deleted, carriedVisible;
        bool visible;
    } cases[] = {
        {std::nullopt, std::nullopt, false, true},
        {true, std::nullopt, true, false},
        {std::nullopt, true, true, false},
        {false, false, false, true},
    };
    for (const auto& c : cases) {
        ProductSnapshot p = product("p", "ÄPFEL Груша", "AbC-1");
        p.product.sku = "SKU-X";
        p.product.isArchived = c.archived;
        p.product.deleted = c.deleted;
        p.product.isVisible = *c.carriedVisible;
        p.product.nameLower = "stale";
        store({p});
        const auto row = rows<ProductTable>().value(0);
        EXPECT_EQ(row.isVisible, c.visible);
        EXPECT_EQ(row.nameLower, QString("äpfel груша"));
        EXPECT_EQ(row.barcodeLower, QString("abc-1"));
        EXPECT_EQ(row.skuLower, QString("sku-x"));
        EXPECT_EQ(row.baseNameLower, std::nullopt);
    }
}

TEST_F(WriteTest, StoredConfirmationSurvivesAWriteWithoutOne) {
    ProductSnapshot p = product("p");
    p.product.serverConfirmedAtMs = 111;
    store({p, product("q")});
    p.product.serverConfirmedAtMs.reset();
    ASSERT_TRUE(runTask(dao->addUpdate(p)));
    EXPECT_EQ(stored("p")->product.serverConfirmedAtMs, 111);
    p.product.serverConfirmedAtMs = 222;
    ASSERT_TRUE(runTask(dao->addUpdate(p)));
    EXPECT_EQ(stored("p")->product.serverConfirmedAtMs, 222);
    EXPECT_EQ(stored("q")->product.serverConfirmedAtMs, std::nullopt);
}

TEST_F(WriteTest, AWriteReplacesTheWholeAggregate) {
    ProductSnapshot p = product("p");
    p.barcodes = {{"p", "1", ""}};
    p.shopStocks = {stock("s1", 5)};
    p.categories = {{"p", QString("c")}};
    ProductSnapshot other = product("o");
    other.barcodes = {{"o", "2", ""}};
    store({p, other});
    ASSERT_TRUE(runTask(dao->addUpdate(product("p"))));
    const auto back = stored("p");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, normalisedSnapshot(product("p")));
    EXPECT_EQ(stored("o")->barcodes.size(), 1);  // other products untouched
}

// A write over a stored product writes only what differs (updates in place where the keys stand
// in the same order); the product reads back as the same write into an empty store leaves it,
// child rows in their order, and the search index answers as the tables.
TEST_F(WriteTest, AWriteOverAStoredProductLeavesWhatAWriteIntoAnEmptyStoreLeaves) {
    const auto base = [] {
        ProductSnapshot p = product("p", "Молоко", "460");
        p.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
        p.barcodes = {{"p", "A1", ""}, {"p", "B2", ""}};
        p.shopStocks = {stock("s1", 4, 5), stock("s2", 1, 1), stock(std::nullopt, 2, 2), stock(std::nullopt, 3, 3)};
        p.shopPrices = {price("s1", 10, 7), price("s2", 12, 8)};
        p.currencyPrices = {{"p", QString("s1"), QString("USD")}};
        p.categories = {{"p", QString("c1")}, {"p", QString("c2")}};
        p.categoryParentIds = {{"p", QString("c1"), "root"}};
        p.customFields = {{"p", QString("f1"), {}, {}, QString("red")}};
        return p;
    };
    const struct Case {
        const char* name;
        std::function<void(ProductSnapshot&)> change;
    } cases[] = {
        {"nothing changed", [](ProductSnapshot&) {}},
        {"prices and stock changed in place", [](ProductSnapshot& p) {
             p.shopPrices[1].retailPrice = 99;
             p.shopStocks[0].totalActiveMeasurementValue = 0;
             p.shopStocks[3].totalMeasurementValue = 30;  // among rows without a shop
         }},
        {"rows in another order", [](ProductSnapshot& p) {
             std::swap(p.shopPrices[0], p.shopPrices[1]);
             std::swap(p.categories[0], p.categories[1]);
         }},
        {"rows added and removed", [](ProductSnapshot& p) {
             p.barcodes = {{"p", "C3", ""}};
             p.shopStocks.removeAt(1);
             p.shopPrices.push_back(price("s3", 1, 1));
             p.categories.clear();
         }},
        {"the product's own columns", [](ProductSnapshot& p) {
             p.product.name = QStringLiteral("Кефир");
             p.product.isArchived = true;
             p.product.retailPrice = 5;
         }},
        {"a value cleared", [](ProductSnapshot& p) {
             p.shopPrices[0].supplyPrice.reset();
             p.product.barcode.reset();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductSnapshot changed = base();
        c.change(changed);
        store({product("before", "Хлеб"), base(), product("after", "Сыр")});
        ASSERT_TRUE(runTask(dao->addUpdate(changed)));
        const auto over = stored("p");
        const auto statistics = [this] {
            ProductCatalogStatisticsQuery q;
            q.stockShopIds = {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
            q.tabShopIds = q.stockShopIds;
            q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
            return onDb(*db, [q](sql::Session& s) {
                return std::pair{ProductSearchDao::statistics(s, q), ProductSearchDao::statistics(s, q, SearchPath::tables)};
            });
        };
        const auto [kept, fresh] = statistics();
        EXPECT_EQ(kept, fresh);
        for (const QString& word : {QStringLiteral("молоко"), QStringLiteral("кефир")}) {
            const auto found = onDb(*db, [word](sql::Session& s) {
                const auto indexed = ProductSearchDao::saleSearch(s, {word}, 10, 1, QStringLiteral("s1"), true, true, SearchPath::indexed);
                const auto plain = ProductSearchDao::saleSearch(s, {word}, 10, 1, QStringLiteral("s1"), true, true, SearchPath::tables);
                return indexed.first == plain.first && indexed.second == plain.second;
            });
            EXPECT_TRUE(found) << word.toStdString();
        }
        onDb(*db, [](sql::Session& s) { ProductTable::deleteAll(s); });
        ASSERT_TRUE(runTask(dao->addUpdate(changed)));
        EXPECT_EQ(over, stored("p"));
        onDb(*db, [](sql::Session& s) { ProductTable::deleteAll(s); });
    }
    // The characteristic values are read in the order of their rows across products: those of a
    // product written again follow those of the products not written, as a replacing write
    // leaves them, even when they are the same.
    ProductSnapshot other = product("other");
    other.customFields = {{"other", QString("f1"), {}, {}, QString("blue")}};
    store({base(), other});
    ASSERT_TRUE(runTask(dao->addUpdate(base())));
    const auto order = rows<ProductCustomFieldTable>();
    ASSERT_EQ(order.size(), 2);
    EXPECT_EQ(order[0].productId, QString("other"));
}

TEST_F(WriteTest, EmptyListsAnswerTrueAndAFailureIsLoggedAsFalse) {
    EXPECT_TRUE(runTask(dao->importAll({})));
    EXPECT_TRUE(runTask(dao->addBulk({})));
    LogCapture log;
    const ProductSnapshot good = product("p", "x");
    onDb(*db, [](sql::Session& s) { s.exec("CREATE TRIGGER fail_products BEFORE INSERT ON products WHEN NEW.id = 'boom' BEGIN SELECT RAISE(ABORT, 'no'); END;"); });
    EXPECT_FALSE(runTask(dao->importAll({good, product("boom")})));
    EXPECT_FALSE(runTask(dao->addUpdate(product("boom"))));
    EXPECT_FALSE(runTask(dao->addBulk({good, product("boom")})));
    EXPECT_TRUE(rows<ProductTable>().isEmpty());  // each rolled back whole
    EXPECT_EQ(log.count("ERROR", "import product error"), 1);
    EXPECT_EQ(log.count("ERROR", "add update product error"), 1);
    EXPECT_EQ(log.count("ERROR", "add product error"), 1);
}

}  // namespace
}  // namespace tovix::test
