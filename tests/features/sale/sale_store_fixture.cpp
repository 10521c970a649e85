/*
 * Builds the environment that the sale tests run in and gives them short ways to fill and inspect
 * it. Setup opens the database, layers the settings over an in-memory backend, and then creates
 * the sale client on top of both. The storing helpers wrap their DAO calls in a transaction and
 * wait for it, so the data is readable as soon as they return. The builders at the end touch no
 * storage; their results have to be passed to a storing helper.
 */
#include "sale_store_fixture.h"

#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/local_source/secure_storage.h"

namespace tovix::sale::test {

using tovix::test::runTask;

// The order follows the dependencies: the settings need the backend, the sequence needs the
// settings, and the client takes the database, settings, sequence and clock. The cashier is stored
// last because that write needs the open database.
void SaleStoreTest::SetUp() {
    DatabaseTest::SetUp();
    db = openDb();
    backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{
        {QStringLiteral("companyId"), QStringLiteral("c1")},
        {QStringLiteral("userId"), kCashier},
        {QStringLiteral("currentShopId"), kShop},
    });
    auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
    storage = runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
    sequence = std::make_shared<OrderSequence>(storage);
    clock = std::make_shared<FixedClock>();
    // The counter is raised before use, so the first generated id is "id1", then "id2". The
    // callback captures the fixture, so the client must not outlive it.
    client = std::make_shared<SaleDbClient>(db, storage, sequence, clock, [this] { return QStringLiteral("id%1").arg(++nextId); });
    putUser(kCashier, QStringLiteral("Ann"), QStringLiteral("Lee"), kShop);
}

// The client holds the database handle, so it goes before the database is closed.
void SaleStoreTest::TearDown() {
    client.reset();
    closeDb(db);
    DatabaseTest::TearDown();
}

void SaleStoreTest::setSetting(const QString& key, const QString& value) { runTask(storage->store().put(key, value)); }

// The body captures the snapshot by value and therefore owns its data wherever the transaction
// runs it; the other storing helpers do the same.
void SaleStoreTest::putProduct(const ProductSnapshot& p) {
    auto body = [p](sql::Session& s) { ProductDao::put(s, p); };
    runTask(db->transaction(std::move(body)));
}

// Reads the stored users, merges this one in and writes the list back, so users added earlier, the
// cashier among them, stay. Omitted names or shop are stored as absent values.
void SaleStoreTest::putUser(const QString& id, std::optional<QString> first, std::optional<QString> last, std::optional<QString> shopId) {
    UserSnapshot u;
    u.id = id;
    u.companyId = QStringLiteral("c1");
    u.firstName = first;
    u.lastName = last;
    u.currentShopId = shopId;
    auto body = [u](sql::Session& s) {
        UserDao::putAll(s, UserDao::withRecord(UserDao::readAll(s), u));
    };
    runTask(db->transaction(std::move(body)));
}

// Replaces the full set of shops, so a second call leaves just the latest one. The company row is
// written ahead of the shop that refers to it, in the same transaction.
void SaleStoreTest::putShop(const QString& id, const QString& name) {
    ShopSnapshot shop;
    shop.shop.id = id;
    shop.shop.companyId = QStringLiteral("c1");
    shop.shop.name = name;
    auto body = [shop](sql::Session& s) {
        CompanyTableData company;
        company.id = QStringLiteral("c1");
        CompanyDao::replace(s, company);
        ShopDao::replaceAll(s, {shop});
    };
    runTask(db->transaction(std::move(body)));
}

void SaleStoreTest::write(const OrderSnapshot& o) {
    auto body = [o](sql::Session& s) { OrderDao::putAll(s, {o}); };
    runTask(db->transaction(std::move(body)));
}

std::optional<OrderSnapshot> SaleStoreTest::read(const QString& id) {
    auto body = [id](sql::Session& s) { return OrderDao::get(s, id); };
    return runTask(db->run(std::move(body)));
}

std::optional<ProductSnapshot> SaleStoreTest::product(const QString& id) {
    auto body = [id](sql::Session& s) { return ProductDao::find(s, id); };
    return runTask(db->run(std::move(body)));
}

// Makes one price row and one stock row, both for shop1, with nothing held as inactive. A test
// that needs another shop's prices has to build those rows itself.
ProductSnapshot SaleStoreTest::stocked(const QString& id, double retail, double active, std::optional<QString> type,
                                       std::optional<double> wholesale) {
    ProductSnapshot p;
    p.product.id = id;
    p.product.companyId = QStringLiteral("c1");
    p.product.name = QStringLiteral("Product ") + id;
    p.product.productTypeId = type;
    ProductShopPriceTableData price;
    price.productId = id;
    price.shopId = kShop;
    price.retailPrice = retail;
    price.wholesalePrice = wholesale;
    p.shopPrices.push_back(price);
    ProductShopStockTableData stock;
    stock.productId = id;
    stock.shopId = kShop;
    stock.totalActiveMeasurementValue = active;
    stock.totalInactiveMeasurementValue = 0.0;
    p.shopStocks.push_back(stock);
    return p;
}

// Without lines the item list is present but empty, so tests may dereference it. All orders built
// here share one order number, and the order total is left unset; tests that depend on either must
// set it.
OrderSnapshot SaleStoreTest::openOrder(const QString& id, QList<OrderItemRecord> lines) {
    OrderSnapshot o;
    o.id = id;
    o.companyId = QStringLiteral("c1");
    o.orderType = QStringLiteral("SALE");
    o.orderNumber = QStringLiteral("1000000002");
    o.isPaid = false;
    OrderDetailRecord d;
    d.orderId = id;
    d.shopId = kShop;
    d.orderItems = lines;
    o.orderDetail = d;
    return o;
}

// The total is the plain product with no discount, for example 100 * 3 = 300. Sellers and marking
// codes stay unset.
OrderItemRecord SaleStoreTest::line(const QString& id, const QString& productId, double price, double quantity) {
    OrderItemRecord l;
    l.id = id;
    l.productId = productId;
    l.price = price;
    l.measurementValue = quantity;
    l.totalPrice = price * quantity;
    return l;
}

}  // namespace tovix::sale::test
