/*
 * Builds the root scope over a real database and checks that the container and the database share
 * the same catalogue stores. It then writes a local product, queues work for it by plain SQL and
 * offers a server version through addBulk, which must leave the local name in place. This is done
 * once for a queued creation and once for a queued goods receipt that contains the product. The
 * queue rows must exist before addBulk runs, since they are what holds the server's version back.
 */
#include "app/di/catalogue_module.h"
#include "app/di/injection.h"
#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"

#include "coro_test.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using test::runTask;

class CatalogueScopeTest : public test::TempDirTest {
protected:
    // Redirects the user profile to the temporary directory before a test body runs, so the
    // database is created there.
    CatalogueScopeTest() : profile("USERPROFILE", tempPath().toUtf8()) {}
    test::ScopedEnv profile;
};

TEST_F(CatalogueScopeTest, TheRootScopeHandsOutTheDatabasesStoreWithTheQueueCheckInstalled) {
    di::Container c;
    runTask(configureDependencies(c));
    auto db = c.get<TovixSqliteDatabase>();
    // Addresses are compared, so a second store object over the same tables would fail.
    EXPECT_EQ(c.get<ProductDao>().get(), &productDaoOf(*db));
    EXPECT_EQ(c.get<ProductSearchDao>().get(), &productSearchDaoOf(*db));
    EXPECT_EQ(c.get<CatalogCategoryDao>().get(), &catalogCategoryDaoOf(*db));
    EXPECT_EQ(c.get<SupplierDao>().get(), &supplierDaoOf(*db));
    EXPECT_EQ(c.get<BrandDao>().get(), &brandDaoOf(*db));
    EXPECT_EQ(c.get<MeasurementUnitDao>().get(), &measurementUnitDaoOf(*db));
    EXPECT_EQ(c.get<ProductCharacteristicDao>().get(), &productCharacteristicDaoOf(*db));
    EXPECT_EQ(c.get<ProductSettingsDao>().get(), &productSettingsDaoOf(*db));
    EXPECT_EQ(c.get<PriceTagTemplateDao>().get(), &priceTagTemplateDaoOf(*db));
    EXPECT_EQ(c.get<CatalogTableSettingsDao>().get(), &catalogTableSettingsDaoOf(*db));
    EXPECT_TRUE(c.isCreated<ProductMergePolicy>());

    ProductSnapshot local;
    local.product.id = "p";
    local.product.name = "local";
    ASSERT_TRUE(runTask(productDaoOf(*db).importAll({local})));
    runTask(db->run([](sql::Session& s) {
        s.execute("INSERT INTO outbound_operations (deduplication_key, kind, entity_id, status) VALUES ('k', 'productCreate', 'p', 'pending')");
    }));
    ProductSnapshot page = local;
    page.product.name = "server";
    // The call still reports success when it keeps the local product, so only the name read back
    // shows the outcome.
    ASSERT_TRUE(runTask(productDaoOf(*db).addBulk({page})));
    EXPECT_EQ(runTask(productDaoOf(*db).find("p"))->product.name, QString("local"));

    // So does an accepted goods receipt of the product whose upload is still owed.
    local.product.id = "q";
    ASSERT_TRUE(runTask(productDaoOf(*db).importAll({local})));
    runTask(db->run([](sql::Session& s) {
        s.execute("INSERT INTO product_imports (id, company_id, shop_id, name, name_lower, status, created_by_user_id, created_by_name, "
                  "created_at, updated_at) VALUES ('doc', 'c', 's', 'd', 'd', 'accepted', 'u', 'u', '2026-01-01', '2026-01-01')");
        s.execute("INSERT INTO product_import_items (id, import_id, product_id, measurement_value, product_name, sku, barcode) "
                  "VALUES ('l', 'doc', 'q', 2, 'q', '', '')");
        // The operation names the document, not the product; the item row above is what leads from
        // 'doc' to 'q'.
        s.execute("INSERT INTO outbound_operations (deduplication_key, kind, entity_id, status) VALUES ('r', 'productImportAccept', 'doc', 'retryWait')");
    }));
    page.product.id = "q";
    ASSERT_TRUE(runTask(productDaoOf(*db).addBulk({page})));
    EXPECT_EQ(runTask(productDaoOf(*db).find("q"))->product.name, QString("local"));
    runTask(c.dropScope(QStringLiteral("root")));
}

}  // namespace
}  // namespace tovix::app
