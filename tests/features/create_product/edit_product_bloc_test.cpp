// The edit controller of offline-created products over a scripted repository: the two load
// phases, the save's checks and refusals, deletion and the resets.

#include "features/create_product/presentation/blocs/edit_product/edit_product_bloc.h"
#include "product_card_fakes.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using S = SubmissionStatus;

// Passes both of the save's own checks as it stands: retail 15 lies above supply 10. Each test
// bends one copy away from this, so a change to these numbers shifts the cases below, such as the
// retail of 9 that has to fall under cost.
OfflineProductEntity editable() {
    OfflineProductEntity p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Tea");
    p.sku = QStringLiteral("TEA-1");
    p.barcode = QStringLiteral("478");
    p.supplyPrice = 10;
    p.retailPrice = 15;
    p.measurementUnitId = QStringLiteral("u1");
    p.shopId = QStringLiteral("shop-1");
    p.quantity = 2;
    return p;
}

class EditProductBlocTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeProductRepository> repo = std::make_shared<FakeProductRepository>();
    std::unique_ptr<EditProductBloc> bloc;

    // Builds the new controller before the old one is released, on whichever repository `repo`
    // points to now. The pointer is shared, so fields set on the same fake afterwards still reach
    // the controller, but replacing `repo` itself needs another call to this.
    EditProductBloc& make() {
        bloc = std::make_unique<EditProductBloc>(QStringLiteral("p1"), repo);
        return *bloc;
    }
    const EditProductState& state() const { return bloc->state(); }
};

TEST_F(EditProductBlocTest, LoadsInTwoPhasesAndALockedProductShowsTheLockedMessage) {
    // The fake's `offlineProduct` is still nullopt here, so a product that can't be found is
    // reported with the locked message, and the second phase never leaves `initial`.
    make();
    bloc->add(EditProductLoadEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().loadStatus == S::failure; }));
    EXPECT_EQ(state().errorMessage, tr("PRODUCT_EDIT_LOCKED"));
    EXPECT_EQ(state().referencesStatus, S::initial);

    repo->offlineProduct = editable();
    repo->orderCount = 3;
    repo->customFields = {{"cf", "Colour", ""}};
    make();
    StateLog log(*bloc);
    bloc->add(EditProductLoadEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().referencesStatus == S::success; }));
    // The final state can't show the order of the phases, so the log is searched for the first
    // state in which the product is loaded. There the order count of 3 is already present, while
    // the references are still in progress and the custom field list is empty.
    const auto firstPhase = std::find_if(log.states.begin(), log.states.end(), [](const auto& s) { return s.loadStatus == S::success; });
    ASSERT_NE(firstPhase, log.states.end());
    EXPECT_EQ(firstPhase->referencesStatus, S::inProgress);
    EXPECT_EQ(firstPhase->orderCount, 3);
    EXPECT_TRUE(firstPhase->customFields.isEmpty());
    EXPECT_EQ(state().customFields.size(), 1);

    // A failure in the second phase costs only the references: the product from the first phase
    // stays loaded and usable.
    repo->customFieldsError = std::make_exception_ptr(std::runtime_error("cf"));
    make();
    bloc->add(EditProductLoadEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().referencesStatus == S::failure; }));
    EXPECT_EQ(state().loadStatus, S::success);
    EXPECT_TRUE(state().product);

    // Units belong to the first phase, so their failure fails the whole load. The custom field
    // error is still set, but it only concerns the phase after this one.
    repo->unitsError = std::make_exception_ptr(std::runtime_error("units"));
    make();
    bloc->add(EditProductLoadEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().loadStatus == S::failure; }));
    EXPECT_EQ(state().errorMessage, tr("PRODUCT_EDIT_LOAD_FAILED"));
}

TEST_F(EditProductBlocTest, TheSaveChecksTheFormThenTheMarginThenTheRepositoryAnswer) {
    // `error` is what the repository throws on update, and nullptr lets the update through. A
    // `message` of nullopt demands that no error message is left in the state.
    struct Case {
        const char* what;
        std::function<void(OfflineProductEntity&)> change;
        std::exception_ptr error;
        S status;
        std::optional<QString> message;
    };
    // The blank name case also sets retail 0, which is under the supply price of 10, yet it
    // expects the fill-in message: the form check has to win over the margin check. The last three
    // cases pass both checks unchanged, so their message comes from the exception type.
    const QList<Case> cases = {
        {"valid", [](auto&) {}, nullptr, S::success, std::nullopt},
        {"nothing in stock yet sold out", [](auto& v) { v.quantity = 0; v.soldQuantity = 3; }, nullptr, S::success, std::nullopt},
        {"a stock of 0 is a stock", [](auto& v) { v.quantity = 0; }, nullptr, S::success, std::nullopt},
        {"blank name and retail 0", [](auto& v) { v.name = " "; v.retailPrice = 0; }, nullptr, S::failure, tr("FILL_ALL_FIELDS")},
        {"below cost", [](auto& v) { v.retailPrice = 9; }, nullptr, S::failure, tr("NEGATIVE_MARGINALITY_ERROR")},
        {"locked", [](auto&) {}, std::make_exception_ptr(OfflineProductLockedException("p1")), S::failure, tr("PRODUCT_EDIT_LOCKED")},
        {"pair taken", [](auto&) {}, std::make_exception_ptr(LocalDuplicateProductException("p2")), S::failure,
         tr("PRODUCT_WITH_SKU_AND_BARCODE_EXISTS")},
        {"no unit", [](auto&) {}, std::make_exception_ptr(LocalProductValidationException(ProductValidationIssue::measurementUnitRequired)),
         S::failure, tr("PRODUCT_MEASUREMENT_UNIT_REQUIRED")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake for each case starts `updates` at zero, which the count at the end of the
        // loop relies on. It has to be in place before `make()`, which hands over the pointer.
        repo = std::make_shared<FakeProductRepository>();
        repo->updateError = c.error;
        make();
        auto v = editable();
        c.change(v);
        bloc->add(EditProductSaveEvent{v});
        // Waiting for either outcome lets a wrong result show up in the status comparison instead
        // of running into the wait's limit.
        ASSERT_TRUE(waitUntil([&] { return state().saveStatus == S::success || state().saveStatus == S::failure; }));
        EXPECT_EQ(state().saveStatus, c.status);
        EXPECT_EQ(state().errorMessage, c.message);
        EXPECT_EQ(repo->updates.size(), c.status == S::success ? 1 : 0);
    }
}

TEST_F(EditProductBlocTest, AResetKeepsTheFlagsAndTheMessageAndAValidSaveClearsTheFlagsFirst) {
    make();
    StateLog log(*bloc);
    auto bad = editable();
    bad.name.clear();
    bloc->add(EditProductSaveEvent{bad});
    ASSERT_TRUE(waitUntil([&] { return state().saveStatus == S::failure; }));
    // `auto` drops the reference, so this is a copy that later events can't alter. Comparing the
    // whole state with it proves that the reset touches `saveStatus` and nothing else.
    const auto failed = state();
    bloc->add(EditProductResetSaveStatusEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().saveStatus == S::initial; }));
    auto expected = failed;
    expected.saveStatus = S::initial;
    EXPECT_EQ(state(), expected);

    // Emptying the log makes index 0 the first state of the second save. Three states are expected
    // at least: flags cleared with the status still `initial`, then `inProgress`, then `success`.
    // The size check must stay fatal, because the lines after it index the list.
    log.states.clear();
    bloc->add(EditProductSaveEvent{editable()});
    ASSERT_TRUE(waitUntil([&] { return state().saveStatus == S::success; }));
    ASSERT_GE(log.states.size(), 3);
    EXPECT_FALSE(log.states[0].errorName);
    EXPECT_EQ(log.states[0].saveStatus, S::initial);
    EXPECT_EQ(log.states[1].saveStatus, S::inProgress);
}

TEST_F(EditProductBlocTest, DeleteAndSkuOutcomes) {
    repo->deleteError = std::make_exception_ptr(OfflineProductLockedException("p1"));
    make();
    bloc->add(EditProductDeleteEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().deleteStatus == S::failure; }));
    EXPECT_EQ(state().errorMessage, tr("PRODUCT_DELETE_LOCKED"));
    // The controller shares this fake, so clearing the error is enough and no new one is built.
    // The refused attempt threw before the counter moved, hence one delete in total after two
    // delete events.
    repo->deleteError = nullptr;
    bloc->add(EditProductResetDeleteStatusEvent{});
    bloc->add(EditProductDeleteEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().deleteStatus == S::success; }));
    EXPECT_EQ(repo->deletes, 1);

    // Assigning a QString keeps the optional engaged, so this is a blank SKU and not nullopt. The
    // controller must treat it as a failure.
    repo->sku = QString();
    bloc->add(EditProductGenerateSkuEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().skuStatus == S::failure; }));
    EXPECT_EQ(state().generatedSku, QString());

    // The gate must exist before the events are added, or the first load could finish before the
    // second request arrives. While it is held, the repeated request for the same field has to be
    // dropped, leaving one recorded load. No values are scripted for "f", so the key appears with
    // an empty list.
    repo->valuesGate.emplace();
    bloc->add(EditProductLoadCustomFieldValuesEvent{"f"});
    bloc->add(EditProductLoadCustomFieldValuesEvent{"f"});
    ASSERT_TRUE(waitUntil([&] { return state().loadingCustomFieldIds.contains("f"); }));
    repo->valuesGate->complete();
    ASSERT_TRUE(waitUntil([&] { return state().customFieldValues.contains("f"); }));
    EXPECT_EQ(repo->valueLoads.size(), 1);
    EXPECT_EQ(toText(EditProductLoadCustomFieldValuesEvent{"f"}), "EditProductEvent.loadCustomFieldValues(characteristicId: f)");
    EXPECT_EQ(toText(EditProductLoadEvent{}), "EditProductEvent.load()");
}

}  // namespace
}  // namespace tovix::test
