// The editor's repository on a real database file against the demo server: the exact create
// request, uploads served back, refusals with the server's text, quick creation, custom fields
// and values, PLU, the upload time-out, and an offline product that is refused, parked,
// corrected and queued again.

#include "core/database/database_fixture.h"
#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/network/error/error_model.h"
#include "core/network/http/http_client.h"
#include "features/create_product/data/repositories/product_repository_impl.h"
#include "features/create_product/domain/rules/product_card_rules.h"
#include "features/create_product/domain/rules/product_form_rules.h"
#include "features/create_product/presentation/sheets/create_product_sheet.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "features/sync_engine/domain/outbound_intent_factory.h"
#include "features/sync_engine/demo_server_client.h"
#include "server/demo_server.h"
#include "features/session_fixtures.h"
#include "tovix_client/files/files_api_client.h"
#include "tovix_client/products/products_api_client.h"
#include "tovix_client/shared/isolate_compute.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;
using namespace tovix::create_product;

// Runs the repository against a demo server over HTTP and a database opened for each test. The
// server and the local store are separate, so a test can change one and watch how the repository
// deals with the other. Offline is a stored setting here; the server goes on running.
class ProductRepositoryDemoTest : public DatabaseTest {
protected:
    // The order matters: the server must run before the client can have its address and token, and
    // the database must be open before the services that refer to it are built.
    void SetUp() override {
        DatabaseTest::SetUp();
        api::setComputeHook(api::backgroundWorkerHook());
        demo::ServerOptions options;
        options.seed.products = 5;
        server = std::make_unique<demo::DemoServer>(options);
        // The rest of the setup takes the token, the address and the ids from the running server,
        // so a failed start ends it here.
        ASSERT_TRUE(server->start());
        db = openDb();
        auto http = ::tovix::test::demoHttpClient(::tovix::test::demoAccessToken(*server));
        const QString base = server->baseUrl() + "/api";
        auto logger = api::apiParseErrorLogger();
        // The till gets the server's own company id, so that local rows and requests belong to the
        // same company.
        settings = std::make_unique<MemorySettings>(std::map<QString, QString>{{"companyId", server->store().companyId}});
        orders = std::make_unique<OrderDao>(*db);
        // Operation ids are predictable: op-1, op-2 and so on. The counter sits behind a shared
        // pointer, so copies of the lambda continue one sequence and the lambda need not be
        // mutable.
        auto factory = std::make_shared<OutboundIntentFactory>([] { return QDateTime::currentDateTimeUtc(); },
                                                               [n = std::make_shared<int>(0)] { return QStringLiteral("op-%1").arg(++*n); });
        OutboundSessionValues session;
        // The session values are functions, so the company id is read from the server when it is
        // asked for, not copied at setup.
        session.companyId = [this] { return server->store().companyId; };
        session.deviceId = [] { return QStringLiteral("dev-1"); };
        session.userId = [] { return QStringLiteral("user-1"); };
        session.lastDateTimeOnline = [] { return QStringLiteral("2024-05-01 10:00:00"); };
        service = std::make_shared<OutboundIntentService>(*db, *orders, factory, session);
        ProductRepositoryDeps deps;
        deps.products = std::make_shared<api::products::ProductsApiClientImpl>(http, base, logger);
        deps.files = std::make_shared<api::files::FilesApiClientImpl>(http, base, logger);
        deps.db = db;
        // Products created offline reach the outbound queue through this gateway, where the tests
        // find them by deduplication key.
        deps.intents = std::make_shared<OutboundProductIntentGateway>(service);
        // The repository shares this storage with the fixture, which is how setOffline and a
        // changed supply currency take effect without building the repository again.
        deps.storage = settings->storage;
        deps.connectivityChanges = [this](std::function<void(bool)> fn) { return changes.subscribe(std::move(fn)); };
        // Kept short so that the upload test, which delays the answer by four seconds, runs into
        // it quickly.
        deps.uploadTimeout = 2s;
        repo = std::make_unique<ProductRepositoryImpl>(deps);
        shopId = QString::fromStdString(server->store().shops.front()["id"].get<std::string>());
        seedLocal();
    }
    // The users go before what they use: the repository holds the service and the database, and
    // the service holds references to the order DAO and the database. The database is closed after
    // these are gone, and the server stops after the clients that call it.
    void TearDown() override {
        repo.reset();
        service.reset();
        orders.reset();
        closeDb(db);
        server.reset();
        DatabaseTest::TearDown();
    }
    // Fills the store with the rows that form() refers to. The two shops are not the server's shop
    // in `shopId`, so tests can tell a row made for a stored shop from one made for the current
    // shop.
    void seedLocal() {
        const QString company = server->store().companyId;
        // The lambda owns its copy of the company id, so it does not depend on this function's
        // locals while the task runs.
        auto body = [company](sql::Session& s) { s.execute("INSERT INTO company (id) VALUES (?)", company); };
        runTask(db->run(std::move(body)));
        QList<ShopSnapshot> shops;
        for (const char* id : {"local-a", "local-b"}) {
            ShopSnapshot s;
            s.shop.id = QString::fromLatin1(id);
            s.shop.companyId = server->store().companyId;
            s.shop.name = QStringLiteral("Shop ") + id;
            shops.push_back(s);
        }
        runTask(db->shopDao().replaceAll(shops));
        // Two units let the offline edit change from pieces to kilograms and check that the short
        // name follows the id.
        runTask(measurementUnitDaoOf(*db).putAll({MeasurementUnitSnapshot{"u1", "Piece", "co", "pc", "1", false, true},
                                                  MeasurementUnitSnapshot{"u2", "Kilogram", "co", "kg", "0.001", false, false}}));
        // form() uses cat-1 by id, while cat-drinks is there to be found by its name in another
        // letter case.
        runTask(catalogCategoryDaoOf(*db).putAll({category("cat-1", "Tea"), category("cat-drinks", "Drinks")}));
    }
    static CatalogCategorySnapshot category(const QString& id, const QString& name) {
        CatalogCategorySnapshot c;
        c.id = id;
        c.name = name;
        return c;
    }
    // Changes the connection flag the repository reads. No network failure is involved, so a test
    // can go offline and back within a few lines.
    void setOffline(bool offline) { runTask(settings->storage->setInternetConnection(!offline)); }
    // The file closes when `f` leaves scope, which writes its bytes out before the caller starts
    // an upload from the returned path.
    QString writePhoto(const QString& name, const QByteArray& bytes) {
        const QString path = tempPath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // A valid product that tests alter for their case. The sku follows the barcode, so two forms
    // with different barcodes do not clash on it. The margin agrees with the prices at rate 1:
    // (15.5 - 10) / 10 is 55 %.
    CreateProductEntity form(const QString& barcode) {
        CreateProductEntity v;
        v.name = QStringLiteral("Green tea");
        v.sku = QStringLiteral("TEA-") + barcode;
        v.barcode = barcode;
        v.supplyPrice = 10;
        v.retailPrice = 15.5;
        v.quantity = 3;
        v.profitMargin = 55;
        v.measurementUnitId = QStringLiteral("u1");
        v.measurementUnitName = QStringLiteral("Piece");
        v.categoryIds = {QStringLiteral("cat-1")};
        // One value is blank and one has spaces around it. The request must leave out f1 and send
        // f2 with its spaces kept.
        v.customFields = {{"f1", "   "}, {"f2", " Red "}};
        return v;
    }
    // Must be spelled exactly as the queue spells it, because the tests find the queued create by
    // this key alone.
    QString createKey(const QString& id) { return QStringLiteral("product:create:") + id; }
    // Puts the queued create into the state of a permanent refusal without running a sync. Editing
    // and deleting are refused while the create is pending and allowed after this. The create must
    // already be queued, since the lookup result is dereferenced unchecked.
    void park(const QString& id) {
        OutboundOperationDao ops(*db);
        auto r = *runTask(ops.getByDeduplicationKey(createKey(id)));
        r.status = OutboundOperationStatus::failedPermanent;
        r.lastErrorCode = QString("135");
        runTask(ops.save(r));
    }

    std::unique_ptr<demo::DemoServer> server;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<MemorySettings> settings;
    std::unique_ptr<OrderDao> orders;
    std::shared_ptr<OutboundIntentService> service;
    // Declared before the repository, which subscribes to it, so by member order it is also
    // destroyed later.
    Listeners<bool> changes;
    std::unique_ptr<ProductRepositoryImpl> repo;
    // The server's first shop. seedLocal does not store it, so in most of these tests it is a
    // current shop that the local list lacks.
    QString shopId;
};

TEST_F(ProductRepositoryDemoTest, AnOnlineCreateSendsTheExactRequestWithItsUploadedPhotosAndKeepsAConfirmedCopy) {
    const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
    const auto uploaded = runTask(repo->uploadImage(writePhoto("shelf.PNG", png)));
    ASSERT_TRUE(uploaded);
    ASSERT_TRUE(uploaded->fileUrl);
    // The server puts its own prefix before the name; the original name must survive at the end,
    // upper-case extension included.
    EXPECT_TRUE(uploaded->filename.endsWith("-shelf.PNG"));
    // A separate client with default options fetches the address, so the photo must be reachable
    // without the repository's own client and token.
    auto served = runTask(net::HttpClient::create({})->get(*uploaded->fileUrl));
    EXPECT_EQ(served.body, png);

    // The uploaded photo is passed second, behind one whose upload failed. The request must leave
    // the failed one out, so the remaining photo gets sequence number 0 and becomes the main
    // image.
    ProductPhotoEntity photo{"photo_0", "/x/shelf.PNG", uploaded->filename, uploaded->fileUrl, false, ProductPhotoStatus::uploaded};
    ProductPhotoEntity failed{"photo_1", "/x/b.png", std::nullopt, std::nullopt, true, ProductPhotoStatus::failed};
    auto v = form("4780000001001");
    // The stocks name one stored shop and one the store lacks, and omit local-a. The request must
    // still cover all three, with zeros for local-a.
    v.shopStocks = {{"local-b", 2, 1}, {"elsewhere", 4, 0}};
    const auto product = runTask(repo->createProduct(v, "local-b", false, {failed, photo}, false));
    // Also guards the call to last() below, which needs a non-empty list.
    ASSERT_EQ(server->store().uploadedProducts.size(), 1);
    const Json sent = server->store().uploadedProducts.last();
    const std::string company = server->store().companyId.toStdString();
    const std::string image = uploaded->filename.toStdString();
    const std::string url = uploaded->fileUrl->toStdString();
    // Builds the expected shipment as text. Stock amounts are doubles and print as 2.0, while the
    // supply price prints as 10. The trigger is on only with a minimum above zero, so local-b has
    // true and "elsewhere" false.
    auto shipment = [](const char* shop, int q, int min) {
        return "{\"shop_id\":\"" + std::string(shop) + "\",\"has_trigger\":" + (min > 0 ? "true" : "false") + ",\"measurement_value\":" +
               std::to_string(q) + ".0,\"total_measurement_value\":" + std::to_string(q) + ".0,\"quantity\":" + std::to_string(q) +
               ".0,\"supply_price\":10,\"small_left_measurement_value\":" + std::to_string(min) + ".0}";
    };
    // The price entry is the same for each shop apart from its id; prices the form does not set
    // are sent as null, not left out.
    auto price = [](const char* shop) {
        return "{\"shop_id\":\"" + std::string(shop) +
               "\",\"retail_price\":15.5,\"retail_currency\":\"UZS\",\"supply_currency\":\"USD\",\"min_supply_price\":null,"
               "\"max_supply_price\":null,\"supply_price\":10,\"wholesale_price\":null,\"min_price\":null,\"max_price\":null,"
               "\"from_supply_price\":null,\"promo_price\":null}";
    };
    auto free = [](const char* shop) { return "{\"shop_id\":\"" + std::string(shop) + "\",\"sell_with_free_price\":false}"; };
    // The stored shops come first in their order, then the shop known from the form alone.
    const std::string shipments = "[" + shipment("local-a", 0, 0) + "," + shipment("local-b", 2, 1) + "," + shipment("elsewhere", 4, 0) + "]";
    // The same shipments appear under two keys. Empty collections differ by field: some are sent
    // as [], others as null, and the text fixes which is which.
    const std::string expected =
        "{\"name\":\"Green tea\",\"sku\":\"TEA-4780000001001\",\"barcode\":\"4780000001001\",\"company_id\":\"" + company +
        "\",\"measurement_unit_id\":\"u1\",\"measurement_type\":\"\",\"product_type_id\":\"69e939aa-9b8f-46a9-b605-8b2675475b7b\","
        "\"supply_price\":10,\"retail_price\":15.5,\"profit_margin\":55,\"free_price\":false,\"is_marked\":false,\"is_auto_delivery\":true,"
        "\"is_auto_tax\":true,\"is_divisible\":false,\"is_variative\":false,\"is_scalable\":false,\"has_expiration_date\":false,"
        "\"max_modificators_count\":0,\"required_modificators_count\":0,\"brand_id\":null,\"supplier_ids\":null,\"category_ids\":[\"cat-1\"],"
        "\"description\":null,\"tax_tariff_id\":\"\",\"stocktaking_id\":\"\",\"delivery_tariff_id\":null,\"scale_plu\":null,"
        "\"additional_barcodes\":[],\"images\":[{\"id\":null,\"product_detail_id\":null,\"sequence_number\":0,\"is_main\":true,\"image\":\"" +
        image + "\",\"image_url\":\"" + url +
        "\"}],\"packages\":[],\"product_modificators\":[],\"related_product_ids\":[],\"selected_attributes\":[],\"variants\":[],"
        "\"product_custom_fields\":[{\"product_characteristic_id\":\"f2\",\"value\":\" Red \"}],\"shop_prices\":[" +
        price("local-a") + "," + price("local-b") + "," + price("elsewhere") + "],\"shop_free_prices\":[" + free("local-a") + "," + free("local-b") +
        "," + free("elsewhere") + "],\"shipments\":" + shipments + ",\"shop_measurement_values\":" + shipments + "}";
    // The check compares text, so key order and number form, such as 10 against 2.0, are part of
    // it.
    EXPECT_EQ(sent.dump(), expected);

    ASSERT_TRUE(product.id);
    const auto stored = runTask(productDaoOf(*db).get(*product.id));
    ASSERT_TRUE(stored);
    // The confirmation time marks the copy as known to the server, unlike a product that waits in
    // the queue.
    EXPECT_TRUE(stored->product.serverConfirmedAtMs);
    // The category is kept on the product row itself and the separate category list stays empty;
    // the offline create below fills that list instead.
    EXPECT_EQ(stored->product.categoryId, "cat-1");
    EXPECT_TRUE(stored->categories.isEmpty());
    EXPECT_EQ(stored->product.mainImageUrl, uploaded->fileUrl);
    EXPECT_EQ(product.image, uploaded->fileUrl);
    // A stock row in every shop the request sends a shipment to.
    QStringList stockShops;
    // An absent amount prints as -1, so a missing value cannot pass for a stock of zero.
    for (const auto& st : stored->shopStocks) {
        stockShops.push_back(st.shopId.value_or(QString()) + "=" + QString::number(st.totalActiveMeasurementValue.value_or(-1)) + "/" +
                             QString::number(st.smallLeftMeasurementValue.value_or(-1)));
    }
    EXPECT_EQ(stockShops.join(' ').toStdString(), "local-a=0/0 local-b=2/1 elsewhere=4/0");
}

// A code of the classifier created in each layout of the sheet, through its real controller and
// this repository, keyed as a cashier keys it: the request, the server's product and the local
// copy hold what the form showed, with the brand and categories as ids (the classifier's brand
// made once, then found by its name), the classifier's codes and the stock typed for each shop.
TEST_F(ProductRepositoryDemoTest, AClassifierProductIsSavedAsEachLayoutOfTheSheetShowsIt) {
    // The till's store as the sync leaves it: the server's shops and characteristics.
    QList<ShopSnapshot> shops;
    for (const Json& shop : server->store().shops) {
        ShopSnapshot local;
        local.shop.id = QString::fromStdString(shop["id"].get<std::string>());
        local.shop.companyId = server->store().companyId;
        local.shop.name = QString::fromStdString(shop["name"].get<std::string>());
        shops.push_back(local);
    }
    // The full layout needs a second shop to type a stock into, and shops[1] is read below.
    ASSERT_GE(shops.size(), 2);
    // Replaces local-a and local-b from the fixture, so the sheet shows the shops that the server
    // will create stock rows for.
    runTask(db->shopDao().replaceAll(shops));
    const QString otherShop = shops[1].shop.id;
    QList<ProductCharacteristicSnapshot> characteristics;
    QHash<QString, QString> fieldIds;  // by system name
    // A characteristic without a system name gets an empty one. Such entries overwrite each other
    // in `fieldIds`, which does no harm because the lookups below use named ones.
    for (const Json& c : server->store().characteristics) {
        ProductCharacteristicSnapshot local;
        local.id = QString::fromStdString(c["id"].get<std::string>());
        local.companyId = server->store().companyId;
        local.name = QString::fromStdString(c["name"].get<std::string>());
        local.systemName = QString::fromStdString(c.value("system_name", std::string()));
        local.isDynamic = true;
        local.deletedAt = 0;
        characteristics.push_back(local);
        fieldIds.insert(local.systemName, local.id);
    }
    runTask(productCharacteristicDaoOf(*db).putAll(characteristics));
    // Without this, the subscript on the hash below would insert an empty id and the code check
    // would search for the wrong field.
    ASSERT_TRUE(fieldIds.contains("CLASS_CODE"));

    // The sheet is driven by key events, and the shortcuts go to QApplication::focusWidget(),
    // which is null without an active window. The test therefore waits for activation before it
    // types.
    QWidget window;
    window.resize(1440, 900);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus is set first because the shortcuts that follow are sent to whichever field was typed
    // into last.
    auto typeInto = [](QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    };
    // The key names are parameters because the request identifies a custom field by id and the
    // server's product by system name. A missing field gives an empty text, which cannot equal a
    // classifier code.
    auto customValue = [](const Json& fields, const char* idKey, const QString& id, const char* valueKey) {
        for (const Json& f : fields)
            if (QString::fromStdString(f.value(idKey, std::string())) == id) return QString::fromStdString(f.value(valueKey, std::string()));
        return QString();
    };
    // `here` and `there` are the stocks expected in the current shop and in the second one.
    struct Layout {
        bool full;
        const char* barcode;
        double here;
        double there;
    };
    // The second pass depends on the first: the small layout makes the brand on the server and the
    // full layout must find it. Different barcodes keep the two products apart.
    for (const Layout& layout : {Layout{false, "4781000000005", 1, 0}, Layout{true, "4781000000006", 5, 2}}) {
        SCOPED_TRACE(layout.full ? "full layout" : "small layout");
        const QString barcode = QString::fromLatin1(layout.barcode);
        // Bakery is not among the stored categories, so its name has no id to become.
        Gs1LookupEntity classifier;
        classifier.name = QStringLiteral("Orzu yogurt");
        classifier.brandName = QStringLiteral("Orzu");
        classifier.categoryName = QStringLiteral("Bakery");
        classifier.ikpu = QStringLiteral("10100000000000042");
        classifier.packageCode = QStringLiteral("1500042");
        // Brands are loaded again on each pass, so the second draft can match the brand that the
        // first create made instead of naming a new one.
        const ProductDraftEntity draft = buildGs1ProductDraft(runTask(repo->loadBrands()), classifier);
        CreateProductSheet::Services services;
        // The fixture keeps ownership of the repository. The empty deleter stops the controller's
        // shared pointer from destroying it, so the repository must outlive the sheet.
        services.bloc = std::make_shared<CreateProductBloc>(std::shared_ptr<ProductRepository>(repo.get(), [](ProductRepository*) {}));
        services.storage = settings->storage;
        // The returned task finishes with the sheet's result, so it is kept while the test works
        // on the open sheet and is read after the submit.
        auto opening = CreateProductSheet::open(&window, barcode, shopId, draft, services);
        CreateProductSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<CreateProductSheet*>()) != nullptr && sheet->isVisible(); }));
        // The reference lists come over HTTP, so the test waits for them before it touches the
        // fields. A wait on visibility alone could start typing while they are still loading.
        ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().referencesStatus == SubmissionStatus::success; }, 10s));
        // The last digit of the barcode makes the skus ORZ-5 and ORZ-6, so the second product does
        // not repeat the first one's.
        typeInto(sheet->skuInput(), QStringLiteral("ORZ-") + barcode.right(1));
        typeInto(sheet->supplyInput(), QStringLiteral("8000"));
        // No retail price is typed; the coupling gives it from the supply and the markup, 8000 at
        // 25 % being 10 000 at rate 1.
        typeInto(sheet->markupInput(), QStringLiteral("25"));
        if (layout.full) {
            // F4 opens the full layout after the sku and prices were entered in the small one, so
            // the switch happens in a partly filled form.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
            ASSERT_TRUE(waitUntil([&] { return sheet->fullLayout() != nullptr && sheet->fullLayout()->isVisible(); }));
            typeInto(sheet->stockInput(shopId), QStringLiteral("5"));
            typeInto(sheet->stockInput(otherShop), QStringLiteral("2"));  // its apply-to-all is on offer now
        } else {
            // The small layout takes a stock for the current shop alone, hence the expected 0 for
            // the other shop.
            typeInto(sheet->stockInput(shopId), QStringLiteral("1"));
        }
        // Control with Return submits the form from the field that has the focus, without a click
        // on a button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        // If the create is refused the task does not become ready, so the controller's error
        // message is printed to say why the wait ran out.
        ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }, 15s)) << sheet->bloc()->state().errorMessage.value_or(QString()).toStdString();
        // The task is already finished, so this takes its result without more waiting. The result
        // is optional, as is the id in it.
        const auto created = QCoro::waitFor(opening);
        ASSERT_TRUE(created && created->id);

        QString brandId;
        for (const Json& b : server->store().brands)
            if (b["name"] == "Orzu") brandId = QString::fromStdString(b["id"].get<std::string>());
        ASSERT_FALSE(brandId.isEmpty()) << "the classifier's brand is made on the server";
        const Json sent = server->store().uploadedProducts.last();
        EXPECT_EQ(sent["brand_id"], brandId.toStdString());
        // A name that matches no category is not sent as if it were an id; the list becomes null.
        EXPECT_TRUE(sent["category_ids"].is_null()) << "no category of the company is called Bakery";
        // The classifier's codes travel as custom fields, keyed by the ids that belong to their
        // system names.
        EXPECT_EQ(customValue(sent["product_custom_fields"], "product_characteristic_id", fieldIds["CLASS_CODE"], "value"), classifier.ikpu);
        EXPECT_EQ(customValue(sent["product_custom_fields"], "product_characteristic_id", fieldIds["PACKAGE_CODE_OFD"], "value"),
                  classifier.packageCode);
        // Returns -1 for a shop without a shipment, so an expected 0 demands a real entry with a
        // zero quantity.
        auto shipped = [&](const QString& shop) {
            for (const Json& sh : sent["shipments"])
                if (QString::fromStdString(sh["shop_id"].get<std::string>()) == shop) return sh["quantity"].get<double>();
            return -1.0;
        };
        EXPECT_EQ(shipped(shopId), layout.here);
        EXPECT_EQ(shipped(otherShop), layout.there);

        const Json* onServer = nullptr;
        for (const Json& p : server->store().products)
            if (p["barcode"] == barcode.toStdString()) onServer = &p;
        ASSERT_NE(onServer, nullptr);
        EXPECT_EQ((*onServer)["brand_name"], "Orzu");
        EXPECT_EQ(customValue((*onServer)["custom_fields"], "custom_field_system_name", QStringLiteral("CLASS_CODE"), "custom_field_value"),
                  classifier.ikpu);
        // Shops beyond the two under test must have a stock of zero on the server, so a typed
        // amount cannot spread to them.
        for (const Json& st : (*onServer)["shop_measurement_values"]) {
            const QString shop = QString::fromStdString(st["shop_id"].get<std::string>());
            EXPECT_EQ(st["total_measurement_value"].get<double>(), shop == shopId ? layout.here : shop == otherShop ? layout.there
                                                                                                                    : 0)
                << shop.toStdString();
        }

        const auto stored = runTask(productDaoOf(*db).get(*created->id));
        ASSERT_TRUE(stored);
        // The local copy must hold the brand's server id, not the name that the draft may have
        // used as key.
        EXPECT_EQ(stored->product.brandId, brandId);
        EXPECT_FALSE(stored->product.categoryId);
        QString storedCode;
        for (const auto& f : stored->customFields)
            if (f.customFieldSystemName == QStringLiteral("CLASS_CODE")) storedCode = f.customFieldValue.value_or(QString());
        EXPECT_EQ(storedCode, classifier.ikpu) << "the fiscal receipt reads the classifier code from here";
        // The stored copy has the stock rows the server made, so that its first page moves no tab.
        std::map<std::string, std::pair<double, double>> kept, made;  // shop -> (on hand, whole)
        for (const auto& st : stored->shopStocks) {
            // Absent amounts become -1 and so differ from a real zero on the server.
            kept[st.shopId.value_or(QString()).toStdString()] = {st.totalActiveMeasurementValue.value_or(-1), st.totalMeasurementValue.value_or(-1)};
        }
        for (const Json& st : (*onServer)["shop_measurement_values"]) {
            made[st["shop_id"].get<std::string>()] = {st["total_active_measurement_value"].get<double>(), st["total_measurement_value"].get<double>()};
        }
        // Comparing the maps checks the set of shops too: a row missing on one side, or an extra
        // one, fails as a wrong amount does. Row order does not matter.
        EXPECT_EQ(kept, made);
        EXPECT_EQ(kept[shopId.toStdString()].first, layout.here);
    }
    // Counted after both passes, because a duplicate brand could appear in the second one only.
    int orzu = 0;
    for (const Json& b : server->store().brands) orzu += b["name"] == "Orzu" ? 1 : 0;
    EXPECT_EQ(orzu, 1) << "the second product finds the brand the first one made";
}

TEST_F(ProductRepositoryDemoTest, ARefusedCreateCarriesTheServersTextAndStoresNothing) {
    server->store().refuseProductCreateCode = QStringLiteral("152");
    // One refusal is set, so the next create is accepted again.
    server->store().refuseProductCreates = 1;
    // A try block is used instead of EXPECT_THROW because the message has to be read too. An
    // exception of another type is not caught here and fails the test.
    try {
        runTask(repo->createProduct(form("4780000001002"), shopId, false, {}, false));
        FAIL() << "accepted";
    } catch (const net::ServerApiException& e) {
        EXPECT_EQ(e.message, "The product was refused by the demo switch");
    }
    // The product must not be stored before the server accepts it; a row left here would be a
    // product that the server does not know.
    EXPECT_EQ(runTask(productDaoOf(*db).count()), 0);
    // The switch is spent: the same product goes through now.
    EXPECT_NO_THROW(runTask(repo->createProduct(form("4780000001002"), shopId, false, {}, false)));
}

TEST_F(ProductRepositoryDemoTest, AnOfflineProductIsQueuedRefusedAsADuplicateThenParkedCorrectedAndQueuedAgain) {
    // The flag is set before the create so that the product goes to the local store and the queue,
    // not to the server.
    setOffline(true);
    auto v = form("4780000001003");
    // The spaces must be trimmed before storing: the sku is read back below as "SKU-1".
    v.sku = QStringLiteral("  SKU-1 ");
    // The classifier's category names: one the store holds by another case, one it lacks (left
    // out, nothing makes it); a UUID the store does not hold yet stays the id it is.
    v.categoryIds = {QStringLiteral(" drinks"), QStringLiteral("Bakery"), QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301")};
    const auto created = runTask(repo->createProduct(v, shopId, true, {}, false));
    ASSERT_TRUE(created.id);
    const QString id = *created.id;
    // No server has given an id, so the repository makes one, and it must have the strict UUID
    // form.
    EXPECT_TRUE(isStrictUuid(id));
    auto stored = *runTask(productDaoOf(*db).get(id));
    EXPECT_EQ(stored.product.sku, "SKU-1");
    EXPECT_EQ(stored.product.createdOffline, true);
    // The shop and the margin are kept with the local product, since there is no server copy to
    // take them from.
    EXPECT_EQ(stored.product.outboundShopId, shopId);
    EXPECT_EQ(stored.product.outboundProfitMargin, 55);
    // A row in every shop of the till, the goods in the current one alone.
    QStringList stockShops;
    for (const auto& st : stored.shopStocks) stockShops.push_back(st.shopId.value_or(QString()) + "=" + QString::number(st.totalActiveMeasurementValue.value_or(-1)));
    // The current shop is not among the stored shops but still gets its row, with the form's
    // quantity of 3.
    EXPECT_EQ(stockShops.join(' '), "local-a=0 local-b=0 " + shopId + "=3");
    // Three categories go in and two come out: " drinks" resolves to cat-drinks, Bakery is
    // dropped, and the UUID is kept without a name because the store has none for it.
    ASSERT_EQ(stored.categories.size(), 2);
    EXPECT_EQ(stored.categories[0].categoryId, "cat-drinks");
    EXPECT_EQ(stored.categories[0].name, "Drinks");
    EXPECT_EQ(stored.categories[1].categoryId, "3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    EXPECT_FALSE(stored.categories[1].name);

    OutboundOperationDao ops(*db);
    EXPECT_TRUE(runTask(ops.getByDeduplicationKey(createKey(id))));
    // The same form again must be refused locally, as no server is asked that could notice the
    // duplicate.
    EXPECT_THROW(runTask(repo->createProduct(v, shopId, true, {}, false)), LocalDuplicateProductException);
    // The barcode changes too, so that the refusal cannot be blamed on a barcode already in the
    // store. The exception type shows that the missing unit is the cause.
    auto noUnit = v;
    noUnit.measurementUnitId.reset();
    noUnit.barcode = QStringLiteral("other");
    EXPECT_THROW(runTask(repo->createProduct(noUnit, shopId, true, {}, false)), LocalProductValidationException);
    // Neither refused attempt may leave a row behind.
    EXPECT_EQ(runTask(productDaoOf(*db).count()), 1);

    auto edit = *runTask(repo->loadOfflineProduct(id));
    EXPECT_EQ(edit.quantity, 3);
    edit.name = QStringLiteral("Black tea");
    edit.measurementUnitId = QStringLiteral("u2");
    edit.quantity = 1;
    // While the create is pending, the product may be sent at any moment, so both edit and delete
    // are refused.
    EXPECT_THROW(runTask(repo->updateOfflineProduct(edit)), OfflineProductLockedException);
    EXPECT_THROW(runTask(repo->deleteOfflineProduct(id)), OfflineProductLockedException);

    park(id);
    EXPECT_EQ(runTask(repo->loadOfflineProductOrderCount(id)), 0);
    // Saving the correction also puts the create back in the queue, as the status check below
    // shows.
    runTask(repo->updateOfflineProduct(edit));
    stored = *runTask(productDaoOf(*db).get(id));
    EXPECT_EQ(stored.product.name, "Black tea");
    // Only the unit's id was changed in the form, so "kg" shows that the short name is read from
    // the store by id.
    EXPECT_EQ(stored.product.measurementUnitShortName, "kg");
    EXPECT_EQ(stored.product.localRevision, 1);
    // The product has a row for each shop, so the current shop's row is searched for, and checked
    // before it is dereferenced.
    const auto outbound = std::find_if(stored.shopStocks.begin(), stored.shopStocks.end(), [&](const auto& st) { return st.shopId == shopId; });
    ASSERT_NE(outbound, stored.shopStocks.end());
    EXPECT_EQ(outbound->totalActiveMeasurementValue, 1);
    // The create is found under the same key and is pending again, so the correction does not need
    // a new key.
    EXPECT_EQ(runTask(ops.getByDeduplicationKey(createKey(id)))->status, OutboundOperationStatus::pending);

    // The update made the create pending and locked the product again, so it has to be parked a
    // second time before the delete.
    park(id);
    runTask(repo->deleteOfflineProduct(id));
    EXPECT_FALSE(runTask(repo->loadOfflineProduct(id)));
}

TEST_F(ProductRepositoryDemoTest, QuickCreationAndTheReferenceListsFromTheServerAndTheStore) {
    const Option brand = runTask(repo->createBrand("Acme"));
    EXPECT_EQ(brand.name, "Acme");
    // The new brand must be in the local store at once, under the id that the returned option
    // carries as its key.
    const auto brands = runTask(brandDaoOf(*db).getAll());
    ASSERT_EQ(brands.size(), 1);
    EXPECT_EQ(brands[0].id, brand.key);
    const Option supplier = runTask(repo->createSupplier("Bazar"));
    const auto suppliers = runTask(repo->loadSuppliers());
    ASSERT_EQ(suppliers.size(), 1);
    EXPECT_EQ(suppliers[0], supplier);
    EXPECT_ANY_THROW(runTask(repo->createBrand("")));  // the demo answers an empty name with 422

    const auto field = runTask(repo->createCustomField("Size"));
    // A field made by the user has no system name. Creating it does not write to the local store,
    // so the list below has to get it from the server.
    EXPECT_EQ(field.systemName, "");
    EXPECT_TRUE(runTask(productCharacteristicDaoOf(*db).getAll()).isEmpty());
    const auto fields = runTask(repo->loadCustomFields());
    QStringList fieldNames;
    for (const auto& f : fields) fieldNames << f.name;
    EXPECT_TRUE(fieldNames.contains("Size"));
    // NTIN is left out of the offered fields. The stored copy added below checks the same rule for
    // the local list.
    EXPECT_FALSE(fieldNames.contains("NTIN"));

    const QString colourId = fields.first().id;
    const auto values = runTask(repo->loadCustomFieldValues(colourId));
    // Guards the call to first() on the next line.
    ASSERT_FALSE(values.isEmpty());
    EXPECT_NE(values.first().key, values.first().name);  // the server's value id

    // Refused by the server: the stored fields; offline: the stored values, not the server's.
    runTask(productCharacteristicDaoOf(*db).putAll({ProductCharacteristicSnapshot{"local", "co", "Local", "", true, false, true, true, "", 0},
                                                    ProductCharacteristicSnapshot{"ntin", "co", "NTIN", "NTIN", true, false, true, true, "", 0}}));
    // The fault answers one GET with status 500, so the next load falls back to the stored fields.
    // NTIN is stored as well, yet one field comes back.
    server->faults().addFailure({"/api/v2/product-characteristic", "GET", 500, 1, "down"});
    const auto cached = runTask(repo->loadCustomFields());
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached[0].id, "local");
    setOffline(true);
    // The server listed values for this field a moment ago, but the store has none, so an empty
    // list shows that the offline path does not ask the server.
    EXPECT_TRUE(runTask(repo->loadCustomFieldValues(colourId)).isEmpty());

    // PLU: the server's online, the highest stored one plus one offline.
    EXPECT_EQ(runTask(repo->generatePlu())->generatedOffline, true);
    // A second call gives 1 again: with no PLU stored the next one is 0 + 1, and generating a
    // number does not reserve it.
    EXPECT_EQ(runTask(repo->generatePlu())->code, "1");
    setOffline(false);
    const auto online = runTask(repo->generatePlu());
    ASSERT_TRUE(online);
    EXPECT_FALSE(online->generatedOffline);
}

// The markup coupling converts a supply price by the company's rate only when the form's supply
// currency is not already the retail one: 8 000 UZS at 25 % is 10 000 UZS, not 126 500 000.
TEST_F(ProductRepositoryDemoTest, TheExchangeRateAppliesOnlyToASupplyCurrencyOtherThanTheRetailOne) {
    EXPECT_EQ(runTask(repo->loadExchangeRate()), 1.0) << "no company currency stored";
    CompanyCurrencySnapshot currency;
    currency.companyId = server->store().companyId;
    // The rate is stored as units of UZS for one USD, so a supply price in USD is multiplied by 12
    // 650.
    currency.currencyRates = {CurrencyRateSnapshot{QStringLiteral("USD"), QStringLiteral("UZS"), 12650.0}};
    ASSERT_TRUE(runTask(db->companyCurrencyDao().replace(currency)));
    struct Case {
        const char* supplyCurrency;
        double rate;
    };
    // The stored rate stays the same in both cases; only the supply currency setting changes. With
    // UZS on both sides the rate must be 1, although a USD rate is available.
    for (const Case& c : {Case{"USD", 12650.0}, Case{"UZS", 1.0}}) {
        // The setting is changed under the same repository object, so the currency must be read on
        // each load and not kept from an earlier one.
        runTask(settings->storage->setSupplyCurrency(QString::fromLatin1(c.supplyCurrency)));
        EXPECT_EQ(runTask(repo->loadExchangeRate()), c.rate) << c.supplyCurrency;
    }
}

TEST_F(ProductRepositoryDemoTest, AnUploadEndsAtItsTransferTimeAndAnUnreadableFileFails) {
    // The answer is held for four seconds against the two-second limit from SetUp, so the time-out
    // must end the upload first.
    server->faults().addDelay({"/api/v1/upload", std::chrono::milliseconds(4000), 1});
    const QString path = writePhoto("slow.jpg", QByteArray("jpeg-bytes"));
    EXPECT_THROW(runTask(repo->uploadImage(path)), PhotoUploadTimeout);
    // This path was never written, so the failure comes from reading the file. The exact exception
    // type is left open.
    EXPECT_ANY_THROW(runTask(repo->uploadImage(tempPath("missing.png"))));
    // The type follows the extension without regard to case, and a name with no extension falls
    // back to JPEG.
    EXPECT_EQ(ProductRepositoryImpl::imageMediaType("IMG.JPG"), "image/jpeg");
    EXPECT_EQ(ProductRepositoryImpl::imageMediaType("x.Png"), "image/png");
    EXPECT_EQ(ProductRepositoryImpl::imageMediaType("noext"), "image/jpeg");
}

}  // namespace
}  // namespace tovix::test
