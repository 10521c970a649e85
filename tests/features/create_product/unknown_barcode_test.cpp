// The unknown-barcode lookup, the link controller and the flow's loop over scripted steps.

#include "features/create_product/presentation/blocs/link_barcode/link_barcode_bloc.h"
#include "features/create_product/presentation/blocs/unknown_barcode/unknown_barcode_bloc.h"
#include "features/create_product/presentation/unknown_barcode_flow.h"
#include "core/network/error/error_model.h"
#include "product_card_fakes.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using S = SubmissionStatus;

// Leaving type out keeps productTypeId at its default, so such a product matches none of the
// excluded types used below. The name is built from the id: "p1" becomes "Product p1".
sale::SaleProductEntity saleProduct(const char* id, const char* type = nullptr) {
    sale::SaleProductEntity p;
    p.id = QString::fromLatin1(id);
    p.name = QStringLiteral("Product ") + QString::fromLatin1(id);
    if (type) p.productTypeId = QString::fromLatin1(type);
    return p;
}

// Stands in for the sale search: it records each request, then answers with the same products
// whatever the text or page. Tests change products and error between queries to steer the next
// answer.
class FakeSaleSearch : public sale::SaleSearchRepository {
public:
    struct Call {
        qint64 pageSize, page;
        QString text, shopId;
        std::optional<bool> outOfStock;
    };
    QList<Call> calls;
    QList<sale::SaleProductEntity> products;
    std::exception_ptr error;
    QCoro::Task<sale::SaleSearchPage> search(qint64 pageSize, qint64 page, QString text, QString shopId, std::optional<bool> includeOutOfStock) override {
        // Recorded before the error check, so a failing search is counted too.
        calls.push_back({pageSize, page, text, shopId, includeOutOfStock});
        // The co_return below makes this function a coroutine, so the exception is stored in the
        // task and reaches the caller when it awaits the result, not at the call itself.
        if (error) std::rethrow_exception(error);
        co_return sale::SaleSearchPage{qint64(products.size()), products};
    }
};

// Three blocs share one repository, each taking one outcome: a record, no record, an exception. A
// fresh bloc each time matters because loading starts out true, so waiting for it to turn false
// proves that this lookup ended.
TEST(UnknownBarcodeBlocTest, LookupGivesADraftOrNoneAndAFailureStillEndsLoading) {
    auto repo = std::make_shared<FakeProductRepository>();
    repo->brands = {{QStringLiteral("b1"), QStringLiteral("Acme"), std::nullopt}};
    Gs1LookupEntity known;
    known.name = QStringLiteral("Juice");
    // Differs from the stored brand "Acme" in case and surrounding blanks, yet the draft must
    // still resolve to key b1.
    known.brandName = QStringLiteral(" acme ");
    repo->gs1.insert(QStringLiteral("478"), known);

    UnknownBarcodeBloc found(repo);
    EXPECT_TRUE(found.state().loading);
    found.add(UnknownBarcodeLookupRequested{QStringLiteral("  478 ")});
    ASSERT_TRUE(waitUntil([&] { return !found.state().loading; }));
    ASSERT_TRUE(found.state().draft);
    EXPECT_EQ(found.state().draft->name, QStringLiteral("Juice"));
    EXPECT_EQ(found.state().draft->brand->key, QStringLiteral("b1"));
    EXPECT_EQ(repo->lookups.constLast(), QStringLiteral("  478 "));  // handed on as scanned

    UnknownBarcodeBloc missing(repo);
    missing.add(UnknownBarcodeLookupRequested{QStringLiteral("999")});
    ASSERT_TRUE(waitUntil([&] { return !missing.state().loading; }));
    EXPECT_FALSE(missing.state().draft);

    // The record for 478 is still in place, so a draft missing here comes from the exception and
    // not from an unknown barcode.
    repo->lookupError = std::make_exception_ptr(std::runtime_error("veviza"));
    UnknownBarcodeBloc failing(repo);
    failing.add(UnknownBarcodeLookupRequested{QStringLiteral("478")});
    ASSERT_TRUE(waitUntil([&] { return !failing.state().loading; }));
    EXPECT_FALSE(failing.state().draft);
    EXPECT_EQ(toText(UnknownBarcodeLookupRequested{QStringLiteral("1")}), QStringLiteral("UnknownBarcodeEvent.lookupRequested(barcode: 1)"));
}

TEST(UnknownBarcodeBlocTest, AResultAfterClosingIsDropped) {
    auto repo = std::make_shared<FakeProductRepository>();
    repo->gs1.insert(QStringLiteral("478"), Gs1LookupEntity{QStringLiteral("Juice")});
    // The gate holds the lookup open until complete() is called, which lets the test close the
    // bloc while the answer is still pending.
    repo->lookupGate.emplace();
    auto bloc = std::make_unique<UnknownBarcodeBloc>(repo);
    StateLog log(*bloc);
    bloc->add(UnknownBarcodeLookupRequested{QStringLiteral("478")});
    // Gives the queued event time to start the lookup. Closing straight away would test an event
    // that never ran instead of a late result.
    pumpEvents(20ms);
    bloc->close();
    repo->lookupGate->complete();
    pumpEvents(20ms);
    // The state stays as it was at construction: still loading, with nothing emitted to the log
    // either before or after the close.
    EXPECT_TRUE(bloc->state().loading);
    EXPECT_TRUE(log.states.isEmpty());
}

class LinkBarcodeBlocTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeProductRepository> repo = std::make_shared<FakeProductRepository>();
    std::shared_ptr<FakeSaleSearch> search = std::make_shared<FakeSaleSearch>();
    // Each call gives a bloc with fresh state over the same two fakes, so errors and products set
    // on them apply to blocs made earlier as well.
    std::unique_ptr<LinkBarcodeBloc> make(QSet<QString> excluded = {}) {
        return std::make_unique<LinkBarcodeBloc>(excluded, repo, search, QStringLiteral("shop-1"));
    }
};

TEST_F(LinkBarcodeBlocTest, OnlyTheLatestQuerySearchesPageOneWithOutOfStockGoods) {
    // The fake returns all three products, but two carry types excluded in the next line, so only
    // p1 may remain in the results.
    search->products = {saleProduct("p1"), saleProduct("svc", kProductTypeService), saleProduct("kit", kProductTypeKit)};
    auto bloc = make({QString::fromLatin1(kProductTypeService), QString::fromLatin1(kProductTypeKit)});
    bloc->add(LinkBarcodeQueryChanged{QStringLiteral("m")});
    // Loading turns true before any search is made. The second query must arrive in that interval;
    // the single recorded call then shows that "m" was replaced and never reached the repository.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().loading; }));
    bloc->add(LinkBarcodeQueryChanged{QStringLiteral(" mi ")});
    ASSERT_TRUE(waitUntil([&] { return !bloc->state().loading; }));
    ASSERT_EQ(search->calls.size(), 1);
    EXPECT_EQ(search->calls[0].text, QStringLiteral("mi"));
    EXPECT_EQ(search->calls[0].page, 1);
    EXPECT_EQ(search->calls[0].pageSize, 30);
    EXPECT_EQ(search->calls[0].shopId, QStringLiteral("shop-1"));
    // Comparing the optional with true also fails when no value was passed, so the flag has to be
    // set explicitly.
    EXPECT_EQ(search->calls[0].outOfStock, true);
    ASSERT_EQ(bloc->state().results.size(), 1);  // excluded types go after paging
    EXPECT_EQ(bloc->state().results[0].id, QStringLiteral("p1"));

    // A query of blanks trims to an empty one. It must clear the p1 result left by "mi" and finish
    // without loading.
    bloc->add(LinkBarcodeQueryChanged{QStringLiteral("   ")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().query.isEmpty(); }));
    EXPECT_TRUE(bloc->state().results.isEmpty());
    EXPECT_FALSE(bloc->state().loading);

    search->error = std::make_exception_ptr(std::runtime_error("db"));
    bloc->add(LinkBarcodeQueryChanged{QStringLiteral("tea")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().searchFailed; }));
    EXPECT_FALSE(bloc->state().loading);
    EXPECT_TRUE(bloc->state().results.isEmpty());
}

// Each case uses its own bloc, so a linkStatus left by an earlier case cannot satisfy the wait of
// the next.
TEST_F(LinkBarcodeBlocTest, LinkSucceedsFailsOnRefusalAndOnAMissingProduct) {
    repo->linkable.insert(QStringLiteral("p1"), saleProduct("p1"));
    auto bloc = make();
    bloc->add(LinkBarcodeLinkRequested{QStringLiteral("p1"), QStringLiteral(" 478 ")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().linkStatus == S::success; }));
    EXPECT_EQ(bloc->state().linkedProduct->id, QStringLiteral("p1"));
    // Unlike the search text, the barcode is passed on with its blanks intact.
    EXPECT_EQ(repo->links[0].barcode, QStringLiteral(" 478 "));
    EXPECT_EQ(repo->links[0].shopId, QStringLiteral("shop-1"));

    auto missing = make();
    missing->add(LinkBarcodeLinkRequested{QStringLiteral("gone"), QStringLiteral("478")});
    ASSERT_TRUE(waitUntil([&] { return missing->state().linkStatus == S::failure; }));
    EXPECT_FALSE(missing->state().linkedProduct);

    // p1 is still linkable, so this failure can only come from the refusal, whereas the previous
    // case failed because "gone" was never registered.
    repo->linkError = std::make_exception_ptr(net::ServerApiException(QStringLiteral("taken")));
    auto refused = make();
    refused->add(LinkBarcodeLinkRequested{QStringLiteral("p1"), QStringLiteral("478")});
    ASSERT_TRUE(waitUntil([&] { return refused->state().linkStatus == S::failure; }));
    EXPECT_FALSE(refused->state().linkedProduct);
}

// Scripted steps: each call takes the next answer.
struct ScriptedFlow {
    // An empty optional in choices, links or creates stands for a sheet that closed without an
    // answer.
    QList<std::optional<UnknownBarcodeResult>> choices;
    QList<std::optional<sale::SaleProductEntity>> links;
    QList<std::optional<sale::SaleProductEntity>> creates;
    // Not a queue: every marking scan gets this same value, and an empty one means the sheet was
    // closed.
    std::optional<QStringList> codes;
    // Holds step names and success keys in one list, so a single comparison checks both which
    // steps ran and their order.
    QStringList log;
    // Runs inside the choice step before it answers, to change the surroundings while the flow is
    // waiting.
    std::function<void()> duringChoice;
    QList<std::pair<sale::SaleProductEntity, std::optional<QStringList>>> added;

    // The returned steps keep a pointer to this object, so it must stay in place and outlive the
    // flow that uses them. The tests declare it before the running task for that reason.
    UnknownBarcodeFlowSteps steps() {
        UnknownBarcodeFlowSteps s;
        s.choose = [this](QWidget*, QString, bool, bool) -> QCoro::Task<std::optional<UnknownBarcodeResult>> {
            log << QStringLiteral("choose");
            if (duringChoice) duringChoice();
            // An exhausted script answers like a dismissed sheet, which ends the flow instead of
            // looping forever.
            co_return choices.isEmpty() ? std::nullopt : choices.takeFirst();
        };
        s.link = [this](QWidget*, QString) -> QCoro::Task<std::optional<sale::SaleProductEntity>> {
            log << QStringLiteral("link");
            // Has no fallback for an empty list, unlike the choice, so a test must script one
            // answer for every link step it expects. The create step has the same requirement.
            co_return links.takeFirst();
        };
        s.create = [this](QWidget*, QString, std::optional<ProductDraftEntity> draft) -> QCoro::Task<std::optional<sale::SaleProductEntity>> {
            // The draft name goes into the log, so "create:Juice" proves that the draft from the
            // choice reached the create step.
            log << (draft ? QStringLiteral("create:") + draft->name : QStringLiteral("create"));
            co_return creates.takeFirst();
        };
        s.scanMarkingCodes = [this](QWidget*, sale::SaleProductEntity) -> QCoro::Task<std::optional<QStringList>> {
            log << QStringLiteral("codes");
            co_return std::optional<QStringList>(codes);
        };
        s.success = [this](QWidget*, QString key) { log << key; };
        return s;
    }
    OnProductAdded onAdd() {
        return [this](sale::SaleProductEntity p, std::optional<QStringList> c) { added.push_back({p, c}); };
    }
};

// Covers three runs: retries ending in a created marked product, a linked product, and a creation
// whose marking sheet is closed.
TEST(UnknownBarcodeFlowTest, SheetsWithoutAProductReturnToTheChoiceAndTheProductIsAddedOnce) {
    ScriptedFlow f;
    auto marked = saleProduct("p9");
    marked.isMarked = true;
    f.choices = {UnknownBarcodeResult{UnknownBarcodeAction::link, std::nullopt}, UnknownBarcodeResult{UnknownBarcodeAction::link, std::nullopt},
                 UnknownBarcodeResult{UnknownBarcodeAction::create, ProductDraftEntity{QStringLiteral("Juice")}}};
    // Both answers count as no product, so the flow returns to the choice twice, and the third
    // choice, create, finally yields one.
    f.links = {std::nullopt, saleProduct("")};  // nothing, then a product without an id
    f.creates = {marked};
    f.codes = QStringList{QStringLiteral("code-1"), QStringLiteral("code-2")};
    QWidget screen;
    auto running = runUnknownBarcodeFlow(&screen, QStringLiteral("478"), true, true, true, f.onAdd(), f.steps());
    ASSERT_TRUE(waitUntil([&] { return running.isReady(); }));
    // A created product logs no success key, while the linked one below logs BARCODE_LINKED.
    EXPECT_EQ(f.log, (QStringList{"choose", "link", "choose", "link", "choose", "create:Juice", "codes"}));
    ASSERT_EQ(f.added.size(), 1);
    EXPECT_EQ(f.added[0].second, *f.codes);

    ScriptedFlow linked;
    linked.choices = {UnknownBarcodeResult{UnknownBarcodeAction::link, std::nullopt}};
    linked.links = {marked};
    auto plain = runUnknownBarcodeFlow(&screen, QStringLiteral("478"), false, true, std::nullopt, linked.onAdd(), linked.steps());
    ASSERT_TRUE(waitUntil([&] { return plain.isReady(); }));
    // Without the fiscal module a marked product goes on without codes.
    EXPECT_EQ(linked.log, (QStringList{"choose", "link", "BARCODE_LINKED"}));
    ASSERT_EQ(linked.added.size(), 1);
    EXPECT_FALSE(linked.added[0].second);

    ScriptedFlow cancelled;
    cancelled.choices = {UnknownBarcodeResult{UnknownBarcodeAction::create, std::nullopt}};
    cancelled.creates = {marked};
    cancelled.codes = std::nullopt;  // the marking sheet closed
    auto closedCodes = runUnknownBarcodeFlow(&screen, QStringLiteral("478"), true, false, true, cancelled.onAdd(), cancelled.steps());
    ASSERT_TRUE(waitUntil([&] { return closedCodes.isReady(); }));
    // The create step did return a product, but closing the marking sheet means it is not handed
    // to the callback.
    EXPECT_TRUE(cancelled.added.isEmpty());
}

TEST(UnknownBarcodeFlowTest, ADismissedChoiceOrAClosedScreenEndsTheFlow) {
    ScriptedFlow dismissed;
    QWidget screen;
    // No choices are scripted, so the first choice step already answers as dismissed.
    auto ended = runUnknownBarcodeFlow(&screen, QStringLiteral("478"), true, true, false, dismissed.onAdd(), dismissed.steps());
    ASSERT_TRUE(waitUntil([&] { return ended.isReady(); }));
    EXPECT_EQ(dismissed.log, QStringList{"choose"});

    ScriptedFlow gone;
    // Allocated on the heap because the flow's own choice step deletes it; a stack widget would be
    // destroyed twice.
    auto* closing = new QWidget;
    gone.choices = {UnknownBarcodeResult{UnknownBarcodeAction::create, std::nullopt}};
    gone.creates = {saleProduct("p1")};
    // The screen disappears while the choice is open, yet the step still answers create. The flow
    // has to notice the deletion after the await, before it uses the widget again.
    gone.duringChoice = [closing] { delete closing; };
    auto stopped = runUnknownBarcodeFlow(closing, QStringLiteral("478"), true, true, false, gone.onAdd(), gone.steps());
    ASSERT_TRUE(waitUntil([&] { return stopped.isReady(); }));
    // A product is waiting in creates, so the missing "create" entry shows that the flow stopped
    // because of the deleted screen.
    EXPECT_EQ(gone.log, QStringList{"choose"});
    EXPECT_TRUE(gone.added.isEmpty());
}

}  // namespace
}  // namespace tovix::test
