/*
 * Puts a row into each of the catalogue's tables, runs clearForLogout on the database and counts
 * by plain SQL what is left. The tables in kWiped have to end up empty, while the table layout has
 * to survive. The second test makes one of the deletes fail and expects the sign-out to finish the
 * others all the same.
 */
#include "catalogue_store_fixture.h"

#include "core/database_sqlite/daos/company_store_daos.h"
#include "core/database_sqlite/daos/company_store_logout.h"

namespace tovix::test {
namespace {

class FilledCatalogueWipeTest : public CatalogueStoreTest {
protected:
    // One entry per store, with enough nested data to reach the child tables too: an ancestor id,
    // a phone number and a discount.
    void fill() {
        runTask(db->companyDao().add(CompanyTableData{.id = "co"}));
        CatalogCategorySnapshot cat;
        cat.id = "c";
        cat.name = "C";
        cat.allParentIds = {"root"};
        runTask(daos().catalogCategory.putAll({cat}));
        runTask(daos().brand.putAll({{"b", "B", "co", std::nullopt}}));
        runTask(daos().supplier.putAll({SupplierSnapshot{"s", "e", "co", "S", 0, 0, 0, 0, {"+1"}, 0}}));
        runTask(daos().productCharacteristic.putAll({{"f", "co", "F", "f", false, false, false, false, "text", std::nullopt}}));
        runTask(daos().measurementUnit.putAll({{"u", "U", "co", "u", "1", false, true}}));
        runTask(daos().productSettings.replace(
            ProductSettingsSnapshot{ProductSettingsTableData{"co", true, 10, false, false}, {ProductSettingDiscountTableData{"d", "co", 5, 0}}}));
        runTask(daos().priceTagTemplate.writeSummaries({{"t", "T", 0}}));
        runTask(daos().catalogTableSettings.write("[]", "co", "shop", false, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)));
    }
};

// Each table named here needs a row from fill(), or its zero count would prove nothing.
const char* const kWiped[] = {"catalog_categories", "catalog_category_parent_ids", "brands",
                              "suppliers", "supplier_phone_numbers", "product_characteristics",
                              "measurement_units", "product_settings", "product_setting_discounts",
                              "price_tag_templates"};

TEST_F(FilledCatalogueWipeTest, SignOutEmptiesTheCatalogueBooksButKeepsTheTableLayout) {
    fill();
    runTask(company_store::clearForLogout(db));
    for (const char* table : kWiped) EXPECT_EQ(count(table), "0") << table;
    EXPECT_EQ(count("catalog_table_settings"), "1");
}

TEST_F(FilledCatalogueWipeTest, AFailingTemplateClearIsLoggedAndTheRestIsStillCleared) {
    fill();
    LogCapture log;
    // The trigger fires per deleted row, so it needs the template that fill() wrote. ABORT undoes
    // the whole DELETE, which is why one row is still there afterwards.
    exec("CREATE TRIGGER refuse BEFORE DELETE ON price_tag_templates BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // Has to return normally: an exception here would fail the test, so the refused delete may
    // show up only in the log.
    runTask(company_store::clearForLogout(db));
    EXPECT_TRUE(log.contains("AppDB: clearing the price-tag template SQLite cache failed"));
    EXPECT_EQ(count("price_tag_templates"), "1");
    for (const char* table : kWiped) {
        if (std::string(table) != "price_tag_templates") {
            EXPECT_EQ(count(table), "0") << table;
        }
    }
}

}  // namespace
}  // namespace tovix::test
