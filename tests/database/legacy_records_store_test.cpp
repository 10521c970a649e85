// The new collections on a real store file: the filters the migration runs, the unique unit and
// SKU values, the debt re-key, the bookmark mirror, damage confined to its record, and every
// collection opened at once.

#include "database/client_debt/isar_client_debt.h"
#include "database/company_bookmark/isar_company_bookmark.h"
#include "database/customer/isar_customer.h"
#include "database/legacy_collections.h"
#include "database/product/isar_product.h"
#include "database/product_measurment_units/isar_measurment_unit.h"
#include "database/product_sku/isar_product_sku.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

namespace tovix::legacy {
namespace {

// Each test gets its own folder and store. The member order matters: the folder must exist before
// the store opens in it, and the store is destroyed before the folder is removed.
class LegacyRecordsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<LegacyObjectStore> store = LegacyObjectStore::open({.directory = dir.path()}, legacyCollectionSchemas());

    // Stores bytes as they are under an object id of the caller's choice.
    void putRaw(const LegacySchema& collection, std::int64_t id, const QByteArray& bytes) {
        // This goes around the typed collections, so the key need not be the hash of the object's
        // own id and the bytes need not decode.
        const LegacyObjectStore::PutRecord record{id, 0, std::size_t(bytes.size())};
        store->putAll(collection, byteView(bytes), std::span(&record, 1));
    }
    // Sorting keeps the expectations independent of the order in which the store returns records.
    template <class T, class Text>
    static QStringList sortedTexts(const QList<T>& objects, Text text) {
        QStringList out;
        for (const T& o : objects) out << text(o);
        out.sort();
        return out;
    }
};

TEST_F(LegacyRecordsStoreTest, UnsentProductsAreAnyOfFourStates) {
    ASSERT_TRUE(store);
    using S = OutboundProductSyncState;
    QList<IsarProduct> products;
    for (const auto& [id, state] : std::vector<std::pair<const char*, std::optional<S>>>{
             {"pending", S::pending}, {"syncing", S::syncing}, {"synced", S::synced}, {"conflict", S::conflict}, {"failed", S::failed}, {"none", std::nullopt}}) {
        IsarProduct p;
        p.id = id;
        // The flag is the same on all six products, so only the state can decide which ones the
        // filter returns.
        p.createdOffline = true;
        p.outboundSyncState = state;
        products << p;
    }
    auto collection = isarProducts(*store);
    collection.putAll(products);
    // Six products go in and four come out: "synced" and the one without a state stay behind.
    const auto idOf = [](const IsarProduct& p) { return p.id.value_or("-"); };
    EXPECT_EQ(sortedTexts(collection.find(IsarProductQueryFilter::unsent()), idOf),
              (QStringList{"conflict", "failed", "pending", "syncing"}));
    EXPECT_EQ(sortedTexts(collection.find(IsarProductQueryFilter::outboundSyncStateEqualTo(S::pending)), idOf),
              QStringList{"pending"});
    EXPECT_EQ(collection.count(IsarProductQueryFilter::outboundSyncStateEqualTo(S::synced)), 1);
}

TEST_F(LegacyRecordsStoreTest, UnsentCustomersOfACompanyAndOfAll) {
    auto customers = isarCustomers(*store);
    QList<IsarCustomer> batch;
    for (const auto& [id, company, status] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"a1", "A", "PROCESS"}, {"a2", "A", "FAIL"}, {"a3", "A", "SUCCESS"}, {"a4", "A", nullptr}, {"a5", "A", "process"}, {"b1", "B", "FAIL"}, {"b2", "B", "SUCCESS"}}) {
        IsarCustomer c;
        c.id = id;
        c.companyId = company;
        // A null pointer leaves the status absent, which a4 needs for the isNull count below.
        if (status) c.syncStatus = status;
        batch << c;
    }
    customers.putAll(batch);
    // A record from before the sync status: its slot lies past the record's end.
    putRaw(schemaOf<IsarCustomer>(), fastHash("old"), QByteArray::fromHex("0200"));

    const auto idOf = [](const IsarCustomer& c) { return c.id.value_or("old"); };
    // a5 stays out because the comparison is case-sensitive. Were the company tied to PROCESS
    // alone, b1 would slip in through its FAIL and the result would have three entries.
    EXPECT_EQ(sortedTexts(customers.find(IsarCustomerQueryFilter::unsent(QStringLiteral("A"))), idOf), (QStringList{"a1", "a2"}));
    EXPECT_EQ(sortedTexts(customers.find(IsarCustomerQueryFilter::unsent()), idOf), (QStringList{"a1", "a2", "b1"}));
    // "A AND (PROCESS OR FAIL)", not "(A AND PROCESS) OR FAIL".
    EXPECT_EQ(customers.count(IsarCustomerQueryFilter::unsent(QStringLiteral("B"))), 1);
    // These are a4, stored with a null status, and the old record, which has no slot for one.
    EXPECT_EQ(customers.count(LegacyFilter::isNull("syncStatus")), 2);
    // An absent status does not match an empty text, so neither of those two is counted.
    EXPECT_EQ(customers.count(IsarCustomerQueryFilter::syncStatusEqualTo("")), 0);
}

TEST_F(LegacyRecordsStoreTest, UnitIdsAndSkusStayUnique) {
    auto units = isarMeasurementUnits(*store);
    units.put({.id = "kg", .name = "Kilogram"});
    units.put({.id = "kg", .name = "Kilo"});  // the same key: replaced
    EXPECT_EQ(units.count(), 1);
    EXPECT_EQ(units.get(fastHash("kg"))->name, "Kilo");
    // Neither put set isEditable, so this is the value a unit has by default.
    EXPECT_TRUE(units.get(fastHash("kg"))->isEditable);

    // A record under another key holding a stored id or SKU is refused, and nothing changes.
    const IsarMeasurementUnit twin{.id = "kg", .name = "Twin"};
    // Raw bytes must follow the layout this store holds, so the record is encoded with the store's
    // own offsets.
    const QByteArray unitBytes = encodeRecord(twin, store->offsets(schemaOf<IsarMeasurementUnit>()), store->offsetsMap());
    // 42 is not the hash of "kg", so this is no replacement but a second record with the same id,
    // which the unique rule refuses.
    EXPECT_THROW(putRaw(schemaOf<IsarMeasurementUnit>(), 42, unitBytes), LegacyStoreError);
    EXPECT_EQ(units.count(), 1);

    auto skus = isarProductSkus(*store);
    skus.put({.fieldValue = "A-1", .fieldValueName = "first"});
    const QByteArray skuBytes = encodeRecord(IsarProductSku{.fieldValue = "A-1", .fieldValueName = "other"},
                                             store->offsets(schemaOf<IsarProductSku>()), store->offsetsMap());
    EXPECT_THROW(putRaw(schemaOf<IsarProductSku>(), 7, skuBytes), LegacyStoreError);
    // The whole object is compared, not just the count, to show that the refused write did not
    // alter the stored name.
    EXPECT_EQ(skus.all(), (QList<IsarProductSku>{{.fieldValue = "A-1", .fieldValueName = "first"}}));
    skus.remove(fastHash("A-1"));
    // The same bytes under the same key now go in. So the earlier refusal came from the clash
    // alone, and removing a record also frees its unique value.
    EXPECT_NO_THROW(putRaw(schemaOf<IsarProductSku>(), 7, skuBytes));
}

TEST_F(LegacyRecordsStoreTest, ReKeyingADebtMovesItAndItsTransactionsInOneWrite) {
    auto debts = isarClientDebts(*store);
    IsarClientDebt debt;
    debt.id = "d1";
    debt.amount = 100;
    debt.customer = CustomerIsar{{.id = "c1", .name = "Old", .firstName = std::nullopt, .lastName = std::nullopt}};
    ClientDebtIsarTransaction own;
    own.id = "t1";
    own.debtId = "d1";
    own.payments = QList<ClientIsarDebtPayment>{{.id = "p1", .amount = 40, .paymentType = std::nullopt}};
    ClientDebtIsarTransaction foreign;
    foreign.id = "t2";
    foreign.debtId = "other";
    // One transaction names the old debt, one names another debt and one is blank, to show which
    // of them the re-key may touch.
    debt.transactions = QList<ClientDebtIsarTransaction>{own, foreign, ClientDebtIsarTransaction{}};
    // d9 is a bystander that keeps the count at 2 throughout.
    debts.putAll({debt, IsarClientDebt{.id = "d9"}});

    const CustomerIsar newCustomer{{.id = "c2", .name = "New", .firstName = "N", .lastName = std::nullopt}};
    // An unknown old id returns false and creates nothing under the new one.
    EXPECT_FALSE(rekeyClientDebt(*store, "missing", "d2", newCustomer));
    EXPECT_EQ(debts.count(), 2);

    ASSERT_TRUE(rekeyClientDebt(*store, "d1", "d2", newCustomer));
    // The key is the hash of the id, so a new id means a new key, and the record under the old key
    // has to go.
    EXPECT_EQ(debts.get(fastHash("d1")), std::nullopt);
    const std::optional<IsarClientDebt> moved = debts.get(fastHash("d2"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->customer, newCustomer);
    EXPECT_EQ(moved->amount, 100);
    ASSERT_EQ(moved->transactions->size(), 3);
    // Only a transaction that held the old id gets the new one; "other" and the blank one stay as
    // they were, and nested payments are carried over.
    EXPECT_EQ(moved->transactions->at(0).debtId, "d2");
    EXPECT_EQ(moved->transactions->at(0).payments, own.payments);
    EXPECT_EQ(moved->transactions->at(1).debtId, "other");
    EXPECT_EQ(moved->transactions->at(2), ClientDebtIsarTransaction{});
    EXPECT_EQ(debts.count(), 2);
}

TEST_F(LegacyRecordsStoreTest, TheBookmarkMirrorReplacesOneCompanysListWhole) {
    auto bookmarks = isarCompanyBookmarks(*store);
    // The local id doubles as the entity id, so one text is enough to recognise a bookmark.
    auto mark = [](const char* localId, const char* company, const char* status = "SUCCESS") {
        return IsarCompanyBookmark{.localId = localId, .companyId = company, .entityType = "product", .entityId = localId, .position = 0, .syncStatus = status};
    };
    mirrorCompanyBookmarks(*store, "A", {mark("a1", "A"), mark("a2", "A", "PROCESS")});
    mirrorCompanyBookmarks(*store, "B", {mark("b1", "B")});
    // a1 and a2 both go, even though a2 is still in PROCESS: the mirror does not spare bookmarks
    // by status. B's list is untouched.
    mirrorCompanyBookmarks(*store, "A", {mark("a3", "A")});
    const auto localIdOf = [](const IsarCompanyBookmark& b) { return b.localId; };
    EXPECT_EQ(sortedTexts(bookmarks.all(), localIdOf), (QStringList{"a3", "b1"}));

    // Without a sync status a bookmark reads as synced, so the store clear takes it too.
    putRaw(schemaOf<IsarCompanyBookmark>(), fastHash("old"), QByteArray::fromHex("0200"));
    EXPECT_EQ(bookmarks.get(fastHash("old"))->syncStatus, "SUCCESS");
    // The stored value is compared here, so only a3 and b1 match. The old record reads as
    // "SUCCESS" but has no stored status, and only readsAsSynced counts it as the third.
    EXPECT_EQ(bookmarks.count(IsarCompanyBookmarkQueryFilter::syncStatusEqualTo()), 2);
    EXPECT_EQ(bookmarks.count(IsarCompanyBookmarkQueryFilter::readsAsSynced()), 3);

    mirrorCompanyBookmarks(*store, "A", {});
    // An empty list clears A's bookmarks. The old record belongs to no company, so it remains,
    // with an empty local id that sorts first.
    EXPECT_EQ(sortedTexts(bookmarks.all(), localIdOf), (QStringList{"", "b1"}));

    using namespace std::chrono;
    const sys_time<microseconds> time{microseconds(1'700'000'000'123'999)};
    // The 999 microseconds are dropped, not rounded up.
    EXPECT_EQ(bookmarkTimeMs(time), 1'700'000'000'123);
    // Rounding goes down, not towards zero: -1 microsecond becomes -1 millisecond, where plain
    // integer division would give 0.
    EXPECT_EQ(bookmarkTimeMs(sys_time<microseconds>{microseconds(-1)}), -1);
}

TEST_F(LegacyRecordsStoreTest, ADamagedRecordFailsItsOwnReadNamingTheCollection) {
    auto customers = isarCustomers(*store);
    IsarCustomer good;
    good.id = "good";
    customers.put(good);
    // A first name whose bytes are not UTF-8.
    IsarCustomer bad;
    bad.id = "bad";
    // A two-byte placeholder that occurs nowhere else in the record. Swapping it for two other
    // bytes leaves all lengths and offsets valid, so only the decoding can fail: C3 opens a
    // two-byte character and 28 cannot continue it.
    bad.firstName = "xx";
    QByteArray bytes = encodeRecord(bad, store->offsets(schemaOf<IsarCustomer>()), store->offsetsMap());
    bytes.replace("xx", "\xC3\x28");
    putRaw(schemaOf<IsarCustomer>(), fastHash("bad"), bytes);

    try {
        customers.all();
        // Reached only if the read did not throw. The try block is there because the message is
        // checked as well as the type.
        ADD_FAILURE();
    } catch (const LegacyFormatError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("IsarCustomer: ")) << e.what();
    }
    EXPECT_THROW(customers.get(fastHash("bad")), LegacyFormatError);
    EXPECT_EQ(customers.get(fastHash("good")), good);
    // Counting does not fail on the damaged record and still includes it.
    EXPECT_EQ(customers.count(), 2);
}

TEST_F(LegacyRecordsStoreTest, EveryCollectionKeepsItsLayoutAcrossOpens) {
    ASSERT_TRUE(store);
    // The tables are copied, so they outlive the store they came from.
    std::vector<OffsetsTable> before;
    for (const LegacySchema* c : legacyCollectionSchemas()) before.push_back(store->offsets(*c));
    // The first store is closed before the same folder is opened again.
    store.reset();
    store = LegacyObjectStore::open({.directory = dir.path()}, legacyCollectionSchemas());
    ASSERT_TRUE(store);
    std::size_t i = 0;
    // The index follows the order of the schema list, which must be the same in both loops.
    for (const LegacySchema* c : legacyCollectionSchemas()) EXPECT_EQ(store->offsets(*c), before[i++]) << c->name;
    // Embedded types have no collection of their own, yet their offsets must be in the map, found
    // by schema id, for the records that contain them to be read.
    for (const LegacySchema* c : legacyCollectionSchemas())
        for (const LegacySchema* e : c->embeddedSchemas()) EXPECT_TRUE(store->offsetsMap().contains(e->id)) << e->name;
}

}  // namespace
}  // namespace tovix::legacy
