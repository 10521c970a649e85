#include "features/shared/gcc_workarounds.h"

#include "core/database/product_store/product_store_fixture.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_store_daos.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/session.h"
#include "features/catalog/data/mappers/catalog_mappers.h"
#include "features/catalog/data/repositories/catalog_repository_impl.h"
#include "features/catalog/presentation/utils/catalog_export.h"
#include "core/shared_ui/status/outbound_entity_status.h"
#include "core/utils/functions/shop_clock.h"
#include "features/session_fixtures.h"

#include "catalog_fakes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace tovix::catalog {
namespace {

using tovix::test::price;
using tovix::test::product;
using tovix::test::runTask;
using tovix::test::stock;

class CatalogRepositoryTest : public tovix::test::ProductStoreTest {
protected:
    void SetUp() override {
        ProductStoreTest::SetUp();
        settings = std::make_unique<tovix::test::MemorySettings>(std::map<QString, QString>{{QStringLiteral("currentShopId"), QStringLiteral("s1")}});
        runTask(db->companyDao().add(CompanyTableData{.id = QStringLiteral("c1")}));
        QList<ShopSnapshot> shops;
        for (const char* id : {"s1", "s2", "s3"}) {
            ShopSnapshot shop;
            shop.shop.id = QString::fromLatin1(id);
            shop.shop.companyId = QStringLiteral("c1");
            shop.shop.name = QStringLiteral("Shop ") + QString::fromLatin1(id);
            shops << shop;
        }
        runTask(db->shopDao().replaceAll(shops));
        repository = CatalogRepositoryImpl::create(CatalogStores{db, settings->storage, nullptr});
    }
    void TearDown() override {
        repository.reset();
        ProductStoreTest::TearDown();
    }
    ProductSnapshot simple(const QString& id, const QString& name, const QString& created) {
        ProductSnapshot p = product(id, name, QStringLiteral("bc-") + id);
        p.product.createdAt = created;
        p.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
        p.product.isVisible = true;
        return p;
    }
    std::unique_ptr<tovix::test::MemorySettings> settings;
    std::shared_ptr<CatalogRepositoryImpl> repository;
};

TEST_F(CatalogRepositoryTest, APageIsClampedSortedAndLimitedToTheCurrentShop) {
    QList<ProductSnapshot> products;
    for (int i = 0; i < 12; ++i) {
        ProductSnapshot p = simple(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Name %1").arg(i, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("2024-01-%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        p.shopStocks = {stock(QStringLiteral("s1"), i, i)};
        p.shopPrices = {price(QStringLiteral("s1"), 100 + i, 50)};
        products << p;
    }
    ProductSnapshot elsewhere = simple(QStringLiteral("x"), QStringLiteral("Elsewhere"), QStringLiteral("2024-02-01"));
    elsewhere.shopStocks = {stock(QStringLiteral("s2"), 3, 3)};
    products << elsewhere;
    store(products);

    CatalogSearchFilter f;
    f.limit = 5;
    f.page = 7;
    const CatalogProductsPageEntity last = runTask(repository->getProductsPage(f));
    EXPECT_EQ(last.totalItems, 12);
    EXPECT_EQ(last.page, 3);
    ASSERT_EQ(last.products.size(), 2);
    // Newest first without a sorting.
    EXPECT_EQ(last.products.at(0).id, QStringLiteral("p01"));

    f.page = 1;
    f.sort = {CatalogTableSort::asc, CatalogTableColumnTypes::name};
    f.retailPriceFilter = PriceFilter{}.withMin(105);  // no maximum: open upwards
    const CatalogProductsPageEntity sorted = runTask(repository->getProductsPage(f));
    EXPECT_EQ(sorted.totalItems, 7);
    EXPECT_EQ(sorted.products.at(0).id, QStringLiteral("p05"));
    ASSERT_EQ(sorted.products.at(0).shopPrices.size(), 1);
    EXPECT_EQ(sorted.products.at(0).shopPrices.at(0).retailPrice, 105);

    const CatalogStatistics figures = runTask(repository->getStatistics(f));
    EXPECT_EQ(figures.totalCount, 7);
}

// The figures read ahead of the page are those the full read counts, also right after a write
// whose products the index has still to catch up on; a search or a filter leaves them to it.
TEST_F(CatalogRepositoryTest, KeptFiguresEqualTheCountedOnesOrAreNone) {
    ProductSnapshot tea = simple(QStringLiteral("p1"), QStringLiteral("Tea"), QStringLiteral("2024-01-01"));
    tea.shopStocks = {stock(QStringLiteral("s1"), 4, 4), stock(QStringLiteral("s2"), -2, -2)};
    tea.shopPrices = {price(QStringLiteral("s1"), 100, 50), price(QStringLiteral("s2"), 110, 50)};
    ProductSnapshot sugar = simple(QStringLiteral("p2"), QStringLiteral("Sugar"), QStringLiteral("2024-01-02"));
    sugar.shopStocks = {stock(QStringLiteral("s2"), 0, 0)};
    store({tea, sugar});
    const CatalogSearchFilter none;
    const auto kept = [&] { return runTask(repository->getKeptStatistics(none)); };
    ASSERT_TRUE(kept().has_value());
    EXPECT_EQ(*kept(), runTask(repository->getStatistics(none)));

    sugar.shopStocks = {stock(QStringLiteral("s1"), 7, 7), stock(QStringLiteral("s2"), 1, 1)};
    store({sugar});
    ASSERT_TRUE(kept().has_value());
    EXPECT_DOUBLE_EQ(kept()->activeQuantity, 4 + 7 + 1);
    EXPECT_DOUBLE_EQ(kept()->negativeQuantity, 2);
    EXPECT_EQ(*kept(), runTask(repository->getStatistics(none)));

    CatalogSearchFilter searched;
    searched.query = QStringLiteral("tea");
    EXPECT_FALSE(runTask(repository->getKeptStatistics(searched)).has_value());
    CatalogSearchFilter bySync;
    bySync.syncStatuses = {CatalogSyncStatus::synced};
    EXPECT_FALSE(runTask(repository->getKeptStatistics(bySync)).has_value());
}

// A goods receipt accepted while the catalogue is open reaches the shown page and its figures
// without a new search: the acceptance's store writes are a catalogue change like any other.
TEST_F(CatalogRepositoryTest, AnAcceptedGoodsReceiptRefreshesTheOpenPageAndItsFigures) {
    ProductSnapshot tea = simple(QStringLiteral("p1"), QStringLiteral("Tea"), QStringLiteral("2024-01-01"));
    tea.shopStocks = {stock(QStringLiteral("s1"), 197, 197)};
    ProductSnapshot sugar = simple(QStringLiteral("p2"), QStringLiteral("Sugar"), QStringLiteral("2024-01-02"));
    sugar.shopStocks = {stock(QStringLiteral("s1"), 0, 0)};
    store({tea, sugar});
    CatalogTimings fast;
    fast.pageDebounce = std::chrono::milliseconds(5);
    fast.dataChangeDebounce = std::chrono::milliseconds(20);
    fast.dataChangeDeadline = std::chrono::milliseconds(100);
    fast.scalesDebounce = std::chrono::milliseconds(5);
    CatalogBloc bloc(std::make_shared<test::FakeXlsx>(), QStringLiteral("c1"), CatalogSearchFilter{}, QStringLiteral("s1"), false, nullptr,
                     repository, std::make_shared<test::FakeScalesRepository>(), fast);
    bloc.add(GetCatalogProductsEvent{CatalogSearchFilter{}});
    bloc.add(OpenCatalogStatsEvent{});
    const auto shownStock = [&] {
        for (const auto& p : bloc.state().products) {
            for (const auto& s : p.shopMeasurementValues) {
                if (p.id == QStringLiteral("p1") && s.shopId == QStringLiteral("s1")) return s.totalActiveMeasurementValue.value_or(-1);
            }
        }
        return -1.0;
    };
    // The "in stock" tab: the receipt adds 2 of each.
    const auto shownFigure = [&] { return bloc.state().statistics ? bloc.state().statistics->activeQuantity : -1.0; };
    ASSERT_TRUE(tovix::test::waitUntil([&] { return shownStock() == 197 && shownFigure() == 197; }));
    const int reads = bloc.state().products.size();

    auto accepting = [](sql::Session& s) {
        ProductImportTableCompanion doc;
        doc.set(&ProductImportTableData::id, QStringLiteral("gr1"))
            .set(&ProductImportTableData::companyId, QStringLiteral("c1"))
            .set(&ProductImportTableData::shopId, QStringLiteral("s1"))
            .set(&ProductImportTableData::name, QStringLiteral("Receipt"))
            .set(&ProductImportTableData::nameLower, QStringLiteral("receipt"))
            .set(&ProductImportTableData::status, QStringLiteral("draft"))
            .set(&ProductImportTableData::createdByUserId, QStringLiteral("u1"))
            .set(&ProductImportTableData::createdByName, QStringLiteral("Keeper"))
            .set(&ProductImportTableData::createdAt, ShopClock::now())
            .set(&ProductImportTableData::updatedAt, ShopClock::now())
            .set(&ProductImportTableData::localRevision, qint64(0));
        ProductImportDao::createDraft(s, doc);
        ProductImportItemTableCompanion line;
        line.set(&ProductImportItemTableData::id, QStringLiteral("gr1-p1"))
            .set(&ProductImportItemTableData::importId, QStringLiteral("gr1"))
            .set(&ProductImportItemTableData::productId, QStringLiteral("p1"))
            .set(&ProductImportItemTableData::measurementValue, 2.0)
            .set(&ProductImportItemTableData::productName, QStringLiteral("Tea"))
            .set(&ProductImportItemTableData::sku, QString())
            .set(&ProductImportItemTableData::barcode, QString());
        ProductImportDao::addToLine(s, line, ShopClock::now());
        line.set(&ProductImportItemTableData::id, QStringLiteral("gr1-p2"))
            .set(&ProductImportItemTableData::productId, QStringLiteral("p2"))
            .set(&ProductImportItemTableData::productName, QStringLiteral("Sugar"));
        ProductImportDao::addToLine(s, line, ShopClock::now());
    };
    runTask(db->transaction(accepting));
    // The acceptance as the goods-receipt page runs it: the document, then the stock received.
    auto receiving = [](sql::Session& s) {
        if (!ProductImportDao::acceptDraft(s, QStringLiteral("gr1"), ShopClock::now())) throw std::runtime_error("not accepted");
        ProductImportDao::receiveLines(s, QStringLiteral("gr1"), QStringLiteral("s1"));
    };
    runTask(db->transaction(receiving));
    ASSERT_TRUE(tovix::test::waitUntil([&] { return shownStock() == 199; })) << "the row follows the receipt";
    EXPECT_TRUE(tovix::test::waitUntil([&] { return shownFigure() == 201; })) << "and so do the figures";
    EXPECT_EQ(bloc.state().products.size(), reads);
    EXPECT_EQ(bloc.state().filter, CatalogSearchFilter{}) << "no new search was needed";
    bloc.close();
}

TEST_F(CatalogRepositoryTest, TheExportReadsEveryMatchInSlicesInQueryOrder) {
    QList<ProductSnapshot> products;
    for (int i = 0; i < 1203; ++i) {
        ProductSnapshot p = simple(QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Item %1").arg(i, 4, 10, QLatin1Char('0')),
                                   QStringLiteral("2024-01-01"));
        p.shopStocks = {stock(QStringLiteral("s1"), 1, 1)};
        p.categories = {{p.product.id, QStringLiteral("c1"), QStringLiteral("Dairy")}, {p.product.id, QStringLiteral("c2"), std::nullopt}};
        products << p;
    }
    store(products);
    CatalogSearchFilter f;
    f.sort = {CatalogTableSort::desc, CatalogTableColumnTypes::name};
    const QList<CatalogExportProductEntity> records = runTask(repository->downloadTable(f));
    ASSERT_EQ(records.size(), 1203);
    EXPECT_EQ(records.first().productId, QStringLiteral("e1202"));
    EXPECT_EQ(records.last().productId, QStringLiteral("e0000"));
    EXPECT_EQ(records.first().categoryNames, QStringLiteral("Dairy,"));
}

// Every member of an .xlsx but its creation time.
QMap<QString, QByteArray> xlsxMembers(const QByteArray& bytes) {
    QMap<QString, QByteArray> out;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return out;
    file.close();
    const auto unzip = [&](const QStringList& arguments) {
        QProcess p;
        p.start(QStringLiteral("unzip"), arguments);
        p.waitForFinished(20000);
        return p.readAllStandardOutput();
    };
    for (const QByteArray& member : unzip({QStringLiteral("-Z1"), path}).split('\n')) {
        if (member.isEmpty() || member == "docProps/core.xml") continue;
        out.insert(QString::fromUtf8(member), unzip({QStringLiteral("-p"), path, QString::fromUtf8(member)}));
    }
    return out;
}

// Products over several slices with figures in some shops only, promotions, currency prices,
// several categories and suppliers, and texts that are missing or need escaping.
QList<ProductSnapshot> variedProducts(int count) {
    QList<ProductSnapshot> out;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("v%1").arg(i, 4, 10, QLatin1Char('0'));
        ProductSnapshot p = product(id, i % 11 ? QStringLiteral("Item <%1> & \"co\"").arg(i) : QString(), i % 5 ? QStringLiteral("bc-") + id : QString());
        p.product.createdAt = QStringLiteral("2024-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        p.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
        p.product.isVisible = true;
        if (i % 3) p.product.sku = QStringLiteral("SKU-%1").arg(i);
        if (i % 4) p.product.brandName = QStringLiteral("Brand %1").arg(i % 6);
        if (i % 2) {
            p.product.measurementUnitId = QStringLiteral("kg");
            p.product.measurementUnitName = QStringLiteral("Kilogram");
        }
        for (const char* shop : {"s2", "s1", "s3"}) {
            const QString shopId = QString::fromLatin1(shop);
            if ((i + shopId.back().unicode()) % 4 == 0) continue;
            p.shopStocks << stock(shopId, (i % 17) - 3.25, (i % 13) - 2);
            ProductShopPriceTableData pr = price(shopId, 100 + i % 50 + shopId.back().unicode(), 40 + i % 9);
            pr.minSupplyPrice = 30 + i % 7;
            pr.maxSupplyPrice = 50 + i % 5;
            pr.wholesalePrice = 80 + i % 3;
            if (i % 7 == 0) pr.promoPrice = 90.125;
            p.shopPrices << pr;
        }
        if (i % 6 == 0) p.currencyPrices = {{id, QStringLiteral("s1"), QStringLiteral("USD"), std::nullopt, 5, 6, 5.5}};
        for (int c = 0; c < i % 3; ++c) p.categories << ProductCategoryLinkTableData{id, QStringLiteral("c%1").arg(c), QStringLiteral("Group %1").arg((i + c) % 9)};
        if (i % 4 == 1) p.suppliers = {{id, QStringLiteral("u1"), std::nullopt, QStringLiteral("North")}, {id, QStringLiteral("u2"), std::nullopt, QStringLiteral("East")}};
        out << p;
    }
    return out;
}

// The export writes each slice's rows into the file while the next slice is read: in both forms
// the file holds exactly what the whole sheet built from every record at once encodes to.
TEST_F(CatalogRepositoryTest, TheStreamedExportWritesTheSameFileAsTheWholeSheet) {
    store(variedProducts(1607));
    ShopEntity north;
    north.id = QStringLiteral("s1");
    north.name = QStringLiteral("North");
    ShopEntity south;
    south.id = QStringLiteral("s2");
    const QList<ShopEntity> shops{north, south};
    struct Case {
        const char* form;
        QList<CatalogShopSelection> selections;
        std::optional<QSet<QString>> permitted;
        double rate;
        ProductQuantityTab tab;
    } cases[] = {
        {"across shops, every shop", {}, std::nullopt, 1, ProductQuantityTab::all},
        {"across shops, own shops, a rate", {}, QSet<QString>{QStringLiteral("s1")}, 2.5, ProductQuantityTab::noneActive},
        {"per shop", {{true, QStringLiteral("s2"), true}, {true, QStringLiteral("gone"), false}, {false, QStringLiteral("s1"), true}}, std::nullopt, 12650, ProductQuantityTab::all},
    };
    CatalogSearchFilter filter;
    filter.sort = {CatalogTableSort::asc, CatalogTableColumnTypes::name};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        CatalogExportContext context;
        context.permittedShops = c.permitted;
        context.rate = c.rate;
        context.quantityTab = c.tab;
        for (CatalogTableColumnTypes t : defaultExportColumnTypes()) {
            if (!isPerShopColumn(t)) context.valueColumns.insert(int(t));
        }
        const bool perShop = !c.selections.isEmpty();
        const QList<CatalogXlsxColumn> columns = xlsxColumnsOf({}, 12650, perShop);
        const CatalogRowShape shape{c.selections, shops, context};

        const GenerateXlsxForCatalogTable generator(nullptr);
        std::shared_ptr<CatalogXlsxSheet> sheet = generator.openSheet(columns, perShop);
        runTask(writeCatalogExport(repository, filter, shape, sheet));
        const QByteArray streamed = GenerateXlsxForCatalogTable::encodeSheet(sheet);

        const QList<XlsxProductEntity> rows = shape.rowsOf(runTask(repository->downloadTable(filter)));
        ASSERT_GT(rows.size(), 2 * kExportSliceSize);  // three slices at least
        const QByteArray whole =
            GenerateXlsxForCatalogTable::buildWorkbook(rows, columns, perShop, GenerateXlsxForCatalogTable::headers(columns, perShop)).encode();
        const auto expected = xlsxMembers(whole);
        ASSERT_TRUE(expected.contains(QStringLiteral("xl/worksheets/sheet1.xml")));
        EXPECT_EQ(xlsxMembers(streamed), expected);
    }
}

// The export reads its own narrow rows instead of whole products: every figure a sheet row is
// made of arrives, child rows in the order they were stored, not in key order.
TEST_F(CatalogRepositoryTest, TheExportRecordHoldsEveryShownFigureInStoredOrder) {
    ProductSnapshot full = simple(QStringLiteral("a"), QStringLiteral("Tea"), QStringLiteral("2024-01-02"));
    full.product.sku = QStringLiteral("T-1");
    full.product.brandName = QStringLiteral("Leaf");
    full.product.measurementUnitId = QStringLiteral("kg");
    full.product.measurementUnitName = QStringLiteral("Kilogram");
    ProductShopStockTableData south = stock(QStringLiteral("s2"), 4, 5);
    south.totalInactiveMeasurementValue = 1;
    full.shopStocks = {south, stock(QStringLiteral("s1"), 2.5, 2.5)};
    ProductShopPriceTableData southPrice = price(QStringLiteral("s2"), 120, 70);
    southPrice.minSupplyPrice = 65;
    southPrice.maxSupplyPrice = 75;
    southPrice.wholesalePrice = 100;
    southPrice.promoPrice = 99.5;
    full.shopPrices = {southPrice, price(QStringLiteral("s1"), 110)};
    full.currencyPrices = {{QStringLiteral("a"), QStringLiteral("s1"), QStringLiteral("USD"), std::nullopt, 5, 6, 5.5},
                           {QStringLiteral("a"), QStringLiteral("s1"), QStringLiteral("EUR"), std::nullopt, 4, 5, 4.5},
                           {QStringLiteral("a"), QStringLiteral("s2"), QStringLiteral("USD"), std::nullopt, 7, 8, 7.5}};
    // clang-format off
    full.categories = {{QStringLiteral("a"), QStringLiteral("c9"), QStringLiteral("Zeta")}, {QStringLiteral("a"), QStringLiteral("c1"), std::nullopt},
                       {QStringLiteral("a"), QStringLiteral("c5"), QStringLiteral("Alpha")}};
    // clang-format on
    full.suppliers = {{QStringLiteral("a"), QStringLiteral("u9"), std::nullopt, QStringLiteral("North")},
                      {QStringLiteral("a"), QStringLiteral("u1"), std::nullopt, QStringLiteral("East")}};
    full.barcodes = {{QStringLiteral("a"), QStringLiteral("extra"), QStringLiteral("extra")}};
    // A unit without a name, no brand, an id that needs quoting, and prices of no shop and of a
    // shop named by the empty text: a currency price goes with the one of its own shop only.
    const QString oddId = QStringLiteral("b\"\\1");
    ProductSnapshot bare = simple(oddId, QStringLiteral("Cup"), QStringLiteral("2024-01-01"));
    bare.product.measurementUnitId = QStringLiteral("piece");
    bare.shopStocks = {stock(QStringLiteral("s1"), 0)};
    bare.shopPrices = {price(std::nullopt, 10), price(QStringLiteral(""), 20)};
    bare.currencyPrices = {{oddId, std::nullopt, QStringLiteral("USD"), std::nullopt, 1, 2, 1.5}};
    store({bare, full});

    const QList<CatalogExportProductEntity> records = runTask(repository->downloadTable(CatalogSearchFilter{}));
    ASSERT_EQ(records.size(), 2);

    CatalogExportProductEntity tea;
    tea.productId = QStringLiteral("a");
    tea.name = QStringLiteral("Tea");
    tea.barcode = QStringLiteral("bc-a");
    tea.categoryNames = QStringLiteral("Zeta,,Alpha");
    tea.brand = QStringLiteral("Leaf");
    tea.supplierNames = QStringLiteral("North,East");
    tea.article = QStringLiteral("T-1");
    tea.unitName = QStringLiteral("Kilogram");
    tea.measurements = {{QStringLiteral("s2"), 5, 4, 1}, {QStringLiteral("s1"), 2.5, 2.5, 0}};
    tea.prices = {{QStringLiteral("s2"), 120, 70, 65, 75, 100, 99.5, {{7, 8, 7.5}}}, {QStringLiteral("s1"), 110, 0, 0, 0, 0, 0, {{5, 6, 5.5}, {4, 5, 4.5}}}};
    EXPECT_EQ(records.at(0), tea);

    CatalogExportProductEntity cup;
    cup.productId = oddId;
    cup.name = QStringLiteral("Cup");
    cup.barcode = QStringLiteral("bc-") + oddId;
    cup.measurements = {{QStringLiteral("s1"), 0, 0, 0}};
    cup.prices = {{std::nullopt, 10, 0, 0, 0, 0, 0, {{1, 2, 1.5}}}, {QStringLiteral(""), 20, 0, 0, 0, 0, 0, {}}};
    EXPECT_EQ(records.at(1), cup);
}

// The export's search leaves the stock rows in the local and the current shop to the slice
// reads: what it writes is still what the page lists, with or without a current shop.
TEST_F(CatalogRepositoryTest, TheExportListsWhatThePageSearchFinds) {
    QList<ProductSnapshot> products = variedProducts(1207);
    ProductSnapshot elsewhere = simple(QStringLiteral("elsewhere"), QStringLiteral("Item elsewhere"), QStringLiteral("2024-01-03"));
    elsewhere.shopStocks = {stock(QStringLiteral("s9"), 1, 1)};
    ProductSnapshot noShop = simple(QStringLiteral("no-shop"), QStringLiteral("Item no shop"), QStringLiteral("2024-01-03"));
    noShop.shopStocks = {stock(std::nullopt, 1, 1)};
    ProductSnapshot noStock = simple(QStringLiteral("no-stock"), QStringLiteral("Item no stock"), QStringLiteral("2024-01-03"));
    ProductSnapshot southOnly = simple(QStringLiteral("south-only"), QStringLiteral("Item south"), QStringLiteral("2024-01-03"));
    southOnly.shopStocks = {stock(QStringLiteral("s9"), 1, 1), stock(QStringLiteral("s2"), 1, 1)};
    products << elsewhere << noShop << noStock << southOnly;
    store(products);
    const QStringList local{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
    const auto noCurrentShop = CatalogRepositoryImpl::create(CatalogStores{db, nullptr, nullptr});

    CatalogSearchFilter newest;
    CatalogSearchFilter byName;
    byName.sort = {CatalogTableSort::asc, CatalogTableColumnTypes::name};
    CatalogSearchFilter searched = byName;
    searched.query = QStringLiteral("item");
    CatalogSearchFilter active;
    active.productQuantityTab = ProductQuantityTab::active;
    CatalogSearchFilter byCategory;
    byCategory.sort = {CatalogTableSort::desc, CatalogTableColumnTypes::category};
    const std::pair<const char*, CatalogSearchFilter> filters[] = {
        {"newest first", newest}, {"by name", byName}, {"a search", searched}, {"active stock", active}, {"by category", byCategory}};
    for (const auto& [name, filter] : filters) {
        for (const std::optional<QString>& current : {std::optional<QString>(QStringLiteral("s1")), std::optional<QString>()}) {
            SCOPED_TRACE(std::string(name) + (current ? ", current shop" : ", no current shop"));
            const QStringList listed = runTask(search->searchCatalogIds(CatalogProductsDbClient::toQuery(filter, local, current, std::nullopt)));
            QStringList exported;
            for (const auto& r : runTask((current ? repository : noCurrentShop)->downloadTable(filter))) exported << r.productId;
            ASSERT_GT(listed.size(), kExportSliceSize);
            EXPECT_EQ(exported, listed);
            EXPECT_EQ(exported.contains(QStringLiteral("south-only")), !current);
        }
    }
}

// A product is sought by the rowid the search found it at, and by its id where that row is no
// longer the product: rewritten (a new rowid) or the rowid holding another product.
TEST_F(CatalogRepositoryTest, TheExportReadsAMovedProductById) {
    store(variedProducts(40));
    ProductCatalogQuery query = CatalogProductsDbClient::toQuery({}, {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}, std::nullopt,
                                                                 std::nullopt);
    ProductExportKeys keys = onDb(*db, [&](sql::Session& s) { return ProductSearchDao::exportKeys(s, query); });
    const qsizetype n = keys.ids.size();
    ASSERT_GT(n, 30);
    ASSERT_EQ(keys.rowids.size(), std::size_t(n));
    const auto read = [&](const ProductExportKeys& k) {
        const auto request = ProductExportRows::request(k, 0, kExportSliceSize);
        const ProductExportSlice slice = onDb(*db, [&](sql::Session& s) { return ProductExportRows::read(s, request); });
        return CatalogExportProductMapper::toCatalogExportProductEntities(slice);
    };
    const QList<CatalogExportProductEntity> before = read(keys);
    ASSERT_EQ(before.size(), n);

    std::swap(keys.rowids[1], keys.rowids[2]);
    ProductSnapshot moved = *stored(keys.ids[0]);
    moved.product.name = QStringLiteral("Moved");
    store({moved});
    keys.ids << keys.ids[0];  // a repeat, with its old rowid
    keys.rowids.push_back(keys.rowids[0]);
    const QList<CatalogExportProductEntity> byRowid = read(keys);
    keys.rowids.clear();
    const QList<CatalogExportProductEntity> byId = read(keys);
    ASSERT_EQ(byId.size(), n + 1);
    EXPECT_EQ(byId[0].name, QStringLiteral("Moved"));
    EXPECT_EQ(byId[n], byId[0]);
    EXPECT_EQ(byId.mid(1, n - 1), before.mid(1, n - 1));
    EXPECT_EQ(byRowid, byId);
}

TEST_F(CatalogRepositoryTest, AStoredLayoutRoundTripsAndABrokenOneFails) {
    CatalogTableSettingsEntity layout;
    layout.showByShops = true;
    layout.columns = {{CatalogTableColumnTypes::shopsInRetail, QStringLiteral("s2"), false}, {CatalogTableColumnTypes::name, std::nullopt, true}};
    runTask(repository->saveTableSettings(layout, QStringLiteral("c1"), QStringLiteral("s1")));
    EXPECT_EQ(runTask(repository->getTableSettings(QStringLiteral("c1"), QStringLiteral("s1"))), layout);
    EXPECT_EQ(runTask(repository->getTableSettings(QStringLiteral("c1"), QStringLiteral("s2"))), std::nullopt);

    struct Case {
        const char* json;
        int columns;  // -1: the read fails
    } cases[] = {
        {R"([{"type":"name"},{"type":"plu","is_selected":false},{"type":"nope"},{"type":"photo","shop_id":null,"is_selected":null}])", 3},
        {R"({"type":"name"})", -1},
        {R"([1])", -1},
        {R"([{"shop_id":"s1"}])", -1},
        {R"(not json)", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.columns < 0) {
            EXPECT_ANY_THROW(decodeTableColumns(QString::fromUtf8(c.json)));
            continue;
        }
        const auto columns = decodeTableColumns(QString::fromUtf8(c.json));
        ASSERT_EQ(columns.size(), c.columns);
        EXPECT_TRUE(columns.at(0).isSelected);  // a missing flag reads as visible
        EXPECT_EQ(columns.at(1).type, CatalogTableColumnTypes::plu);
        EXPECT_TRUE(columns.at(2).isSelected);
    }
}

TEST_F(CatalogRepositoryTest, CurrencyScalesAndLabelPricesFollowTheirRules) {
    EXPECT_EQ(runTask(repository->getCompanyCurrency()), CompanyCurrencyEntity{});
    CompanyCurrencySnapshot currency;
    currency.companyId = QStringLiteral("c1");
    currency.currencyRates = {CurrencyRateSnapshot{QStringLiteral("USD"), QStringLiteral("UZS"), 12650.5}};
    runTask(db->companyCurrencyDao().replace(currency));
    const CompanyCurrencyEntity read = runTask(repository->getCompanyCurrency());
    EXPECT_EQ(read.currencyRate, 12650.5);  // a real rate, not cut to an integer
    EXPECT_EQ(read.supplyCurrency, QStringLiteral("USD"));
    currency.currencyRates = {CurrencyRateSnapshot{QStringLiteral("UZS"), QStringLiteral("UZS"), 3}};
    EXPECT_EQ(companyCurrencyOf(currency).currencyRate, 1);

    EXPECT_FALSE(runTask(repository->isScalesInstalled()));
    ApplicationTableData app;
    app.id = QString::fromLatin1(kScalesApplicationId);
    app.appCompanyStatus = 0;
    runTask(db->applicationDao().replaceAll({app}));
    EXPECT_FALSE(runTask(repository->isScalesInstalled()));
    app.appCompanyStatus = 1;
    runTask(db->applicationDao().replaceAll({app}));
    EXPECT_TRUE(runTask(repository->isScalesInstalled()));

    ProductSnapshot p = simple(QStringLiteral("w"), QStringLiteral("Apple"), QStringLiteral("2024-01-01"));
    p.product.retailPrice = 9;
    EXPECT_EQ(resolveScaleRetailPrice(p, QStringLiteral("s1")), 9);
    p.shopPrices = {price(QStringLiteral("s2"), 20), price(QStringLiteral("s1"), std::nullopt)};
    EXPECT_EQ(resolveScaleRetailPrice(p, std::nullopt), 20);
    EXPECT_EQ(toScalableProduct(p, QStringLiteral("s1")).retailPrice, 0);
    EXPECT_EQ(toScalableProduct(p, QStringLiteral("s1")).plu, 0);
    EXPECT_EQ(scalesSnapshotHashOf({{1, 2, QStringLiteral("a"), 3}, {4, 5, QStringLiteral("b"), 6}}),
              scalesSnapshotHashOf({{4, 5, QStringLiteral("b"), 6}, {1, 2, QStringLiteral("a"), 3}}));
    EXPECT_NE(scalesSnapshotHashOf({{1, 2, QStringLiteral("a"), 3}}), scalesSnapshotHashOf({{1, 2, QStringLiteral("a"), 4}}));
}

TEST(CatalogMappers, ThePriceTagKeepsTheFirstOfEachNameAndShop) {
    ProductSnapshot s = product(QStringLiteral("p"), QStringLiteral("Tea"));
    s.customFields = {{QStringLiteral("p"), QStringLiteral("f1"), QStringLiteral("Colour"), std::nullopt, QStringLiteral("red"), std::nullopt},
                      {QStringLiteral("p"), QStringLiteral("f2"), QStringLiteral("Colour"), std::nullopt, QStringLiteral("blue"), std::nullopt}};
    s.shopPrices = {price(QStringLiteral("s1"), 10), price(QStringLiteral("s1"), 20)};
    const CatalogProductDetailsEntity details = CatalogProductDetailsMapper::toDetailsEntity(s);
    EXPECT_EQ(details.priceTag.customFields.value(QStringLiteral("Colour")), QStringLiteral("red"));
    EXPECT_EQ(details.priceTag.pricesByShopId.value(QStringLiteral("s1")).retailPrice, 10);
    EXPECT_EQ(details.shopPrices.size(), 2);
    EXPECT_EQ(details.measurementUnitShortName, QString());
    EXPECT_FALSE(ProductSnapshotCatalogMapper::toCatalogProduct(s).measurementUnit.has_value());
}

TEST(CatalogQuery, SortAndTabMapOntoTheStoreQuery) {
    using C = CatalogTableColumnTypes;
    using O = ProductCatalogOrder;
    struct Case {
        CatalogTableSort sort;
        C column;
        O order;
        bool descending;
    } cases[] = {
        {CatalogTableSort::none, C::name, O::createdAt, true},
        {CatalogTableSort::asc, C::photo, O::createdAt, true},
        {CatalogTableSort::asc, C::supplyPriceUSD, O::supplyPrice, false},
        {CatalogTableSort::desc, C::retailPriceUSD, O::retailPrice, true},
        {CatalogTableSort::desc, C::discountPrice, O::promoPrice, true},
        {CatalogTableSort::asc, C::category, O::categoryNames, false},
    };
    for (const auto& c : cases) {
        const auto [order, descending] = CatalogProductsDbClient::orderOf({c.sort, c.column});
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(descending, c.descending);
    }
    CatalogSearchFilter f;
    f.productQuantityTab = ProductQuantityTab::zero;
    const ProductCatalogQuery q = CatalogProductsDbClient::toQuery(f, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(q.stockCondition, ProductStockCondition::zeroActive);
    EXPECT_EQ(q.simpleProductTypeId, QString::fromLatin1(kProductTypeProduct));
    EXPECT_TRUE(q.stockShopIds.isEmpty());

    ProductSyncStatuses statuses{{QStringLiteral("a"), OutboundEntityStatus::blocked}, {QStringLiteral("b"), OutboundEntityStatus::failed}};
    const auto sync = CatalogProductsDbClient::syncFilterOf({CatalogSyncStatus::notSynced}, statuses);
    ASSERT_TRUE(sync.has_value());
    EXPECT_FALSE(sync->matchesConfirmedCreatedHere);
    for (const auto& m : sync->matchesByProductId) EXPECT_EQ(m.matches, m.productId == QStringLiteral("a"));
    EXPECT_FALSE(CatalogProductsDbClient::syncFilterOf({}, statuses).has_value());
}

}  // namespace
}  // namespace tovix::catalog
