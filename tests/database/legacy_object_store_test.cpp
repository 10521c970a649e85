// The store engine on real files in a temporary folder.

#include "database/legacy_support_copy.h"
#include "database/legacy_collections.h"
#include "database/company_payment_type/isar_company_payment_type.h"
#include "database/user/isar_user.h"
#include "database/legacy_collection.h"
#include "database/order/isar_order.h"
#include "legacy_fixtures.h"
#include "coro_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace tovix::legacy {
namespace store_v1 {

// A collection as an earlier build declared it.
struct Gadget {
    std::optional<QString> id;
    std::optional<QString> sku;
    std::optional<double> price;
    // The record id is the hash of the text id. An object without an id hashes as the empty text,
    // so two such objects would share one record id and the later put would replace the earlier.
    qint64 isarId() const { return fastHash(id.value_or(QString())); }
    bool operator==(const Gadget&) const = default;
};
// This order is not the order of the offset table: the layout test finds the slots sorted by name,
// so id is 0, price 1 and sku 2, with the static size behind them.
TOVIX_VALUE(Gadget, id, sku, price)
TOVIX_LEGACY_COLLECTION(Gadget, 2865443294330157530,
                        LegacyIndexSchema{"sku", true, false, {LegacyIndexProperty{"sku", IndexType::Hash, true}}})

}  // namespace store_v1

namespace store_v2 {

// The same collection one property later; the new name sorts first, so every old id moves.
struct Gadget {
    std::optional<QString> id;
    std::optional<QString> sku;
    std::optional<double> price;
    // Sorting ahead of id, this property takes place 0 in the offset table and moves id from 0 to
    // 1, price from 1 to 2 and sku from 2 to 3.
    std::optional<QList<QString>> aliases;
    qint64 isarId() const { return fastHash(id.value_or(QString())); }
    bool operator==(const Gadget&) const = default;
};
// The collection number below equals that of store_v1. A store written with one declaration
// therefore finds the same collection when opened with the other, which the layout test depends
// on.
TOVIX_VALUE(Gadget, id, sku, price, aliases)
TOVIX_LEGACY_COLLECTION(Gadget, 2865443294330157530,
                        LegacyIndexSchema{"sku", true, false, {LegacyIndexProperty{"sku", IndexType::Hash, true}}})

}  // namespace store_v2

namespace store_replace {

// A unique index that replaces the object already holding the value.
struct Widget {
    std::optional<QString> id;
    std::optional<QString> unit;
    qint64 isarId() const { return fastHash(id.value_or(QString())); }
    bool operator==(const Widget&) const = default;
};
// Unlike the SKU index, this one is of the Value kind and ignores case, so "kg" and "KG" count as
// the same value. The second true makes a clash replace the holder instead of failing the put.
TOVIX_VALUE(Widget, id, unit)
TOVIX_LEGACY_COLLECTION(Widget, -9010514747698676556,
                        LegacyIndexSchema{"unit", true, true, {LegacyIndexProperty{"unit", IndexType::Value, false}}})

}  // namespace store_replace

namespace {

// Fixture for store tests. GoogleTest builds a new one for each test, so no test sees the files of
// another.
class LegacyObjectStoreTest : public ::testing::Test {
protected:
    // Stores are local to the test bodies and go before this member does, so their files are
    // closed by the time the folder is removed.
    QTemporaryDir dir;
    // The name is left at its default. Tests that plant or damage a file build its path with
    // "tovix_db" and work only while that is the default name.
    LegacyStoreOptions options() const { return {.directory = dir.path()}; }
    // The result can be null: a file that is not one of our stores gives no store, while a damaged
    // store of ours throws LegacyStoreError. Hence the ASSERT_TRUE in tests that expect a store
    // where another file might be in the way.
    std::unique_ptr<LegacyObjectStore> openWith(std::vector<const LegacySchema*> collections) const {
        return LegacyObjectStore::open(options(), collections);
    }
    // Two collections in one file: orders for paging and filters, gadgets for the unique index.
    std::unique_ptr<LegacyObjectStore> openOrders() const {
        return openWith({&schemaOf<IsarOrder>(), &schemaOf<store_v1::Gadget>()});
    }
    // Sets just the id and the company; the other properties keep their defaults, so filter tests
    // can rely on a null status or error type unless they set one.
    static IsarOrder order(const QString& id, std::optional<QString> company = std::nullopt) {
        IsarOrder o;
        o.id = id;
        o.companyId = std::move(company);
        return o;
    }
    // Keeps the order of the list, so paging tests can compare positions. An order without an id
    // shows as "-" instead of dropping out and shifting the rest.
    static QStringList idsOf(const QList<IsarOrder>& orders) {
        QStringList out;
        for (const IsarOrder& o : orders) out << o.id.value_or("-");
        return out;
    }
};

// Record ids are hashes, so the stored order has nothing to do with the order of insertion or the
// number in the text id.
TEST_F(LegacyObjectStoreTest, PagesInSignedIdOrderAndGetsByIds) {
    auto store = openOrders();
    ASSERT_TRUE(store);
    auto orders = isarOrders(*store);
    QList<IsarOrder> batch;
    for (int i = 0; i < 20; ++i) batch << order(QString("o%1").arg(i));
    orders.putAll(batch);
    EXPECT_EQ(orders.count(), 20);

    // The expected order is worked out here from isarId alone, independently of the store.
    QList<IsarOrder> sorted = batch;
    std::sort(sorted.begin(), sorted.end(), [](const IsarOrder& a, const IsarOrder& b) { return a.isarId() < b.isarId(); });
    // Without a negative id in the sample, signed and unsigned order would agree and the
    // comparisons below could not tell them apart.
    ASSERT_LT(sorted.front().isarId(), 0);  // negative ids come first
    EXPECT_EQ(idsOf(orders.all()), idsOf(sorted));
    // Arguments are offset and limit: 5, 4 gives places 5 to 8. At offset 18 of 20 a limit of 10
    // yields the last two, and an offset past the end gives an empty page, not an error.
    EXPECT_EQ(idsOf(orders.page(5, 4)), idsOf(sorted.mid(5, 4)));
    EXPECT_EQ(idsOf(orders.page(18, 10)), idsOf(sorted.mid(18)));
    EXPECT_TRUE(orders.page(25, 5).isEmpty());

    // The answer keeps the length and order of the request: an unknown id leaves an empty optional
    // in its place, so results can be matched to ids by position.
    const auto got = orders.getAll({fastHash("o3"), fastHash("missing"), fastHash("o7")});
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0]->id, QString("o3"));
    EXPECT_EQ(got[1], std::nullopt);
    EXPECT_EQ(got[2]->id, QString("o7"));

    // A put of a stored id replaces it; deletes count only what was there.
    IsarOrder changed = order("o3", "c9");
    orders.put(changed);
    EXPECT_EQ(orders.count(), 20);
    EXPECT_EQ(orders.get(fastHash("o3")), changed);
    EXPECT_EQ(orders.deleteAll({fastHash("o3"), fastHash("missing")}), 1);
    EXPECT_EQ(orders.count(), 19);
    orders.clear();
    EXPECT_EQ(orders.count(), 0);
}

TEST_F(LegacyObjectStoreTest, ABatchStoresEachRecordAtItsUsedLength) {
    auto store = openOrders();
    auto orders = isarOrders(*store);
    // Different seeds give different text ids, since each filled text ends in a number counted up
    // from the seed. The two orders are thus separate records.
    const QList<IsarOrder> batch{test::filledLegacy<IsarOrder>(1), test::filledLegacy<IsarOrder>(2)};
    orders.putAll(batch);
    const OffsetsMap& map = store->offsetsMap();
    // A limit of -1 means no limit. Records arrive in id order, not batch order, so the source is
    // looked up by id.
    store->forEach(schemaOf<IsarOrder>(), 0, -1, [&](std::int64_t id, std::span<const std::uint8_t> bytes) {
        const IsarOrder& source = batch[0].isarId() == id ? batch[0] : batch[1];
        // Encoding the order by itself gives the exact length expected. A record stored with
        // slack, or with bytes of its neighbour in the batch, would differ from it.
        const QByteArray alone = encodeRecord(source, map.of(schemaOf<IsarOrder>()), map);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), alone);
    });
    EXPECT_EQ(orders.all().size(), 2);
    for (const IsarOrder& o : batch) EXPECT_EQ(orders.get(o.isarId()), o);
}

// A page read into a kept list: the objects of the page before are read over, and the list
// ends as the page read afresh, whatever its objects held and however many it had.
TEST_F(LegacyObjectStoreTest, PagesReadIntoAKeptListEqualFreshPages) {
    auto store = openOrders();
    auto orders = isarOrders(*store);
    QList<IsarOrder> batch;
    for (int i = 0; i < 23; ++i) {
        // Full orders, bare ones and orders with the lists emptied, so each object meets others.
        IsarOrder o = i % 3 == 0 ? order(QString("bare-%1").arg(i)) : test::filledLegacy<IsarOrder>(i);
        // A filled order has its orderDetail set, so reaching through the optional is sound here.
        // The list becomes empty, not null, which is a different case for the reader.
        if (i % 3 == 2) o.orderDetail->orderItems = QList<OrderItem>{};
        o.id = QString("o%1").arg(i);
        batch << o;
    }
    orders.putAll(batch);

    // Declared outside the loop on purpose: what one page leaves in it is the input of the next
    // read.
    QList<IsarOrder> kept;
    const struct {
        // The steps cover a page of equal size, growth from 5 to 9, a short last page (offset 19
        // of 23 gives 4), a shrink to 3, an empty page past the end, the whole collection read
        // into an empty list, and a shrink from 23 to 7.
        std::int64_t offset, limit;
    } pages[] = {{0, 5}, {5, 5}, {10, 9}, {19, 9}, {2, 3}, {30, 4}, {0, -1}, {3, 7}};
    for (const auto& p : pages) {
        SCOPED_TRACE(testing::Message() << p.offset << "+" << p.limit);
        orders.pageInto(kept, p.offset, p.limit);
        const QList<IsarOrder> fresh = orders.page(p.offset, p.limit);
        ASSERT_EQ(kept.size(), fresh.size());
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ(kept[i], fresh[i]);
            // Object equality treats a null text as an empty one, so the texts are compared again
            // together with their null flag.
            EXPECT_EQ(test::textsOf(kept[i]), test::textsOf(fresh[i]));
        }
        // What the caller does with the objects between pages changes nothing of the next page.
        for (IsarOrder& o : kept) {
            // The long text gives the next read a buffer with room to spare; if the old length
            // were kept, leftovers of it would show up in the next comparison.
            o.companyId = QString("changed by the caller, long enough to be rewritten in place");
            // Bare orders have no detail, hence the check. Two default items make the next read
            // meet a list whose length and contents differ from the record's.
            if (o.orderDetail) o.orderDetail->orderItems = QList<OrderItem>{OrderItem{}, OrderItem{}};
        }
    }

    // A copy the caller keeps is not read over.
    orders.pageInto(kept, 0, 4);
    // Copying a QList shares its storage until one side is changed, so the next read must detach
    // from this copy before it writes over the old objects.
    const QList<IsarOrder> copy = kept;
    // Read before the list is reused, so the copy is compared with objects that never were in the
    // kept list.
    const QList<IsarOrder> firstPage = orders.page(0, 4);
    orders.pageInto(kept, 4, 4);
    EXPECT_EQ(copy, firstPage);
    EXPECT_EQ(kept, orders.page(4, 4));

    // A damaged record fails the page, naming the collection, and leaves the list empty.
    QByteArray bytes = encodeRecord(order("damaged", "xx"), store->offsets(schemaOf<IsarOrder>()), store->offsetsMap());
    // The replacement has the same length, so the offsets in the record stay right and only the
    // text is broken: C3 opens a two-byte UTF-8 sequence and 28 cannot continue it.
    bytes.replace("xx", "\xC3\x28");
    // One record that starts at 0 and takes up the whole buffer.
    const LegacyObjectStore::PutRecord record{fastHash("damaged"), 0, std::size_t(bytes.size())};
    // This overload of putAll takes encoded bytes, so the broken text gets into the store without
    // passing through the encoder.
    store->putAll(schemaOf<IsarOrder>(), byteView(bytes), std::span(&record, 1));
    try {
        orders.pageInto(kept, 0, -1);
        ADD_FAILURE();
    } catch (const LegacyFormatError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("IsarOrder: ")) << e.what();
    }
    // The list held four orders from the page before; a failed read must leave neither those nor a
    // half-read page.
    EXPECT_TRUE(kept.isEmpty());
    orders.remove(fastHash("damaged"));
    // After the failure the same list object can be used again, and with the damaged record gone
    // the read succeeds.
    orders.pageInto(kept, 0, -1);
    EXPECT_EQ(kept, orders.all());
}

// Orders whose lines repeat products, sellers and customers, read in pages, fresh and into the
// list of the page before, whatever the caller did to the objects it was handed: each page ends
// as the orders that were put.
TEST_F(LegacyObjectStoreTest, PagesOfRepeatedLinesGiveTheOrdersPut) {
    auto store = openOrders();
    auto orders = isarOrders(*store);
    QList<IsarOrder> put;
    for (int i = 0; i < 12; ++i) {
        // Just three seeds for twelve orders, so orders 0, 3, 6 and 9 start out with equal nested
        // content, the customer included.
        IsarOrder o = test::filledLegacy<IsarOrder>(i % 3);
        o.id = QString("o%1").arg(i);
        OrderItem line;
        line.id = QString("line-%1").arg(i);
        line.product = Product{};
        // Two product ids in total, and the same line is put two or three times into one order, so
        // repeats occur both within an order and across orders.
        line.product->id = QString("product-%1").arg(i % 2);
        line.product->shopPrices = QList<ShopPrice>{ShopPrice{}};
        line.sellers = QList<Sellers>{Sellers{QString("s"), QString("seller"), Seller{}}};
        // Orders 0, 4 and 8 end with an empty line, so a read over a full line must clear it.
        o.orderDetail->orderItems = QList<OrderItem>{line, line, i % 4 == 0 ? OrderItem{} : line};
        // Order 5 has no list at all, as opposed to an empty one; the caller's loop below has to
        // check for that.
        if (i == 5) o.orderDetail->orderItems.reset();
        put << o;
    }
    orders.putAll(put);
    std::sort(put.begin(), put.end(), [](const IsarOrder& a, const IsarOrder& b) { return a.isarId() < b.isarId(); });

    QList<IsarOrder> kept;
    // Three pages forward, then back to the start, then a page that straddles two earlier ones.
    // With twelve orders each offset here yields a full page of four.
    for (const int at : {0, 4, 8, 0, 6}) {
        SCOPED_TRACE(at);
        orders.pageInto(kept, at, 4);
        const QList<IsarOrder> fresh = orders.page(at, 4);
        ASSERT_EQ(kept.size(), std::min<qsizetype>(4, put.size() - at));
        for (qsizetype i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i], put[at + i]);
            EXPECT_EQ(fresh[i], put[at + i]);
        }
        // The edits hit the repeated parts. If a read handed out a customer, product or seller
        // list that it still uses for later objects, the next page would show the changes.
        for (IsarOrder& o : kept) {
            if (!o.orderDetail) continue;
            if (o.orderDetail->customer) o.orderDetail->customer->name.reset();
            if (!o.orderDetail->orderItems) continue;
            for (OrderItem& line : *o.orderDetail->orderItems) {
                if (line.product) line.product->id = QString("changed by the caller");
                if (line.sellers) line.sellers->clear();
            }
        }
    }
}

// The four orders differ in letter case, in null against empty error type, and in having a company
// or not; d has neither a company nor a sync status.
TEST_F(LegacyObjectStoreTest, OrderFilters) {
    auto store = openOrders();
    auto orders = isarOrders(*store);
    IsarOrder a = order("a", "c1");
    a.syncStatus = "PROCESS";
    IsarOrder b = order("b", "c1");
    b.syncStatus = "FAIL";
    b.errorType = "";
    IsarOrder c = order("c", "c2");
    c.syncStatus = "process";
    c.errorType = "network";
    IsarOrder d = order("d");
    d.editStatus = "FAIL";
    orders.putAll({a, b, c, d});
    namespace F = IsarOrderQueryFilter;
    // Matches come back in hash order, so the ids are sorted to give a stable text to compare. No
    // match gives the empty text.
    auto ids = [&](const LegacyFilter& f) {
        QStringList out = idsOf(orders.find(f));
        out.sort();
        return out.join(',');
    };
    // Equality minds case by default: c, stored as "process", stays out.
    EXPECT_EQ(ids(F::syncStatusEqualTo("PROCESS")), "a");
    EXPECT_EQ(ids(F::companyIdEqualTo("c1") && (F::syncStatusEqualTo("PROCESS") || F::syncStatusEqualTo("FAIL"))), "a,b");
    // Empty and null are separate values: b has an empty error type, a and d have none, and
    // neither filter picks up the other kind.
    EXPECT_EQ(ids(F::errorTypeEqualTo("")), "b");
    EXPECT_EQ(ids(F::errorTypeIsNull()), "a,d");
    EXPECT_EQ(ids(F::errorTypeIsNull() || F::errorTypeEqualTo("")), "a,b,d");
    // Order d has no company and still passes the negation. Null counts as not equal here, unlike
    // a plain SQL comparison, where NOT of an unknown result would drop the row.
    EXPECT_EQ(ids(!F::companyIdEqualTo("c1")), "c,d");
    EXPECT_EQ(ids(LegacyFilter::anyOf("syncStatus", {"FAIL", "process"})), "b,c");
    // An empty list of alternatives matches nothing, while allOf with no parts, used at the end of
    // this test, matches everything.
    EXPECT_EQ(ids(LegacyFilter::anyOf("syncStatus", {})), "");
    EXPECT_EQ(ids(LegacyFilter::equalTo("syncStatus", "PROCESS", false)), "a,c");
    // Equalities ored on one text are read once; a case-insensitive one or another text among
    // them still counts as its own part.
    EXPECT_EQ(ids(F::syncStatusEqualTo("FAIL") || LegacyFilter::equalTo("syncStatus", "PROCESS", false)), "a,b,c");
    EXPECT_EQ(ids(F::syncStatusEqualTo("FAIL") || F::editStatusEqualTo("FAIL")), "b,d");
    // The group keeps the or together before the and applies: d is the one order with a failed
    // edit, none has a failed delete, and d has no error type.
    EXPECT_EQ(ids(LegacyFilter::group(F::editStatusEqualTo("FAIL") || F::deleteStatusEqualTo("FAIL")) && F::errorTypeIsNull()), "d");
    EXPECT_EQ(orders.count(F::companyIdEqualTo("c1")), 2);
    // Offset and limit count matches, not stored orders: c1 has two, so skipping one leaves one.
    EXPECT_EQ(orders.find(F::companyIdEqualTo("c1"), 1, 5).size(), 1);
    // A text comparison on this property is refused with an exception instead of quietly finding
    // nothing.
    EXPECT_THROW(orders.find(LegacyFilter::equalTo("eposLogQty", "1")), LegacyStoreError);
    EXPECT_EQ(orders.deleteWhere(F::companyIdEqualTo("c1")), 2);
    EXPECT_EQ(ids(LegacyFilter::allOf({})), "c,d");
}

TEST_F(LegacyObjectStoreTest, AUniqueIndexRefusesAPutThatWouldBreakIt) {
    auto store = openOrders();
    LegacyCollection<store_v1::Gadget> gadgets(*store);
    // g3 and g4 both lack a SKU and are both accepted: a null value does not clash in the unique
    // index.
    gadgets.putAll({{"g1", "SKU-1", 1.0}, {"g2", "SKU-2", 2.0}, {"g3", std::nullopt, 3.0}, {"g4", std::nullopt, 4.0}});
    // A second object with a stored SKU: refused, and the batch it came in is not stored.
    EXPECT_THROW(gadgets.putAll({{"g5", "SKU-5", 5.0}, {"g6", "SKU-1", 6.0}}), LegacyStoreError);
    EXPECT_EQ(gadgets.count(), 4);
    // g5 breaks no rule itself, yet it came before the refused g6 in the same batch and has to be
    // undone with it.
    EXPECT_EQ(gadgets.get(fastHash("g5")), std::nullopt);
    // The object itself may keep or change its value; a freed value can be taken.
    gadgets.put({"g1", "SKU-1", 1.5});
    // Moving g2 to SKU-9 must also take its old entry out of the index, or the put of g7 with
    // SKU-2 would be refused.
    gadgets.put({"g2", "SKU-9", 2.0});
    gadgets.put({"g7", "SKU-2", 7.0});
    EXPECT_EQ(gadgets.count(), 5);
    // A removal frees the value as well: g8 takes SKU-2 right after.
    gadgets.remove(fastHash("g7"));
    gadgets.put({"g8", "SKU-2", 8.0});
    // Values are case-sensitive here.
    gadgets.put({"g9", "sku-1", 9.0});
    // What is left is g1, g2, g3, g4, g8 and g9.
    EXPECT_EQ(gadgets.count(), 6);
}

TEST_F(LegacyObjectStoreTest, AReplacingUniqueIndexDropsTheOlderHolder) {
    auto store = openWith({&schemaOf<store_replace::Widget>()});
    LegacyCollection<store_replace::Widget> widgets(*store);
    widgets.putAll({{"w1", "kg"}, {"w2", "pcs"}});
    widgets.put({"w3", "KG"});  // the index ignores case
    EXPECT_EQ(widgets.get(fastHash("w1")), std::nullopt);
    // w2 and w3 remain: the new holder came in and the old one went, so the count is unchanged.
    EXPECT_EQ(widgets.count(), 2);
}

TEST_F(LegacyObjectStoreTest, AFailedTransactionLeavesNothingBehind) {
    auto store = openOrders();
    auto orders = isarOrders(*store);
    orders.put(order("kept"));
    // The block both adds and deletes before it throws, so the rollback has to undo a put and
    // bring back a deleted order. The exception reaches the caller with its own type.
    EXPECT_THROW(store->writeTxn([&] {
        orders.put(order("lost"));
        orders.deleteAll({fastHash("kept")});
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(idsOf(orders.all()), QStringList{"kept"});

    // A failing inner block undoes its own part while the outer one goes on.
    store->writeTxn([&] {
        orders.put(order("outer"));
        try {
            // A nested writeTxn does not commit by itself. The exception is caught inside the
            // outer block, which therefore ends normally and commits "outer" without "inner".
            store->writeTxn([&] {
                orders.put(order("inner"));
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
    });
    QStringList all = idsOf(orders.all());
    all.sort();
    EXPECT_EQ(all, (QStringList{"kept", "outer"}));
}

TEST_F(LegacyObjectStoreTest, TheLayoutIsKeptAcrossASchemaWithOneMoreProperty) {
    // Kept outside the blocks because each store is closed at the end of its block, before the
    // next declaration opens the same file.
    OffsetsTable before;
    {
        auto store = openWith({&schemaOf<store_v1::Gadget>()});
        LegacyCollection<store_v1::Gadget>(*store).put({"g1", "S1", 1.25});
        before = store->offsets(schemaOf<store_v1::Gadget>());
    }
    {
        auto store = openWith({&schemaOf<store_v2::Gadget>()});
        const OffsetsTable& after = store->offsets(schemaOf<store_v2::Gadget>());
        // Old properties keep their slots under their new ids; the new one goes past them.
        EXPECT_EQ(after[1], before[0]);  // id
        EXPECT_EQ(after[2], before[1]);  // price
        EXPECT_EQ(after[3], before[2]);  // sku
        // The last entry of the table is the static size, so the new property begins exactly where
        // the old records ended.
        EXPECT_EQ(after[0], before.back());
        // The list slot is three bytes wide: with an old static size of N, aliases sits at N and
        // the new size is N + 3.
        EXPECT_EQ(after.back(), before.back() + 3);
        LegacyCollection<store_v2::Gadget> gadgets(*store);
        // This record was written before the slot existed and is shorter than the new static size.
        // The property beyond its end reads as null.
        EXPECT_EQ(gadgets.get(fastHash("g1")), (store_v2::Gadget{"g1", "S1", 1.25, std::nullopt}));
        gadgets.put({"g2", "S2", 2.5, QList<QString>{"x"}});
        // The unique index still holds the old object's value.
        EXPECT_THROW(gadgets.put({"g3", "S1", 3.0, std::nullopt}), LegacyStoreError);
    }
    {
        // Opened again by the older declaration: the newer records still read.
        auto store = openWith({&schemaOf<store_v1::Gadget>()});
        // The static size never shrinks: the slot of the property it does not know stays taken.
        OffsetsTable expected = before;
        // Built from the first table, not from the second store: the slots of id, price and sku
        // are expected unchanged, with just the size grown.
        expected.back() += 3;
        EXPECT_EQ(store->offsets(schemaOf<store_v1::Gadget>()), expected);
        // g2 was written with aliases. The older declaration reads its own properties at the same
        // slots and passes over the one it does not know.
        EXPECT_EQ(LegacyCollection<store_v1::Gadget>(*store).get(fastHash("g2")), (store_v1::Gadget{"g2", "S2", 2.5}));
    }
}

TEST_F(LegacyObjectStoreTest, AFileOfAnotherEngineIsLeftAloneAndOpensAsNoStore) {
    const QString path = LegacyObjectStore::filePath(dir.path(), "tovix_db");
    // 20 bytes repeated 300 times make 6000 bytes that do not begin with the SQLite header.
    const QByteArray foreign = QByteArray("\x01\x02not a store of ours", 20).repeated(300);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    EXPECT_EQ(openOrders(), nullptr);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), foreign);
    f.close();

    // A SQLite file of some other program: also not ours.
    QFile::remove(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // SQLite writes nothing to a new file until the first change, so without this table the file
    // would be empty and not yet a database.
    sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const qint64 size = QFileInfo(path).size();
    EXPECT_EQ(openOrders(), nullptr);
    EXPECT_EQ(QFileInfo(path).size(), size);
}

// Another program's SQLite file under our name, its last writes still in its write-ahead log:
// telling whose file it is must neither merge that log into the file nor remove it.
TEST_F(LegacyObjectStoreTest, AnotherProgramsFileWithAnUnmergedLogIsLeftAsItWas) {
    const QString path = LegacyObjectStore::filePath(dir.path(), "tovix_db");
    const QString wal = path + QStringLiteral("-wal");
    // An unreadable or absent file gives empty bytes. The check that the log is not empty thus
    // also proves it exists, and a removed log fails the later comparison.
    const auto bytesOf = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Once with the application id left at its default of 0 and once with a foreign one, as either
    // may turn up in a file that is not ours.
    for (const char* identity : {"", "PRAGMA application_id = 1234;"}) {
        SCOPED_TRACE(identity);
        // Clears what the round before left; an old log or shared memory file must not be paired
        // with the new database.
        for (const QString& file : {path, wal, path + QStringLiteral("-shm")}) QFile::remove(file);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // Turning off automatic checkpoints keeps the table and its row in the log while the
        // connection is open.
        const std::string setUp = std::string(identity) +
                                  "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE notes (x);"
                                  "INSERT INTO notes VALUES ('only in the log');";
        ASSERT_EQ(sqlite3_exec(db, setUp.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        // Closing the last connection normally merges the log into the file and deletes it. This
        // setting prevents that, so the test starts with an unmerged log.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        const QByteArray fileBefore = bytesOf(path);
        const QByteArray walBefore = bytesOf(wal);
        ASSERT_FALSE(walBefore.isEmpty()) << "the other program's log holds its writes";

        EXPECT_EQ(openOrders(), nullptr);
        EXPECT_EQ(bytesOf(path), fileBefore) << "the file was written";
        EXPECT_EQ(bytesOf(wal), walBefore) << "the log was merged or removed";

        // The other program still finds its row.
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT x FROM notes", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "only in the log");
        // The statement must be finalized first; sqlite3_close refuses to close a connection that
        // still has one.
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}

TEST_F(LegacyObjectStoreTest, ADamagedStoreOfOursFailsTheOpen) {
    {
        auto store = openOrders();
        isarOrders(*store).put(order("x"));
    }
    const QString path = LegacyObjectStore::filePath(dir.path(), "tovix_db");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The first 100 bytes are the SQLite file header and stay intact, so the file is still
    // recognised as ours. Bytes 100 to 3099 are overwritten, and the open must throw instead of
    // returning null.
    f.seek(100);
    f.write(QByteArray(3000, '\x5A'));
    f.close();
    EXPECT_THROW(openOrders(), LegacyStoreError);
}

TEST_F(LegacyObjectStoreTest, ARecordPastTheLayoutLimitsFailsThePutAndKeepsTheStoredOne) {
    auto store = openOrders();
    auto orders = isarOrders(*store);
    const IsarOrder kept = order("big", "c1");
    orders.put(kept);
    IsarOrder big = order("big", "c2");
    // U+4E00 takes three bytes in UTF-8, so the text has 5592406 * 3 = 16777218 bytes, just over
    // 2^24 = 16777216. One character fewer would be 16777215.
    big.syncError = QString(5592406, QChar(0x4E00));
    // "other" would fit, but it shares the batch with the oversized order, so neither is stored
    // and the older "big" with company c1 stays.
    EXPECT_THROW(orders.putAll({order("other"), big}), LegacyLimitError);
    EXPECT_EQ(orders.all(), QList<IsarOrder>{kept});
}

TEST_F(LegacyObjectStoreTest, WorkRunsOnTheStoresOwnThread) {
    auto store = openOrders();
    // The tasks capture this plain pointer, so the store has to outlive them; runTask hands back
    // the result before the test moves on.
    LegacyObjectStore* s = store.get();
    isarOrders(*s).put(order("t1"));
    const auto [ids, thread] = ::tovix::test::runTask(s->run([s] {
        return std::pair(isarOrders(*s).all().size(), QThread::currentThread());
    }));
    EXPECT_EQ(ids, 1);
    EXPECT_NE(thread, QThread::currentThread());
    // An exception thrown on the store's thread travels back through the task and comes out in the
    // caller.
    EXPECT_THROW(::tovix::test::runTask(s->run([s] { return isarOrders(*s).find(LegacyFilter::equalTo("nope", "")).size(); })),
                 LegacyStoreError);
}

TEST_F(LegacyObjectStoreTest, ACopyOfTheWholeStoreOpensWithTheSameObjects) {
    auto store = openOrders();
    isarOrders(*store).putAll({test::filledLegacy<IsarOrder>(1), order("plain")});
    QTemporaryDir other;
    const QString copy = LegacyObjectStore::filePath(other.path(), "tovix_db");
    // The source store is still open and in use while it is copied.
    store->copyTo(copy);
    // Opened without a name, so the copy has to lie under the default name, as the path above
    // does.
    auto copied = LegacyObjectStore::open({.directory = other.path()}, {&schemaOf<IsarOrder>(), &schemaOf<store_v1::Gadget>()});
    ASSERT_TRUE(copied);
    EXPECT_EQ(isarOrders(*copied).all(), isarOrders(*store).all());
}


TEST_F(LegacyObjectStoreTest, TheSupportCopyKeepsTheRecordsButNoPaymentTypeToken) {
    auto store = openWith(legacyCollectionSchemas());
    IsarCompanyPaymentType card;
    card.id = "pt1";
    card.name = "Card";
    card.token = "terminal-secret";
    isarCompanyPaymentTypes(*store).put(card);
    IsarUser user;
    user.id = "u1";
    user.firstName = "Dilnoza";
    isarUsers(*store).put(user);

    QTemporaryDir other;
    const QString copy = other.filePath("tovix_db.isar");
    // A file already at the target must be replaced: the stale text is no database, so the reopen
    // below would fail if it stayed.
    QFile stale(copy);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("an older copy");
    stale.close();
    copyLegacyStoreForSupport(*store, copy);

    QFile bytes(copy);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    // Searches the raw file, not the records: SQLite can leave the bytes of deleted or rewritten
    // rows in free space, so a token cleared through the collection alone might still be found
    // here.
    EXPECT_FALSE(bytes.readAll().contains("terminal-secret"));
    bytes.close();
    // The copy is a store of its own with the same records, the token left out.
    const QString reopened = LegacyObjectStore::filePath(other.path(), "reopened");
    // The store looks for its file by folder and name, so the copy is duplicated to the path that
    // belongs to the name "reopened".
    ASSERT_TRUE(QFile::copy(copy, reopened));
    auto copied = LegacyObjectStore::open({.directory = other.path(), .name = "reopened"}, legacyCollectionSchemas());
    ASSERT_TRUE(copied);
    // From here card is the expected record: equal to the stored one except for the token.
    card.token.reset();
    EXPECT_EQ(isarCompanyPaymentTypes(*copied).all(), QList<IsarCompanyPaymentType>{card});
    EXPECT_EQ(isarUsers(*copied).all(), QList<IsarUser>{user});
    // The token is taken out of the copy alone; the live store still has it.
    EXPECT_EQ(isarCompanyPaymentTypes(*store).all().front().token, "terminal-secret");
    // No working folder of the copy may remain beside the target, since it could hold records with
    // the token.
    EXPECT_EQ(QDir(other.path()).entryList({"legacy_copy_*"}, QDir::Dirs), QStringList());
}

}  // namespace
}  // namespace tovix::legacy
