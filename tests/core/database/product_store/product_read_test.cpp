/*
 * Checks how products come back from the store: read whole by id, counted, thinned out by a list
 * of ids to keep, and followed through change streams. The tests write through the fixture's store
 * helper or by raw SQL on the database, then read through the same data access object. Single
 * reads and writes are awaited one by one; stream values arrive while events are pumped, so those
 * tests wait for a number of values before they index into the list.
 */
#include "product_store_fixture.h"

#include "support/log_capture.h"

namespace tovix::test {
namespace {

using ReadTest = ProductStoreTest;

TEST_F(ReadTest, SnapshotsComeBackWithTheirOwnChildrenInInsertionOrder) {
    ProductSnapshot kit = product("kit");
    kit.setProducts = {{"kit", QString("part")}};
    // Z stands before A here and s2 before s1 below, so a read that sorted the children by value
    // would turn both pairs round and fail.
    kit.barcodes = {{"kit", "Z", ""}, {"kit", "A", ""}};
    ProductSnapshot part = product("part");  // a component does not get its kit's rows
    part.shopStocks = {stock("s2", 1), stock("s1", 2)};
    store({kit, part});

    // The request shapes the answer: kit was stored first but part is asked first, the unknown id
    // is skipped, and the id asked twice is answered twice.
    const auto both = runTask(dao->getAll({"part", "missing", "kit", "part"}));
    EXPECT_EQ(idsOf(both), (QStringList{"part", "kit", "part"}));
    EXPECT_TRUE(both[0].setProducts.isEmpty());
    EXPECT_EQ(both[0].shopStocks[0].shopId, QString("s2"));
    EXPECT_EQ(both[1].additionalBarcodes(), (QStringList{"Z", "A"}));
    EXPECT_EQ(both[1].setProducts.size(), 1);
    EXPECT_TRUE(runTask(dao->getAll({})).isEmpty());
    EXPECT_EQ(runTask(dao->find("missing")), std::nullopt);
    EXPECT_EQ(runTask(dao->get("missing")), std::nullopt);
}

TEST_F(ReadTest, HydrateSpansChunksOfFiveHundred) {
    QList<ProductSnapshot> many;
    QStringList ids;
    for (int i = 0; i < 1203; ++i) {
        ProductSnapshot p = product(QString::number(i));
        p.barcodes = {{"", QStringLiteral("b%1").arg(i), ""}};
        many.push_back(p);
        // The ids are asked in the reverse of the stored order, 1202 down to 0. With chunks of 500
        // that is two full ones and one of 203, so the first and the last product come from
        // different chunks.
        ids.push_front(p.product.id);
    }
    store(many);
    const auto back = runTask(dao->getAll(ids));
    ASSERT_EQ(back.size(), 1203);
    EXPECT_EQ(back.front().product.id, "1202");
    EXPECT_EQ(back.front().additionalBarcodes(), (QStringList{"b1202"}));
    EXPECT_EQ(back.back().additionalBarcodes(), (QStringList{"b0"}));
    EXPECT_EQ(runTask(dao->count()), 1203);
}

TEST_F(ReadTest, GetLogsAFailureAndAnswersNone) {
    LogCapture log;
    onDb(*db, [](sql::Session& s) { s.exec("DROP TABLE product_attributes"); });
    EXPECT_EQ(runTask(dao->get("p")), std::nullopt);  // no row: nothing to hydrate yet
    onDb(*db, [](sql::Session& s) { s.exec("INSERT INTO products (id) VALUES ('p')"); });
    // Now the row exists, so reading its children meets the dropped table: get turns the error
    // into one log entry and no value, while find lets it out.
    EXPECT_EQ(runTask(dao->get("p")), std::nullopt);
    EXPECT_EQ(log.count("ERROR", "get product error"), 1);
    EXPECT_THROW(runTask(dao->find("p")), std::exception);
}

TEST_F(ReadTest, ClearExceptKeepsTheGivenIds) {
    store({product("a"), product("b"), product("c")});
    runTask(dao->clearExcept({"a", "c", "zz"}));
    EXPECT_EQ(runTask(dao->getIds()), (QSet<QString>{"a", "c"}));
    runTask(dao->clearExcept({"a", "c"}));
    EXPECT_EQ(runTask(dao->count()), 2);
    // An empty list keeps nothing, so it empties the store.
    runTask(dao->clearExcept({}));
    EXPECT_EQ(runTask(dao->count()), 0);
}

TEST_F(ReadTest, WatchEmitsOncePerChangeAndDropsRepeats) {
    QList<std::optional<ProductSnapshot>> seen;
    auto sub = dao->watch("p").listen([&](const std::optional<ProductSnapshot>& v) { seen.push_back(v); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], std::nullopt);

    store({product("p", "one")});
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1]->product.name, QString("one"));
    store({product("p", "one")});  // same content: no new value
    store({product("other")});
    ProductSnapshot changed = product("p", "one");
    changed.shopStocks = {stock("s", 3)};
    store({changed});
    // Were the repeat emitted, it would stand at index 2, without stock, and the stock check below
    // would fail.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2]->shopStocks.size(), 1);
    runTask(dao->deleteById("p"));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen[3], std::nullopt);
    pumpEvents(50ms);
    EXPECT_EQ(seen.size(), 4);
}

TEST_F(ReadTest, ChangeStreamsNameTheWrittenTablesOncePerCommit) {
    QList<QSet<QString>> changes;
    QList<QSet<QString>> catalog;
    auto a = dao->watchChanges().listen([&](const QSet<QString>& t) { changes.push_back(t); });
    auto b = search->watchCatalogChanges().listen([&](const QSet<QString>& t) { catalog.push_back(t); });
    store({product("p"), product("q")});
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 1 && catalog.size() == 1; }));
    EXPECT_TRUE(changes[0].contains("products") && changes[0].contains("product_shop_stocks"));
    EXPECT_TRUE(catalog[0].contains("product_supplier_stocks"));

    // A delete reaches the children through their cascade.
    runTask(dao->deleteById("p"));
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2 && catalog.size() == 2; }));
    EXPECT_TRUE(changes[1].contains("product_barcodes"));
    EXPECT_TRUE(catalog[1].contains("product_attributes"));

    // A table behind no catalogue row fires neither.
    onDb(*db, [](sql::Session& s) { s.transaction([](sql::Session& tx) { tx.noteWrite("customers"); }); });
    pumpEvents(50ms);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(catalog.size(), 2);
}

}  // namespace
}  // namespace tovix::test
