/*
 * Drives PriceTagPrintBloc without a window: a test sends requests, runs their tasks to the end
 * and then reads the state, the stored settings and the PDF files that were written. makeBloc
 * connects each bloc to the fixture's storage, repository, settings and printing, and started()
 * has to run before a template can be chosen or printed. Errors and finished prints are counted in
 * ticks, so a repeated message can still be told from the earlier one. The counting of labels is
 * static and is tested apart from any bloc.
 */
#include "price_tags_fixture.h"

#include "features/price_tags/presentation/price_tag_print_bloc.h"
#include "core/localization/translator.h"
#include "features/printer_settings/printer_settings_repository.h"

#include <limits>

namespace tovix::test {
namespace {

using price_tags::PriceTagPrintBloc;
using price_tags::PriceTagPrintItem;

class PriceTagPrintBlocTest : public PriceTagStoreTest {
protected:
    // The products and the shop are fixed when the bloc is made. A printing object given here
    // replaces the fixture's own for this bloc alone, which lets one test have a bloc with
    // printers and one without.
    std::unique_ptr<PriceTagPrintBloc> makeBloc(QList<catalog::PriceTagProductEntity> products, std::shared_ptr<SystemPrinting> printers = nullptr) {
        PriceTagPrintBloc::Deps deps;
        deps.storage = storage;
        deps.printer = std::make_shared<printing::PriceTagPrinter>(printers ? printers : printing, nullptr);
        deps.templates = repository;
        deps.settings = std::make_shared<app_settings::AppSettingsRepositoryImpl>(settingsDao);
        deps.images = pictures;
        return std::make_unique<PriceTagPrintBloc>(deps, std::move(products), QStringLiteral("s1"));
    }
    // Shared with every bloc made here, so a test can add pictures or slow them down and the bloc
    // sees it.
    std::shared_ptr<MemoryPictures> pictures = std::make_shared<MemoryPictures>();
};

// No printer at all.
class NoPrinters final : public SystemPrinting {
public:
    // The empty list is the condition under test: the bloc finds no printer to send a job to.
    QList<SystemPrinter> printers() override { return {}; }
    bool printPdf(const SystemPrinter&, const QString&, const QByteArray&, const ReceiptPageFormat&) override { return false; }
};

TEST(PriceTagCounts, TheModeDecidesTheCopiesAndTheirSumNeverWraps) {
    auto a = product("a", "A", "");
    auto b = product("b", "B", "");
    auto c = product("c", "C", "");
    a.stockByShopId.insert(QStringLiteral("s1"), 2.3);
    b.stockByShopId.insert(QStringLiteral("s1"), 0);
    c.stockByShopId.insert(QStringLiteral("s1"), -1);
    c.stockByShopId.insert(QStringLiteral("s2"), 50);
    const QList<catalog::PriceTagProductEntity> three{a, b, c};
    using M = PriceTagQuantityMode;
    // The largest 64-bit count, which the requested sum must stop at instead of turning negative.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // `total` is what the printed items hold (each capped one above the limit), `requested`
    // what the count asks for in all, which the preview shows and the limit is held against.
    struct Case {
        M mode;
        const char* count;
        qint64 total;
        qint64 requested;
        int items;
    } cases[] = {
        {M::manual, " 5 ", 15, 15, 3},
        {M::manual, "0", 0, 0, 0},
        {M::manual, "-2", 0, 0, 0},
        {M::manual, "abc", 0, 0, 0},
        {M::manual, "", 0, 0, 0},
        {M::manual, "1.5", 0, 0, 0},
        {M::manual, "1234567890123456789012345", 0, 0, 0},                                     // beyond 64 bits: refused, not wrapped
        {M::manual, "9223372036854775807", 3 * (PriceTagPrintBloc::kMaxLabels + 1), most, 3},  // three times that saturates
        {M::manual, "334", 1002, 1002, 3},
        {M::manual, "2000", 3 * (PriceTagPrintBloc::kMaxLabels + 1), 6000, 3},
        {M::leftover, "99", 3, 3, 1},  // 2.3 rounds up; 0, -1 and the other shop's stock print nothing
    };
    for (const auto& k : cases) {
        // The manual count is trimmed and applies to each product, so " 5 " makes 3 * 5 = 15. Text
        // that is not a positive whole number within 64 bits yields no items at all, not items
        // with zero copies.
        const auto items = PriceTagPrintBloc::resolvePrintItems(k.mode, QString::fromLatin1(k.count), three, QStringLiteral("s1"));
        // The cap keeps this sum small while still letting it exceed the limit: with a limit of
        // 1000, a count of 2000 gives 3 * 1001 = 3003 here and the true 6000 as requested. 334 is
        // below the cap for one product, yet its sum of 1002 is already too many.
        EXPECT_EQ(PriceTagPrintBloc::totalLabels(items), k.total) << k.count;
        EXPECT_EQ(PriceTagPrintBloc::requestedLabels(k.mode, QString::fromLatin1(k.count), three, QStringLiteral("s1")), k.requested) << k.count;
        EXPECT_EQ(items.size(), k.items) << k.count;
    }
    auto stocked = a;
    stocked.stockByShopId.insert(QStringLiteral("s1"), 1500.2);
    // The typed count plays no part in leftover mode, so it can be empty. 1500.2 rounds up to 1501
    // and the second product, with a stock of 0, adds nothing.
    EXPECT_EQ(PriceTagPrintBloc::requestedLabels(M::leftover, {}, {stocked, b}, QStringLiteral("s1")), 1501) << "a stock past the limit counts whole";
}

TEST_F(PriceTagPrintBlocTest, TheStoredTemplateIsChosenAndOnlyTheNewestSelectionLands) {
    api->templates = {templateDto("t1", "One"), templateDto("t2", "Two"), templateDto("t3", "Three")};
    // Stored before the bloc starts, because started() is where the earlier choice is read.
    runTask(settingsDao->writePriceTagId(QStringLiteral("t2")));
    auto bloc = makeBloc({product("p1", "Milk", "4006381333931")});
    runTask(bloc->started());
    // The template is optional and is dereferenced next, so the test has to stop here when there
    // is none.
    ASSERT_TRUE(bloc->state().tag);
    EXPECT_EQ(bloc->state().tag->id, "t2");
    EXPECT_FALSE(bloc->state().isLoadingTemplates);

    // t3 chosen while t1's layout is still on its way: t1's answer publishes nothing.
    auto first = bloc->templateSelected(QStringLiteral("t1"));
    // Both selections are begun before either is run to its end, so the older answer arrives when
    // a newer choice already stands.
    auto second = bloc->templateSelected(QStringLiteral("t3"));
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(bloc->state().tag->id, "t3");
    // Read through a new repository, so the value comes from the store and not from the bloc's
    // state. The overtaken choice of t1 must not be what stays stored.
    EXPECT_EQ(runTask(std::make_shared<app_settings::AppSettingsRepositoryImpl>(settingsDao)->getSettings()).priceTagId, "t3");
}

TEST_F(PriceTagPrintBlocTest, AFailedListIsAnErrorAndAnEmptyOneIsNot) {
    api->failing = true;
    auto bloc = makeBloc({product("p1", "Milk", "")});
    runTask(bloc->started());
    EXPECT_TRUE(bloc->state().loadFailed);
    EXPECT_EQ(bloc->state().errorTick, 1);
    api->failing = false;
    // A second bloc starts with its own counters, so its errorTick of 0 is not hidden by the first
    // bloc's error. A shop without templates gets no tag and no message.
    auto empty = makeBloc({product("p1", "Milk", "")});
    runTask(empty->started());
    EXPECT_FALSE(empty->state().tag);
    EXPECT_EQ(empty->state().errorTick, 0);
}

TEST_F(PriceTagPrintBlocTest, PrintingAllWritesOneJobOfEveryLabelAndRaisesThePrintedTick) {
    api->templates = {templateDto("t1", "One")};
    auto bloc = makeBloc({product("p1", "Milk", "4006381333931"), product("p2", "Bread", "400638133393")});
    runTask(bloc->started());
    runTask(bloc->quantityModeChanged(PriceTagQuantityMode::manual));
    // Two copies for each of two products, hence the 4 pages expected at the end.
    bloc->manualCountChanged(QStringLiteral("2"));
    runTask(bloc->testPrintRequested());
    // A test print writes a file but does not count as printed, so nothing that reacts to
    // printedTick is set off by it.
    EXPECT_EQ(bloc->state().printedTick, 0);
    // This flag stays set after the test print is over; it tells which kind of print was asked for
    // last, while isPrinting tells whether one is running.
    EXPECT_TRUE(bloc->state().isTestPrinting);
    runTask(bloc->printAllRequested());
    EXPECT_EQ(bloc->state().printedTick, 1);
    EXPECT_FALSE(bloc->state().isPrinting);
    // One file from the test print and one from printing all: the labels of both products share a
    // single job.
    ASSERT_EQ(printing->writtenFiles().size(), 2);
    QFile file(printing->writtenFiles().last());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QObject owner;
    EXPECT_EQ(readPdf(file.readAll(), &owner)->pageCount(), 4);
}

TEST_F(PriceTagPrintBlocTest, EveryRefusalIsItsOwnErrorAndNothingReachesThePrinter) {
    api->templates = {templateDto("t1", "One")};
    auto bloc = makeBloc({product("p1", "Milk", "")});
    runTask(bloc->started());
    runTask(bloc->quantityModeChanged(PriceTagQuantityMode::manual));
    bloc->manualCountChanged(QStringLiteral("x"));
    runTask(bloc->printAllRequested());
    runTask(bloc->printAllRequested());
    EXPECT_EQ(bloc->state().errorTick, 2);  // the same message twice is two errors
    // With one product, 1001 is the smallest count above the limit.
    bloc->manualCountChanged(QStringLiteral("1001"));
    runTask(bloc->printAllRequested());
    EXPECT_EQ(*bloc->state().errorMessage,
              Translator::instance().tr(QStringLiteral("PRICE_TAG_TOO_MANY"), {}, {{QStringLiteral("count"), QStringLiteral("1000")}}));
    runTask(bloc->quantityModeChanged(PriceTagQuantityMode::leftover));
    // The product has no stock for the shop, so leftover mode finds nothing to print. This is the
    // fourth refusal, after two unreadable counts and one that was too large.
    runTask(bloc->printAllRequested());
    EXPECT_EQ(bloc->state().errorTick, 4);
    EXPECT_TRUE(printing->writtenFiles().isEmpty());

    auto noPrinter = makeBloc({product("p1", "Milk", "")}, std::make_shared<NoPrinters>());
    runTask(noPrinter->started());
    runTask(noPrinter->testPrintRequested());
    // The refusal has to clear the running flag too, or every later print would be ignored as a
    // second one.
    EXPECT_FALSE(noPrinter->state().isPrinting);
    EXPECT_EQ(noPrinter->state().errorTick, 1);
}

TEST_F(PriceTagPrintBlocTest, AnUnencodableBarcodeOrAMissingPictureFailsThePrintWithItsMessage) {
    auto dto = templateDto("t1", "One");
    dto.properties = {element("product_name", "barcode", 2, 2, 54, 20)};
    auto pictured = templateDto("t2", "Pictured");
    auto logo = element("logo", "image", 0, 0, 10, 10);
    logo.image = QStringLiteral("https://demo/missing.png");
    pictured.properties = {logo};
    api->templates = {dto, pictured};
    auto bloc = makeBloc({product("p1", "Молоко", "")});
    // Template t1 is in force from here, so the first failure comes from its barcode and not from
    // the picture of t2.
    runTask(bloc->started());
    runTask(bloc->testPrintRequested());
    EXPECT_EQ(*bloc->state().errorMessage, tovix::tr(QStringLiteral("PRICE_TAG_PRINT_FAILED")));
    runTask(bloc->templateSelected(QStringLiteral("t2")));
    runTask(bloc->testPrintRequested());
    // A missing picture has its own message, while the barcode that cannot be encoded falls under
    // the general print failure.
    EXPECT_EQ(*bloc->state().errorMessage, tovix::tr(QStringLiteral("PRICE_TAG_IMAGE_UNAVAILABLE")));
    // Failures that arrive as exceptions must also end the running state.
    EXPECT_FALSE(bloc->state().isPrinting);
    EXPECT_TRUE(printing->writtenFiles().isEmpty());
}

TEST_F(PriceTagPrintBlocTest, ASecondPrintWhileOneRunsIsIgnored) {
    auto dto = templateDto("t1", "One");
    auto logo = element("logo", "image", 0, 0, 10, 10);
    logo.image = QStringLiteral("https://demo/logo.png");
    // The logo is added to the elements the template already has; it is there only to make the
    // print wait for a picture.
    dto.properties.push_back(logo);
    api->templates = {dto};
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    pictures->pictures.insert(*logo.image, red);
    pictures->delayMs = 5;  // the picture arrives later, so the first print is still running
    auto bloc = makeBloc({product("p1", "Milk", "4006381333931")});
    runTask(bloc->started());
    auto first = bloc->testPrintRequested();
    // The call runs up to its first wait before it returns, so the flag is already set when the
    // second request is made. Setting it any later would let both through.
    EXPECT_TRUE(bloc->state().isPrinting);
    auto second = bloc->testPrintRequested();
    runTask(std::move(first));
    // Both tasks are run to the end before counting, so that a file from the second would have
    // been seen.
    runTask(std::move(second));
    EXPECT_EQ(printing->writtenFiles().size(), 1);
}

}  // namespace
}  // namespace tovix::test
