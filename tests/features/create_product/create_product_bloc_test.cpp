// The create product controller over a scripted repository: validation and its messages, the
// margin rule, the online or offline way, photos and their uploads, SKU and PLU, quick creation
// and custom field suggestions.

#include "features/create_product/presentation/blocs/create_product/create_product_bloc.h"
#include "core/network/error/error_model.h"
#include "features/create_product/domain/rules/product_card_rules.h"
#include "product_card_fakes.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using S = SubmissionStatus;
using P = ProductPhotoStatus;

// The tests steer the fake repository and read back what the controller asked of it, as both hold
// the same object. Set up answers that matter from the start before make(), and call make() before
// state(), which reads through the controller pointer.
class CreateProductBlocTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeProductRepository> repo = std::make_shared<FakeProductRepository>();
    std::unique_ptr<CreateProductBloc> bloc;

    // The controller keeps the repository it was built with. A loop that puts a new one into repo
    // must therefore call this again, or it would check a repository nobody writes to.
    CreateProductBloc& make() {
        bloc = std::make_unique<CreateProductBloc>(repo);
        return *bloc;
    }
    const CreateProductState& state() const { return bloc->state(); }
    // Adds the event and returns without a result, so a test has to wait on the state or on the
    // repository's records before it checks anything.
    void create(CreateProductEntity v, bool full = false) { bloc->add(ProductCreateEvent{std::move(v), QStringLiteral("shop-1"), full}); }
    // Also true for the outcome of an earlier save. A second save on the same controller needs the
    // status reset to initial first, or something else to wait for, such as the number of stored
    // products.
    bool settled() const { return state().createStatus == S::success || state().createStatus == S::failure; }
    QStringList photoIds() const {
        QStringList out;
        for (const auto& p : state().photos) out << p.id;
        return out;
    }
};

// Each case spoils one valid form. A missing PLU has a message of its own, but only while it is
// the sole flaw; once the name is missing too, the general message wins and both flags are set.
// Blank means empty after trimming, as the name of three spaces shows.
TEST_F(CreateProductBlocTest, ValidationSetsTheFlagsAndTheMessageAndStoresNothing) {
    struct Case {
        const char* what;
        std::function<void(CreateProductEntity&)> change;
        bool full;
        const char* message;
        std::function<bool(const CreateProductState&)> flags;
    };
    const QList<Case> cases = {
        {"blank name", [](auto& v) { v.name = "   "; }, false, "FILL_ALL_FIELDS", [](const auto& s) { return s.errorName && !s.errorSku; }},
        {"no PLU only", [](auto& v) { v.isScalable = true; }, false, "PLU_REQUIRED_ERROR", [](const auto& s) { return s.errorPlu && !s.errorName; }},
        {"no PLU and no name", [](auto& v) { v.isScalable = true; v.name.clear(); }, false, "FILL_ALL_FIELDS",
         [](const auto& s) { return s.errorPlu && s.errorName; }},
        {"supply 0", [](auto& v) { v.supplyPrice = 0; }, false, "FILL_ALL_FIELDS", [](const auto& s) { return s.errorSupply; }},
        {"negative retail", [](auto& v) { v.retailPrice = -1; }, false, "FILL_ALL_FIELDS", [](const auto& s) { return s.errorRetail; }},
        {"negative stock", [](auto& v) { v.quantity = -1; }, false, "FILL_ALL_FIELDS", [](const auto& s) { return s.errorQuantity; }},
        {"blank SKU and barcode", [](auto& v) { v.sku = " "; v.barcode.clear(); }, false, "FILL_ALL_FIELDS",
         [](const auto& s) { return s.errorSku && s.errorBarcode; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh repository and controller for each case keep flags and stored products of the
        // case before out of the checks.
        repo = std::make_shared<FakeProductRepository>();
        make();
        auto v = validForm();
        c.change(v);
        create(v, c.full);
        ASSERT_TRUE(waitUntil([&] { return settled(); }));
        EXPECT_EQ(state().createStatus, S::failure);
        EXPECT_EQ(state().errorMessage, tr(QString::fromLatin1(c.message)));
        EXPECT_TRUE(c.flags(state()));
        EXPECT_TRUE(repo->creates.isEmpty());
    }
}

TEST_F(CreateProductBlocTest, AValidFullLayoutCountsTheShopsAndAValidSaveClearsEarlierFlags) {
    make();
    auto bad = validForm();
    bad.name.clear();
    create(bad);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // Makes sure the flag was really set, otherwise finding it cleared after the valid save would
    // prove nothing.
    ASSERT_TRUE(state().errorName);
    auto v = validForm();
    v.quantity = 0;
    // The first shop has 0 and the second 2. The full layout looks at these rows and must accept
    // the form although its own quantity is 0.
    v.shopStocks = {{"shop-1", 0, 0}, {"shop-2", 2, 0}};
    create(v, true);
    // Waits for success itself: the failure of the first save is still in the state, so settled()
    // would be true at once.
    ASSERT_TRUE(waitUntil([&] { return state().createStatus == S::success; }));
    EXPECT_FALSE(state().errorName);
    ASSERT_EQ(repo->creates.size(), 1);
    EXPECT_EQ(state().createdProduct->id, "new-1");

    // A stock of 0, in one shop or in every shop of the full layout, is a stock.
    for (const bool full : {false, true}) {
        auto none = validForm();
        none.quantity = 0;
        none.shopStocks = {{"shop-1", 0, 0}, {"shop-2", 0, 3}};
        create(none, full);
        // The success of the save before is still in the state, so the count is what shows
        // progress: one product is stored already, the short layout makes it 2 and the full one 3.
        ASSERT_TRUE(waitUntil([&] { return repo->creates.size() == qsizetype(full ? 3 : 2); })) << full;
        EXPECT_FALSE(state().errorQuantity) << full;
    }
}

TEST_F(CreateProductBlocTest, TheMarginRuleRefusesRetailBelowSupplyTimesRateUnlessPermitted) {
    struct Case {
        double rate;
        double supply;
        double retail;
        bool permitted;
        bool refused;
    };
    const QList<Case> cases = {{1.25, 10, 12.5, false, false}, {1.25, 10, 12.4, false, true}, {1.25, 10, 12.4, true, false}, {1, 20, 15, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.supply << " " << c.retail << " " << c.permitted);
        // Checks the rule by itself before the same figures go through the controller. The
        // arguments are in another order than the case's fields, retail before supply, and
        // swapping two doubles would still compile.
        EXPECT_EQ(shouldBlockNegativeMargin(c.permitted, c.rate, c.retail, c.supply), c.refused);
        repo = std::make_shared<FakeProductRepository>();
        // Rate and permission are set before the controller exists, so it sees them whether it
        // reads them at the start or at the save.
        repo->rate = c.rate;
        repo->permitNegative = c.permitted;
        make();
        auto v = validForm();
        v.supplyPrice = c.supply;
        v.retailPrice = c.retail;
        create(v);
        ASSERT_TRUE(waitUntil([&] { return settled(); }));
        EXPECT_EQ(state().createStatus, c.refused ? S::failure : S::success);
        if (c.refused) {
            EXPECT_EQ(state().errorMessage, tr("NEGATIVE_MARGINALITY_ERROR"));
        }
        EXPECT_EQ(repo->creates.size(), c.refused ? 0 : 1);
    }
}

TEST_F(CreateProductBlocTest, TheWayFollowsConnectivityAndAnOfflinePluOfAWeighedProduct) {
    repo->online = true;
    // The flag marks this PLU as made offline although the connection is up. The controller has to
    // remember that 58 came this way in order to pass it on with a later save.
    repo->plu = GeneratedPlu{QStringLiteral("58"), true};
    make();
    bloc->add(ProductGeneratePluEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().pluStatus == S::success; }));
    EXPECT_EQ(state().generatedPlu, "58");

    struct Case {
        bool scalable;
        qint64 plu;
        bool offlinePlu;
    };
    // 58 is the remembered offline PLU and 59 is not, so the flag must be set for the first and
    // third save and clear for the second.
    for (const Case c : {Case{true, 58, true}, Case{true, 59, false}, Case{false, 58, false}}) {
        auto v = validForm();
        v.isScalable = c.scalable;
        v.scalePlu = c.plu;
        create(v);
        ASSERT_TRUE(waitUntil([&] { return settled(); }));
        // Without going back to initial, settled() would still see this save's outcome in the next
        // round and the checks would run too early. Only the status named here is reset.
        bloc->add(ProductResetStatusEvent{.createStatus = S::initial});
        ASSERT_TRUE(waitUntil([&] { return state().createStatus == S::initial; }));
        ASSERT_FALSE(repo->creates.isEmpty());
        EXPECT_FALSE(repo->creates.last().offline);
        // The flag follows the PLU; the repository drops it for a product that is not weighed.
        EXPECT_EQ(repo->creates.last().offlinePlu, c.plu == 58);
    }
    repo->connectivity.notify(false);
    // The notice reaches the state through the event loop; a save added before that could still go
    // the online way.
    ASSERT_TRUE(waitUntil([&] { return !state().isOnline; }));
    create(validForm());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_TRUE(repo->creates.last().offline);

    // A PLU from the server clears the offline one.
    repo->plu = GeneratedPlu{QStringLiteral("123"), false};
    bloc->add(ProductGeneratePluEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().generatedPlu == QStringLiteral("123"); }));
    auto v = validForm();
    v.isScalable = true;
    // This is the number that was flagged before. It must now count as an ordinary PLU, since the
    // server's 123 has replaced the remembered one.
    v.scalePlu = 58;
    bloc->add(ProductResetStatusEvent{.createStatus = S::initial});
    create(v);
    // The three saves of the loop, the offline one and this one make five.
    ASSERT_TRUE(waitUntil([&] { return repo->creates.size() == 5; }));
    EXPECT_FALSE(repo->creates.last().offlinePlu);
}

TEST_F(CreateProductBlocTest, ASecondCreateWhileOneRunsIsDropped) {
    // The gate holds the repository's create open, so the first save is still running when the
    // second arrives.
    repo->createGate.emplace();
    make();
    create(validForm());
    ASSERT_TRUE(waitUntil([&] { return repo->creates.size() == 1; }));
    EXPECT_TRUE(state().createLocked());
    create(validForm());
    // Gives the second event time to be handled while the first save is held. Opening the gate
    // earlier would let the two run one after the other, and nothing would be dropped.
    pumpEvents(std::chrono::milliseconds(30));
    repo->createGate->complete();
    ASSERT_TRUE(waitUntil([&] { return state().createStatus == S::success; }));
    EXPECT_EQ(repo->creates.size(), 1);
}

// Known refusals become a translated message, and a duplicate also hands over the id of the
// product that is in the way. A server error with an empty text yields no message at all, which is
// why the expected message is optional.
TEST_F(CreateProductBlocTest, RefusalsBecomeTheirMessagesAndUnknownErrorsOnlyAShortId) {
    struct Case {
        std::exception_ptr error;
        std::optional<QString> message;
        std::optional<QString> duplicate;
    };
    const QList<Case> cases = {
        {std::make_exception_ptr(LocalProductValidationException(ProductValidationIssue::measurementUnitRequired)),
         tr("PRODUCT_MEASUREMENT_UNIT_REQUIRED"), std::nullopt},
        {std::make_exception_ptr(LocalDuplicateProductException("p-9")), tr("PRODUCT_WITH_SKU_AND_BARCODE_EXISTS"), QString("p-9")},
        {std::make_exception_ptr(net::ServerApiException(QString())), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        repo = std::make_shared<FakeProductRepository>();
        repo->createError = c.error;
        make();
        create(validForm());
        ASSERT_TRUE(waitUntil([&] { return settled(); }));
        EXPECT_EQ(state().createStatus, S::failure);
        EXPECT_EQ(state().errorMessage, c.message);
        EXPECT_EQ(state().duplicateProductId, c.duplicate);
    }
    repo = std::make_shared<FakeProductRepository>();
    // The error text has a file path and a database detail in it. A message must still be shown,
    // but neither of them may reach it.
    repo->createError = std::make_exception_ptr(std::runtime_error("sqlite: disk I/O error at /home/cashier/secret.db"));
    make();
    create(validForm());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    ASSERT_TRUE(state().errorMessage);
    EXPECT_FALSE(state().errorMessage->contains("secret.db"));
    EXPECT_FALSE(state().errorMessage->contains("sqlite"));
}

TEST_F(CreateProductBlocTest, PickedPhotosAreSortedByFileNameNumberedAndUploadedOneAfterAnother) {
    // Holds the upload of A.jpg until the test completes it, which makes the time during an upload
    // observable.
    repo->uploadGates.insert("/tmp/x/A.jpg", {});
    make();
    // b.PNG is picked first but comes second in the list. Ids and the main mark are given out
    // after sorting, so A.jpg becomes photo_0 and main.
    bloc->add(ProductPhotosPickedEvent{{"/tmp/y/b.PNG", "/tmp/x/A.jpg"}});
    ASSERT_TRUE(waitUntil([&] { return state().photos.size() == 2; }));
    EXPECT_EQ(state().photos[0].localPath, "/tmp/x/A.jpg");
    EXPECT_TRUE(state().photos[0].isMain);
    EXPECT_FALSE(state().photos[1].isMain);
    EXPECT_EQ(photoIds(), QStringList({"photo_0", "photo_1"}));
    // The second photo is already shown as uploading although its turn has not come; the status
    // covers waiting in line as well.
    EXPECT_EQ(state().photos[1].status, P::uploading);
    // The second upload waits for the first.
    pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(repo->uploads, QStringList({"/tmp/x/A.jpg"}));
    // A save while uploading is refused.
    create(validForm());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(state().errorMessage, tr("PHOTOS_STILL_UPLOADING"));
    // An answer without a file name fails the photo.
    repo->uploadGates["/tmp/x/A.jpg"].complete(std::nullopt);
    // A failed first upload must not stop the line: b.PNG still goes up and gets its name from the
    // server.
    ASSERT_TRUE(waitUntil([&] { return state().photos[1].status == P::uploaded; }));
    EXPECT_EQ(state().photos[0].status, P::failed);
    EXPECT_EQ(state().photos[1].filename, "srv-b.PNG");

    bloc->add(ProductPhotosPickedEvent{{"/tmp/c.png"}});
    ASSERT_TRUE(waitUntil([&] { return state().photos.size() == 3 && state().photos[2].status == P::uploaded; }));
    // Numbering goes on from the earlier pick, and photo_0 stays main even though its upload
    // failed.
    EXPECT_EQ(state().photos[2].id, "photo_2");
    EXPECT_FALSE(state().photos[2].isMain);
    EXPECT_TRUE(state().photos[0].isMain);
}

TEST_F(CreateProductBlocTest, AFailedUnreadableOrTimedOutUploadMarksOnlyThatPhotoFailed) {
    repo->uploadErrors.insert("/tmp/gone.png", std::make_exception_ptr(std::runtime_error("the picked photo file cannot be read")));
    repo->uploadErrors.insert("/tmp/slow.png", std::make_exception_ptr(std::runtime_error("the photo upload timed out")));
    repo->uploadGates.insert("/tmp/empty.png", {});
    make();
    bloc->add(ProductPhotosPickedEvent{{"/tmp/gone.png", "/tmp/slow.png", "/tmp/empty.png", "/tmp/ok.png"}});
    // With the first upload held, the other three must not have started.
    ASSERT_TRUE(waitUntil([&] { return repo->uploads.size() == 1; }));
    repo->uploadGates["/tmp/empty.png"].complete(std::nullopt);
    // The last photo in line is the one to wait for: once it has failed, the three before it are
    // settled too.
    ASSERT_TRUE(waitUntil([&] { return repo->uploads.size() == 4 && state().photos[3].status == P::failed; }));
    EXPECT_EQ(state().photos[2].status, P::uploaded);
    // Sorted: empty, gone, ok, slow.
    EXPECT_EQ(state().photos[0].status, P::failed);
    EXPECT_EQ(state().photos[1].status, P::failed);
    EXPECT_EQ(state().photos[3].status, P::failed);
    create(validForm());
    // Failed photos do not block a save, unlike photos that are still uploading.
    ASSERT_TRUE(waitUntil([&] { return state().createStatus == S::success; }));
}

TEST_F(CreateProductBlocTest, PhotosCanBeRemovedMarkedReorderedAndReplaced) {
    make();
    bloc->add(ProductPhotosPickedEvent{{"/a.png", "/b.png", "/c.png"}});
    ASSERT_TRUE(waitUntil([&] { return state().photos.size() == 3 && state().photos[2].status == P::uploaded; }));

    // The target index counts places before the photo is taken out, so moving forward lands one
    // lower: 0 to 3 puts the first of three last, and 0 to 2 puts it in the middle. The move from
    // 3 names a photo that does not exist and changes nothing. Each move starts from the order the
    // one before left.
    struct Move {
        qint64 from, to;
        QStringList order;
    };
    for (const auto& m : {Move{0, 3, {"photo_1", "photo_2", "photo_0"}}, Move{3, 0, {"photo_1", "photo_2", "photo_0"}},
                          Move{2, 0, {"photo_0", "photo_1", "photo_2"}}, Move{0, 2, {"photo_1", "photo_0", "photo_2"}}}) {
        bloc->add(ProductPhotosReorderedEvent{m.from, m.to});
        // A fixed pause and no wait for a change, because one of the moves leaves the order as it
        // was.
        pumpEvents(std::chrono::milliseconds(5));
        EXPECT_EQ(photoIds(), m.order) << m.from << "->" << m.to;
    }
    // photo_0 (main) now in the middle: removing it makes the first remaining one main.
    bloc->add(ProductPhotoRemovedEvent{"photo_0"});
    ASSERT_TRUE(waitUntil([&] { return state().photos.size() == 2; }));
    EXPECT_TRUE(state().photos[0].isMain);
    // An id that matches no photo takes the main mark away without giving it to another.
    bloc->add(ProductPhotoMainSelectedEvent{"nope"});
    ASSERT_TRUE(waitUntil([&] { return !state().photos[0].isMain; }));

    repo->uploadGates.insert("/new.png", {});
    bloc->add(ProductPhotoReplacedEvent{"photo_2", "/new.png"});
    ASSERT_TRUE(waitUntil([&] { return state().photos[1].status == P::uploading; }));
    // The old file name has to go as soon as the photo is replaced, or the state would pair the
    // new picture with the name of the old one.
    EXPECT_FALSE(state().photos[1].filename);
    repo->uploadGates["/new.png"].complete(UploadedImage{std::nullopt, QString("srv-new")});
    ASSERT_TRUE(waitUntil([&] { return state().photos[1].status == P::uploaded; }));
    EXPECT_EQ(state().photos[1].filename, "srv-new");
    EXPECT_EQ(state().photos[1].id, "photo_2");
}

TEST_F(CreateProductBlocTest, PhotosAreSetAsideOfflineAndALateUploadStillSettlesThem) {
    repo->uploadGates.insert("/a.png", {});
    make();
    bloc->add(ProductPhotosPickedEvent{{"/a.png"}});
    ASSERT_TRUE(waitUntil([&] { return state().photos.size() == 1; }));
    repo->connectivity.notify(false);
    ASSERT_TRUE(waitUntil([&] { return !state().isOnline; }));
    EXPECT_TRUE(state().photos.isEmpty());
    // The upload began while online and ends while its photo is set aside. The result has to reach
    // the photo there, without bringing it back into the visible list.
    repo->uploadGates["/a.png"].complete(UploadedImage{std::nullopt, QString("srv-a")});
    pumpEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(state().photos.isEmpty());
    // Repeating the same value changes nothing.
    repo->connectivity.notify(false);
    repo->connectivity.notify(true);
    ASSERT_TRUE(waitUntil([&] { return state().isOnline; }));
    // The photo returns with the result that came in while it was hidden. Had the repeated offline
    // notice set the now empty list aside again, there would be nothing to bring back.
    ASSERT_EQ(state().photos.size(), 1);
    EXPECT_EQ(state().photos[0].status, P::uploaded);
    EXPECT_EQ(state().photos[0].filename, "srv-a");
}

TEST_F(CreateProductBlocTest, APhotoPickedOfflineWaitsForTheSave) {
    // Set before make(), because the controller takes its first connectivity from the repository;
    // the state is offline with no event having run.
    repo->online = false;
    make();
    EXPECT_FALSE(state().isOnline);
    bloc->add(ProductPhotosPickedEvent{{"/a.png"}});
    ASSERT_TRUE(waitUntil([&] { return state().photos.size() == 1; }));
    EXPECT_EQ(state().photos[0].status, P::pendingUpload);
    // Leaves time for an upload to start by mistake before the check that none did.
    pumpEvents(std::chrono::milliseconds(10));
    EXPECT_TRUE(repo->uploads.isEmpty());
}

TEST_F(CreateProductBlocTest, SkuAndPluOutcomes) {
    make();
    bloc->add(ProductGenerateSkuEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().skuStatus == S::success; }));
    EXPECT_EQ(state().generatedSku, "ABC-12345");
    // An empty SKU counts as a failure, not as a generated value.
    repo->sku = QString();
    bloc->add(ProductGenerateSkuEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().skuStatus == S::failure; }));

    // No PLU at all and an error thrown while asking for one both end as failure; the first must
    // also leave no number behind in the state.
    repo->plu.reset();
    bloc->add(ProductGeneratePluEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().pluStatus == S::failure; }));
    EXPECT_FALSE(state().generatedPlu);
    repo->pluError = std::make_exception_ptr(std::runtime_error("down"));
    bloc->add(ProductResetStatusEvent{.pluStatus = S::initial});
    bloc->add(ProductGeneratePluEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().pluStatus == S::failure; }));

    // The value is random, so one draw could fit by luck. The pattern wants three capital letters,
    // a hyphen and five digits that do not start with 0, as in ABC-12345.
    for (int i = 0; i < 200; ++i) {
        const QString sku = generateRandomSku();
        ASSERT_TRUE(QRegularExpression("^[A-Z]{3}-[1-9][0-9]{4}$").match(sku).hasMatch()) << sku.toStdString();
    }
}

TEST_F(CreateProductBlocTest, QuickCreationTrimsAddsToTheListsAndReportsRefusals) {
    repo->brands = {{"b0", "Old", std::nullopt}};
    make();
    bloc->add(ProductLoadReferencesEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().referencesStatus == S::success; }));
    bloc->add(ProductCreateBrandEvent{"  Acme "});
    // A name of spaces is dropped before the repository is asked, so its status stays initial. The
    // wait below therefore covers the brand and the field only.
    bloc->add(ProductCreateSupplierEvent{"   "});
    bloc->add(ProductAddCustomFieldEvent{"Size"});
    ASSERT_TRUE(waitUntil([&] { return state().brandStatus == S::success && state().addFieldStatus == S::success; }));
    EXPECT_EQ(repo->optionNames, QStringList({"Acme", "Size"}));
    // A new brand goes to the front of its list, before "Old", while a new custom field goes to
    // the end of its own.
    EXPECT_EQ(state().brands.first().key, "id-Acme");
    EXPECT_EQ(state().brands.size(), 2);
    EXPECT_EQ(state().createdBrand->name, "Acme");
    EXPECT_EQ(state().supplierStatus, S::initial);
    EXPECT_EQ(state().customFields.last().id, "cf-Size");
    EXPECT_EQ(state().customFields.last().systemName, "");

    // Resets one status by name. The custom field's success must survive, so one form can be
    // cleared without touching another.
    bloc->add(ProductResetStatusEvent{.brandStatus = S::initial});
    ASSERT_TRUE(waitUntil([&] { return state().brandStatus == S::initial; }));
    EXPECT_EQ(state().addFieldStatus, S::success);

    repo->optionError = std::make_exception_ptr(net::ServerApiException(QStringLiteral("Name taken")));
    bloc->add(ProductCreateSupplierEvent{"Dup"});
    ASSERT_TRUE(waitUntil([&] { return state().supplierStatus == S::failure; }));
    ASSERT_TRUE(state().errorMessage);
    // A refused name must not be added to the list.
    EXPECT_TRUE(state().suppliers.isEmpty());
}

TEST_F(CreateProductBlocTest, SuggestionsLoadOncePerFieldAndInParallelAcrossFields) {
    // One gate holds the loads of both fields, so seeing two of them started proves that the
    // second field does not wait for the first.
    repo->valuesGate.emplace();
    repo->values.insert("f1", {{"v1", "Red", std::nullopt}});
    make();
    bloc->add(ProductLoadCustomFieldValuesEvent{"f1"});
    // The same field again while its load is running: the request is dropped, which is why two
    // loads are expected and not three.
    bloc->add(ProductLoadCustomFieldValuesEvent{"f1"});
    bloc->add(ProductLoadCustomFieldValuesEvent{"f2"});
    ASSERT_TRUE(waitUntil([&] { return repo->valueLoads.size() == 2; }));
    EXPECT_TRUE(state().loadingCustomFieldIds.contains("f1"));
    EXPECT_TRUE(state().loadingCustomFieldIds.contains("f2"));
    repo->valuesGate->complete();
    ASSERT_TRUE(waitUntil([&] { return state().loadingCustomFieldIds.ids.isEmpty(); }));
    EXPECT_EQ(state().customFieldValues.of("f1").size(), 1);
    // No values were scripted for f2, yet the field is marked as loaded. That is what keeps the
    // request below from asking the repository again.
    EXPECT_TRUE(state().customFieldValues.contains("f2"));
    bloc->add(ProductLoadCustomFieldValuesEvent{"f2"});
    pumpEvents(std::chrono::milliseconds(10));
    EXPECT_EQ(repo->valueLoads.size(), 2);
}

TEST_F(CreateProductBlocTest, AFailedReferenceLoadKeepsTheListsAndScalesFollowTheStream) {
    repo->unitsError = std::make_exception_ptr(std::runtime_error("units"));
    make();
    bloc->add(ProductLoadReferencesEvent{});
    ASSERT_TRUE(waitUntil([&] { return state().referencesStatus == S::failure; }));
    EXPECT_TRUE(state().units.isEmpty());
    // A failed reference load shows in its status alone and raises no message.
    EXPECT_FALSE(state().errorMessage);
    repo->scales.notify(true);
    ASSERT_TRUE(waitUntil([&] { return state().scalesInstalled; }));
    bloc->close();
    // After close() the stream must no longer reach the state, so the last value stays.
    repo->scales.notify(false);
    EXPECT_TRUE(state().scalesInstalled);
}

TEST_F(CreateProductBlocTest, EventsAndStatesHaveTheirTextForms) {
    EXPECT_EQ(toText(ProductPhotosReorderedEvent{2, 0}), "CreateProductEvent.photosReordered(oldIndex: 2, newIndex: 0)");
    EXPECT_EQ(toText(ProductGenerateSkuEvent{}), "CreateProductEvent.generateSku()");
    EXPECT_TRUE(toText(CreateProductState{}).startsWith("CreateProductState(createStatus: SubmissionStatus.initial"));
    // The order of the picked paths is part of an event's equality.
    EXPECT_NE((ProductPhotosPickedEvent{{"a", "b"}}), (ProductPhotosPickedEvent{{"b", "a"}}));
    CreateProductEntity a = validForm(), b = validForm();
    b.quantity = 5.0;
    EXPECT_EQ(a, b);
    // Equal forms must give equal hashes, or a hashed container would treat them as different.
    EXPECT_EQ(hashOf(a), hashOf(b));
    EXPECT_EQ(toText(ProductValidationIssue::measurementUnitRequired), "ProductValidationIssue.measurementUnitRequired");
    EXPECT_EQ(LocalProductValidationException(ProductValidationIssue::measurementUnitRequired).toString(),
              "LocalProductValidationException: measurementUnitRequired");
}

}  // namespace
}  // namespace tovix::test
