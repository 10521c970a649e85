/*
 * Checks the sale search on six products whose names, stocks, types and creation dates differ so
 * that the conditions part them. The fixture stores them before a test runs, and the find helper
 * runs one search with the shop and stock condition given twice: as arguments of the search and as
 * a filter on whole products. Expected lists are in sale order, newest creation date first and
 * equal dates by id.
 */
#include "product_store_fixture.h"

namespace tovix::test {
namespace {

class SaleSearchTest : public ProductStoreTest {
protected:
    void SetUp() override {
        ProductStoreTest::SetUp();
        auto make = [](const QString& id, const QString& name, const QString& created, QList<ProductShopStockTableData> stocks,
                       const char* type = kProductTypeProduct) {
            ProductSnapshot p = product(id, name, "code-" + id);
            p.product.createdAt = created;
            p.product.productTypeId = QString::fromLatin1(type);
            p.shopStocks = stocks;
            return p;
        };
        ProductSnapshot milk = make("milk", "Молоко Fresh 1L", "2024-03", {stock("s1", 5)});
        milk.barcodes = {{"", "EXTRA-77", ""}};
        // kefir and cheese share a date, so their order falls to the id: cheese before kefir.
        store({milk, make("kefir", "Кефир fresh", "2024-02", {stock("s1", 0), stock("s2", 9)}),
               make("cheese", "Cheese 50%_off", "2024-02", {stock(std::nullopt, 2)}),
               make("service", "Delivery fresh", "2024-01", {}, kProductTypeService), make("kit", "Gift kit", "", {}, kProductTypeKit),
               make("neg", "Fresh negative", "2024-04", {stock("s1", -1)})});
    }
    std::pair<qint64, QStringList> find(const QString& text, std::optional<QString> shop = QString("s1"), bool outOfStock = false,
                                        bool additional = true, qint64 pageSize = 10, qint64 page = 1) {
        auto filter = [shop, outOfStock](const ProductSnapshot& p) { return ProductSearchDao::saleStockFilter(p, shop, outOfStock); };
        const auto [total, products] = runTask(search->searchForSale(text, pageSize, page, shop, outOfStock, additional, filter));
        return {total, idsOf(products)};
    }
};

TEST_F(SaleSearchTest, TermsStockAndTypes) {
    // The words must all match, in any order and case, and % and _ stand for themselves. For s1
    // without out-of-stock products, "fresh" leaves milk (5) and service, which needs no stock;
    // kefir (0) and neg (-1) drop out. Without a shop the stock row that names none counts, so
    // cheese (2) is found and milk is not.
    struct Case {
        const char* text;
        std::optional<QString> shop;
        bool outOfStock;
        qint64 total;
        QStringList ids;
    } cases[] = {
        {"", QString("s1"), false, 3, {"milk", "service", "kit"}},
        {"FRESH", QString("s1"), false, 2, {"milk", "service"}},
        {"fresh  молоко", QString("s1"), false, 1, {"milk"}},
        {"fresh", QString("s2"), false, 2, {"kefir", "service"}},
        {"fresh", std::nullopt, false, 1, {"service"}},
        {"", std::nullopt, false, 3, {"cheese", "service", "kit"}},
        {"fresh", QString("s1"), true, 4, {"neg", "milk", "kefir", "service"}},
        {"50%_", QString("s1"), true, 1, {"cheese"}},
        {"%", QString("s1"), true, 1, {"cheese"}},
        {"extra-7", QString("s1"), false, 1, {"milk"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto [total, ids] = find(c.text, c.shop, c.outOfStock);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(SaleSearchTest, PagesCountEveryMatch) {
    // The total stays 6 on each page. kit has no e in its name and is found through its code-kit.
    EXPECT_EQ(find("e", QString("s1"), true, true, 2, 1), (std::pair<qint64, QStringList>{6, {"neg", "milk"}}));
    EXPECT_EQ(find("e", QString("s1"), true, true, 2, 2), (std::pair<qint64, QStringList>{6, {"cheese", "kefir"}}));
    EXPECT_EQ(find("e", QString("s1"), true, true, 2, 3), (std::pair<qint64, QStringList>{6, {"service", "kit"}}));
}

TEST_F(SaleSearchTest, WholeBarcodeAnswersUnpagedUnlessTheFilterDropsIt) {
    // Page 5 of size 1 lies past the single match, yet a whole barcode answers with its product
    // and a total of 1, whatever the case of the letters.
    EXPECT_EQ(find("CODE-MILK", QString("s1"), false, true, 1, 5), (std::pair<qint64, QStringList>{1, {"milk"}}));
    EXPECT_EQ(find("extra-77"), (std::pair<qint64, QStringList>{1, {"milk"}}));
    // Without additional barcodes neither the shortcut nor the substring search sees them.
    EXPECT_EQ(find("extra-77", QString("s1"), false, false), (std::pair<qint64, QStringList>{0, {}}));
    // Out of stock in s1: the shortcut's filter drops it, the paged search runs and finds nothing.
    EXPECT_EQ(find("code-kefir"), (std::pair<qint64, QStringList>{0, {}}));
    EXPECT_EQ(find("code-kefir", QString("s2")), (std::pair<qint64, QStringList>{1, {"kefir"}}));
}

}  // namespace
}  // namespace tovix::test
