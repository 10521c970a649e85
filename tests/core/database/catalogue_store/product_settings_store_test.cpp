/*
 * Checks the store that holds the product settings of one company together with its quick
 * discounts. A snapshot is written whole by replace, read back by get and followed by watch, and
 * the tests compare these with the two underlying tables. Between them they cover which rows
 * survive a replacement, which snapshots are refused, and that a failed write leaves the previous
 * snapshot in place.
 */
#include "catalogue_store_fixture.h"

#include "core/database_sqlite/daos/company_store_daos.h"

namespace tovix::test {
namespace {

class ProductSettingsStoreTest : public CatalogueStoreTest {
protected:
    // The base set-up has to run first because db is used right after it. Companies A and B must
    // be stored before a test writes settings, since replace throws for a company that has no row.
    void SetUp() override {
        CatalogueStoreTest::SetUp();
        for (const char* id : {"A", "B"}) runTask(db->companyDao().add(CompanyTableData{.id = id}));
    }
    ProductSettingsDao& settings() { return daos().productSettings; }
};

using Rows = std::vector<std::string>;

// The three flags and the default limit are fixed, so a row for B reads "B|1|30.0|0|1" in SQL.
ProductSettingsSnapshot settingsOf(const QString& company, QList<ProductSettingDiscountTableData> discounts = {}, double limit = 30) {
    return ProductSettingsSnapshot{ProductSettingsTableData{company, true, limit, false, true}, std::move(discounts)};
}

ProductSettingDiscountTableData discount(const QString& id, const QString& company, double value, qint64 sequence) {
    return ProductSettingDiscountTableData{id, company, value, sequence};
}

TEST_F(ProductSettingsStoreTest, ReplaceKeepsOneCompanyAndReadsDiscountsBySequence) {
    runTask(settings().replace(settingsOf("A", {discount("a1", "A", 5, 0)})));
    // Writing B removes the settings and the discount of A. The discounts are passed with
    // sequences 3, 1, 2 and stored in that order; get sorts them, so b1 comes first on reading.
    runTask(settings().replace(settingsOf("B", {discount("b3", "B", 15, 3), discount("b1", "B", 5, 1), discount("b2", "B", 10, 2)})));

    EXPECT_EQ(sqlRows("SELECT * FROM product_settings"), (Rows{"B|1|30.0|0|1"}));
    EXPECT_EQ(sqlRows("SELECT company_id, id FROM product_setting_discounts ORDER BY rowid"), (Rows{"B|b3", "B|b1", "B|b2"}));
    EXPECT_EQ(runTask(settings().get("B")),
              settingsOf("B", {discount("b1", "B", 5, 1), discount("b2", "B", 10, 2), discount("b3", "B", 15, 3)}));
    EXPECT_EQ(runTask(settings().get("A")), std::nullopt);
    EXPECT_EQ(runTask(settings().get("")), std::nullopt);

    runTask(settings().replace(settingsOf("B", {}, 50)));
    EXPECT_EQ(runTask(settings().get("B")), settingsOf("B", {}, 50));
}

TEST_F(ProductSettingsStoreTest, InconsistentSnapshotsAreRefusedBeforeAnyWrite) {
    // A valid snapshot is stored first. As a replacement drops the other company's rows, a refused
    // snapshot that had written anything could be noticed by reading A again.
    const auto stored = settingsOf("A", {discount("a1", "A", 5, 0)});
    runTask(settings().replace(stored));
    const struct {
        const char* label;
        ProductSettingsSnapshot snapshot;
        const char* message;
    } cases[] = {
        {"no company", settingsOf("", {}), "product settings have no company id"},
        {"foreign discount", settingsOf("B", {discount("b1", "B", 1, 0), discount("x", "A", 2, 1)}), "quick discount belongs to a different company"},
    };
    for (const auto& c : cases) {
        // Caught by hand because the message is compared too, which tells the two refusals apart.
        try {
            runTask(settings().replace(c.snapshot));
            ADD_FAILURE() << c.label << ": no error";
        } catch (const StateError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.label;
        }
        EXPECT_EQ(runTask(settings().get("A")), stored) << c.label;
    }
}

TEST_F(ProductSettingsStoreTest, ARepeatedDiscountIdKeepsItsFirstEntryAndLaterWritesStillWork) {
    LogCapture log;
    // d1 appears with value 5 at sequence 2 and again with value 9 at sequence 0. The first entry
    // wins, so d1 sorts behind d2 on reading, and the repetition is logged once.
    runTask(settings().replace(settingsOf("A", {discount("d1", "A", 5, 2), discount("d2", "A", 7, 1), discount("d1", "A", 9, 0)})));
    EXPECT_EQ(runTask(settings().get("A")), settingsOf("A", {discount("d2", "A", 7, 1), discount("d1", "A", 5, 2)}));
    EXPECT_EQ(log.count("repeated quick discount"), 1);

    runTask(settings().replace(settingsOf("A", {discount("d3", "A", 1, 0)})));
    EXPECT_EQ(runTask(settings().get("A")), settingsOf("A", {discount("d3", "A", 1, 0)}));
}

TEST_F(ProductSettingsStoreTest, AFailureInsideTheWriteUndoesAllOfIt) {
    runTask(settings().replace(settingsOf("A", {discount("a1", "A", 5, 0)})));
    // The snapshot is consistent in itself; what fails is the company without a row. The settings
    // and discount of A must still be there afterwards.
    EXPECT_THROW(runTask(settings().replace(settingsOf("missing", {}))), std::exception) << "a company that is not stored";
    EXPECT_EQ(runTask(settings().get("A")), settingsOf("A", {discount("a1", "A", 5, 0)}));
}

TEST_F(ProductSettingsStoreTest, WatchFollowsEitherTableAndClearTakesTheDiscounts) {
    // The watch delivers the current state first, here nothing. Each later step waits for its own
    // emission before the next write, so counts 2 to 4 each belong to one change.
    Recorder<std::optional<ProductSettingsSnapshot>> seen(settings().watch("A"));
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(seen.values.front(), std::nullopt);

    runTask(settings().replace(settingsOf("A", {discount("a1", "A", 5, 0)})));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.values.back(), settingsOf("A", {discount("a1", "A", 5, 0)}));

    // Inserts straight into the discount table, so the settings row is untouched and only the
    // discount change can trigger the emission.
    onDb(*db, [](sql::Session& s) { ProductSettingDiscountTable::insert(s, ProductSettingDiscountTableData{"a2", "A", 8, 1}); });
    ASSERT_TRUE(seen.waitFor(3)) << "a discount change alone";
    EXPECT_EQ(seen.values.back(), settingsOf("A", {discount("a1", "A", 5, 0), discount("a2", "A", 8, 1)}));

    runTask(settings().clear());
    ASSERT_TRUE(seen.waitFor(4));
    EXPECT_EQ(seen.values.back(), std::nullopt);
    EXPECT_EQ(count("product_setting_discounts"), "0");
    EXPECT_EQ(seen.errors, 0);
}

}  // namespace
}  // namespace tovix::test
