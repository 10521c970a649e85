/*
 * Checks the look-ups that find products by an exact key: barcode, scale code, the pair of SKU and
 * barcode within a company, and the list of SKUs in use. A test stores a few products that differ
 * in one respect, such as letter case, blanks or an archived or deleted mark, then compares what
 * the look-up returns. The tables of cases give a key beside the owners expected for it.
 */
#include "product_store_fixture.h"

namespace tovix::test {
namespace {

using LookupTest = ProductStoreTest;

TEST_F(LookupTest, BarcodeLookups) {
    // This product holds the same code as main and as additional barcode, in different letter
    // case. It must be found by both look-ups, yet appear once when any barcode is asked for.
    ProductSnapshot both = product("both", "", "4600ABC");
    both.barcodes = {{"", "4600abc", ""}};
    ProductSnapshot extra = product("extra", "", "999");
    extra.barcodes = {{"", "4600Abc", ""}};
    ProductSnapshot hidden = product("hidden", "", "4600abc");
    hidden.product.isArchived = true;
    // Neither of its codes may find an archived product, so both 777 and 778 expect empty lists.
    ProductSnapshot gone = product("gone", "", "777");
    gone.barcodes = {{"", "778", ""}};
    gone.product.isArchived = true;
    store({extra, both, hidden, product("blank", "", " 4600abc"), gone});

    // Letter case is ignored but blanks count, on both sides: " 4600abc" finds just the product
    // stored with the leading blank, and "4600abc " finds nothing.
    struct Case {
        const char* code;
        QStringList main, additional, any;
    } cases[] = {
        {"4600abc", {"both"}, {"both", "extra"}, {"both", "extra"}},
        {"4600ABC", {"both"}, {"both", "extra"}, {"both", "extra"}},
        {"999", {"extra"}, {}, {"extra"}},
        {" 4600abc", {"blank"}, {}, {"blank"}},
        {"4600abc ", {}, {}, {}},
        {"777", {}, {}, {}},
        {"778", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(idsOf(runTask(dao->barcodeSearch(c.code))), c.main);
        EXPECT_EQ(idsOf(runTask(dao->additionalBarcodesSearch(c.code))), c.additional);
        EXPECT_EQ(idsOf(runTask(dao->anyBarcodeSearch(c.code))), c.any);
        // The existence check agrees with the full look-up by any barcode.
        const QString code = QString::fromUtf8(c.code);
        EXPECT_EQ(onDb(*db, [code](sql::Session& s) { return ProductDao::holdsBarcode(s, code); }), !c.any.isEmpty());
    }
    EXPECT_EQ(runTask(dao->anyBarcodeSearch("4600abc")).value(0).barcodes.size(), 1);  // hydrated
}

TEST_F(LookupTest, ScaleCodeAndPlu) {
    // With no products there is no highest PLU, and the answer is empty rather than 0.
    EXPECT_EQ(runTask(dao->getHighestScalePlu()), std::nullopt);
    auto scalable = [](const QString& id, qint64 code, std::optional<qint64> plu, bool scalable, bool archived) {
        ProductSnapshot p = product(id);
        p.product.scaleCode = code;
        p.product.scalePlu = plu;
        p.product.isScalable = scalable;
        p.product.isArchived = archived;
        return p;
    };
    // Two visible products share scale code 10. The product b is stored first, but a, which has
    // the smaller id and PLU, is the one returned.
    store({scalable("b", 10, 3, true, false), scalable("a", 10, 2, true, false), scalable("c", 11, 90, true, true),
           scalable("d", 12, std::nullopt, false, false)});
    EXPECT_EQ(runTask(dao->getByScaleCode(10))->product.id, "a");
    EXPECT_EQ(runTask(dao->getByScaleCode(11)), std::nullopt);  // archived: not visible
    EXPECT_EQ(runTask(dao->getByScaleCode(12)), std::nullopt);  // not scalable
    EXPECT_EQ(runTask(dao->getHighestScalePlu()), 90);          // every row counts
}

TEST_F(LookupTest, PairOwner) {
    auto owned = [](const QString& id, const QString& sku, const QString& barcode, bool deleted) {
        ProductSnapshot p = product(id, "", barcode);
        p.product.companyId = "co";
        p.product.sku = sku;
        p.product.deleted = deleted;
        return p;
    };
    // Three products share the pair S1 and B1, but a is deleted and so never the owner. That
    // leaves b as the first owner and c as the next one when b is passed as the product's own id.
    store({owned("b", "S1", "B1", false), owned("a", "S1", "B1", true), owned("c", "S1", "B1", false), owned("d", " S2", "B2", false)});
    struct Case {
        const char* barcode;
        const char* company;
        std::optional<QString> own;
        const char* sku;
        std::optional<QString> owner;
    } cases[] = {
        {"B1", "co", std::nullopt, "S1", QString("b")},
        {"B1", "co", QString("b"), "S1", QString("c")},
        {"B1", "co", QString("x"), "S1", QString("b")},
        {"B1", "other", std::nullopt, "S1", std::nullopt},
        {"B1", "", std::nullopt, "S1", std::nullopt},
        {"", "co", std::nullopt, "S1", std::nullopt},
        {"B1", "co", std::nullopt, "", std::nullopt},
        {"B2", "co", std::nullopt, " S2", std::nullopt},  // a stored SKU with blanks owns nothing
    };
    // The own id is left out of the search, so a product does not conflict with itself; an unknown
    // id such as x changes nothing. An empty barcode, company or SKU never has an owner, so
    // products lacking one cannot clash.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.barcode) + "/" + c.company + "/" + c.sku);
        const auto owner = onDb(*db, [&](sql::Session& s) { return ProductDao::pairOwner(s, c.barcode, c.company, c.own, c.sku); });
        EXPECT_EQ(owner, c.owner);
    }
}

TEST_F(LookupTest, DistinctSkusOfVisibleProducts) {
    auto withSku = [](const QString& id, std::optional<QString> sku, bool deleted) {
        ProductSnapshot p = product(id);
        p.product.sku = sku;
        p.product.deleted = deleted;
        return p;
    };
    // Products 1 and 3 share "b", which is listed once. The empty and the missing SKU are dropped,
    // as is that of the deleted product, and capitals sort before small letters.
    store({withSku("1", "b", false), withSku("2", "a", false), withSku("3", "b", false), withSku("4", "", false),
           withSku("5", std::nullopt, false), withSku("6", "z", true), withSku("7", "B", false)});
    EXPECT_EQ(runTask(dao->getDistinctSkus()), (QStringList{"B", "a", "b"}));
}

}  // namespace
}  // namespace tovix::test
