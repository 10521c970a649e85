// Every kind of write that moves stock, one after another on one catalogue: after each, every
// tab of the catalogue reads what the rows of its list show (the sum of their quantity cells, or
// their count), from the kept totals and from the tables alike, before and after the database
// thread's catch-up; and each product's sale-search entry, which a grocery tile shows, reads its
// stock row.

#include "features/catalog/data/mappers/catalog_mappers.h"
#include "features/catalog/presentation/utils/product_table_cells.h"
#include "features/payment/data/make_payment_db_client.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sale/sale_store_fixture.h"
#include "payment_fakes.h"

#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_stock_adjuster.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_stock_holds.h"
#include "core/database_sqlite/search_index.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"

#include "coro_test.h"

#include <gtest/gtest.h>

namespace tovix::payment::test {
namespace {

using sale::test::kShop;
using tovix::test::runTask;

// A second shop beside kShop. Milk has stock in both, so the figures checked below must add across
// shops and cannot come from one row.
const QString kOther = QStringLiteral("shop2");

// Payments, parks and direct DAO calls all write to the one database of the sale store fixture, so
// a figure read through onDb reflects whatever the previous step left there.
class StockFiguresTest : public sale::test::SaleStoreTest {
protected:
    void SetUp() override {
        SaleStoreTest::SetUp();
        // The payment client takes the db, storage and clock of the base fixture, so the base
        // SetUp has to run first.
        payments = std::make_shared<MakePaymentDbClient>(db, storage, std::make_shared<StoringGateway>(), clock);
    }
    void TearDown() override {
        // Releases the client before the base tears down the database and storage it was built on.
        payments.reset();
        SaleStoreTest::TearDown();
    }
    template <class F>
    auto onDb(F f) {
        // Runs the callable with a database session and hands back its result by value once the
        // task is done. Callers may therefore capture their locals by reference.
        return runTask(db->run(std::move(f)));
    }

    // A simple product with its whole stock on hand in each shop given.
    static ProductSnapshot simple(const QString& id, QList<std::pair<QString, double>> stocks, double supply = 0) {
        // The helper is asked for a price of 100 and no stock; its stock rows are then replaced by
        // one row per shop given. An empty list leaves the product with no stock row at all, which
        // is a different case from a row holding zero.
        auto p = stocked(id, 100, 0, QString::fromLatin1(kProductTypeProduct));
        p.product.isVisible = true;
        p.shopStocks.clear();
        p.shopPrices.front().supplyPrice = supply;
        for (const auto& [shop, quantity] : stocks) {
            ProductShopStockTableData row;
            row.productId = id;
            row.shopId = shop;
            row.totalMeasurementValue = quantity;
            row.totalActiveMeasurementValue = quantity;
            // Nothing is held by a parked sale yet, so the whole stock equals the active part. The
            // checks after each step rely on whole = active + inactive.
            row.totalInactiveMeasurementValue = 0.0;
            p.shopStocks.push_back(row);
        }
        return p;
    }

    // Stores the order first, because the payment request refers to it only by id. The amount is
    // 100 in cash whatever the lines add up to, since these tests look at stock and not at money.
    // A failed assertion leaves only this helper, and the calling test goes on.
    void pay(const OrderSnapshot& order, bool isReturn = false) {
        write(order);
        MakePaymentRequest r;
        r.orderId = order.id.value_or(QString());
        r.orderType = order.orderType.value_or(QString());
        r.isReturn = isReturn;
        r.payments.put(cash(), 100);
        ASSERT_TRUE(runTask(payments->makePayment(r)));
    }

    // What a quantity cell of the tab's page shows, as a number.
    static double cellQuantity(const ProductSnapshot& p, int tab) {
        catalog::ProductTableContext c;
        c.productsTab = tab;
        const QString text = catalog::productCellText(catalog::ProductSnapshotCatalogMapper::toCatalogProduct(p),
                                                      {catalog::CatalogTableColumnTypes::quantity, {}, {}}, c);
        // Drops the last space-separated word, the unit, then keeps digits, minus and decimal
        // mark. A text such as "1 234,5 kg" becomes "1234.5": the grouping space is skipped and
        // the comma turns into a point. A text without any space would leave nothing and read as
        // 0.
        QString number;
        for (const QChar ch : text.section(QLatin1Char(' '), 0, -2)) {
            if (ch.isDigit() || ch == QLatin1Char('-') || ch == QLatin1Char('.')) number += ch;
            else if (ch == QLatin1Char(',')) number += QLatin1Char('.');
        }
        return number.toDouble();
    }

    // Compares three views of the same stock: the kept totals, the totals computed from the
    // tables, and the sum or count of the rows listed. The expectations do not stop the run, and
    // the trace names the step that a failure belongs to.
    void expectTabsAddUpTheirRows(const char* when) {
        SCOPED_TRACE(when);
        ProductCatalogStatisticsQuery q;
        q.stockShopIds = {kShop, kOther};
        q.tabShopIds = {kShop, kOther};
        q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
        const auto [kept, fresh] = onDb([q](sql::Session& s) {
            // Both answers are taken in one callable on one session, so they are meant to describe
            // the same state of the database.
            return std::pair{ProductSearchDao::statistics(s, q), ProductSearchDao::statistics(s, q, SearchPath::tables)};
        });
        // Compares the whole result, so the checks below need to use only the kept figures.
        EXPECT_EQ(kept, fresh);
        // The rows of a tab's list, by the tab's own stock condition.
        const auto rows = [this](ProductStockCondition condition) {
            // Uses the same shops and simple product type as the statistics query; otherwise the
            // list and the totals would cover different products.
            ProductCatalogQuery list;
            list.stockShopIds = {kShop, kOther};
            list.stockCondition = condition;
            list.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
            return onDb([list](sql::Session& s) { return ProductDao::hydrateIds(s, ProductSearchDao::ids(s, list)); });
        };
        // The condition picks the rows and the tab number picks which quantity their cells show,
        // so the two arguments must belong to the same tab.
        const auto sum = [&](ProductStockCondition condition, int tab) {
            double out = 0;
            for (const auto& p : rows(condition)) out += cellQuantity(p, tab);
            return out;
        };
        EXPECT_DOUBLE_EQ(kept.allQuantity, sum(ProductStockCondition::any, 0)) << "Все";
        EXPECT_DOUBLE_EQ(kept.activeQuantity, sum(ProductStockCondition::active, 1)) << "В наличии";
        EXPECT_DOUBLE_EQ(kept.inactiveQuantity, sum(ProductStockCondition::inactive, 2)) << "Неактивные";
        // The kept figure has the opposite sign to the cells: rows adding up to -2 must match a
        // kept 2.
        EXPECT_DOUBLE_EQ(-kept.negativeQuantity, sum(ProductStockCondition::negativeActive, 5)) << "Отрицательный остаток";
        // This tab and the next show how many products they list, so the row count is compared and
        // no cell is read.
        EXPECT_EQ(kept.zeroLeftCount, rows(ProductStockCondition::zeroActive).size()) << "Нет в наличии";
        EXPECT_EQ(kept.smallLeftCount, rows(ProductStockCondition::smallLeft).size()) << "Заканчиваются";
        // A tile shows the stock on hand its product's row in the shop holds.
        for (const auto& p : rows(ProductStockCondition::any)) {
            // Looks at kShop alone, since a sale tile belongs to one shop. A product with no row
            // there, such as juice at the start, counts as 0 on hand.
            const auto row = std::find_if(p.shopStocks.begin(), p.shopStocks.end(), [](const auto& r) { return r.shopId == kShop; });
            const double onHand = row == p.shopStocks.end() ? 0 : row->totalActiveMeasurementValue.value_or(0);
            EXPECT_EQ(sale::SaleHelpers::parseFromProduct(p, kShop).totalActiveMeasurementValue.value_or(0), onHand) << p.product.id.toStdString();
            // The whole stock is what is on hand and what parked sales hold.
            if (row != p.shopStocks.end()) {
                // With 10 in all and 2 held by a parked sale, 8 must be on hand. A product without
                // a row has nothing to compare.
                EXPECT_DOUBLE_EQ(row->totalMeasurementValue.value_or(0), onHand + row->totalInactiveMeasurementValue.value_or(0))
                    << p.product.id.toStdString();
            }
        }
    }

    std::shared_ptr<MakePaymentDbClient> payments;
};

// The steps share one catalogue that is never reset, and later ones use orders that earlier ones
// stored, so their order matters.
TEST_F(StockFiguresTest, EveryTabAddsUpItsRowsAfterEveryKindOfWrite) {
    putShop(kShop, QStringLiteral("Shop 1"));
    putShop(kOther, QStringLiteral("Shop 2"));
    putProduct(simple(QStringLiteral("milk"), {{kShop, 10}, {kOther, 4}}));
    putProduct(simple(QStringLiteral("rice"), {{kShop, 3}}));
    putProduct(simple(QStringLiteral("juice"), {}));  // a card made for a goods receipt, with no stock yet
    // A row holding zero on a product whose type differs from the simple type given to the
    // queries. The counts and the lists must treat it alike.
    auto service = simple(QStringLiteral("svc"), {{kShop, 0}});
    service.product.productTypeId = QString::fromLatin1(kProductTypeService);
    putProduct(service);
    CatalogueTableStockAdjuster catalogue;

    auto sale = openOrder(QStringLiteral("sale"), {line(QStringLiteral("l1"), QStringLiteral("milk"), 100, 2), line(QStringLiteral("l2"), QStringLiteral("rice"), 100, 1)});
    auto returned = line(QStringLiteral("l3"), QStringLiteral("milk"), 100, 0);
    // A line given back has a sold quantity of 0 and its amount in the returned value. Here one
    // milk comes back against the sale.
    returned.returnedMeasurementValue = 1;
    auto ret = openOrder(QStringLiteral("ret"), {returned});
    ret.parentId = QStringLiteral("sale");
    ret.orderType = QStringLiteral("RETURN");
    auto exchanged = line(QStringLiteral("l4"), QStringLiteral("rice"), 100, 0);
    exchanged.returnedMeasurementValue = 1;
    // One order moves stock both ways: one rice comes back and one milk goes out.
    auto exchange = openOrder(QStringLiteral("exchange"), {exchanged, line(QStringLiteral("l5"), QStringLiteral("milk"), 100, 1)});
    exchange.parentId = QStringLiteral("sale");
    exchange.orderType = QStringLiteral("EXCHANGE");
    const auto parkedLines = QList<OrderItemRecord>{line(QStringLiteral("l6"), QStringLiteral("milk"), 100, 2), line(QStringLiteral("l7"), QStringLiteral("rice"), 100, 1)};

    // The callables capture the orders and the adjuster by reference, and run further down while
    // those locals are still alive.
    const struct Step {
        const char* name;
        std::function<void()> write;
    } steps[] = {
        {"a sale", [&] { pay(sale); }},
        {"a return", [&] { pay(ret, true); }},
        {"an exchange", [&] { pay(exchange); }},
        {"a park", [&] {
             // The order is stored before it is parked. The next step reads it back by id and
             // dereferences the result, so it can only follow this one.
             write(openOrder(QStringLiteral("parked"), parkedLines));
             runTask(client->createPostpone(QStringLiteral("parked"), QStringLiteral("2026-03-02 10:00:00"), QStringLiteral("До завтра")));
         }},
        {"the take-over's payment", [&] { pay(*read(QStringLiteral("parked"))); }},
        {"a paid sale deleted", [&] { onDb([&](sql::Session& s) { OrderDao::deleteOrder(s, QStringLiteral("sale"), catalogue); }); }},
        {"and the deletion undone", [&] {
             // Reads the sale after its deletion, so this step depends on the deleted order still
             // being readable.
             const auto deleted = *read(QStringLiteral("sale"));
             onDb([&](sql::Session& s) { OrderDao::takeBackDeletedGoods(s, deleted, catalogue); });
         }},
        {"a parked sale deleted", [&] {
             // A new order id is needed because the first parked order has been paid by now. This
             // one is deleted while still unpaid, unlike the sale above.
             write(openOrder(QStringLiteral("parked2"), {line(QStringLiteral("l8"), QStringLiteral("rice"), 100, 1)}));
             runTask(client->createPostpone(QStringLiteral("parked2"), QStringLiteral("2026-03-02 10:00:00"), std::nullopt));
             onDb([&](sql::Session& s) { OrderDao::deleteOrder(s, QStringLiteral("parked2"), catalogue); });
         }},
        {"a goods receipt of a new card", [&] {
             onDb([](sql::Session& s) {
                 // Writes an accepted receipt straight into the tables. Juice has no stock row
                 // before it and milk already has one, so receiving covers both a first stock and
                 // an addition.
                 s.exec("INSERT INTO product_imports (id, company_id, shop_id, name, name_lower, status, created_by_user_id, created_by_name, "
                        "created_at, updated_at) VALUES ('imp', 'c1', 'shop1', 'r', 'r', 'accepted', 'u1', 'u', '2026-03-01', '2026-03-01');"
                        "INSERT INTO product_import_items (id, import_id, product_id, measurement_value, product_name, sku, barcode) VALUES "
                        "('i1', 'imp', 'juice', 3, 'Сок', '', ''), ('i2', 'imp', 'milk', 5, 'Молоко', '', '');");
                 ProductImportDao::receiveLines(s, QStringLiteral("imp"), kShop);
             });
         }},
        {"a sync page of stock over the sales the server has not counted", [&] {
             // The server counts none of this till's orders yet: its page has the stock from before them.
             onDb([](sql::Session& s) {
                 QList<ProductSnapshot> page = ProductDao::hydrateIds(s, {QStringLiteral("milk"), QStringLiteral("rice")});
                 for (auto& p : page) {
                     for (auto& row : p.shopStocks) {
                         // Gives the rows of both shops 20 on hand and no holds, as if none of the
                         // local orders existed.
                         row.totalMeasurementValue = 20.0;
                         row.totalActiveMeasurementValue = 20.0;
                         row.totalInactiveMeasurementValue = 0.0;
                     }
                 }
                 // Adjusts the page in place before it is stored. Stored as it came, the flat 20
                 // would wipe out what the local sales and holds did to the stock.
                 stock_holds::applyOverServerPage(s, page, {}, 0);
                 ProductDao::putAll(s, page);
             });
         }},
    };
    // Checks the starting state, so that a later failure can be put down to a step.
    expectTabsAddUpTheirRows("at the start");
    for (const auto& step : steps) {
        step.write();
        expectTabsAddUpTheirRows(step.name);
        // The figures must be right both before and after this call, so the same check runs on
        // either side of it.
        onDb([](sql::Session& s) { sql::search_index::catchUp(s); });
        expectTabsAddUpTheirRows((std::string(step.name) + ", after the catch-up").c_str());
    }
}

// A supply price kept in dollars, as a goods receipt leaves a card's price, is summed in the
// retail currency at the company's rate: by the statistics, from the kept totals and the tables.
TEST_F(StockFiguresTest, TheSupplySumIsInTheRetailCurrencyAtTheCompanysRate) {
    // Three pieces at a supply price of 1, which the next lines put in dollars against a retail
    // price in UZS.
    auto juice = simple(QStringLiteral("juice"), {{kShop, 3}}, 1);
    juice.shopPrices.front().supplyCurrency = QStringLiteral("USD");
    juice.shopPrices.front().retailCurrency = QStringLiteral("UZS");
    putProduct(juice);
    // Milk's supply price gets no dollar currency, so it is expected in the sum unconverted, as 2
    // × 500 = 1000.
    putProduct(simple(QStringLiteral("milk"), {{kShop, 2}}, 500));
    CompanyCurrencySnapshot company;
    company.companyId = QStringLiteral("c1");
    company.currencyRates = {CurrencyRateSnapshot{QStringLiteral("USD"), QStringLiteral("UZS"), 12650.0}};
    onDb([&](sql::Session& s) { CompanyCurrencyDao::putAll(s, {company}); });
    ProductCatalogStatisticsQuery q;
    q.stockShopIds = {kShop};
    q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
    const auto figures = [&] {
        return onDb([q](sql::Session& s) { return std::pair{ProductSearchDao::statistics(s, q), ProductSearchDao::statistics(s, q, SearchPath::tables)}; });
    };
    auto [kept, fresh] = figures();
    // 3 × 12650 + 1000 = 38950. Adding the raw prices would give only 1003.
    EXPECT_DOUBLE_EQ(fresh.totalSupplyPrice, 3 * 12650.0 + 2 * 500.0);
    EXPECT_EQ(kept, fresh);
    // Only the rate changes and no product is written again, yet the kept sum must move too: 3 ×
    // 12700 + 1000 = 39100.
    company.currencyRates.front().rate = 12700.0;
    onDb([&](sql::Session& s) { CompanyCurrencyDao::putAll(s, {company}); });
    std::tie(kept, fresh) = figures();
    EXPECT_DOUBLE_EQ(fresh.totalSupplyPrice, 3 * 12700.0 + 2 * 500.0);
    EXPECT_EQ(kept, fresh);
}

}  // namespace
}  // namespace tovix::payment::test
