/*
 * Drives the draft and list blocs of the goods receipt against a fake repository and checks the
 * states they emit and the calls they make. A fixture subscribes to its bloc before sending the
 * started event, then waits until the fake has a listener, because rows or pages pushed earlier
 * would have nobody to receive them. Tests then add events or push stream values, let the event
 * loop run, and compare the latest state, the recorded states or the fake's call log. The fake's
 * switches (a refused answer, a throw, a closed gate) must be set before the event they are meant
 * to affect.
 */
#include "product_import/fake_product_import_repository.h"

#include "features/product_import/presentation/blocs/product_import_draft/product_import_draft_bloc.h"
#include "features/product_import/presentation/blocs/product_import_list/product_import_list_bloc.h"
#include "support/coro_test.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

// An exporter that keeps what it was given and answers a path, or nothing when cancelled.
class RecordingExporter : public ProductImportXlsxExporter {
public:
    // The base gets no file saver; exportDocument is overridden here, so a download in these tests
    // opens no dialog and writes no file.
    RecordingExporter() : ProductImportXlsxExporter(QStringLiteral("UZS"), nullptr) {}
    QCoro::Task<std::optional<QString>> exportDocument(ProductImportEntity, QSet<ProductImportColumn>, QList<ProductImportLineEntity> l,
                                                       QList<SupplierEntity>) const override {
        // Recorded before the cancel flag is looked at, so a cancelled download still counts as
        // one that reached the exporter.
        exported->push_back(l);
        // The path is wrapped in an optional by hand because the two branches of the conditional
        // need a common type, which nullopt and a plain QString do not have.
        co_return cancel ? std::nullopt : std::optional<QString>(QStringLiteral("/tmp/x.xlsx"));
    }
    // Held through a pointer because exportDocument is const: the pointer cannot change there, but
    // the list behind it can.
    std::shared_ptr<QList<QList<ProductImportLineEntity>>> exported = std::make_shared<QList<QList<ProductImportLineEntity>>>();
    bool cancel = false;
};

ProductImportEntity draftDocument(ProductImportStatus status = ProductImportStatus::draft) {
    ProductImportEntity d;
    d.id = QStringLiteral("d1");
    d.shopId = QStringLiteral("s1");
    d.name = QStringLiteral("Receipt");
    d.status = status;
    return d;
}

// Builds a table row for a product, with or without a line in the document. The row's own prices,
// 10 and 12, are filled in either way, which is why a write for a row without a line can still
// carry s=10 r=12.
ProductImportDraftRowEntity row(const QString& id, bool withLine, std::optional<QString> supplier = {}) {
    ProductImportDraftRowEntity r;
    r.productId = id;
    r.supplyPrice = 10;
    r.retailPrice = 12;
    r.supplierId = supplier;
    if (withLine) r.line = ProductImportLineEntity{QStringLiteral("l-") + id, id, 2, 10, 12, supplier, {}, {}, {}, {}, {}};
    return r;
}

// All test lines share one product id, so the download test tells them apart by supply price.
ProductImportLineEntity line(double q, std::optional<double> supply) {
    ProductImportLineEntity l;
    l.productId = QStringLiteral("p");
    l.measurementValue = q;
    l.supplyPrice = supply;
    return l;
}

// Builds the draft bloc on demand, not in SetUp, so that a test can choose the document's status
// or prepare the fake first.
class DraftBlocTest : public ::testing::Test {
protected:
    void start(ProductImportStatus status = ProductImportStatus::draft) {
        bloc = std::make_unique<ProductImportDraftBloc>(draftDocument(status), exporter, repo);
        // Subscribed before the started event, so that states emitted while starting are recorded
        // too.
        sub = bloc->listen([this](const ProductImportDraftState& s) { states << s; });
        bloc->add(ProductImportDraftStarted{});
        // Waits for the row query to be open; a page pushed before that would be lost on the test.
        waitUntil([this] { return repo->rows.listening() > 0; });
    }
    // The state is checked right after add, with no event loop in between, so the toggle has to
    // take effect at once. A failed ASSERT leaves only this helper, not the test that called it.
    void scanOn() {
        bloc->add(ProductImportDraftScanToggled{});
        ASSERT_TRUE(bloc->state().isScanEnabled);
    }
    // Runs the event loop for a fixed time rather than until a condition holds, so it also serves
    // the checks that nothing happened.
    void settle() { pumpEvents(20ms); }
    // The values a pulse field took, in order, from the states emitted since `from`.
    QStringList pulses(QString ProductImportDraftState::*field, qsizetype from = 0) const {
        QStringList out;
        for (qsizetype i = from; i < states.size(); ++i) out << states[i].*field;
        // Drops repeats anywhere in the list, not just neighbours. A field that goes X, empty,
        // empty reads as X, empty; one that goes empty, X, empty reads as empty, X. So a test
        // expecting X first must take `from` just before its event.
        out.removeDuplicates();
        return out;
    }

    std::shared_ptr<FakeProductImportRepository> repo = std::make_shared<FakeProductImportRepository>();
    std::shared_ptr<RecordingExporter> exporter = std::make_shared<RecordingExporter>();
    std::unique_ptr<ProductImportDraftBloc> bloc;
    QList<ProductImportDraftState> states;
    // Declared after bloc and states, so it is destroyed before both: members go in reverse order
    // of declaration.
    std::optional<Subscription> sub;
};

TEST_F(DraftBlocTest, AScanReportsItsOutcomeOnceAndTheNextStateClearsIt) {
    struct Case {
        ProductImportScanOutcome outcome;
        bool canOfferCard;
        // A pointer to member lets each case name the state field in which its outcome has to
        // appear.
        QString ProductImportDraftState::*field;
        const char* value;
    };
    // An unknown code has two results: with canOfferCard it lands in unknownBarcode, without it in
    // notFoundBarcode. Refused and not receivable share failureKey and differ by the key.
    const Case cases[] = {
        {ProductImportScanOutcome::added, false, &ProductImportDraftState::scannedName, "Tea"},
        {ProductImportScanOutcome::unknown, true, &ProductImportDraftState::unknownBarcode, "C1"},
        {ProductImportScanOutcome::unknown, false, &ProductImportDraftState::notFoundBarcode, "C1"},
        {ProductImportScanOutcome::refused, false, &ProductImportDraftState::failureKey, "PRODUCT_IMPORT_SAVE_REFUSED"},
        {ProductImportScanOutcome::notReceivable, false, &ProductImportDraftState::failureKey, "PRODUCT_IMPORT_NOT_RECEIVABLE"},
    };
    start();
    scanOn();
    for (const auto& c : cases) {
        repo->scan = {c.outcome, c.outcome == ProductImportScanOutcome::added ? QStringLiteral("Tea") : QString()};
        // Taken before the event, so pulses left by the previous case are not counted in this one.
        const auto from = states.size();
        bloc->add(ProductImportDraftBarcodeScanned{QStringLiteral("  C1 "), c.canOfferCard});
        settle();
        // The value has to be in the first state emitted after the scan, and an empty value has to
        // follow it.
        EXPECT_EQ(pulses(c.field, from), (QStringList{QString::fromLatin1(c.value), QString()})) << int(c.outcome);
        EXPECT_EQ(repo->calls.last(), "addScannedCard C1") << "trimmed";
    }
    // A throw is reported under a different key from a refusal: SCAN_FAILED here, SAVE_REFUSED in
    // the table above.
    repo->throwNext = true;
    const auto from = states.size();
    bloc->add(ProductImportDraftBarcodeScanned{QStringLiteral("C1"), false});
    settle();
    EXPECT_EQ(pulses(&ProductImportDraftState::failureKey, from), (QStringList{QStringLiteral("PRODUCT_IMPORT_SCAN_FAILED"), QString()}));

    // The blank code is sent while scanning is still on and C2 after it is switched off, so each
    // is stopped for its own reason.
    const auto calls = repo->calls.size();
    bloc->add(ProductImportDraftBarcodeScanned{QStringLiteral("   "), false});
    bloc->add(ProductImportDraftScanToggled{});
    bloc->add(ProductImportDraftBarcodeScanned{QStringLiteral("C2"), false});
    settle();
    EXPECT_EQ(repo->calls.size(), calls) << "a blank code, or any code with scanning off, sends nothing";
}

TEST_F(DraftBlocTest, AnAmbiguousCodeEndsScanningAndBecomesTheSearchOfAllProducts) {
    start();
    // Tab and page are moved away from all and 1 first; otherwise the checks below could pass
    // without any reset.
    bloc->add(ProductImportDraftTabChanged{ProductImportDraftTab::toImport});
    bloc->add(ProductImportDraftPageChanged{3});
    scanOn();
    repo->scan = {ProductImportScanOutcome::ambiguous, {}};
    bloc->add(ProductImportDraftBarcodeScanned{QStringLiteral("4780"), false});
    settle();
    const auto& s = bloc->state();
    EXPECT_FALSE(s.isScanEnabled);
    EXPECT_EQ(s.tab, ProductImportDraftTab::all);
    EXPECT_EQ(s.search, "4780");
    EXPECT_EQ(s.page, 1);
    // The code must reach the store as a query, not just show in the search field of the state.
    EXPECT_EQ(repo->rowQueries.last().search, "4780");
    EXPECT_TRUE(pulses(&ProductImportDraftState::failureKey).contains(QStringLiteral("PRODUCT_IMPORT_SCAN_AMBIGUOUS")));
}

TEST_F(DraftBlocTest, RowEditsBecomeTheRightLineWrite) {
    struct Case {
        const char* what;
        std::function<void(ProductImportDraftBloc&)> send;
        const char* call;  // "" when nothing is written
    };
    // A row without a line is written whole with putLine, using the row's prices for whatever was
    // not edited: a supply price of 9 gives q=0 s=9 r=12. A row with a line gets a call for the
    // one edited value. Zero deletes an existing line and writes nothing where there is none.
    // Clearing the catalogue's supplier does need a line, because sup=- is then a choice that
    // differs from the row's sup1. In the log "-" stands for an absent value.
    const Case cases[] = {
        {"no quantity, no line", [](auto& b) { b.add(ProductImportDraftQuantityChanged{row("p1", false), std::nullopt}); }, ""},
        {"zero, no line", [](auto& b) { b.add(ProductImportDraftQuantityChanged{row("p1", false), 0.0}); }, ""},
        {"zero on a line", [](auto& b) { b.add(ProductImportDraftQuantityChanged{row("p1", true), 0.0}); }, "deleteLine p1"},
        {"a quantity, no line", [](auto& b) { b.add(ProductImportDraftQuantityChanged{row("p1", false), 3.0}); }, "putLine p1 q=3 s=10 r=12 sup=-"},
        {"a quantity on a line", [](auto& b) { b.add(ProductImportDraftQuantityChanged{row("p1", true), 2.5}); }, "changeLineQuantity p1 2.5"},
        {"a supply price, no line", [](auto& b) { b.add(ProductImportDraftSupplyPriceChanged{row("p1", false), 9.0}); }, "putLine p1 q=0 s=9 r=12 sup=-"},
        {"a cleared price, no line", [](auto& b) { b.add(ProductImportDraftSupplyPriceChanged{row("p1", false), std::nullopt}); }, ""},
        {"a cleared price on a line", [](auto& b) { b.add(ProductImportDraftRetailPriceChanged{row("p1", true), std::nullopt}); },
         "changeLineRetailPrice p1 -"},
        {"the catalogue's supplier cleared", [](auto& b) { b.add(ProductImportDraftSupplierChanged{row("p1", false, "sup1"), std::nullopt}); },
         "putLine p1 q=0 s=10 r=12 sup=-"},
        {"a supplier, no line", [](auto& b) { b.add(ProductImportDraftSupplierChanged{row("p1", false), QStringLiteral("sup2")}); },
         "putLine p1 q=0 s=10 r=12 sup=sup2"},
        {"a mark-up for all", [](auto& b) { b.add(ProductImportDraftMarkupAppliedToAll{12.5}); }, "applyMarkupToLines 12.5"},
        {"a supplier for all", [](auto& b) { b.add(ProductImportDraftSupplierAppliedToAll{std::nullopt}); }, "applySupplierToLines -"},
    };
    start();
    for (const auto& c : cases) {
        // Clears what starting or the previous case logged. The whole log is then compared, so a
        // second, unwanted write would fail the case as well.
        repo->calls.clear();
        c.send(*bloc);
        settle();
        EXPECT_EQ(repo->calls.join(QLatin1Char(';')), QString::fromLatin1(c.call)) << c.what;
    }
}

TEST_F(DraftBlocTest, ARefusedOrFailedWriteRebuildsTheTableFromTheStore) {
    start();
    // Read after starting, so that just the query reopened by the failed edit is counted.
    const int queries = bloc->rowQueries();
    // The fake now turns writes down without throwing. The cell still shows the user's 4, so the
    // bloc has to raise editResetVersion and query again to bring back the stored value.
    repo->answer = false;
    bloc->add(ProductImportDraftQuantityChanged{row("p1", true), 4.0});
    settle();
    EXPECT_EQ(bloc->state().editResetVersion, 1);
    EXPECT_EQ(bloc->rowQueries(), queries + 1);
    EXPECT_TRUE(pulses(&ProductImportDraftState::failureKey).contains(QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED")));
    repo->answer = true;
    // A throw takes the same way back as a refusal but under its own failure key. An edit for all
    // lines is used here, so both kinds of edit are covered.
    repo->throwNext = true;
    bloc->add(ProductImportDraftSupplyPriceAppliedToAll{5.0});
    settle();
    EXPECT_EQ(bloc->state().editResetVersion, 2);
    EXPECT_EQ(bloc->state().failureKey, "") << "the pulse is cleared again";
    EXPECT_TRUE(pulses(&ProductImportDraftState::failureKey).contains(QStringLiteral("PRODUCT_IMPORT_SAVE_FAILED")));
}

TEST_F(DraftBlocTest, APageBeyondTheLastMovesBackAndAReplacedQueryNeverReachesTheTable) {
    start();
    // Nothing has been counted yet, so page 3 is accepted as it is and corrected when a total
    // arrives.
    bloc->add(ProductImportDraftPageChanged{3});
    settle();
    ASSERT_EQ(repo->rows.listening(), 1) << "the old query was cancelled";
    repo->rows.push({{row("p1", true)}, 21, 30});
    settle();
    EXPECT_EQ(bloc->state().page, 3) << "21 rows make three pages";
    // Twelve rows do not reach a third page, so the bloc goes to page 2 and queries again. The
    // page follows the first number: the second stays at 30 throughout, which would have allowed
    // page 3.
    repo->rows.push({{row("p1", true)}, 12, 30});
    settle();
    EXPECT_EQ(bloc->state().page, 2);
    EXPECT_EQ(repo->rowQueries.last().page, 2);
    // With no rows the page is 1, not 0.
    repo->rows.push({{}, 0, 30});
    settle();
    EXPECT_EQ(bloc->state().page, 1);
    // The larger total must not bring page 3 back. This push also puts p9 in the table, which the
    // stale answer below must not replace.
    repo->rows.push({{row("p9", true)}, 100, 100});
    settle();
    EXPECT_EQ(bloc->state().page, 1) << "only ever back";

    // A store that still answers a cancelled query: its page never reaches the table.
    bloc->add(ProductImportDraftSearchChanged{QStringLiteral("tea")});
    settle();
    EXPECT_EQ(repo->rowQueries.last().search, "tea");
    repo->rows.pushTo(0, {{row("stale", true)}, 1, 1});
    settle();
    // The new query has not answered yet, so the old row stays on show until its page arrives.
    EXPECT_EQ(bloc->state().rows.first().productId, "p9");
    repo->rows.push({{row("tea", true)}, 1, 1});
    settle();
    EXPECT_EQ(bloc->state().rows.first().productId, "tea");
}

TEST_F(DraftBlocTest, TotalsGiveTheFiguresAndTheDocumentStreamSteersTabAndScanning) {
    start();
    // Four different figures, so that two of them swapped on the way to the state would be
    // noticed.
    repo->totals.push({2, 6, 490, 7.5});
    settle();
    EXPECT_EQ(bloc->state().receivingLineCount, 2);
    EXPECT_EQ(bloc->state().totalQuantity, 6);
    EXPECT_EQ(bloc->state().totalSupplySum, 490);
    EXPECT_EQ(bloc->state().totalRetailSum, 7.5);
    scanOn();
    auto accepted = draftDocument(ProductImportStatus::accepted);
    // Read just before the push, so the difference is the one query the status change opens.
    const int queries = bloc->rowQueries();
    // The acceptance comes from the document stream, not from a request in this bloc. It still has
    // to end scanning, move to the toImport tab and open a new query.
    repo->document.push(accepted);
    settle();
    EXPECT_FALSE(bloc->state().isScanEnabled);
    EXPECT_EQ(bloc->state().tab, ProductImportDraftTab::toImport);
    // The new query has been given no page yet, so the table has to be shown as loading.
    EXPECT_TRUE(bloc->state().isLoading);
    EXPECT_EQ(bloc->rowQueries(), queries + 1);
    // A stream value without a document means it no longer exists in the store.
    repo->document.push(std::nullopt);
    settle();
    EXPECT_TRUE(bloc->state().isDeleted);
}

TEST_F(DraftBlocTest, AcceptanceAndDeletionRunOnceAndExcludeEachOther) {
    start();
    // No totals have arrived, so there is nothing to receive: the request ends in a failure key
    // and must not reach the repository.
    bloc->add(ProductImportDraftAcceptRequested{});
    settle();
    EXPECT_TRUE(repo->calls.filter(QStringLiteral("acceptDraft")).isEmpty());
    EXPECT_TRUE(pulses(&ProductImportDraftState::failureKey).contains(QStringLiteral("PRODUCT_IMPORT_ACCEPT_EMPTY")));
    // One receiving line is enough to let acceptance through.
    repo->totals.push({1, 1, 10, 0});
    settle();
    // The closed gate keeps the first acceptance in flight, so the second one and the deletion
    // arrive while it is running.
    repo->gate->open = false;
    bloc->add(ProductImportDraftAcceptRequested{});
    bloc->add(ProductImportDraftAcceptRequested{});
    bloc->add(ProductImportDraftDeleteRequested{});
    settle();
    EXPECT_TRUE(bloc->state().isAccepting);
    repo->gate->open = true;
    waitUntil([this] { return !bloc->state().isAccepting; });
    EXPECT_EQ(repo->calls.filter(QStringLiteral("acceptDraft")).size(), 1);
    // The deletion is dropped, not queued: it does not run after the acceptance has finished
    // either.
    EXPECT_TRUE(repo->calls.filter(QStringLiteral("deleteDraft")).isEmpty());
    EXPECT_TRUE(bloc->state().isAccepted);
}

TEST_F(DraftBlocTest, TheDownloadKeepsLinesWithinTheSupplyPriceBounds) {
    start(ProductImportStatus::accepted);
    // Both bounds are inclusive: 100 and 200 stay, 99.99 and 200.01 go. A line without a supply
    // price goes as soon as bounds are set, and the line priced 150 goes because its quantity is
    // zero.
    repo->lines = {line(1, 100), line(1, 200), line(1, 99.99), line(1, 200.01), line(1, std::nullopt), line(0, 150)};
    bloc->add(ProductImportDraftSupplyPriceFilterApplied{100.0, 200.0});
    bloc->add(ProductImportDraftDownloadRequested{});
    settle();
    ASSERT_EQ(exporter->exported->size(), 1);
    QList<double> kept;
    // A line without a price that slipped through would show as -1 in the comparison.
    for (const auto& l : exporter->exported->first()) kept << l.supplyPrice.value_or(-1);
    EXPECT_EQ(kept, (QList<double>{100, 200}));
    EXPECT_TRUE(pulses(&ProductImportDraftState::successKey).contains(QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_SUCCESS")));

    // Without bounds five of the six lines remain; the one with quantity zero is still left out.
    bloc->add(ProductImportDraftSupplyPriceFilterApplied{std::nullopt, std::nullopt});
    exporter->cancel = true;
    // The first download already pulsed success, so only the states from here on may be looked at.
    const auto from = states.size();
    bloc->add(ProductImportDraftDownloadRequested{});
    settle();
    EXPECT_EQ(exporter->exported->last().size(), 5) << "without bounds a line without supply price goes too";
    EXPECT_FALSE(bloc->state().isDownloading);
    EXPECT_EQ(pulses(&ProductImportDraftState::successKey, from), QStringList{QString()}) << "a cancelled dialog says nothing";

    // The only line has quantity zero, so nothing is left to export. The exporter's count stays at
    // the two earlier downloads.
    repo->lines = {line(0, 5)};
    bloc->add(ProductImportDraftDownloadRequested{});
    settle();
    EXPECT_EQ(exporter->exported->size(), 2) << "no dialog for an empty file";
    EXPECT_TRUE(pulses(&ProductImportDraftState::failureKey).contains(QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_EMPTY")));
}

TEST_F(DraftBlocTest, ColumnsChosenBeforeTheStoredSetArrivesWin) {
    repo->storedHidden = {ProductImportColumn::markup};
    repo->gate->open = false;
    // start() is not used, as it waits for the row query, whereas here the user's choice has to
    // come in while the gate still holds the repository back.
    bloc = std::make_unique<ProductImportDraftBloc>(draftDocument(), exporter, repo);
    bloc->add(ProductImportDraftStarted{});
    bloc->add(ProductImportDraftColumnsChanged{{ProductImportColumn::supplier}});
    repo->gate->open = true;
    settle();
    // The late stored set must neither replace the choice nor be merged into it: markup stays
    // visible.
    EXPECT_EQ(bloc->state().hiddenColumns, QSet<ProductImportColumn>{ProductImportColumn::supplier});
}

// Without the goods-receipt right neither controller opens a query; each says why once.
TEST(ProductImportBlocsWithoutTheRight, NeitherControllerStarts) {
    auto repo = std::make_shared<FakeProductImportRepository>();
    // Set before either bloc starts, because the right is needed at the started event.
    repo->permitted = false;
    ProductImportDraftBloc draft(draftDocument(), std::make_shared<RecordingExporter>(), repo);
    QStringList draftFailures;
    auto draftSub = draft.listen([&](const ProductImportDraftState& s) { draftFailures << s.failureKey; });
    draft.add(ProductImportDraftStarted{});
    ProductImportListBloc list(repo);
    QStringList listFailures;
    auto listSub = list.listen([&](const ProductImportListState& s) { listFailures << s.failureKey; });
    list.add(ProductImportListStarted{});
    pumpEvents(20ms);
    for (QStringList* failures : {&draftFailures, &listFailures}) {
        // Repeats are kept, unlike in pulses(), so a key still present in a second state would
        // show up twice and fail the test.
        failures->removeAll(QString());
        EXPECT_EQ(*failures, QStringList{QStringLiteral("PRODUCT_IMPORT_NO_PERMISSION")});
    }
    // No query will ever deliver a page here, so a loading flag left on would never be cleared.
    EXPECT_FALSE(draft.state().isLoading);
    EXPECT_FALSE(list.state().isLoading);
    EXPECT_EQ(repo->rows.listening(), 0);
    EXPECT_EQ(repo->document.listening(), 0);
    EXPECT_EQ(repo->pages.listening(), 0);
    EXPECT_EQ(repo->shops.listening(), 0);
}

// ---------------------------------------------------------------- the list

class ListBlocTest : public ::testing::Test {
protected:
    // Starts the list bloc before each test; unlike the draft there is no document status to
    // choose.
    void SetUp() override {
        bloc = std::make_unique<ProductImportListBloc>(repo);
        sub = bloc->listen([this](const ProductImportListState& s) { states << s; });
        bloc->add(ProductImportListStarted{});
        waitUntil([this] { return repo->pages.listening() > 0; });
    }
    void settle() { pumpEvents(20ms); }
    // Keeps the order and the repeats of the failure keys, so an exact comparison also proves that
    // each was cleared by the next state.
    QStringList failures() const {
        QStringList out;
        for (const auto& s : states) out << s.failureKey;
        out.removeAll(QString());
        return out;
    }

    std::shared_ptr<FakeProductImportRepository> repo = std::make_shared<FakeProductImportRepository>();
    std::unique_ptr<ProductImportListBloc> bloc;
    QList<ProductImportListState> states;
    std::optional<Subscription> sub;
};

TEST_F(ListBlocTest, CreateRequestsAreCheckedInOrderAndANewDraftIsPulsedOnce) {
    // Both shop and name are missing, yet just the shop is reported: it is checked first.
    bloc->add(ProductImportListCreateDraftRequested{QString(), QString()});
    bloc->add(ProductImportListCreateDraftRequested{QStringLiteral("  "), QStringLiteral("s1")});
    settle();
    EXPECT_EQ(failures(), (QStringList{QStringLiteral("PRODUCT_IMPORT_NO_SHOP"), QStringLiteral("PRODUCT_IMPORT_NO_NAME")}));
    // Holds the first creation open, so that the second request arrives while isCreating is set.
    repo->gate->open = false;
    bloc->add(ProductImportListCreateDraftRequested{QStringLiteral(" Morning "), QStringLiteral("s1")});
    bloc->add(ProductImportListCreateDraftRequested{QStringLiteral("Again"), QStringLiteral("s1")});
    settle();
    EXPECT_TRUE(bloc->state().isCreating);
    repo->gate->open = true;
    waitUntil([this] { return !bloc->state().isCreating; });
    EXPECT_EQ(repo->calls, QStringList{QStringLiteral("createDraft Morning s1")}) << "trimmed; the second request dropped";
    // Counted over all recorded states: the new draft may appear in one of them only, or a
    // listener would react to it again.
    int created = 0;
    for (const auto& s : states) created += s.createdDraft ? 1 : 0;
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(bloc->state().createdDraft.has_value());
}

TEST_F(ListBlocTest, QueryChangesReopenThePageAndAShopRenameReQueriesOnlyWhenTheMatchChanges) {
    ShopEntity north;
    north.id = QStringLiteral("s1");
    north.name = QStringLiteral("North store");
    repo->shops.push({north});
    // The search matches the shop's name without regard to case or outer blanks: " nor " finds
    // "North store", so the query carries the id s1 beside the text as typed.
    bloc->add(ProductImportListSearchChanged{QStringLiteral(" nor ")});
    settle();
    EXPECT_EQ(std::get<4>(repo->pageQueries.last()), QSet<QString>{QStringLiteral("s1")});
    EXPECT_EQ(std::get<3>(repo->pageQueries.last()), " nor ") << "the search as typed";
    const auto opened = repo->pageQueries.size();
    // "Northern" still contains "nor", so the set of matching ids stays the same and the open
    // query can remain.
    north.name = QStringLiteral("Northern");
    repo->shops.push({north});
    settle();
    EXPECT_EQ(repo->pageQueries.size(), opened) << "still matching";
    // "South" no longer matches, the set of ids changes, and the page has to be queried again.
    north.name = QStringLiteral("South");
    repo->shops.push({north});
    settle();
    EXPECT_EQ(repo->pageQueries.size(), opened + 1);
    bloc->add(ProductImportListFilterApplied{ProductImportListFilterEntity{}});
    settle();
    EXPECT_EQ(repo->pageQueries.size(), opened + 1) << "an equal filter changes nothing";

    bloc->add(ProductImportListPageChanged{3});
    settle();
    // Twenty documents do not reach page 3, so the list goes back to page 2; with none it goes to
    // page 1.
    repo->pages.push({{}, 20});
    settle();
    EXPECT_EQ(bloc->state().page, 2);
    repo->pages.push({{}, 0});
    settle();
    EXPECT_EQ(bloc->state().page, 1);
    // An error on the page stream has to end loading as well as report the failure.
    repo->pages.fail();
    settle();
    EXPECT_TRUE(failures().contains(QStringLiteral("PRODUCT_IMPORT_LOAD_FAILED")));
    EXPECT_FALSE(bloc->state().isLoading);
}

TEST_F(ListBlocTest, ADeletionThatIsRefusedOrFailsSaysSo) {
    repo->answer = false;
    bloc->add(ProductImportListDeleteDraftRequested{QStringLiteral("d1")});
    settle();
    // The answer is still false, but the throw decides: the second deletion reports FAILED, not
    // REFUSED.
    repo->throwNext = true;
    bloc->add(ProductImportListDeleteDraftRequested{QStringLiteral("d1")});
    settle();
    EXPECT_EQ(failures(), (QStringList{QStringLiteral("PRODUCT_IMPORT_DELETE_REFUSED"), QStringLiteral("PRODUCT_IMPORT_DELETE_FAILED")}));
}

}  // namespace
}  // namespace tovix::test
