/*
 * Runs the price tag template store and the catalogue table settings store against the fixture's
 * database. Each test waits for a DAO task through runTask and then compares the result with what
 * the DAO reads back or with rows fetched by plain SQL. The SQL checks order by rowid, which shows
 * whether a row was updated in place, while the DAO reads show the order and the optional values a
 * caller gets.
 */
#include "catalogue_store_fixture.h"

namespace tovix::test {
namespace {

using PriceTagStoreTest = CatalogueStoreTest;
using Rows = std::vector<std::string>;

const QDateTime kAt(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

// Every optional column is filled, so a later write that keeps or clears one of them shows up in
// the comparison. The name follows from the id: "t1" gives "T t1".
PriceTagTemplateRow full(const QString& id, qint64 position) {
    return PriceTagTemplateRow{id, "T " + id, position, 58, 40, QString("ean13"), QString("{\"a\":1}"), kAt};
}

TEST_F(PriceTagStoreTest, SummariesKeepAStoredLayoutAndLayoutsKeepAStoredPosition) {
    auto& dao = daos().priceTagTemplate;
    runTask(dao.replaceAll({full("t1", 4)}));
    // A summary carries only id, name and position. For t1 the position goes from 4 to 0 and the
    // name changes while the 58 x 40 layout stays. The new t2 gets NULL in the layout columns. t1
    // still comes first by rowid although t2 leads the list, so its row was updated in place.
    runTask(dao.writeSummaries({{"t2", "Second", 1}, {"t1", "Renamed", 0}}));
    EXPECT_EQ(sqlRows("SELECT id, name, width_mm, height_mm, barcode_type, properties_json, sort_order, updated_at IS NOT NULL "
                      "FROM price_tag_templates ORDER BY rowid"),
              (Rows{"t1|Renamed|58.0|40.0|ean13|{\"a\":1}|0|1", "t2|Second|NULL|NULL|NULL|NULL|1|0"}));

    // A layout write takes no position: t2 keeps its 1, and t3, which had no row, starts at 0.
    runTask(dao.writeLayout("t2", "Second", 30.5, 20, QString("qr"), QString("{}"), kAt));
    runTask(dao.writeLayout("t3", "New", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    runTask(dao.writeLayout("t1", "Cleared", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(runTask(dao.readById("t2")), (PriceTagTemplateTableData{"t2", "Second", 30.5, 20, QString("qr"), QString("{}"), 1, kAt}));
    EXPECT_EQ(runTask(dao.readById("t3")), (PriceTagTemplateTableData{"t3", "New", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt}));
    EXPECT_EQ(runTask(dao.readById("t1")), (PriceTagTemplateTableData{"t1", "Cleared", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt}))
        << "a layout without values clears the stored one";
    EXPECT_EQ(runTask(dao.readById("missing")), std::nullopt);
}

TEST_F(PriceTagStoreTest, ReadAllGoesByPosition) {
    auto& dao = daos().priceTagTemplate;
    // Written as c, a, b, so neither insertion order nor its reverse would pass for position
    // order.
    runTask(dao.writeSummaries({{"c", "C", 2}, {"a", "A", 0}, {"b", "B", 1}}));
    QStringList ids;
    for (const auto& t : runTask(dao.readAll())) ids << t.id;
    EXPECT_EQ(ids, (QStringList{"a", "b", "c"}));
}

TEST_F(PriceTagStoreTest, DeleteMissingKeepsOnlyTheGivenIds) {
    auto& dao = daos().priceTagTemplate;
    QList<PriceTagTemplateSummaryRow> many;
    for (int i = 0; i < 1203; ++i) many.push_back({QStringLiteral("t%1").arg(i), "T", i});
    // An empty keep set deletes every row. In the second case only t1 and t700 match a row, which
    // leaves 2. The quoted text has to be compared as a plain id; if it ran as SQL, its condition
    // would hold for all 1203 rows.
    const struct {
        const char* label;
        QSet<QString> keep;
        std::string left;
    } cases[] = {
        {"empty set", {}, "0"},
        {"some", {"t1", "t700", "unknown", "' OR 1=1 --"}, "2"},
        {"all", [&] {
             QSet<QString> all;
             for (const auto& t : many) all.insert(t.id);
             return all;
         }(),
         "1203"},
    };
    for (const auto& c : cases) {
        // Brings back the rows the previous case deleted, so each case starts from all 1203.
        runTask(dao.writeSummaries(many));
        runTask(dao.deleteMissing(c.keep));
        EXPECT_EQ(count("price_tag_templates"), c.left) << c.label;
    }
    runTask(dao.writeSummaries(many));
    runTask(dao.deleteMissing({"t1", "t700"}));
    EXPECT_EQ(sqlRows("SELECT id FROM price_tag_templates ORDER BY rowid"), (Rows{"t1", "t700"}));
}

TEST_F(PriceTagStoreTest, ReplaceAllStoresExactlyTheRowsOrNothingOnARepeatedId) {
    auto& dao = daos().priceTagTemplate;
    EXPECT_TRUE(runTask(dao.replaceAll({full("a", 1), full("b", 0)})));
    EXPECT_EQ(runTask(dao.readAll()), (QList<PriceTagTemplateTableData>{{"b", "T b", 58, 40, QString("ean13"), QString("{\"a\":1}"), 0, kAt},
                                                                        {"a", "T a", 58, 40, QString("ean13"), QString("{\"a\":1}"), 1, kAt}}));

    // Two rows are stored before this call, so a count of 2 means the old rows came back as well
    // as the first "c" being dropped.
    EXPECT_THROW(runTask(dao.replaceAll({full("c", 0), full("c", 1)})), std::exception);
    EXPECT_EQ(count("price_tag_templates"), "2") << "the failed call is undone";

    EXPECT_TRUE(runTask(dao.replaceAll({})));
    EXPECT_EQ(count("price_tag_templates"), "0");
    runTask(dao.replaceAll({full("a", 1)}));
    runTask(dao.clear());
    EXPECT_EQ(count("price_tag_templates"), "0");
}

TEST_F(PriceTagStoreTest, TheTableLayoutIsOneRowPerCompanyAndShop) {
    auto& dao = daos().catalogTableSettings;
    EXPECT_EQ(runTask(dao.read("co", "s1")), std::nullopt);
    runTask(dao.write("[1]", "co", "s1", true, kAt));
    runTask(dao.write("[2]", "co", "s2", false, kAt));
    // Same company and shop as the first write, so it overwrites that row in all its values. Three
    // writes therefore leave two rows.
    runTask(dao.write("[3]", "co", "s1", false, kAt.addDays(1)));
    EXPECT_EQ(runTask(dao.read("co", "s1")), (CatalogTableSettingsTableData{"co", "s1", "[3]", false, kAt.addDays(1)}));
    EXPECT_EQ(runTask(dao.read("co", "s2"))->columnsJson, "[2]");
    EXPECT_EQ(runTask(dao.read("other", "s1")), std::nullopt);
    EXPECT_EQ(count("catalog_table_settings"), "2");
}

}  // namespace
}  // namespace tovix::test
