/*
 * Follows a customer registration from the page and its bloc through the repository and database
 * client down to rows in a real test store. The fixture builds that chain on the database of its
 * base class, with a gateway in the middle that can be told to fail once. Fixed clocks and a
 * stored company time zone make the saved timestamps predictable. The page tests send mouse and
 * key events to the widgets and then check either the stored customer or the form's state.
 */
#include "core/database/customer/customer_fixture.h"
#include "features/session_fixtures.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/phone/phone_field.h"
#include "core/shared_ui/switches/switches.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/create_customer/data/create_customer_db_client.h"
#include "features/create_customer/presentation/create_customer_bloc.h"
#include "features/create_customer/presentation/create_customer_page.h"
#include "features/sync_engine/data/outbound_intent_service.h"

#include <QLineEdit>
#include <QApplication>
#include <QTest>

namespace tovix::create_customer::registration_tests {

using test::runTask;
using test::waitUntil;

// The outbound intent service as the registration sees it, over the real store.
class ServiceGateway : public CustomerIntentGateway {
public:
    explicit ServiceGateway(std::shared_ptr<OutboundIntentService> s) : service(std::move(s)) {}
    QCoro::Task<std::optional<QString>> createOfflineCustomer(QString companyId, bool createdOffline, CustomerSnapshot customer) override {
        ++calls;
        // Fails a single call: the flag is cleared before the throw, so a retry goes through to
        // the real service. As this is a coroutine, the exception reaches the caller when the task
        // is awaited.
        if (failNext) {
            failNext = false;
            throw std::runtime_error("disk full");
        }
        co_return co_await service->createOfflineCustomer(std::move(companyId), createdOffline, std::move(customer));
    }
    std::shared_ptr<OutboundIntentService> service;
    bool failNext = false;
    int calls = 0;
};

class RegistrationTest : public test::CustomerDaoTest {
protected:
    // The base class goes first because the objects built here take *db. The order then follows
    // the dependencies: the DAOs, the service, the gateway, the client and the repository.
    void SetUp() override {
        CustomerDaoTest::SetUp();
        orders = std::make_shared<OrderDao>(*db);
        shops = std::make_shared<ShopDao>(*db);
        OutboundSessionValues session;
        // Stamps queued operations with the same instant that the client's clock gives below, 1
        // June 2025 at 09:30 UTC.
        service = std::make_shared<OutboundIntentService>(*db, *orders, std::make_shared<OutboundIntentFactory>([] { return QDateTime(QDate(2025, 6, 1), QTime(9, 30), Qt::UTC); }), session);
        gateway = std::make_shared<ServiceGateway>(service);
        client = std::make_shared<CreateCustomerDbClient>(shops, gateway, settings.storage, [] {
            return QDateTime(QDate(2025, 6, 1), QTime(9, 30, 0), Qt::UTC);
        });
        repository = std::make_shared<CreateCustomerRepositoryImpl>(client);
    }
    // Releases the chain from the top down and only then lets the base class tear down, so nothing
    // built on *db outlives the base's teardown.
    void TearDown() override {
        repository.reset();
        client.reset();
        gateway.reset();
        service.reset();
        shops.reset();
        orders.reset();
        CustomerDaoTest::TearDown();
    }

    // The +05:00 zone is what turns the clock's 09:30 UTC into the 14:30 expected in createdAt.
    test::MemorySettings settings{{{"companyId", "c1"}, {"timeZone", "+05:00"}}};
    std::shared_ptr<OrderDao> orders;
    std::shared_ptr<ShopDao> shops;
    std::shared_ptr<OutboundIntentService> service;
    std::shared_ptr<ServiceGateway> gateway;
    std::shared_ptr<CreateCustomerDbClient> client;
    std::shared_ptr<CreateCustomerRepositoryImpl> repository;
};

TEST_F(RegistrationTest, StoresTheCustomerQueuedAndRefusesADuplicatePhone) {
    auto existing = customer("old", "Old", {"+998 (90) 123-45-67"});
    auto deleted = customer("gone", "Gone", {"998907777777"});
    // Marks the second customer as deleted, so its phone number is free again and the first
    // registration below may use it.
    deleted.deletedAt = 5;
    runTask(dao->addBulk({existing, deleted}));

    EXPECT_EQ(runTask(repository->createCustomer("1990-03-05", "new-1", "Ali", "female", "Valiyev", "", "+998907777777", "s1")), "new-1");
    const auto stored = runTask(dao->find("new-1"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->createdOffline) << "every registration here is queued, online or not";
    // Entered as "female" and stored in capitals.
    EXPECT_EQ(stored->gender, "FEMALE");
    EXPECT_EQ(stored->dateOfBirth, "1990-03-05");
    EXPECT_EQ(stored->createdAt, "2025-06-01 14:30:00") << "the company's wall clock";
    EXPECT_EQ(stored->companyId, "c1");
    // The queue entry is keyed by the customer's id, so one registration leaves exactly one row.
    EXPECT_EQ(one("SELECT count(*) FROM outbound_operations WHERE deduplication_key = 'customer:create:new-1'"), "1");

    try {
        // Has the same digits as the existing "+998 (90) 123-45-67", so punctuation and the plus
        // sign must not hide a duplicate.
        runTask(repository->createCustomer("", "new-2", "Bob", "", "", "", "998901234567", "s1"));
        FAIL() << "a duplicate phone is refused";
    } catch (const LocalDuplicateCustomerException& e) {
        // The exception carries the id of the customer who already has the number.
        EXPECT_EQ(e.existingId, "old");
    }
    // A refusal must leave neither a customer row nor a queue entry; one without the other would
    // put the store and the queue out of step.
    EXPECT_FALSE(runTask(dao->find("new-2")).has_value());
    EXPECT_EQ(one("SELECT count(*) FROM outbound_operations WHERE deduplication_key = 'customer:create:new-2'"), "0");

    gateway->failNext = true;
    // The gateway throws a plain runtime_error, and callers of the repository see it as a
    // DbException.
    EXPECT_THROW(runTask(repository->createCustomer("", "new-3", "Cem", "", "", "", "998905550000", "s1")), net::DbException);
}

TEST_F(RegistrationTest, TheControllerKeepsItsIdAcrossARetry) {
    CreateCustomerBloc bloc(repository);
    // Read before the first attempt, so it can be compared after the retry. Keeping one id also
    // keeps the queue key the same across attempts.
    const QString id = bloc.customerId();
    gateway->failNext = true;
    const CreateEvent event{"Ali", "", "", "", "male", "+998901112233", "s1"};
    bloc.add(event);
    ASSERT_TRUE(waitUntil([&] { return bloc.state().createStatus == SubmissionStatus::failure; }));
    EXPECT_FALSE(bloc.state().errorMessage.value_or("").contains("disk full")) << "the cause goes to the log only";
    // Takes the status back to initial before the same event is sent again.
    bloc.add(ChangeStatusEvent{SubmissionStatus::initial, {}});
    bloc.add(event);
    ASSERT_TRUE(waitUntil([&] { return bloc.state().createStatus == SubmissionStatus::success; }));
    EXPECT_EQ(bloc.customerId(), id);
    EXPECT_TRUE(runTask(dao->find(id)).has_value());

    CreateCustomerBloc second(repository);
    // The number just registered, typed with spaces. Unlike the failure above, a duplicate has its
    // own translated message for the user.
    second.add(CreateEvent{"Bob", "", "", "", "", "+998 90 111 22 33", "s1"});
    ASSERT_TRUE(waitUntil([&] { return second.state().createStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(second.state().errorMessage, tovix::tr("CUSTOMER_WITH_PHONE_EXISTS"));
}

TEST(CreateCustomerBirthDate, ZeroPaddedOrRefused) {
    // There are three outcomes: a zero-padded date, an empty text when a part is missing, and
    // nullopt for a date that cannot exist. 29 February is refused for 1990 and accepted for the
    // leap year 1992, and the two-digit year 90 is refused.
    const std::tuple<const char*, const char*, const char*, std::optional<QString>> cases[] = {
        {"1990", "3", "5", QString("1990-03-05")},
        {"", "3", "5", QString()},
        {"1990", "4", "31", std::nullopt},
        {"1990", "2", "29", std::nullopt},
        {"1992", "2", "29", QString("1992-02-29")},
        {"90", "1", "1", std::nullopt},
    };
    for (const auto& [y, m, d, expected] : cases) EXPECT_EQ(CreateCustomerPage::birthDateOf(y, m, d), expected) << y << "-" << m << "-" << d;
}

TEST_F(RegistrationTest, ThePageAsksForNameAndPhoneAndClampsTheBirthDate) {
    // The third argument is only blanks and must not count as a name: the click below still raises
    // the first name error.
    CreateCustomerPage page(repository, "s1", QString("  "), "UZ");
    page.resize(768, 700);
    page.show();
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    EXPECT_TRUE(page.firstNameError());
    EXPECT_TRUE(page.phoneError());

    QTest::keyClicks(page.dayField()->input(), "45");
    // Typing 45 leaves 31, the largest day of any month; whether the day fits the chosen month is
    // a matter for birthDateOf.
    EXPECT_EQ(page.dayField()->input()->text(), "31");

    page.firstNameField()->input()->clear();
    QTest::keyClicks(page.firstNameField()->input(), "Madina");
    // The error goes away as the field is filled, without another press of the button.
    EXPECT_FALSE(page.firstNameError());
    QTest::keyClicks(page.phoneField()->input(), "901234567");
    EXPECT_FALSE(page.phoneError());
    // The gender switch starts with nothing chosen and is reached by Tab after the year: Space
    // chooses the left cell, the arrows move along; a tap chooses too.
    AppSwitch* gender = page.genderSwitch();
    EXPECT_TRUE(gender->noSelection());
    page.yearField()->input()->setFocus();
    QTest::keyClick(page.yearField()->input(), Qt::Key_Tab);
    // Has to be fatal: the key presses that follow make sense only if Tab really led to the
    // switch.
    ASSERT_EQ(page.focusWidget(), gender);
    QTest::keyClick(gender, Qt::Key_Space);
    EXPECT_EQ(page.gender(), "male");
    EXPECT_FALSE(gender->noSelection());
    QTest::keyClick(gender, Qt::Key_Right);
    EXPECT_EQ(page.gender(), "female");
    QTest::mouseClick(gender, Qt::LeftButton, {}, gender->cellRect(1).center());
    EXPECT_EQ(page.gender(), "male");
    QTest::mouseClick(gender, Qt::LeftButton, {}, gender->cellRect(0).center());
    EXPECT_EQ(page.gender(), "female");
    QTest::keyClick(gender, Qt::Key_Tab);
    EXPECT_EQ(page.focusWidget(), page.phoneField()->input());
    // Empties the day again; month and year were not filled in, so the stored birth date is
    // expected to be empty.
    page.dayField()->input()->clear();
    // Enter in a field registers, as the button does.
    QTest::keyClick(page.phoneField()->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page.bloc()->state().createStatus == SubmissionStatus::success; }));
    const auto stored = runTask(dao->find(page.bloc()->customerId()));
    ASSERT_TRUE(stored.has_value());
    // Nine digits were typed; the +998 prefix comes from the page's country, UZ.
    EXPECT_EQ(stored->phoneNumbers, QList<QString>{"+998901234567"});
    EXPECT_EQ(stored->gender, "FEMALE");
    EXPECT_EQ(stored->dateOfBirth, "");
}

// The sheet opened as the customers page, the sale screen and the order page open it: a tap beside
// it would throw away what was typed, so it stays, and the keys stay in the field; Escape closes
// it, as the back button does.
TEST_F(RegistrationTest, ATapBesideTheFormKeepsWhatWasTyped) {
    QWidget window;
    window.resize(1390, 800);
    window.show();
    // The outer level tells whether the form has closed, the inner one whether it closed with a
    // customer.
    std::optional<std::optional<CustomerEntity>> closedWith;
    // The lambda captures nothing and gets all it needs as arguments. Arguments are copied into
    // the coroutine frame, whereas captures would die with the temporary closure at the end of
    // this statement, while the coroutine is still suspended.
    auto opening = [](QWidget* at, std::shared_ptr<CreateCustomerRepository> repo,
                      std::optional<std::optional<CustomerEntity>>* out) -> QCoro::Task<void> {
        *out = co_await CreateCustomerPage::open(at, std::move(repo), QStringLiteral("s1"), std::nullopt, QStringLiteral("UZ"));
    }(&window, repository, &closedWith);
    CreateCustomerPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Looked up anew on each poll, since the page appears only some time after open() was
        // called.
        page = window.findChild<CreateCustomerPage*>();
        return page && page->isVisible();
    }));
    // The form opens with the keys in its first field: typing goes there at once.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page->firstNameField()->input(); }));
    QTest::keyClicks(QApplication::focusWidget(), "Madina");
    ModalRoute* route = ModalRoute::of(page);
    ASSERT_NE(route, nullptr);
    // Lets the opening transition finish, with 100 ms to spare, so the click meets the route in
    // its settled state.
    test::pumpEvents(std::chrono::milliseconds(ModalRoute::kTransitionMs + 100));
    // 40 pixels from the left edge at half height is beside the form in this 1390-pixel window, so
    // the click lands on the barrier.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(40, route->height() / 2));
    // Waits as long as a transition takes, so a form that had begun to close would be gone before
    // the checks.
    test::pumpEvents(std::chrono::milliseconds(ModalRoute::kTransitionMs + 100));
    EXPECT_FALSE(closedWith.has_value()) << "the form is still open";
    // Has to be fatal, because the page pointer is used again straight after and would dangle if
    // the form had been destroyed.
    ASSERT_NE(window.findChild<CreateCustomerPage*>(), nullptr);
    EXPECT_EQ(page->firstNameField()->input()->text(), QStringLiteral("Madina"));
    EXPECT_EQ(window.focusWidget(), page->firstNameField()->input()) << "the keys stay in the field";

    // Escape closes it wherever the keys are, the barrier included.
    QTest::keyClick(route, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_FALSE(closedWith->has_value()) << "closed without a customer";
}

}  // namespace tovix::create_customer::registration_tests
