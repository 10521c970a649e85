// The sign-out's bulk wipe: the kept rows stay with all their child rows, every other row goes
// with its children and leaves the file's bytes and its log, the foreign keys are on again and the
// search indexes answer for what is left and for what a new download writes; a failed wipe leaves
// every row.

#include "core/database_sqlite/bulk_wipe.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/customer_list_dao.h"
#include "core/database_sqlite/sales_days.h"
#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/session.h"
#include "order_fixtures.h"
#include "product_store/product_store_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <stdexcept>

namespace tovix::test {
namespace {

// Starts each test with three products and three orders that have child rows. Keeping the middle
// one, p-2 or o-2, leaves a neighbour on either side that must go. There are no customers until a
// test adds them.
class BulkWipeTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        QList<ProductSnapshot> products;
        for (int i = 1; i <= 3; ++i) {
            // Product i gets the main barcode 460000i and the extra barcode 470000i, so a search
            // for 4700002 can reach p-2 through its extra barcode alone.
            ProductSnapshot p = product(QStringLiteral("p-%1").arg(i), QStringLiteral("Молоко %1").arg(i), QStringLiteral("460000%1").arg(i));
            p.shopStocks = {stock(QStringLiteral("shop-1"), 5)};
            p.shopPrices = {price(QStringLiteral("shop-1"), 1000)};
            p.barcodes = {{p.product.id, QStringLiteral("470000%1").arg(i), {}}};
            products.push_back(p);
        }
        ASSERT_TRUE(runTask(productDaoOf(*db).importAll(products)));
        OrderDao orders(*db);
        runTask(orders.addUpdateBulk({fullOrder(QStringLiteral("o-1")), fullOrder(QStringLiteral("o-2")), fullOrder(QStringLiteral("o-3"))}));
    }
    void TearDown() override { closeDb(db); }

    std::vector<QString> column(const std::string& query) {
        // The rows are copied into plain strings while the session is at hand, so no statement
        // outlives the callback.
        return onDb(*db, [query](sql::Session& s) {
            std::vector<QString> out;
            auto stmt = s.prepare(query);
            while (stmt->step()) out.push_back(stmt->text(0));
            return out;
        });
    }
    qint64 number(const std::string& query) {
        return onDb(*db, [query](sql::Session& s) { return std::get<qint64>(*s.scalar(query)); });
    }
    // The sets name what stays; an empty set clears its table, and customers go unless a caller
    // names them. The three clears share one wipeInBulk call, so they succeed or fail together.
    void wipe(QSet<QString> products, QSet<QString> orders, QSet<QString> customers = {}) {
        onDb(*db, [products, orders, customers](sql::Session& s) {
            sql::wipeInBulk(s, [&](sql::Session& tx) {
                ProductDao::clearExcept(tx, products);
                OrderDao::clearExcept(tx, orders);
                CustomerDao::clearExcept(tx, customers);
            });
        });
    }
    // The database file and its write-ahead log as they lie on the disk.
    QByteArray fileBytes() {
        // In write-ahead mode a committed page may lie in the log and not yet in the main file, so
        // a search for leftover text has to cover both. A log that does not exist adds nothing.
        QByteArray all;
        for (const QString& path : {dbPath(), dbPath() + QStringLiteral("-wal")}) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) all += f.readAll();
        }
        return all;
    }

    std::shared_ptr<TovixSqliteDatabase> db;
};

// The child tables of each kept row, by the column that names it.
const std::pair<const char*, const char*> kChildren[] = {
    {"product_shop_stocks", "product_id"}, {"product_shop_prices", "product_id"}, {"product_barcodes", "product_id"}, {"order_items", "order_id"}, {"order_item_products", "order_id"}, {"order_item_sellers", "order_id"}, {"order_payments", "order_id"}, {"order_customers", "order_id"}, {"order_payment_company_payment_types", "order_id"}, {"order_item_product_shop_stocks", "order_id"}};

TEST_F(BulkWipeTest, TheKeptRowsStayWithTheirChildrenAndTheRestGoes) {
    wipe({QStringLiteral("p-2")}, {QStringLiteral("o-2")});
    EXPECT_EQ(column("select id from products"), std::vector<QString>{QStringLiteral("p-2")});
    EXPECT_EQ(column("select id from orders"), std::vector<QString>{QStringLiteral("o-2")});
    for (const auto& [table, key] : kChildren) {
        // The key column tells the two families apart: product_id tables must hold rows of p-2,
        // the others rows of o-2.
        const std::string kept = std::string(key) == "product_id" ? "p-2" : "o-2";
        // The first count keeps the second from passing on an empty table. The second does not see
        // rows whose key is null, as a comparison with null is not true in SQL.
        EXPECT_GT(number(std::string("select count(*) from ") + table), 0) << table << ": the kept row's children stay";
        EXPECT_EQ(number(std::string("select count(*) from ") + table + " where " + key + " <> '" + kept + "'"), 0) << table;
    }
    // This setting belongs to the connection, not to the wipe: left off, it would let later writes
    // on the same connection break references unnoticed.
    EXPECT_EQ(number("PRAGMA foreign_keys"), 1);
    // The indexes were built again for what is left: the kept product is found by its extra
    // barcode, the kept order's search text is there alone.
    const auto found = runTask(productDaoOf(*db).anyBarcodeSearch(QStringLiteral("4700002")));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].product.id, QStringLiteral("p-2"));
    EXPECT_TRUE(onDb(*db, [](sql::Session& s) { return sql::search_index::ready(s); }));
    EXPECT_EQ(number("select count(*) from search_index_orders"), 1);

    // Runs on what the first wipe left, and with nothing to keep, so the tables must end up empty.
    wipe({}, {});
    for (const auto& [table, key] : kChildren) EXPECT_EQ(number(std::string("select count(*) from ") + table), 0) << table;
    // Counts cannot be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(number("select count(*) from products") + number("select count(*) from orders"), 0);
}

// An emptied parent's children go whole, except a child whose key is null: it names no parent.
TEST_F(BulkWipeTest, AChildWithoutAKeyOutlivesItsEmptiedParent) {
    onDb(*db, [](sql::Session& s) {
        // The test makes this table itself and no clear method is given its name, so its rows can
        // go only by way of the declared foreign key.
        s.exec("CREATE TABLE loose_notes (note TEXT, product_id TEXT REFERENCES products (id) ON DELETE CASCADE)");
        s.exec("INSERT INTO loose_notes VALUES ('of p-1', 'p-1'), ('of none', NULL), ('of p-3', 'p-3')");
    });
    wipe({}, {});
    // The notes of p-1 and p-3 go with their parents. A null key satisfies a foreign key without
    // naming a row, so that note has no parent to follow.
    EXPECT_EQ(column("select note from loose_notes"), std::vector<QString>{QStringLiteral("of none")});
    EXPECT_EQ(number("select count(*) from product_shop_stocks"), 0);

    // Takes out the note without a key, so the second round has only a child with a parent and
    // must end at 0. The product is imported before its note, as the insert would otherwise break
    // the foreign key.
    onDb(*db, [](sql::Session& s) { s.exec("DELETE FROM loose_notes"); });
    ASSERT_TRUE(runTask(productDaoOf(*db).importAll({product(QStringLiteral("p-9"), QStringLiteral("Кефир"), QStringLiteral("4600009"))})));
    onDb(*db, [](sql::Session& s) { s.exec("INSERT INTO loose_notes VALUES ('of p-9', 'p-9')"); });
    wipe({}, {});
    EXPECT_EQ(number("select count(*) from loose_notes"), 0);
}

// Enough rows to fill pages of their own: a freed page keeps its bytes unless the wipe clears it.
void fillTheShop(TovixSqliteDatabase& db) {
    QList<ProductSnapshot> products;
    QList<CustomerSnapshot> customers;
    for (int i = 0; i < 400; ++i) {
        // The number is padded to eight digits, so i = 17 gives 48 followed by 00000017, the
        // barcode 4800000017 that the file search looks for.
        ProductSnapshot p = product(QStringLiteral("g-%1").arg(i), QStringLiteral("Сгущёнка Заречная №%1").arg(i), QStringLiteral("48%1").arg(i, 8, 10, QLatin1Char('0')));
        p.product.description = QStringLiteral("Варёная сгущёнка в банке, партия %1").arg(i);
        p.shopStocks = {stock(QStringLiteral("shop-1"), 5)};
        products.push_back(p);
        CustomerSnapshot c;
        c.id = QStringLiteral("c-%1").arg(i);
        c.companyId = QStringLiteral("company-1");
        c.firstName = QStringLiteral("Зульфия%1").arg(i);
        c.lastName = QStringLiteral("Ходжаева");
        customers.push_back(c);
    }
    // A failed ASSERT returns from this helper only and the calling test goes on, so the caller
    // still has to check that the data is there if it relies on it.
    ASSERT_TRUE(runTask(productDaoOf(db).importAll(products)));
    CustomerDao dao(db);
    ASSERT_TRUE(runTask(dao.importAll(customers)));
}

TEST_F(BulkWipeTest, TheWipedRowsLeaveTheFileAndItsLogAndTheKeptOnesStay) {
    fillTheShop(*db);
    const QByteArray before = fileBytes();
    // Shows that these texts can be found in the raw bytes at all; otherwise their absence after
    // the wipe would prove nothing.
    for (const char* text : {"Сгущёнка Заречная", "Зульфия", "Ходжаева"}) ASSERT_TRUE(before.contains(QByteArray(text))) << text;

    // The unsent work: a product and an order kept with their rows.
    wipe({QStringLiteral("p-2")}, {QStringLiteral("o-2")});
    const QByteArray after = fileBytes();
    // The search compares bytes and so minds the case. Lower-case forms are listed on their own,
    // because text kept for searching may be stored that way even when the row itself has gone.
    for (const char* text : {"Сгущёнка Заречная", "сгущёнка заречная", "Варёная сгущёнка", "Зульфия", "зульфия", "Ходжаева", "4800000017", "Молоко 1",
                             "Молоко 3"}) {
        EXPECT_FALSE(after.contains(QByteArray(text))) << text << " is still in the file or its log";
    }
    EXPECT_TRUE(after.contains(QByteArray("Молоко 2"))) << "the kept product's row is there";
    EXPECT_EQ(column("select id from products"), std::vector<QString>{QStringLiteral("p-2")});
    EXPECT_EQ(column("select id from orders"), std::vector<QString>{QStringLiteral("o-2")});
    // SQLite keeps freed pages in the file unless they are given back, so deleting rows alone
    // would not make it smaller. The sizes cover the database and its log together.
    EXPECT_LT(after.size(), before.size());
    // With the value 1, SQLite overwrites deleted content with zeros; like the foreign key
    // setting, it holds for the connection and so outlasts the wipe.
    EXPECT_EQ(number("PRAGMA secure_delete"), 1) << "the connection's own deletes are secure again";
}

// A wipe, then a new company's download: every index the wipe set aside answers for the new rows.
TEST_F(BulkWipeTest, AfterAWipeANewDownloadIsSearchedThroughItsIndexes) {
    // Gives the indexes 400 products and 400 customers to forget, which the searches for old names
    // at the end rely on.
    fillTheShop(*db);
    wipe({}, {});
    ProductSnapshot kefir = product(QStringLiteral("k-1"), QStringLiteral("Кефир Новый"), QStringLiteral("4600777"));
    kefir.shopStocks = {stock(QStringLiteral("shop-1"), 3)};
    // Stored in capitals and later searched as "alt-42", which checks a different case and a
    // partial barcode at once.
    kefir.barcodes = {{kefir.product.id, QStringLiteral("ALT-4242"), {}}};
    ASSERT_TRUE(runTask(productDaoOf(*db).importAll({kefir, product(QStringLiteral("k-2"), QStringLiteral("Ряженка"), QStringLiteral("4600778"))})));
    runTask(OrderDao(*db).addUpdateBulk({fullOrder(QStringLiteral("n-1")), fullOrder(QStringLiteral("n-2"))}));
    CustomerSnapshot c;
    c.id = QStringLiteral("nc-1");
    c.companyId = QStringLiteral("company-1");
    c.firstName = QStringLiteral("Дилноза");
    CustomerDao customers(*db);
    ASSERT_TRUE(runTask(customers.importAll({c})));

    EXPECT_TRUE(onDb(*db, [](sql::Session& s) { return sql::search_index::ready(s) && sql::sales_days::ready(s); }));
    auto& search = productSearchDaoOf(*db);
    // One text each for the name, the extra barcode and the main barcode. The second product's
    // barcode, 4600778, differs from the last text in its final digit alone, so a total of 1 also
    // shows that it is not matched.
    for (const char* text : {"кефир", "alt-42", "4600777"}) {
        const auto [total, rows] = runTask(search.searchForSale(QString::fromUtf8(text), 10, 1, std::nullopt, true, true, {}));
        ASSERT_EQ(total, 1) << text;
        EXPECT_EQ(rows.front().product.id, QStringLiteral("k-1")) << text;
    }
    // A hit here would mean that the index still held entries of wiped products.
    EXPECT_EQ(runTask(search.searchForSale(QStringLiteral("сгущёнка"), 10, 1, std::nullopt, true, true, {})).first, 0);
    // Just n-1 and n-2: the three orders from the set-up must have left the search table too.
    EXPECT_EQ(number("select count(*) from search_index_orders"), 2);
    CustomerListDao list(*db);
    CustomerListQuery byName;
    byName.companyId = QStringLiteral("company-1");
    // The word is lower-case while the stored first name has a capital, so the match goes through
    // the list's own search text or folding, not through plain equality.
    byName.words = {QStringLiteral("дилноза")};
    EXPECT_EQ(runTask(list.searchIds(byName)), QStringList{QStringLiteral("nc-1")});
    byName.words = {QStringLiteral("зульфия")};
    EXPECT_TRUE(runTask(list.searchIds(byName)).isEmpty());
}

TEST_F(BulkWipeTest, AFailedWipeLeavesEveryRowAndTheForeignKeysOn) {
    EXPECT_THROW(onDb(*db,
                      [](sql::Session& s) {
                          // The throw comes after the products were cleared, so there is real work
                          // to undo. The exception has to pass through the wipe and the session
                          // call with its type intact.
                          sql::wipeInBulk(s, [](sql::Session& tx) {
                              ProductDao::clearExcept(tx, {});
                              throw std::runtime_error("disk full");
                          });
                      }),
                 std::runtime_error);
    EXPECT_EQ(number("select count(*) from products"), 3);
    // One stock row per product was set up, so 3 shows that the children came back with their
    // parents.
    EXPECT_EQ(number("select count(*) from product_shop_stocks"), 3);
    EXPECT_EQ(number("PRAGMA foreign_keys"), 1);
    // The barcode belongs to p-3 alone; finding it shows that product search still works after the
    // failed wipe, not just that the rows are there.
    EXPECT_EQ(runTask(productDaoOf(*db).anyBarcodeSearch(QStringLiteral("4700003"))).size(), 1);
}

}  // namespace
}  // namespace tovix::test
