/*
 * Runs ProductImportDao against a database opened for each test, covering draft edits, acceptance,
 * totals, paging, watching and upkeep. Drafts and lines are built as companions, written through
 * the DAO's tasks and read back as whole rows. The local revision serves as a count of effective
 * writes, so many tests compare it to tell a stored change from a call that did nothing. The page
 * tests add a product catalogue and check draft pages against the catalogue's own queries, also
 * while another writer is busy. Times are passed in by the tests, which lets stored stamps be
 * compared exactly.
 */
#include "../database_fixture.h"
#include "../product_store/product_store_fixture.h"

#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/models/product_catalog_query.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/search_index.h"
#include "core/utils/state_error.h"

#include <QTimeZone>

#include <future>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using Line = ProductImportItemTableCompanion;
using Doc = ProductImportTableCompanion;
using ItemRow = ProductImportItemTableData;

// The offset is fixed at UTC+5, so at(9) is 04:00 UTC on any machine, whatever its local zone.
QDateTime at(int hour, int minute = 0) { return QDateTime(QDate(2026, 3, 5), QTime(hour, minute), QTimeZone(5 * 3600)); }

// The DAO is built on the open database in SetUp and released before the database closes in
// TearDown. The helpers run each task to its end, so a line after create or lines can rely on the
// result being there.
class ProductImportDaoTest : public DatabaseTest {
protected:
    void SetUp() override {
        db = openDb();
        dao = std::make_unique<ProductImportDao>(*db);
    }
    void TearDown() override {
        dao.reset();
        closeDb(db);
    }

    // No document number is set here: createDraft assigns it and returns it. The revision starts
    // at 0, so after n effective edits a test can expect n.
    static Doc draft(const QString& id, const QString& company = QStringLiteral("c1"), const QDateTime& created = at(9),
                     const QString& shop = QStringLiteral("s1"), const QString& name = QStringLiteral("Receipt")) {
        Doc d;
        d.set(&ProductImportTableData::id, id)
            .set(&ProductImportTableData::companyId, company)
            .set(&ProductImportTableData::shopId, shop)
            .set(&ProductImportTableData::name, name)
            .set(&ProductImportTableData::nameLower, name.toLower())
            .set(&ProductImportTableData::status, QStringLiteral("draft"))
            .set(&ProductImportTableData::createdByUserId, QStringLiteral("u1"))
            .set(&ProductImportTableData::createdByName, QStringLiteral("Ann"))
            .set(&ProductImportTableData::createdAt, created)
            .set(&ProductImportTableData::updatedAt, created)
            .set(&ProductImportTableData::localRevision, qint64(0));
        return d;
    }
    // The line id is derived from its two keys: import d1 and product p1 give "d1-p1". Tests that
    // need to see which id survives a second write replace it with another one. The search text is
    // not set here, since the DAO adds it from name, SKU and barcode.
    static Line line(const QString& importId, const QString& productId, double quantity, std::optional<double> supply = std::nullopt,
                     std::optional<double> retail = std::nullopt, const QString& name = QStringLiteral("Tea"),
                     const QString& barcode = QStringLiteral("B1")) {
        Line l;
        l.set(&ItemRow::id, importId + QLatin1Char('-') + productId)
            .set(&ItemRow::importId, importId)
            .set(&ItemRow::productId, productId)
            .set(&ItemRow::measurementValue, quantity)
            .set(&ItemRow::supplyPrice, supply)
            .set(&ItemRow::retailPrice, retail)
            .set(&ItemRow::productName, name)
            .set(&ItemRow::sku, QStringLiteral("SKU-") + productId)
            .set(&ItemRow::barcode, barcode);
        return l;
    }

    qint64 create(const Doc& d) { return runTask(dao->createDraft(d)); }
    // The optional is dereferenced without a check, so the id must belong to a stored document.
    // Tests that expect none call readDocument directly.
    ProductImportTableData document(const QString& id) { return *runTask(dao->readDocument(id)); }
    QList<ItemRow> lines(const QString& id) { return runTask(dao->readLines(id)); }
    // The line comes first because a draft without a positive quantity is refused. A new draft
    // leaves this helper at revision 2: one step for the line and one for the acceptance.
    void accept(const QString& id) {
        ASSERT_TRUE(runTask(dao->addToLine(line(id, QStringLiteral("p-acc"), 1), at(10))));
        ASSERT_TRUE(runTask(dao->acceptDraft(id, at(10))));
    }

    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<ProductImportDao> dao;
};

TEST_F(ProductImportDaoTest, DraftsAreNumberedPerCompanyAndAFreedTopNumberIsTakenAgain) {
    EXPECT_EQ(create(draft("d1")), 1);
    for (int i = 2; i <= 7; ++i) EXPECT_EQ(create(draft(QStringLiteral("d%1").arg(i))), i);
    // The second company starts at 1 although the first has already reached 7, and it does not
    // disturb the count: the next draft of c1 gets 8.
    EXPECT_EQ(create(draft("x1", "c2")), 1);
    EXPECT_EQ(create(draft("d8")), 8);
    // With d8 gone the highest number left in c1 is 7, so the next draft takes 8 again. Numbers
    // already given to other documents stay as they are, as d3 shows.
    EXPECT_TRUE(runTask(dao->deleteDraft("d8")));
    EXPECT_EQ(create(draft("d8b")), 8);
    EXPECT_EQ(document("d3").number, 3);
}

TEST_F(ProductImportDaoTest, AScanOfAProductWithALineOnlyGrowsItsQuantity) {
    create(draft("d1"));
    ASSERT_TRUE(runTask(dao->addToLine(line("d1", "p1", 1, 10.0, 15.0), at(10))));
    // The second scan differs in prices, name and id, so the checks below can tell which scan each
    // stored value came from. Only the quantity is taken from it: 1 + 1 = 2.
    auto second = line("d1", "p1", 1, 99.0, 99.0, QStringLiteral("Other"));
    second.set(&ItemRow::id, QStringLiteral("another-id"));
    ASSERT_TRUE(runTask(dao->addToLine(second, at(11))));

    const auto stored = lines("d1");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, "d1-p1");
    EXPECT_DOUBLE_EQ(stored[0].measurementValue, 2.0);
    EXPECT_EQ(stored[0].supplyPrice, 10.0);
    EXPECT_EQ(stored[0].productName, "Tea");
    // The search text is name, SKU and barcode in lower case, joined by line breaks. It still
    // holds "tea", so the name "Other" did not reach it either.
    EXPECT_EQ(stored[0].searchTextLower, "tea\nsku-p1\nb1");
    // Each scan raised the revision by one, and updatedAt is the time of the later scan.
    EXPECT_EQ(document("d1").localRevision, 2);
    EXPECT_EQ(document("d1").updatedAt, at(11));
}

TEST_F(ProductImportDaoTest, EditsOfAnAcceptedOrUnknownDocumentAreRefusedAndChangeNothing) {
    create(draft("acc"));
    accept("acc");
    // Whole records are kept for the comparison at the end, so a refused call that still touched
    // the revision or the update time would show up too.
    const auto before = document("acc");
    const auto linesBefore = lines("acc");
    Line supplier;
    supplier.set(&ItemRow::supplierId, std::optional<QString>(QStringLiteral("sup")));

    // An accepted document and one that does not exist must give the same answer, false, from each
    // editing call.
    for (const auto& id : {QStringLiteral("acc"), QStringLiteral("missing")}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(runTask(dao->updateHeader(id, "New", "s2", at(12))));
        // The accepted document does hold a line for p-acc, so the refusals for this product come
        // from the document's state and not from an absent line.
        EXPECT_FALSE(runTask(dao->addToLine(line(id, "p-acc", 1), at(12))));
        EXPECT_FALSE(runTask(dao->putLine(std::nullopt, line(id, "p2", 1), at(12))));
        EXPECT_FALSE(runTask(dao->updateLine(supplier, id, "p-acc", at(12))));
        EXPECT_FALSE(runTask(dao->updateLines(supplier, id, at(12))));
        EXPECT_FALSE(runTask(dao->deleteLine(id, "p-acc", at(12))));
        EXPECT_FALSE(runTask(dao->markUpLines(id, 10, 2, at(12))));
        EXPECT_FALSE(runTask(dao->acceptDraft(id, at(12))));
        EXPECT_FALSE(runTask(dao->deleteDraft(id)));
    }
    EXPECT_EQ(document("acc"), before);
    EXPECT_EQ(lines("acc"), linesBefore);
}

// The first argument of putLine is the change for a line that exists, the second the full line to
// store when there is none. Without a change the full line replaces the stored one.
TEST_F(ProductImportDaoTest, PutLineInsertsOverwritesKeepingTheIdOrSkipsAnEmptyChange) {
    create(draft("d1"));
    ASSERT_TRUE(runTask(dao->putLine(std::nullopt, line("d1", "p1", 2, 5.0), at(10))));
    EXPECT_EQ(document("d1").localRevision, 1);

    // The line exists and the change sets no column, so nothing is written: the call succeeds, the
    // quantity 9 is ignored and the revision stays at 1.
    EXPECT_TRUE(runTask(dao->putLine(Line{}, line("d1", "p1", 9), at(11))));
    EXPECT_EQ(document("d1").localRevision, 1);

    auto replacement = line("d1", "p1", 4, 6.0, 8.0, QStringLiteral("Green tea"));
    // A different id shows that overwriting replaces the contents but keeps the identity of the
    // stored line, "d1-p1".
    replacement.set(&ItemRow::id, QStringLiteral("fresh-id"));
    ASSERT_TRUE(runTask(dao->putLine(std::nullopt, replacement, at(12))));
    auto stored = lines("d1");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, "d1-p1");
    EXPECT_DOUBLE_EQ(stored[0].measurementValue, 4.0);
    EXPECT_EQ(stored[0].productName, "Green tea");
    EXPECT_EQ(stored[0].searchTextLower, "green tea\nsku-p1\nb1");

    // This change sets one column. The stored line takes quantity 7 and not the 1 of the full
    // line, and keeps the name from the overwrite before.
    Line quantity;
    quantity.set(&ItemRow::measurementValue, 7.0);
    ASSERT_TRUE(runTask(dao->putLine(quantity, line("d1", "p1", 1), at(13))));
    EXPECT_DOUBLE_EQ(lines("d1")[0].measurementValue, 7.0);
    EXPECT_EQ(lines("d1")[0].productName, "Green tea");
    // Three writes counted: the insert, the overwrite and the quantity change. The empty change
    // added nothing.
    EXPECT_EQ(document("d1").localRevision, 3);
}

TEST_F(ProductImportDaoTest, LineEditsStampTheRevisionOnlyWhenARowChanged) {
    create(draft("d1"));
    // A supply price of 333.33... has no exact decimal form, which puts the rounding of the markup
    // below to the test.
    runTask(dao->addToLine(line("d1", "p1", 1, 1000.0 / 3), at(10)));
    runTask(dao->addToLine(line("d1", "p2", 1, std::nullopt, 50.0), at(10)));
    Line supplier;
    supplier.set(&ItemRow::supplierId, std::optional<QString>(QStringLiteral("sup")));

    // Two outcomes for an absent line: an update reports false because it found no row, while a
    // delete reports true because the line is gone either way. Neither stamps the document, so the
    // revision stays at 2 from the two added lines.
    EXPECT_FALSE(runTask(dao->updateLine(supplier, "d1", "nope", at(11))));
    EXPECT_TRUE(runTask(dao->deleteLine("d1", "nope", at(11))));
    EXPECT_EQ(document("d1").localRevision, 2);

    EXPECT_TRUE(runTask(dao->updateLines(supplier, "d1", at(11))));
    // A markup of 25 percent with two decimals turns 333.33... into 416.666..., stored as 416.67.
    // The line p2 has no supply price to start from, so its retail price stays at 50.
    EXPECT_TRUE(runTask(dao->markUpLines("d1", 25, 2, at(12))));
    auto stored = lines("d1");
    EXPECT_EQ(stored[0].retailPrice, 416.67);
    EXPECT_EQ(stored[1].retailPrice, 50.0);
    EXPECT_EQ(stored[1].supplierId, "sup");
    // Two added lines, one supplier change and one markup make 4. A change to several lines counts
    // as one step.
    EXPECT_EQ(document("d1").localRevision, 4);

    EXPECT_TRUE(runTask(dao->deleteLine("d1", "p1", at(13))));
    // Only p2 is left and it has no supply price, so the markup changes no row and reports false.
    // The step from 4 to 5 comes from the deletion alone.
    EXPECT_FALSE(runTask(dao->markUpLines("d1", 25, 2, at(13))));
    EXPECT_EQ(document("d1").localRevision, 5);
}

TEST_F(ProductImportDaoTest, AcceptanceNeedsALineWithQuantityAndDropsTheEmptyOnes) {
    create(draft("d1"));
    // A line with quantity 0 can be stored in a draft, but it does not count as something to
    // receive. The refused acceptance leaves it in place.
    runTask(dao->addToLine(line("d1", "p0", 0), at(10)));
    EXPECT_FALSE(runTask(dao->acceptDraft("d1", at(11))));
    EXPECT_EQ(document("d1").status, "draft");
    EXPECT_EQ(lines("d1").size(), 1);

    runTask(dao->addToLine(line("d1", "p3", 3), at(10)));
    // A negative quantity is dropped like a zero one. Of p0 with 0, p3 with 3 and pm with -1,
    // acceptance keeps p3.
    runTask(dao->addToLine(line("d1", "pm", -1), at(10)));
    const auto revision = document("d1").localRevision;
    ASSERT_TRUE(runTask(dao->acceptDraft("d1", at(12))));
    const auto accepted = document("d1");
    EXPECT_EQ(accepted.status, "accepted");
    // Dropping the empty lines and changing the status together raise the revision by one.
    EXPECT_EQ(accepted.localRevision, revision + 1);
    // Accepting locally does not count as confirmation by the server, so this field stays empty.
    EXPECT_FALSE(accepted.serverConfirmedAtMs.has_value());
    ASSERT_EQ(lines("d1").size(), 1);
    EXPECT_EQ(lines("d1")[0].productId, "p3");
}

TEST_F(ProductImportDaoTest, ALineWithoutNameSkuOrBarcodeIsRefusedBeforeAnyWrite) {
    create(draft("d1"));
    Line missing;
    // Only the keys are set. The error is thrown before the database is touched, which the empty
    // line list and the revision 0 below confirm.
    missing.set(&ItemRow::id, QStringLiteral("l")).set(&ItemRow::importId, QStringLiteral("d1")).set(&ItemRow::productId, QStringLiteral("p"));
    EXPECT_THROW(runTask(dao->addToLine(missing, at(10))), std::invalid_argument);
    EXPECT_TRUE(lines("d1").isEmpty());
    EXPECT_EQ(document("d1").localRevision, 0);
}

TEST_F(ProductImportDaoTest, LinesOfManyProductsAreReadInChunks) {
    create(draft("d1"));
    QStringList ids;
    // The lines are inserted straight into the table in one job, which is quicker than 1200 calls
    // of addToLine. That path skips the DAO's own preparation, so withSearchText has to be applied
    // here.
    onDb(*db, [](sql::Session& s) {
        for (int i = 0; i < 1200; ++i) {
            ProductImportItemTable::insert(s, ProductImportDao::withSearchText(line("d1", QStringLiteral("p%1").arg(i), 1)));
        }
    });
    // Every second product gives 600 ids, and the unknown one makes 601. The unknown id is left
    // out of the result without an error, and an empty id list gives an empty result.
    for (int i = 0; i < 1200; i += 2) ids.push_back(QStringLiteral("p%1").arg(i));
    ids.push_back(QStringLiteral("unknown"));
    EXPECT_EQ(runTask(dao->readLinesOf("d1", ids)).size(), 600);
    EXPECT_TRUE(runTask(dao->readLinesOf("d1", {})).isEmpty());
}

TEST_F(ProductImportDaoTest, HiddenColumnsAreReplacedPerCompanyAndShop) {
    ProductImportHiddenColumnDao hidden(*db);
    runTask(hidden.replace({"quantity", "markup"}, "c1", "s1"));
    runTask(hidden.replace({"supplier"}, "c1", "s2"));
    auto read = runTask(hidden.read("c1", "s1"));
    // Sorted before comparing, so the test does not depend on the order in which the columns are
    // read.
    read.sort();
    EXPECT_EQ(read, QStringList({"markup", "quantity"}));
    // Replacing with an empty list clears the choice of this company and shop. The row of shop s2
    // has to survive, which would fail if the delete went by company alone.
    runTask(hidden.replace({}, "c1", "s1"));
    EXPECT_TRUE(runTask(hidden.read("c1", "s1")).isEmpty());
    EXPECT_EQ(runTask(hidden.read("c1", "s2")), QStringList({"supplier"}));
}

TEST_F(ProductImportDaoTest, WatchersHearOfLineEditsAndOfTheDocument) {
    create(draft("d1"));
    QList<qint64> seen;
    auto sub = dao->watchTotals("d1").listen([&](const ProductImportTotalsRecord& t) { seen.push_back(t.lineCount); });
    // Waits for the first reading, with no lines yet, before writing anything. Otherwise the first
    // value could already include the new line.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    runTask(dao->addToLine(line("d1", "p1", 1), at(10)));
    // Looks at the latest value and not at the number of readings, so an extra notification with
    // the same figures does no harm.
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty() && seen.back() == 1; }));
    runTask(dao->deleteDraft("d1"));
    // Deleting the draft does not end the watch: it reports a line count of 0.
    EXPECT_TRUE(waitUntil([&] { return seen.back() == 0; }));
}

// The figures the draft shows are summed in SQL over every line, as the document list sums
// them, and come out as a sum of the lines in their order would.
TEST_F(ProductImportDaoTest, TotalsTakeEveryLineAndAgreeWithTheListAndALineByLineSum) {
    struct Case {
        const char* product;
        double quantity;
        std::optional<double> supply;
        std::optional<double> retail;
    };
    const Case cases[] = {
        {"p1", 5, 100.1, 120.35},      // received
        {"p2", 0, 50, 60},             // offered only: no line to receive, adds 0
        {"p3", -1, 10, std::nullopt},  // below 0: counted in the sums, not a line to receive
        {"p4", 2.5, std::nullopt, 0.3},
        {"p5", 0.333, 1.1, 0.7},
        {"p6", 3, 0.1, 0.2},
    };
    create(draft("d1"));
    for (const auto& c : cases) ASSERT_TRUE(runTask(dao->addToLine(line("d1", c.product, c.quantity, c.supply, c.retail), at(10))));

    // Sums the rows in the order they are read, taking a missing price as 0. The quantities add up
    // to 5 + 0 - 1 + 2.5 + 0.333 + 3 = 9.833, and the supply sum to 500.5 - 10 + 0.3663 + 0.3 =
    // 491.1663.
    ProductImportTotalsRecord expected;
    for (const auto& l : lines("d1")) {
        if (l.measurementValue > 0) ++expected.lineCount;
        expected.totalQuantity += l.measurementValue;
        expected.totalSupplySum += l.measurementValue * l.supplyPrice.value_or(0.0);
        expected.totalRetailSum += l.measurementValue * l.retailPrice.value_or(0.0);
    }
    const auto totals = onDb(*db, [](sql::Session& s) { return ProductImportDao::readTotals(s, QStringLiteral("d1")); });
    // Positive quantities belong to p1, p4, p5 and p6. The count is written out so that it does
    // not rest on the loop above alone.
    EXPECT_EQ(totals.lineCount, 4);
    EXPECT_DOUBLE_EQ(totals.totalQuantity, expected.totalQuantity);
    EXPECT_DOUBLE_EQ(totals.totalSupplySum, expected.totalSupplySum);
    EXPECT_DOUBLE_EQ(totals.totalRetailSum, expected.totalRetailSum);

    ProductImportListFilter filter;
    filter.companyId = QStringLiteral("c1");
    const auto listed = runTask(dao->readPage(filter, 10, 1));
    ASSERT_EQ(listed.rows.size(), 1);
    // The list and the single-document query must yield equal records, so a change to how one of
    // them sums has to be made in the other too.
    EXPECT_EQ((ProductImportTotalsRecord{listed.rows[0].lineCount, listed.rows[0].totalQuantity, listed.rows[0].totalSupplySum,
                                         listed.rows[0].totalRetailSum}),
              totals);
    // An id without a document gives a record of zeros and not an error.
    EXPECT_EQ(onDb(*db, [](sql::Session& s) { return ProductImportDao::readTotals(s, QStringLiteral("none")); }), ProductImportTotalsRecord{});
}

// ---- pages ----

class ProductImportPagesTest : public ProductImportDaoTest {
protected:
    // The number in the id is padded to two digits, p00 to p24 for 25 products, so ids sort as
    // text in the same order as by number. With 100 products or more this would no longer hold.
    void storeProducts(int count) {
        QList<ProductSnapshot> list;
        for (int i = 0; i < count; ++i) list.push_back(product(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Item %1").arg(i)));
        ASSERT_TRUE(runTask(productDaoOf(*db).importAll(list)));
    }
    static QStringList lineProducts(const ProductImportDraftPageRecord& page) {
        QStringList out;
        // A row whose product has no line in the document becomes "-", so the position of each row
        // stays visible in the list.
        for (const auto& r : page.rows) out.push_back(r.line ? r.line->productId : QStringLiteral("-"));
        return out;
    }
};

TEST_F(ProductImportPagesTest, TheCatalogueTabShowsEveryProductBesideItsLine) {
    storeProducts(25);
    create(draft("d1"));
    for (const char* id : {"p01", "p05", "p24"}) runTask(dao->addToLine(line("d1", id, 1), at(10)));
    ProductCatalogQuery q;
    q.limit = 20;
    q.offset = 0;
    // The limit cuts the page to 20 of the 25 products. With 30 the whole catalogue fits, and the
    // totals can be compared with the number of rows.
    EXPECT_EQ(runTask(dao->readDraftPage("d1", q)).rows.size(), 20);
    q.limit = 30;
    const auto page = runTask(dao->readDraftPage("d1", q));
    EXPECT_EQ(page.catalogueTotal, 25);
    EXPECT_EQ(page.total, 25);
    ASSERT_EQ(page.rows.size(), 25);
    int withLine = 0;
    for (const auto& r : page.rows) {
        ASSERT_TRUE(r.product.has_value());
        if (r.line) {
            ++withLine;
            // The line must sit beside its own product. Counting the lines alone would not notice
            // one attached to the wrong row.
            EXPECT_EQ(r.line->productId, r.product->product.id);
        }
    }
    EXPECT_EQ(withLine, 3);
}

TEST_F(ProductImportPagesTest, TheReceivingTabListsLinesWithQuantityFilteredAndOrderedByName) {
    storeProducts(3);
    create(draft("d1"));
    runTask(dao->addToLine(line("d1", "p00", 1, 10.0, std::nullopt, QStringLiteral("Bread"), QStringLiteral("XABC1")), at(10)));
    // Its quantity is 0, so p01 is missing from the receiving tab although the draft holds the
    // line.
    runTask(dao->addToLine(line("d1", "p01", 0, 10.0, std::nullopt, QStringLiteral("Apple")), at(10)));
    // No product "gone" is stored in the catalogue. Its line is still listed, with an empty
    // product, because this tab starts from the lines.
    runTask(dao->addToLine(line("d1", "gone", 2, std::nullopt, std::nullopt, QStringLiteral("Apple")), at(10)));
    runTask(dao->addToLine(line("d1", "p02", 2, 30.0, std::nullopt, QStringLiteral("Apple")), at(10)));

    ProductCatalogQuery q;
    q.lineInImportId = QStringLiteral("d1");
    auto page = runTask(dao->readDraftPage("d1", q));
    EXPECT_EQ(lineProducts(page), QStringList({"gone", "p02", "p00"}));  // Apple by line id, then Bread
    EXPECT_EQ(page.total, 3);
    EXPECT_EQ(page.catalogueTotal, 3);
    EXPECT_FALSE(page.rows[0].product.has_value());
    EXPECT_TRUE(page.rows[1].product.has_value());

    // The blanks around the search are ignored and so is case: "abc" is found inside the barcode
    // XABC1 of p00.
    q.search = QStringLiteral(" abc ");
    EXPECT_EQ(lineProducts(runTask(dao->readDraftPage("d1", q))), QStringList({"p00"}));

    q.search.clear();
    // Of the listed lines p00 costs 10 and lies within 5 to 20, p02 costs 30, and "gone" has no
    // supply price, which does not match a range.
    q.lineSupplyPrice = ProductPriceRange{5.0, 20.0};
    page = runTask(dao->readDraftPage("d1", q));
    EXPECT_EQ(lineProducts(page), QStringList({"p00"}));
    EXPECT_EQ(page.total, 1);

    q.lineSupplyPrice.reset();
    // One row from offset 1 is the second of gone, p02, p00. The total still counts all three
    // lines, not those on the page.
    q.limit = 1;
    q.offset = 1;
    page = runTask(dao->readDraftPage("d1", q));
    EXPECT_EQ(lineProducts(page), QStringList({"p02"}));
    EXPECT_EQ(page.total, 3);
}

// Deep catalogue pages are read from keys of the name order that the first deep page walked:
// they must be the very pages and counts of the catalogue's own statements, for searches the walk
// serves and those the search index answers, over nameless products (first in the order), shared
// names, hidden products, excluded types and products without any text; again after catalogue
// writes, and on the plain path without the index.
TEST_F(ProductImportPagesTest, DeepCataloguePagesAreTheCataloguesOwnPages) {
    QList<ProductSnapshot> list;
    for (int i = 0; i < 4700; ++i) {
        // 7919 and 2000 share no factor, so n takes each value from 0 to 1999 once in 2000
        // products, in scattered order. Over 4700 products each n therefore comes up two or three
        // times, which gives the shared names. For i = 1, n is 1919 and the name "Item 1919".
        const int n = (i * 7919) % 2000;
        auto p = product(QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0')),
                         i % 97 == 0 ? QString() : QStringLiteral("%1 %2").arg(n % 2 ? "Item" : "item").arg(n),
                         QStringLiteral("B%1").arg(i));
        if (i % 89 == 0) p.product.isArchived = true;
        if (i % 83 == 0) p.product.productTypeId = QString::fromLatin1(kProductTypeService);
        if (i % 79 == 0) p.product.productTypeId = QString::fromLatin1(kProductTypeKit);
        list.push_back(p);
    }
    for (const char* id : {"bare-1", "bare-2"}) list.push_back(product(id));
    ASSERT_TRUE(runTask(productDaoOf(*db).importAll(list)));
    create(draft("d1"));

    ProductCatalogQuery base;
    base.excludedProductTypeIds = {QString::fromLatin1(kProductTypeService), QString::fromLatin1(kProductTypeKit)};
    base.order = ProductCatalogOrder::name;
    // Runs the same comparison in each of the three rounds. The expected ids and counts are asked
    // again from ProductSearchDao in each round, so they follow the writes made in between.
    const auto compareAll = [&](const char* round) {
        for (const char* search : {"", "it", "7", "tem 1", "ITEM 19"}) {
            ProductCatalogQuery q = base;
            q.search = QString::fromUtf8(search);
            const qint64 total = onDb(*db, [q](sql::Session& s) { return ProductSearchDao::count(s, q); });
            for (const qint64 limit : {50, 7}) {
                // Offsets just before, at and after 4096, and around 4352, test both sides of
                // those positions. Those taken from total cover the last full page, the last row,
                // and empty pages at the end and beyond it.
                for (const qint64 offset : {qint64(0), qint64(4095), qint64(4096), qint64(4097), qint64(4351), qint64(4352), qint64(4400),
                                            total - 50, total - 1, total, total + 300}) {
                    // When a search finds fewer than 50 products, total - 50 is negative and is no
                    // valid offset.
                    if (offset < 0) continue;
                    SCOPED_TRACE(testing::Message() << round << ", search '" << search << "', limit " << limit << ", offset " << offset);
                    q.limit = limit;
                    q.offset = offset;
                    const QStringList expected = onDb(*db, [q](sql::Session& s) { return ProductSearchDao::ids(s, q); });
                    const auto page = runTask(dao->readDraftPage("d1", q));
                    QStringList ids;
                    // A row without a product adds an empty id, which makes the comparison fail
                    // instead of hiding the gap.
                    for (const auto& r : page.rows) ids.push_back(r.product ? r.product->product.id : QString());
                    EXPECT_EQ(ids, expected);
                    EXPECT_EQ(page.catalogueTotal, total);
                }
            }
        }
    };
    compareAll("as stored");
    // Makes sure that the offsets up to 4400 land on rows. The loop marks 168 of its 4700 products
    // as archived or of an excluded type, which leaves up to 4534 with the two bare ones.
    ASSERT_GT(onDb(*db, [base](sql::Session& s) { return ProductSearchDao::count(s, base); }), 4400);

    // One product moves to the end of the order, one is hidden, one more loses its name.
    auto moved = product(QStringLiteral("p00001"), QStringLiteral("zz last"), QStringLiteral("B1"));
    auto hidden = product(QStringLiteral("p02000"), QStringLiteral("item 1"), QStringLiteral("B2000"));
    hidden.product.isArchived = true;
    auto nameless = product(QStringLiteral("p03001"), QString(), QStringLiteral("B3001"));
    // All three were visible before: p00001 was "Item 1919", p02000 "item 0" and p03001 "Item
    // 919". Moving one to the end, taking one out and moving one to the front shifts positions
    // across the whole order, so keys remembered from before the write would give wrong pages.
    ASSERT_TRUE(runTask(productDaoOf(*db).importAll({moved, hidden, nameless})));
    compareAll("after a write");

    onDb(*db, [](sql::Session& s) {
        sql::search_index::suspend(s);
        return true;
    });
    // Confirms that searches now run on the tables. Without this check the third round could pass
    // while still using the index.
    ASSERT_EQ(onDb(*db, [](sql::Session& s) { return ProductSearchDao::pathFor(s); }), SearchPath::tables);
    compareAll("without the index");
}

// An inbound sync writes the catalogue in many transactions while the draft page is open: the
// page is read once after the burst, not once a transaction, and still shows the last names;
// the document's own writes are read at once, beside what the catalogue wrote before them.
TEST_F(ProductImportPagesTest, AWatchedDraftPageReadsACatalogueBurstOnceAndItsOwnLinesAtOnce) {
    storeProducts(5);
    create(draft("d1"));
    // The first value is the quiet spell after a catalogue write, the second the longest wait. The
    // 20 short writes below should fall within one spell of 300 ms.
    dao->setCatalogueSettling({std::chrono::milliseconds(300), std::chrono::seconds(30)});
    ProductCatalogQuery q;
    q.limit = 10;
    QList<ProductImportDraftPageRecord> seen;
    auto sub = dao->watchDraftPage("d1", q).listen([&](const ProductImportDraftPageRecord& page) { seen.push_back(page); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    const auto named = [](int round) {
        QList<ProductSnapshot> list;
        for (int i = 0; i < 5; ++i) list.push_back(product(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Round %1 item %2").arg(round).arg(i)));
        return list;
    };
    // Returns an empty name while the page has no rows or its first row has no product, so it can
    // be polled at any time.
    const auto firstName = [&] { return seen.back().rows.isEmpty() || !seen.back().rows[0].product ? QString() : seen.back().rows[0].product->product.name; };
    for (int round = 0; round < 20; ++round) {
        // Each round is a job of its own, so the watcher gets 20 separate changes to settle and
        // not one large one.
        onDb(*db, [list = named(round)](sql::Session& s) {
            ProductDao::putAll(s, list);
            return true;
        });
    }
    ASSERT_TRUE(waitUntil([&] { return firstName() == QStringLiteral("Round 19 item 0"); }));
    // The first reading is taken off. One extra read is allowed, in case the burst pauses for
    // longer than the quiet spell on a slow machine; a read for each write would give 20.
    EXPECT_LE(seen.size() - 1, 2);
    EXPECT_EQ(seen.back().catalogueTotal, 5);

    // Both watches append to seen, so the first one has to stop before the list is cleared and
    // used by the second.
    sub.cancel();

    // Catalogue writes now wait a minute: the document's own writes still read at once, and such
    // a read shows what the catalogue wrote before it.
    dao->setCatalogueSettling({std::chrono::minutes(1), std::chrono::minutes(1)});
    seen.clear();
    auto held = dao->watchDraftPage("d1", q).listen([&](const ProductImportDraftPageRecord& page) { seen.push_back(page); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    runTask(dao->addToLine(line("d1", "p01", 2), at(10)));
    // The rows are p00 to p04 in name order, so the new line shows in the second place.
    ASSERT_TRUE(waitUntil([&] { return lineProducts(seen.back()) == QStringList({"-", "p01", "-", "-", "-"}); }));
    EXPECT_EQ(firstName(), QStringLiteral("Round 19 item 0"));
    // This write alone would be held back for a minute. The line added next triggers a read at
    // once, and that read also shows round 20, because it takes the whole page from the database
    // as it then is.
    onDb(*db, [list = named(20)](sql::Session& s) {
        ProductDao::putAll(s, list);
        return true;
    });
    runTask(dao->addToLine(line("d1", "p03", 1), at(10)));
    ASSERT_TRUE(waitUntil([&] { return lineProducts(seen.back()) == QStringList({"-", "p01", "-", "p03", "-"}); }));
    EXPECT_EQ(firstName(), QStringLiteral("Round 20 item 0"));
}

// A sync whose pages take longer each than the quiet spell: the page holds its read while the
// database still has work queued or running and reads once after the last page; the hold ends
// `longest` after the first write however long the writer goes on; a lone write with nothing
// behind it is read after the quiet spell.
TEST_F(ProductImportPagesTest, AReadWaitsWhileCatalogueWritesAreStillAtWorkUpToItsBound) {
    using namespace std::chrono_literals;
    storeProducts(5);
    create(draft("d1"));
    const auto renamed = [](int round) {
        QList<ProductSnapshot> list;
        for (int i = 0; i < 5; ++i) list.push_back(product(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Round %1 item %2").arg(round).arg(i)));
        return list;
    };
    const auto write = [&](int round) {
        onDb(*db, [list = renamed(round)](sql::Session& s) {
            ProductDao::putAll(s, list);
            return true;
        });
    };
    // A sync on the database thread: it commits a page (its notice goes out), then works on the
    // next one until the test lets it go.
    struct Writer {
        // The test opens the gate to let the writer go on. Until then the job occupies the
        // database thread, and a read can only queue behind it.
        std::promise<void> gate;
        std::optional<QCoro::Task<bool>> done;
    };
    // One writer stores two rounds: the given one before the gate and the next one after it.
    // Started with 1, it ends with the names of round 2.
    const auto startWriter = [&](Writer& w, int round) {
        // A shared_future can be copied along with the job, which a plain future cannot.
        std::shared_future<void> open = w.gate.get_future().share();
        w.done = db->run([open, first = renamed(round), next = renamed(round + 1)](sql::Session& s) {
            s.transaction([&](sql::Session& tx) { ProductDao::putAll(tx, first); });
            // Sends out the notice of the first commit while the job is still running. The watcher
            // then learns of a change at a moment when more work is under way.
            s.flushNotices();
            // The wait has a limit, so a test that fails before opening the gate does not block
            // the database thread for good.
            open.wait_for(30s);
            s.transaction([&](sql::Session& tx) { ProductDao::putAll(tx, next); });
            return true;
        });
    };
    ProductCatalogQuery q;
    q.limit = 10;
    int reads = 0;
    QString firstName;
    // Starts the count anew for each watch. Both watches write to the same reads and firstName, so
    // the first is cancelled before the second begins.
    const auto watch = [&] {
        reads = 0;
        return dao->watchDraftPage("d1", q).listen([&](const ProductImportDraftPageRecord& page) {
            ++reads;
            firstName = page.rows.isEmpty() || !page.rows[0].product ? QString() : page.rows[0].product->product.name.value_or(QString());
        });
    };

    // The third value limits how long a read may be held while the database is at work. At one
    // minute it is far beyond the 400 ms the writer is watched for below.
    dao->setCatalogueSettling({20ms, 50ms, 1min});
    auto sub = watch();
    ASSERT_TRUE(waitUntil([&] { return reads == 1; }));
    {
        Writer sync;
        startWriter(sync, 1);
        // Many times the quiet spell of 20 ms passes here. The one job in flight is the writer
        // itself, so the page has not queued a read in spite of the silence.
        pumpEvents(400ms);
        EXPECT_EQ(db->jobsInFlight(), 1) << "no read queued behind the running write";
        sync.gate.set_value();
        // Waits for the writer to finish, so the read expected below comes after its second
        // commit.
        EXPECT_TRUE(runTask(std::move(*sync.done)));
    }
    EXPECT_TRUE(waitUntil([&] { return reads == 2; }));
    // Leaves time for a surplus read to arrive. Checking right after the second one would miss a
    // third.
    pumpEvents(300ms);
    EXPECT_EQ(reads, 2) << "one read for the burst";
    EXPECT_EQ(firstName, QStringLiteral("Round 2 item 0"));

    // Nothing is queued behind this write, so the read follows after the quiet spell. The limit of
    // 3 s is well under the one-minute bound and would catch a read held until then.
    write(3);
    EXPECT_TRUE(waitUntil([&] { return reads == 3; }, 3s)) << "a lone write is not held for the minute";
    EXPECT_EQ(firstName, QStringLiteral("Round 3 item 0"));
    sub.cancel();

    // Now the bound is 300 ms, while the writer stays at its gate for longer.
    dao->setCatalogueSettling({20ms, 50ms, 300ms});
    auto bounded = watch();
    ASSERT_TRUE(waitUntil([&] { return reads == 1; }));
    {
        Writer endless;
        startWriter(endless, 4);
        // Two jobs are the writer, still waiting, and the read that was sent off when the bound
        // ran out.
        EXPECT_TRUE(waitUntil([&] { return db->jobsInFlight() == 2; })) << "past the bound the read is queued behind the writer";
        endless.gate.set_value();
        EXPECT_TRUE(runTask(std::move(*endless.done)));
    }
    // The read was queued behind the writer and runs after its second commit, so it can already
    // show round 5, the last round written.
    EXPECT_TRUE(waitUntil([&] { return firstName == QStringLiteral("Round 5 item 0"); }));
}

TEST_F(ProductImportPagesTest, TheDocumentListFiltersCountsAndPages) {
    create(draft("empty", "c1", at(8), "s1", QStringLiteral("Morning")));
    create(draft("d2", "c1", at(9), "s2", QStringLiteral("Order 12 rest")));
    create(draft("d3", "c1", at(10), "s1", QStringLiteral("Evening")));
    create(draft("other", "c2", at(10)));
    // The figures of d3 follow from these three lines: 2 * 10 = 20 for supply, 2 * 15 = 30 for
    // retail and 2 + 1 = 3 for quantity. The line with quantity 0 is not counted, and the one
    // without prices adds nothing to the sums.
    runTask(dao->addToLine(line("d3", "p1", 2, 10.0, 15.0), at(10)));
    runTask(dao->addToLine(line("d3", "p2", 0, 4.0), at(10)));
    runTask(dao->addToLine(line("d3", "p3", 1), at(10)));

    ProductImportListFilter f;
    f.companyId = QStringLiteral("c1");
    auto page = runTask(dao->readPage(f, 20, 0));
    // The draft of company c2 is left out of both the rows and the total. The others come newest
    // first: d3, d2, empty.
    EXPECT_EQ(page.total, 3);
    ASSERT_EQ(page.rows.size(), 3);
    EXPECT_EQ(page.rows[0].document.id, "d3");
    EXPECT_EQ(page.rows[0].lineCount, 2);
    EXPECT_DOUBLE_EQ(page.rows[0].totalQuantity, 3.0);
    EXPECT_DOUBLE_EQ(page.rows[0].totalSupplySum, 20.0);
    EXPECT_DOUBLE_EQ(page.rows[0].totalRetailSum, 30.0);
    EXPECT_EQ(page.rows[2].document.id, "empty");
    EXPECT_EQ(page.rows[2].lineCount, 0);
    EXPECT_DOUBLE_EQ(page.rows[2].totalSupplySum, 0.0);
    // Page numbers start at 1, and 0 is read as the first page.
    EXPECT_EQ(runTask(dao->readPage(f, 20, 1)), page);

    // With one document to a page, the third page holds the oldest.
    EXPECT_EQ(runTask(dao->readPage(f, 1, 3)).rows.at(0).document.id, "empty");

    struct Case {
        const char* name;
        std::function<void(ProductImportListFilter&)> set;
        QStringList ids;
    };
    // Each case changes one aspect of the company filter. d2 was created exactly at 9, so it falls
    // out of "to 9" but belongs to "from 9", even when that bound is given as 04:00 UTC. A search
    // for 2 ignores blanks and finds d2 by its number 2 and also by the 12 in its name.
    const QList<Case> cases{
        {"shop", [](auto& x) { x.shopId = "s1"; }, {"d3", "empty"}},
        {"created-to is exclusive", [](auto& x) { x.createdTo = at(9); }, {"empty"}},
        {"created-from is inclusive, compared as instants",
         [](auto& x) { x.createdFrom = at(9).toUTC(); },
         {"d3", "d2"}},
        {"supply sum", [](auto& x) { x.supplySumFrom = 1.0; }, {"d3"}},
        {"search by number or name", [](auto& x) { x.search = " 2 "; }, {"d2"}},
        {"search by number 12 or name holding 12", [](auto& x) { x.search = "12"; }, {"d2"}},
        {"search through shop names", [](auto& x) {
             // The text finds d3 by its name "Evening", and the shop id adds d2. The two
             // conditions widen the result together; they do not narrow it.
             x.search = "eve";
             x.matchingShopIds = {"s2"};
         },
         {"d3", "d2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a copy, so settings from one do not leak into the next.
        auto filter = f;
        c.set(filter);
        QStringList ids;
        for (const auto& r : runTask(dao->readPage(filter, 20, 1)).rows) ids.push_back(r.document.id);
        EXPECT_EQ(ids, c.ids);
    }
}

// ---- upkeep ----

TEST_F(ProductImportDaoTest, RepointingMergesTheOfflineProductsLineIntoTheServerProducts) {
    create(draft("d1"));
    runTask(dao->addToLine(line("d1", "old", 2, 10.0, 12.0), at(10)));
    runTask(dao->addToLine(line("d1", "new", 3, 10.0, 12.0, QStringLiteral("Server tea")), at(10)));
    // Holds the whole document record, not just the number, so the last check also covers the
    // update time. Repointing a product is upkeep and must not look like an edit of the document.
    const auto revision = document("d1");
    // The offline line is folded into the server product's line: 2 + 3 = 5. Id and name stay those
    // of the server product's line, while SKU and barcode come from the call, and the search text
    // is built again from them.
    runTask(dao->repointProduct("old", "new", QStringLiteral("BAR"), QStringLiteral("SKU")));
    const auto stored = lines("d1");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, "d1-new");
    EXPECT_DOUBLE_EQ(stored[0].measurementValue, 5.0);
    EXPECT_EQ(stored[0].sku, "SKU");
    EXPECT_EQ(stored[0].searchTextLower, "server tea\nsku\nbar");
    EXPECT_EQ(document("d1"), revision);
}

TEST_F(ProductImportDaoTest, RepointingRefusesLinesWithDifferentPricesAndChangesNothing) {
    create(draft("d1"));
    runTask(dao->addToLine(line("d1", "old", 2, 10.0, 12.0), at(10)));
    // The retail prices differ, 12 against 13, so one merged line could not keep both. The call
    // fails instead of choosing one.
    runTask(dao->addToLine(line("d1", "new", 3, 10.0, 13.0), at(10)));
    const auto before = lines("d1");
    try {
        runTask(dao->repointProduct("old", "new", std::nullopt, std::nullopt));
        FAIL() << "no error";
    } catch (const StateError& e) {
        // The message names the product and the document, so the conflict can be found. The text
        // is compared in full, and a change of wording has to be made here as well.
        EXPECT_STREQ(e.what(), "Cannot adopt product new: import d1 holds lines with different prices or suppliers");
    }
    EXPECT_EQ(lines("d1"), before);
}

TEST_F(ProductImportDaoTest, RepointingSkipsAcceptedDocumentsWhoseAcceptanceIsSettled) {
    // Both documents are accepted in the same way. What sets them apart is the state of the queued
    // operation stored for each below.
    for (const char* id : {"settled", "refused"}) {
        create(draft(id));
        runTask(dao->addToLine(line(id, "old", 1), at(10)));
        ASSERT_TRUE(runTask(dao->acceptDraft(id, at(10))));
    }
    OutboundOperationDao queue(*db);
    OutboundOperationRecord op;
    op.operationId = QStringLiteral("op1");
    op.deduplicationKey = QStringLiteral("import:refused");
    op.companyId = QStringLiteral("c1");
    op.kind = OutboundOperationKind::productImportAccept;
    op.entityId = QStringLiteral("refused");
    op.status = OutboundOperationStatus::failedPermanent;
    // A copy keeps company and kind the same. The operation id, the deduplication key, the entity
    // and the status are set anew, so the two records do not collide in the queue.
    auto settled = op;
    settled.operationId = QStringLiteral("op2");
    settled.deduplicationKey = QStringLiteral("import:settled");
    settled.entityId = QStringLiteral("settled");
    settled.status = OutboundOperationStatus::succeeded;
    runTask(queue.saveAll({op, settled}));

    runTask(dao->repointProduct("old", "new", std::nullopt, std::nullopt));
    // A succeeded operation settles the acceptance, so that document keeps the product id it was
    // accepted with. After a permanent failure it is not settled, and its line moves to the new
    // product.
    EXPECT_EQ(lines("settled")[0].productId, "old");
    EXPECT_EQ(lines("refused")[0].productId, "new");
}

TEST_F(ProductImportDaoTest, RefreshingCodesTouchesOnlyDraftLines) {
    create(draft("d1"));
    create(draft("acc"));
    runTask(dao->addToLine(line("d1", "p1", 1), at(10)));
    runTask(dao->addToLine(line("acc", "p1", 1), at(10)));
    ASSERT_TRUE(runTask(dao->acceptDraft("acc", at(10))));
    // Both documents hold a line for p1. The draft line takes the new codes and gets a new search
    // text, while the accepted line keeps the barcode it was accepted with.
    runTask(dao->refreshDraftLines("p1", "NEWBAR", "NEWSKU"));
    EXPECT_EQ(lines("d1")[0].barcode, "NEWBAR");
    EXPECT_EQ(lines("d1")[0].searchTextLower, "tea\nnewsku\nnewbar");
    EXPECT_EQ(lines("acc")[0].barcode, "B1");
}

TEST_F(ProductImportDaoTest, ClearExceptKeepsTheNamedDocumentsAndTheHiddenColumns) {
    create(draft("keep"));
    create(draft("drop"));
    runTask(dao->addToLine(line("keep", "p1", 1), at(10)));
    runTask(dao->addToLine(line("drop", "p1", 1), at(10)));
    ProductImportHiddenColumnDao hidden(*db);
    runTask(hidden.replace({"markup"}, "c1", "s1"));

    // Documents that are not named go together with their lines. The hidden columns are a setting
    // of the shop and not part of a document, so they stay.
    runTask(dao->clearExcept({"keep"}));
    EXPECT_TRUE(runTask(dao->readDocument("keep")).has_value());
    EXPECT_EQ(lines("keep").size(), 1);
    EXPECT_FALSE(runTask(dao->readDocument("drop")).has_value());
    EXPECT_TRUE(lines("drop").isEmpty());
    EXPECT_EQ(runTask(hidden.read("c1", "s1")), QStringList({"markup"}));

    // An empty list means that nothing is kept; it does not turn the call into one without effect.
    runTask(dao->clearExcept({}));
    EXPECT_FALSE(runTask(dao->readDocument("keep")).has_value());
}

}  // namespace
}  // namespace tovix::test
