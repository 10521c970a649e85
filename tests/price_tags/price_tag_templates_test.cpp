/*
 * Runs the real template repository and its table against a server held in memory. Most tests seed
 * the table through `dao`, set what `api` answers, drive one coroutine to its end with `runTask`,
 * and then check the result, the rows left behind and the server's call counters. The counters are
 * what tell a cached answer from a fetched one. The last test needs no database and calls the
 * mapping functions directly.
 */
#include "price_tags_fixture.h"

#include "features/price_tags/data/price_tag_mapper.h"
#include "log_capture.h"

namespace tovix::test {
namespace {

using price_tags::PriceTagAlignment;
using price_tags::PriceTagBarcodeType;
using price_tags::PriceTagPropertyType;

class PriceTagTemplatesTest : public PriceTagStoreTest {};

TEST_F(PriceTagTemplatesTest, AStoredListIsServedByPositionWithoutAskingTheServer) {
    // Rows go in as positions 2, 0, 1, so finding t1 first and t3 last proves the order comes from
    // the stored position and not from the order of writing.
    runTask(dao->writeSummaries({{"t3", "Third", 2}, {"t1", "First", 0}, {"t2", "Second", 1}}));
    api->templates = {templateDto("t4", "Server only")};
    const auto list = runTask(repository->getTemplates());
    // ASSERT stops the test here on a wrong size, because the lines below index into the list.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id, "t1");
    EXPECT_EQ(list[2].id, "t3");
    EXPECT_EQ(api->listCalls, 0);
}

TEST_F(PriceTagTemplatesTest, AnEmptyTableTakesTheServersListWithoutLayoutsAndDropsWhatTheServerNoLongerHas) {
    api->templates = {templateDto("t1", "Small"), templateDto("t2", "Large")};
    const auto list = runTask(repository->getTemplates());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].name, "Large");
    // The fake's list answer copies only id and name, so the 58 x 40 size and three elements of
    // `templateDto` must not show up here.
    EXPECT_FALSE(list[0].hasLayout());
    EXPECT_FALSE(list[0].barcodeType);
    EXPECT_TRUE(list[0].properties.isEmpty());
    const auto rows = runTask(dao->readAll());
    EXPECT_EQ(rows[0].sortOrder, 0);
    EXPECT_EQ(rows[1].sortOrder, 1);

    // A new server list leaves out t1: only t2 stays, and an empty list removes every row.
    api->templates = {templateDto("t2", "Large")};
    // The table has to be emptied first: while it holds rows, `getTemplates` serves them and the
    // new server list would not be asked for.
    runTask(dao->clear());
    EXPECT_EQ(runTask(repository->getTemplates()).size(), 1);
    api->templates.clear();
    runTask(dao->clear());
    EXPECT_TRUE(runTask(repository->getTemplates()).isEmpty());
    EXPECT_TRUE(runTask(dao->readAll()).isEmpty());
}

TEST_F(PriceTagTemplatesTest, NoStoredListAndNoServerFailsWithTheServersError) {
    api->failing = true;
    LogCapture log;
    // With no rows to fall back on, the exception thrown by the fake server reaches the caller,
    // and the log line is written as well.
    EXPECT_THROW(runTask(repository->getTemplates()), std::runtime_error);
    EXPECT_TRUE(log.contains(QStringLiteral("[PriceTag] templates load failed and cache is empty")));
}

TEST_F(PriceTagTemplatesTest, ALayoutIsFetchedOnceThenServedFromTheTableKeepingItsPosition) {
    // t0 is here only to push t1 to position 1, a value that differs from the default a rewritten
    // row might get.
    runTask(dao->writeSummaries({{"t0", "Zero", 0}, {"t1", "One", 1}}));
    api->templates = {templateDto("t1", "One")};
    const auto fetched = runTask(repository->getTemplate(QStringLiteral("t1")));
    EXPECT_EQ(fetched.widthMm, 58);
    EXPECT_EQ(fetched.properties.size(), 3);
    const auto again = runTask(repository->getTemplate(QStringLiteral("t1")));
    EXPECT_EQ(again, fetched);
    // Two reads, one detail call: the second was answered from the table.
    EXPECT_EQ(api->detailCalls, 1);
    // Storing the layout must update the row without touching the position set by
    // `writeSummaries`.
    EXPECT_EQ(runTask(dao->readById(QStringLiteral("t1")))->sortOrder, 1);
}

TEST_F(PriceTagTemplatesTest, AnUnreadableStoredLayoutIsFetchedAgainAndAnEmptyOneIsKept) {
    api->templates = {templateDto("t1", "One")};
    // This is valid JSON but an object where a list is expected, so decoding fails and the three
    // elements found below can only come from the server.
    runTask(dao->writeLayout("t1", "One", 58, 40, QStringLiteral("EAN13"), QStringLiteral("{\"not\": \"a list\"}"), QDateTime::currentDateTime()));
    // An empty list is a readable layout. The fake server has no t2, so fetching it would throw
    // instead of passing unnoticed.
    runTask(dao->writeLayout("t2", "Two", 30, 20, std::nullopt, QStringLiteral("[]"), QDateTime::currentDateTime()));
    LogCapture log;
    EXPECT_EQ(runTask(repository->getTemplate(QStringLiteral("t1"))).properties.size(), 3);
    EXPECT_TRUE(log.contains(QStringLiteral("[PriceTag] cached layout decode failed id=t1")));
    const auto empty = runTask(repository->getTemplate(QStringLiteral("t2")));
    EXPECT_TRUE(empty.hasUsableSize());
    EXPECT_TRUE(empty.properties.isEmpty());
    EXPECT_EQ(api->detailCalls, 1);
}

TEST_F(PriceTagTemplatesTest, ADetailWithoutAnIdIsStoredUnderTheRequestedOne) {
    api->templates = {templateDto("t5", "Nameless")};
    // `detailAnswer` replaces the lookup by id, so the request for t5 gets a template whose id is
    // empty.
    api->detailAnswer = templateDto("", "Nameless");
    runTask(repository->getTemplate(QStringLiteral("t5")));
    const auto row = runTask(dao->readById(QStringLiteral("t5")));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->widthMm, 58);
}

TEST(PriceTagMapping, ElementsReadWithTheirDefaultsAndTheirCaseRules) {
    api::price_tag::PriceTagPropertyDto bare;
    const auto e = price_tags::toEntity(bare);
    EXPECT_EQ(e.fontSizePx, 12);
    EXPECT_EQ(e.xMm, 0);
    EXPECT_EQ(e.type, PriceTagPropertyType::unknown);
    EXPECT_EQ(e.alignment, PriceTagAlignment::left);

    // Element types match by exact case: "text" is known, while "Text" and "TEXT" become `unknown`
    // and are not rejected.
    struct Case {
        const char* type;
        PriceTagPropertyType kind;
        // clang-format off
    } kinds[] = {{"customField", PriceTagPropertyType::customField}, {"text", PriceTagPropertyType::text},
                 {"Text", PriceTagPropertyType::unknown}, {"TEXT", PriceTagPropertyType::unknown}, {"image", PriceTagPropertyType::image}};
    // clang-format on
    for (const auto& c : kinds) EXPECT_EQ(price_tags::parsePriceTagPropertyType(QString::fromLatin1(c.type)), c.kind) << c.type;
    EXPECT_EQ(price_tags::parsePriceTagAlignment(QStringLiteral("center")), PriceTagAlignment::center);
    EXPECT_EQ(price_tags::parsePriceTagBarcodeType(QStringLiteral("ean13")), PriceTagBarcodeType::ean13);
    // An unreadable barcode type gives no value at all, unlike element types, which have an
    // `unknown` member.
    EXPECT_EQ(price_tags::parsePriceTagBarcodeType(QStringLiteral("ean-13")), std::nullopt);
    EXPECT_EQ(price_tags::parsePriceTagDiscountType(QStringLiteral("percentage")), price_tags::PriceTagDiscountType::percentage);
    // A missing discount type falls back to `fixedPrice`.
    EXPECT_EQ(price_tags::parsePriceTagDiscountType(std::nullopt), price_tags::PriceTagDiscountType::fixedPrice);
}

}  // namespace
}  // namespace tovix::test
