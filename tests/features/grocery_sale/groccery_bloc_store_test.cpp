/*
 * Drives the grocery controller through its events and checks the resulting state, the orders in
 * the store and the state document kept between runs. The fixture fills a small catalogue,
 * installs the state storage and, in start(), builds a controller wired partly to real
 * repositories and partly to fakes. Events are only queued by add(), so each test posts one and
 * then polls the state with waitUntil before it asserts. Things that last for a single state, such
 * as errors, notices and the parked action, are caught by listeners that must be attached before
 * the event is sent. A restart is played by resetting the controller and calling start() again
 * over the storage that is installed by then.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/new_sale/sale_bloc_fakes.h"

#include "app/di/app_module.h"
#include "app/di/customer_queue_stores.h"
#include "app/persisted_state_store.h"
#include "app/session/local_data_wiper.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/di/container.h"
#include "database/app_db.h"
#include "core/database_sqlite/daos/hydrated_state_dao.h"
#include "core/database_sqlite/sqlite_hydrated_storage.h"
#include "features/grocery_sale/data/grocery_repository_impl.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/presentation/groccery_bloc/groccery_bloc.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sale/data/repositories/sale_repository_impl.h"
#include "features/sale/sale_store_fixture.h"

#include <gtest/gtest.h>

namespace tovix::grocery {
namespace {

using sale::test::FakeDiscountLimits;
using sale::test::FakeReference;
using sale::test::kShop;
using tovix::test::runTask;
using tovix::test::waitUntil;

class GroceryNoPaymentTypes : public payment::CompanyPaymentTypesRepository {
public:
    QCoro::Task<QList<PaymentTypeEntity>> getCompanyPaymentTypes(std::optional<QString>) override {
        // The caller gets its own list, so whatever it does to the result leaves the member as the
        // test set it.
        auto copy = types;
        co_return copy;
    }
    QCoro::Task<QList<PaymentTypeEntity>> getAllCompanyPaymentTypes() override { co_return QList<PaymentTypeEntity>{}; }
    // Empty unless a test fills it through the fixture's payments pointer.
    QList<PaymentTypeEntity> types;
};

// Files each slug as an active permission under that same slug, so {"manual-discount"} gives a map
// with one entry. The slugs are read as Latin-1, so keep them plain ASCII.
PermissionMap groceryPermissions(std::initializer_list<const char*> slugs) {
    PermissionMap out;
    for (const char* slug : slugs) {
        PermissionEntity p;
        p.slug = QString::fromLatin1(slug);
        p.isActive = true;
        out.insert(*p.slug, p);
    }
    return out;
}

// The grocery controller over the real sale store, catalogue lookups and persisted-state table
// on a database file; the cashier works on cash box "cb1" in the open shift "h1".
class GrocceryBlocStoreTest : public sale::test::SaleStoreTest {
protected:
    void SetUp() override {
        SaleStoreTest::SetUp();
        // Gives the till an open shift. Its id differs from the cash box id on purpose of the
        // checks below: an order that mixed the two up would show "h1" where "cb1" is expected.
        setSetting(QStringLiteral("historyId"), QStringLiteral("h1"));
        arrangeCatalogue();

        stateDao = std::make_unique<HydratedStateDao>(*db);
        hydrated = runTask(SqliteHydratedStorage::build(*stateDao));
        // The storage has to be installed before start() builds a controller, because the
        // controller takes its earlier state from whatever storage is installed at that moment.
        bloc::HydratedStorage::install(hydrated);
        reference = std::make_shared<FakeReference>();
        limitsSource = std::make_shared<FakeDiscountLimits>();
        payments = std::make_shared<GroceryNoPaymentTypes>();
    }
    // Tea by barcode, cheese by scale code (the label scales are on), a product without stock.
    void arrangeCatalogue() {
        // The numbers are the price and the stock: tea costs 100 with 10 in stock. The tests lean
        // on both, as the quantity test is capped at 10 and a 10 percent discount must give 90.
        auto tea = stocked(QStringLiteral("p1"), 100, 10);
        tea.product.name = QStringLiteral("Tea");
        tea.product.barcode = QStringLiteral("4600001");
        putProduct(tea);
        auto cheese = stocked(QStringLiteral("p2"), 50, 10);
        cheese.product.isScalable = true;
        // Ties cheese to weighed labels. The label 2000123004567 used below carries code 123
        // followed by 00456, which has to end up as 0.456 on the line of p2.
        cheese.product.scaleCode = 123;
        cheese.product.scalePlu = 123;
        putProduct(cheese);
        auto empty = stocked(QStringLiteral("p3"), 70, 0);
        empty.product.barcode = QStringLiteral("4600003");
        putProduct(empty);
        // Without this application row the scale label would have no enabled scales behind it, and
        // the weighed scan in the tests depends on them.
        ApplicationTableData scales;
        scales.id = QString::fromLatin1(ApplicationDao::kLabelScaleApplicationId);
        scales.appCompanyStatus = 1;
        ApplicationDao apps(*db);
        runTask(apps.replaceAll({scales}));
    }
    // Takes things down in the reverse order of use: the controller goes while its storage still
    // exists, the storage is uninstalled and released, and the DAO it was built on goes after it.
    // The database belongs to the base fixture, so the base comes last.
    void TearDown() override {
        controller.reset();
        bloc::HydratedStorage::install(nullptr);
        hydrated.reset();
        stateDao.reset();
        SaleStoreTest::TearDown();
    }

    GrocerySession session() const {
        GrocerySession s;
        UserEntity u;
        u.id = sale::test::kCashier;
        u.currentCashboxId = QStringLiteral("cb1");
        u.currentShopId = kShop;
        s.user = u;
        s.shop.id = kShop;
        s.permissions = groceryPermissions({"manual-discount"});
        return s;
    }

    // May be called again within a test to play a restart. Reset the controller first: the
    // assignment below builds the new one before it destroys the old, and two would then be alive
    // over the same storage. It returns void because the ASSERT macros require that.
    void start() {
        GrocceryBlocDeps deps;
        deps.sales = std::make_shared<sale::SaleRepositoryImpl>(client);
        deps.lookup = std::make_shared<sale::SaleLookupRepositoryImpl>(db, storage, client);
        deps.reference = reference;
        deps.discountLimits = limitsSource;
        deps.search = std::make_shared<sale::SaleSearchRepositoryImpl>(db, storage);
        deps.grocery = std::make_shared<GroceryRepositoryImpl>(std::make_shared<GroceryDataSource>(db), storage);
        deps.paymentTypes = payments;
        deps.storage = storage;
        // Stands in for the server call by noting the order id. The parameter is taken by value,
        // so the coroutine keeps its own copy whatever the caller does with the original.
        deps.withdrawQrInvoices = [this](QString orderId) -> QCoro::Task<void> {
            withdrawn << orderId;
            co_return;
        };
        // Keeps the controller's key handler in the fixture, and empties it again when the
        // subscription ends, so that no handler is left pointing into a destroyed controller.
        deps.listenKeys = [this](std::function<void(int)> fn) {
            keys = std::move(fn);
            return Subscription([this] { keys = nullptr; });
        };
        controller = std::make_unique<GrocceryBloc>(std::move(deps), session());
        controller->add(GroceryInitialEvent{false});
        // With a restored state the cheques can be there at once, before the start-up check of
        // their orders is through. A test that expects a cheque to be dropped therefore waits
        // again after start().
        ASSERT_TRUE(waitUntil([&] { return !controller->state().cheques.isEmpty(); }));
        // Permissions also arrive through a callback on the fake reference, which tests call later
        // to revoke and restore rights. The one sent here matches the session's own, so a test
        // begins with the right to give discounts.
        if (reference->permissions) reference->permissions(session().permissions);
        ASSERT_TRUE(waitUntil([&] { return !controller->state().permissions.isEmpty(); }));
    }

    // Needs an active cheque, as the pointer is dereferenced unchecked; waits that span a deletion
    // test activeCheque() first. The result refers into the current state, so copy what must be
    // compared after another event.
    const GroceryChequeEntity& active() const { return *controller->state().activeCheque(); }
    QStringList withdrawn;  // the orders whose QR invoices the controller asked to withdraw
    // Zero also means that the cheque has no such line, which lets a wait such as quantityOf("p1")
    // == 1 run safely before the product has been added.
    double quantityOf(const QString& id) const {
        for (const auto& l : active().items) {
            if (l.id == id) return double(*l.measurementValue);
        }
        return 0;
    }
    void scan(const QString& code) { controller->add(AddProductByBarcodeEvent{code}); }
    // The active cheque parked with a note: the id of the order it was parked as, none when it
    // was not.
    std::optional<QString> parkActive() {
        std::optional<QString> parked;
        // The listener is attached before the event goes out, since the state carrying the action
        // may already have been followed by another when the wait looks at it.
        auto watching = controller->listen([&](const GrocceryState& s) {
            if (s.action == GrocceryAction::postponeCreated) parked = s.postponedChequeId;
        });
        controller->add(CreateGroceryPostponeEvent{QStringLiteral("later"), QStringLiteral("2026-03-01 12:00:00"), QStringLiteral("cb1"),
                                                   QStringLiteral("Till"), true});
        // The result of the wait is not checked here: on a timeout the function returns an empty
        // optional, and callers have to assert that it holds a value.
        waitUntil([&] { return parked.has_value(); });
        return parked;
    }
    // Errors last one state: the test keeps every error it saw.
    void recordErrors() {
        errorsSeen.clear();
        // Call this before sending the event under test, as earlier states are not replayed into
        // the list. To check a further event, clearing errorsSeen is enough; the subscription
        // stays in place.
        errorSubscription = controller->listen([this](const GrocceryState& s) {
            if (s.error != GrocceryError::none) errorsSeen.push_back(s.error);
        });
    }
    bool saw(GrocceryError e) const { return std::find(errorsSeen.begin(), errorsSeen.end(), e) != errorsSeen.end(); }

    // Declared ahead of the storage built on it, so that it is also destroyed later should the
    // members be released by the destructor.
    std::unique_ptr<HydratedStateDao> stateDao;
    std::shared_ptr<SqliteHydratedStorage> hydrated;
    std::shared_ptr<FakeReference> reference;
    std::shared_ptr<FakeDiscountLimits> limitsSource;
    std::shared_ptr<GroceryNoPaymentTypes> payments;
    std::function<void(int)> keys;
    std::unique_ptr<GrocceryBloc> controller;
    std::vector<GrocceryError> errorsSeen;
    std::optional<Subscription> errorSubscription;
};

TEST_F(GrocceryBlocStoreTest, ChequesAreBackedByOrdersOnTheCurrentCashBox) {
    start();
    const QString first = active().chequeId;
    const auto stored = read(first);
    ASSERT_TRUE(stored) << "the cheque's order is in the store";
    ASSERT_TRUE(stored->orderDetail);
    EXPECT_EQ(stored->orderDetail->cashboxId, QStringLiteral("cb1")) << "the cash box, not the shift id";

    controller->add(CreateChequeEvent{});
    ASSERT_TRUE(waitUntil([&] { return controller->state().activeChequeIndex == 0 && controller->state().cheques.size() == 1; }))
        << "an empty last cheque is reused";
    // A line makes the cheque count as used, so the next CreateChequeEvent opens a second one
    // instead of reusing the first.
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    controller->add(CreateChequeEvent{});
    ASSERT_TRUE(waitUntil([&] { return controller->state().cheques.size() == 2; }));
    EXPECT_EQ(controller->state().activeChequeIndex, 1);
    EXPECT_NE(active().chequeId, first);

    // The flag tells whether the cheque was paid. Without an id the active cheque is deleted, here
    // the second, and the first becomes active again.
    controller->add(DeleteChequeEvent{false});
    ASSERT_TRUE(waitUntil([&] { return controller->state().cheques.size() == 1; }));
    EXPECT_EQ(active().chequeId, first);
    controller->add(DeleteChequeEvent{false});
    ASSERT_TRUE(waitUntil([&] { return active().chequeId != first; })) << "the last cheque is replaced by a fresh one";
    EXPECT_TRUE(active().items.isEmpty());
}

TEST_F(GrocceryBlocStoreTest, TheBarcodeTree) {
    start();
    recordErrors();
    // A blank code must add nothing; the count of two lines at the end of the test covers it.
    scan(QStringLiteral("   "));
    scan(QStringLiteral("4600001"));
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 2; })) << "a second scan grows the line";
    scan(QStringLiteral("2000123004567"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p2")) > 0; }));
    EXPECT_DOUBLE_EQ(quantityOf(QStringLiteral("p2")), 0.456) << "the weighed quantity";
    EXPECT_EQ(active().items.front().id, QStringLiteral("p2")) << "newest line first";
    // For a weighed line the available quantity is what the label says, 0.456, and not the
    // product's stock of 10.
    EXPECT_DOUBLE_EQ(double(*active().items.front().availableMeasurementValue), 0.456);

    // The product is found but has a stock of 0, so the refusal is about quantity and names p3. An
    // unknown code gets a different error, and neither of them adds a line.
    scan(QStringLiteral("4600003"));
    ASSERT_TRUE(waitUntil([&] { return saw(GrocceryError::quantityExceeded); })) << "the only match has no stock";
    ASSERT_TRUE(waitUntil([&] { return controller->state().quantityErrorProducts.contains(QStringLiteral("p3")); }));
    scan(QStringLiteral("999999"));
    ASSERT_TRUE(waitUntil([&] { return saw(GrocceryError::notExistingProduct); }));
    EXPECT_EQ(active().items.size(), 2);
}

TEST_F(GrocceryBlocStoreTest, QuantitiesStayWithinTheStock) {
    start();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    recordErrors();
    const QString id = active().chequeId;
    // One event with the quantity it must leave on the line, and whether it must raise the error
    // for exceeding the stock.
    struct Step {
        const char* name;
        std::function<void()> send;
        double expected;
        bool exceeded;
    };
    // The steps build on each other, so their order matters: 25 is cut to the stock of 10, the
    // increment stays at 10, the decrement gives 9, and the last two must leave that 9. In the
    // second step the sum 12.34567 at price 100 stands for 0.1234567, which is kept unrounded,
    // while the keypad turns the same number into 0.123457. With codes attached, 30 is refused
    // outright instead of being cut to 10.
    const std::vector<Step> steps = {
        {"keypad rounds to 6 places", [&] { controller->add(UpdateQuantityEvent{0, id, 0.1234567, false, 0, {}}); }, 0.123457, false},
        {"a sum is kept as it is", [&] { controller->add(UpdateQuantityEvent{0, id, 0.1234567, true, 12.34567, {}}); }, 0.1234567, false},
        {"over the stock: the most it allows", [&] { controller->add(UpdateQuantityEvent{0, id, 25, false, 0, {}}); }, 10, true},
        {"increment at the stock stays", [&] { controller->add(IncrementQuantityEvent{0, 0}); }, 10, true},
        {"decrement", [&] { controller->add(DecrementQuantityEvent{0, 0}); }, 9, false},
        {"zero changes nothing", [&] { controller->add(UpdateQuantityEvent{0, id, 0, false, 0, {}}); }, 9, false},
        {"over the stock with codes changes nothing", [&] { controller->add(UpdateQuantityEvent{0, id, 30, false, 0, QStringList{"c"}}); },
         9, true},
    };
    for (const auto& step : steps) {
        errorsSeen.clear();
        step.send();
        // Where an error is expected the wait includes it, because the quantity may already be
        // right before the event is handled, as with the increment at 10. The tolerance is far
        // below the 0.0000003 between the rounded and the unrounded quantity.
        ASSERT_TRUE(waitUntil([&] { return std::abs(quantityOf(QStringLiteral("p1")) - step.expected) < 1e-12 && (!step.exceeded || !errorsSeen.empty()); }))
            << step.name << ": " << quantityOf(QStringLiteral("p1"));
        EXPECT_EQ(saw(GrocceryError::quantityExceeded), step.exceeded) << step.name;
    }
}

TEST_F(GrocceryBlocStoreTest, DiscountsUnderTheLimits) {
    start();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    // Gives the limit check a price of 100 for the tea; it is in place before the limits are
    // pushed and the first discount is sent.
    limitsSource->bases.insert(QStringLiteral("p1"), sale::DiscountPriceBasis{QStringLiteral("p1"), QStringLiteral("Tea"), 100, 0});
    auto settings = sale::test::limits(20);
    limitsSource->push(settings);
    ASSERT_TRUE(waitUntil([&] { return controller->state().discountLimitSettings == settings; }));

    std::optional<DiscountLimitNotice> notice;
    // Holds on to the last notice seen, since a later state may come without one. It is reset
    // before the second check so that an old notice cannot satisfy it.
    auto noticed = controller->listen([&](const GrocceryState& s) {
        if (s.discountLimitNotice) notice = s.discountLimitNotice;
    });
    // A line discount above the limit is lowered, not refused: 30 percent asked under a limit of
    // 20 gives 20 and a notice.
    controller->add(UpdateDiscountEvent{30, DiscountType::percent});
    ASSERT_TRUE(waitUntil([&] { return active().items[0].discountUnit == QStringLiteral("percent"); }));
    EXPECT_EQ(double(*active().items[0].discountPercent), 20) << "clamped to the limit";
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->violation, sale::DiscountLimitViolation::maxDiscountExceeded);

    // Without the right to give discounts the handler refuses, whatever the screen did.
    recordErrors();
    reference->permissions(PermissionMap{});
    ASSERT_TRUE(waitUntil([&] { return controller->state().permissions.isEmpty(); }));
    controller->add(UpdateDiscountEvent{10, DiscountType::percent});
    controller->add(UpdateTotalDiscountForCheque{10, DiscountType::percent});
    // Two events are sent but one error is enough to wait for, as two equal refusals in a row can
    // show up as a single state.
    ASSERT_TRUE(waitUntil([&] { return errorsSeen.size() >= 1; }));
    EXPECT_TRUE(saw(GrocceryError::manualDiscountNotAllowed));
    EXPECT_EQ(double(*active().items[0].discountPercent), 20);
    EXPECT_EQ(active().discountType, DiscountType::none);

    reference->permissions(groceryPermissions({"manual-discount"}));
    ASSERT_TRUE(waitUntil([&] { return !controller->state().permissions.isEmpty(); }));
    errorsSeen.clear();
    // Unlike 30 percent, which is cut down to the limit, a percentage above 100 is refused and the
    // cheque stays without a discount.
    controller->add(UpdateTotalDiscountForCheque{120, DiscountType::percent});
    ASSERT_TRUE(waitUntil([&] { return saw(GrocceryError::discountPercentOutOfRange); }));
    EXPECT_EQ(active().discountType, DiscountType::none);

    controller->add(UpdateTotalDiscountForCheque{10, DiscountType::percent});
    ASSERT_TRUE(waitUntil([&] { return active().discountType == DiscountType::percent; }));
    // 100 less the cheque's 10 percent. The line's earlier 20 percent no longer counts, or the
    // total would be 80 or less.
    EXPECT_DOUBLE_EQ(double(*active().items[0].totalPrice), 90);
    // Stricter settings reset a cheque discount that no longer passes.
    notice.reset();
    // The cheque's 10 percent is above the new limit of 5. It is removed altogether instead of
    // being lowered to 5, and the notice names no products.
    limitsSource->push(sale::test::limits(5));
    ASSERT_TRUE(waitUntil([&] { return active().discountType == DiscountType::none; }));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->violation, sale::DiscountLimitViolation::chequeDiscountReset);
    EXPECT_TRUE(notice->productNames.isEmpty());
}

TEST_F(GrocceryBlocStoreTest, ParkedChequesAreLockedAndParkedByTheirId) {
    start();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    const QString id = active().chequeId;
    const std::optional<QString> parked = parkActive();
    ASSERT_TRUE(parked.has_value());
    // Parking keeps the number: the order is stored under the cheque's own id.
    EXPECT_EQ(*parked, id);
    const auto order = read(id);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->orderDetail->comment, QStringLiteral("later"));

    // Reopened as a parked cheque: its lines cannot change.
    auto reopened = runTask(std::make_shared<sale::SaleRepositoryImpl>(client)->createOrder(QStringLiteral("cb1"), QStringLiteral("h1"), kShop));
    // Built by hand around the id of an order that really exists in the store, with one line of
    // two teas at 100.
    OrderEntity past;
    past.id = reopened.orderId;
    past.orderNumber = QStringLiteral("P-1");
    OrderDetailEntity detail;
    OrderItemEntity item;
    // A stored order's line carries its product, as the order store reads it back.
    ProductEntity product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Tea");
    item.product = product;
    item.productId = QStringLiteral("p1");
    item.measurementValue = 2;
    item.price = 100;
    detail.orderItems = QList<OrderItemEntity>{item};
    past.orderDetail = detail;
    // The last flag makes the cheque a parked sale with locked lines; the withdrawal test passes
    // false to take over a draft.
    controller->add(SetPostponeOrderEvent{past, std::nullopt, true});
    ASSERT_TRUE(waitUntil([&] { return active().saleType == SaleType::postponeSale; }));
    recordErrors();
    controller->add(UpdateQuantityEvent{0, active().chequeId, 1, false, 0, {}});
    ASSERT_TRUE(waitUntil([&] { return saw(GrocceryError::postponeCannotEdit); }));
    // Two refusals in a row are one state; a selection in between lets the second be seen.
    controller->add(SelectProductEvent{0, active().chequeId});
    ASSERT_TRUE(waitUntil([&] { return controller->state().error == GrocceryError::none; }));
    // Without this the refusal of the quantity change would still be in the list and the next wait
    // would pass at once.
    errorsSeen.clear();
    controller->add(DeleteItemFromChequeEvent{});
    ASSERT_TRUE(waitUntil([&] { return saw(GrocceryError::postponeCannotEdit); }));
    ASSERT_EQ(active().items.size(), 1);
    EXPECT_DOUBLE_EQ(double(*active().items.front().measurementValue), 2);
    // The same order is still open in a cheque, so opening it a second time must be refused.
    controller->add(SetPostponeOrderEvent{past, std::nullopt, true});
    ASSERT_TRUE(waitUntil([&] { return saw(GrocceryError::orderAlreadyInCheque); }));
}

// An order the screen lets go of unpaid (its cheque deleted) has its open QR invoices withdrawn,
// so that a customer cannot pay one afterwards; a paid cheque's are settled. A parked order's go
// as it is parked (the server knows nothing of a park; the till's order stays whatever the
// server's copy says); one taken over keeps its own, as the order stays the screen's.
TEST_F(GrocceryBlocStoreTest, TheOrdersTheScreenLetsGoOfHaveTheirQrInvoicesWithdrawn) {
    start();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    const QString parkedId = active().chequeId;
    bool parked = false;
    auto watching = controller->listen([&](const GrocceryState& s) { parked = parked || s.action == GrocceryAction::postponeCreated; });
    controller->add(CreateGroceryPostponeEvent{QStringLiteral("later"), QStringLiteral("2026-03-01 12:00:00"), QStringLiteral("cb1"),
                                               QStringLiteral("Till"), true});
    ASSERT_TRUE(waitUntil([&] { return parked; })) << "the cheque is parked";
    // Checked without a further wait, so the withdrawal has to be asked for by the time the parked
    // state is seen.
    EXPECT_EQ(withdrawn, QStringList{parkedId}) << "parked";
    withdrawn.clear();

    auto draft = runTask(std::make_shared<sale::SaleRepositoryImpl>(client)->createOrder(QStringLiteral("cb1"), QStringLiteral("h1"), kShop));
    OrderEntity past;
    past.id = draft.orderId;
    past.orderNumber = QStringLiteral("D-1");
    // An empty detail, so the draft arrives as a cheque without lines.
    past.orderDetail = OrderDetailEntity{};
    controller->add(SetPostponeOrderEvent{past, std::nullopt, false});
    ASSERT_TRUE(waitUntil([&] { return active().chequeId == past.id; })) << "the draft is taken over";
    EXPECT_TRUE(withdrawn.isEmpty()) << "taken over";

    controller->add(DeleteChequeEvent{false, past.id});
    ASSERT_TRUE(waitUntil([&] { return withdrawn.size() == 1; })) << "the deleted cheque's invoices are withdrawn";
    EXPECT_EQ(withdrawn.value(0), *past.id);
    ASSERT_TRUE(waitUntil([&] { return controller->state().activeCheque() && active().chequeId != past.id; }));
    const QString sold = active().chequeId;
    // Marked as paid, so the list must stay at the one id that the unpaid deletion above put
    // there.
    controller->add(DeleteChequeEvent{true, sold});
    ASSERT_TRUE(waitUntil([&] { return controller->state().activeCheque() && active().chequeId != sold; })) << "the paid cheque is closed";
    EXPECT_EQ(withdrawn.size(), 1) << "a paid cheque's invoices were settled by its payment";
}

TEST_F(GrocceryBlocStoreTest, TheStateComesBackAfterARestart) {
    start();
    scan(QStringLiteral("4600001"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 1; }));
    controller->add(CreateChequeEvent{});
    ASSERT_TRUE(waitUntil([&] { return controller->state().cheques.size() == 2; }));
    // A copy, as the state goes away with the controller on the next line.
    const auto cheques = controller->state().cheques;
    controller.reset();
    // What was written reaches the table; a new storage reads it back from the file.
    ASSERT_TRUE(waitUntil([&] { return !runTask(stateDao->readAll()).isEmpty(); }));
    hydrated = runTask(SqliteHydratedStorage::build(*stateDao));
    bloc::HydratedStorage::install(hydrated);

    start();
    EXPECT_EQ(controller->state().cheques, cheques);
    // The second cheque was active when the controller went; after a restart the first one is.
    EXPECT_EQ(controller->state().activeChequeIndex, 0);

    // A cheque whose order went away is dropped at start-up.
    controller.reset();
    auto doc = *hydrated->read(QStringLiteral("GrocceryBloc"));
    // Index 1 is the empty cheque. The document is edited while no controller exists, so that none
    // can write its own state over the change.
    doc["cheques"][1]["chequeId"] = "gone";
    hydrated->write(QStringLiteral("GrocceryBloc"), doc);
    start();
    ASSERT_TRUE(waitUntil([&] { return controller->state().cheques.size() == 1; }));
    EXPECT_EQ(controller->state().cheques.front().chequeId, cheques.front().chequeId);

    // One with lines stays, as they live nowhere else (its order was taken by a reconcile of its
    // abandoned QR payment, say); parking it makes its order again.
    controller.reset();
    doc = *hydrated->read(QStringLiteral("GrocceryBloc"));
    // Index 0 is the cheque that holds the tea, so this time the missing order must not cost the
    // cheque.
    doc["cheques"][0]["chequeId"] = "gone-with-lines";
    hydrated->write(QStringLiteral("GrocceryBloc"), doc);
    start();
    ASSERT_EQ(controller->state().cheques.size(), 1);
    EXPECT_EQ(active().chequeId, QStringLiteral("gone-with-lines"));
    EXPECT_EQ(quantityOf(QStringLiteral("p1")), 1);
    const std::optional<QString> parked = parkActive();
    ASSERT_TRUE(parked.has_value());
    // Read under the id that parking reported, which need not be the invented one the cheque
    // carried until then.
    const auto made = read(*parked);
    ASSERT_TRUE(made) << "a new order holds the cheque's lines";
    ASSERT_TRUE(made->orderDetail && made->orderDetail->orderItems);
    EXPECT_EQ(made->orderDetail->orderItems->size(), 1);

    // An unreadable document gives way to the first state, which replaces it.
    controller.reset();
    Json bad = doc;
    // The state cannot be restored without this key, so its return in the stored document shows
    // that a fresh state was written.
    bad.erase("shop");
    hydrated->write(QStringLiteral("GrocceryBloc"), bad);
    start();
    EXPECT_TRUE(hydrated->read(QStringLiteral("GrocceryBloc"))->contains("shop"));
}


// A session that expired asked nobody: the quick sale's cheques with lines stay, with the orders
// behind them and their customers, and come back whole when the cashier signs in again; an empty
// tab goes. A sign-out, which named them first, deletes them.
TEST_F(GrocceryBlocStoreTest, AnExpiredSessionKeepsTheChequesWithLinesForTheNextSignIn) {
    // Each case names the policy given to the wipe and whether the customer and the cheque with
    // lines must survive it.
    const struct {
        const char* name;
        OutboundRetentionPolicy policy;
        bool kept;
    } cases[] = {{"session expired", OutboundRetentionPolicy::keepUnresolvedAndDrafts, true},
                 {"signed out", OutboundRetentionPolicy::keepUnresolved, false}};
    CustomerSnapshot buyer;
    buyer.id = QStringLiteral("cust-1");
    buyer.firstName = QStringLiteral("Dilnoza");
    CustomerDao customers(*db);
    // The program's own store of controller states over the table, as the start-up opens it.
    auto stateTable = std::make_shared<HydratedStateDao>(*db);
    std::shared_ptr<app::PersistedStateStore> store;
    // Uninstalls the old store before opening a new one over the same table, so what comes back
    // afterwards was read from the database and not from memory.
    const auto openStore = [&] {
        bloc::HydratedStorage::install(nullptr);
        store = runTask(app::PersistedStateStore::open(stateTable));
        bloc::HydratedStorage::install(store);
    };
    // Supplies the database and the stores that the wiper is given to work with. The wiper
    // receives its address, so the container has to outlive it.
    di::Container container;
    runTask(container.pushScope(QStringLiteral("root"), [this](di::Container& c) {
        c.lazy<TovixSqliteDatabase>([this](di::Container&) { return db; });
        c.lazy<legacy::AppDB>([this](di::Container&) { return std::make_shared<legacy::AppDB>(nullptr, db, storage); });
        app::registerCustomerAndQueueStores(c);
    }));
    const auto wiper = app::AppModule().localDataWiper(storage, db, &container);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The catalogue a session's first download brings, and no screen kept from before.
        arrangeCatalogue();
        runTask(customers.put(buyer));
        openStore();
        runTask(store->clearAll());
        start();
        scan(QStringLiteral("4600001"));
        scan(QStringLiteral("4600001"));
        scan(QStringLiteral("2000123004567"));
        ASSERT_TRUE(waitUntil([&] { return quantityOf(QStringLiteral("p1")) == 2 && quantityOf(QStringLiteral("p2")) > 0; }));
        CustomerEntity customer;
        customer.id = buyer.id;
        customer.firstName = buyer.firstName;
        controller->add(AddClientEvent{customer});
        controller->add(UpdateTotalDiscountForCheque{10, DiscountType::percent});
        ASSERT_TRUE(waitUntil([&] { return active().hasCustomer() && active().discountType == DiscountType::percent; }));
        // A full copy with lines, customer and discount, to be compared as a whole after the
        // restart.
        const GroceryChequeEntity before = active();
        controller->add(CreateChequeEvent{});
        ASSERT_TRUE(waitUntil([&] { return controller->state().cheques.size() == 2; })) << "an empty tab beside it";
        const QString emptyTab = active().chequeId;

        // The screens go, then the wipe of the session's end; the next sign-in stores its settings
        // again and the program starts over on what the table holds.
        controller.reset();
        runTask(wiper->wipe(c.policy));
        // The first element fixes the list's type as a pair of C strings, which is what allows
        // bare braces for the others.
        for (const auto& [key, value] : {std::pair{"companyId", "c1"}, {"userId", "u1"}, {"currentShopId", "shop1"}, {"historyId", "h1"}}) {
            setSetting(QString::fromLatin1(key), QString::fromLatin1(value));
        }
        openStore();
        EXPECT_EQ(runTask(customers.getIds()).contains(buyer.id.value()), c.kept);
        EXPECT_FALSE(read(emptyTab)) << "the empty tab's order goes";
        start();
        // start() returns as soon as a cheque is there; this waits until the cart has finished
        // loading, so that the count below is the final one.
        ASSERT_TRUE(waitUntil([&] { return controller->state().grocceryCartStatus == SubmissionStatus::success; }));
        ASSERT_EQ(controller->state().cheques.size(), 1);
        if (c.kept) {
            EXPECT_EQ(active(), before);
            EXPECT_TRUE(read(before.chequeId)) << "its order stayed: the same cheque, under its own number";
        } else {
            EXPECT_TRUE(active().items.isEmpty());
            EXPECT_NE(active().chequeId, before.chequeId);
        }
        // The next case swaps the installed store and clears the table, so this controller must be
        // gone before that.
        controller.reset();
    }
}

}  // namespace
}  // namespace tovix::grocery
