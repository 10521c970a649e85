// The parked-orders controller against a scripted store: both lists with their filters, the
// opened order's customer kept apart from the list filter (and made of the order's own copy
// when it cannot be read), refreshes of the page shown, and a failed deletion's message.

#include "coro_test.h"
#include "core/network/error/error_model.h"
#include "features/draft_postpone/presentation/blocs/draft_postpone_bloc.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tovix::draft_postpone::test {
namespace {

using tovix::test::waitUntil;

// Without a customer id the order has no customer at all, neither an id to look up nor a copy.
// With one, the copy gets a name and a phone but no id of its own, so a customer rebuilt from it
// has to take its id from the detail's customerId.
OrderEntity parkedOrder(const QString& id, const QString& customerId = {}) {
    OrderEntity o;
    o.id = id;
    o.orderNumber = QStringLiteral("N-") + id;
    o.futureTime = QStringLiteral("2024-06-01 10:00:00");
    o.parkStatus = kParkActive;
    OrderDetailEntity d;
    if (!customerId.isEmpty()) {
        d.customerId = customerId;
        OrderCustomerEntity copy;
        copy.firstName = QStringLiteral("Ali");
        copy.lastName = QStringLiteral("Valiev");
        copy.phoneNumbers = QList<QString>{QStringLiteral("998901112233")};
        d.customer = copy;
    }
    o.orderDetail = d;
    return o;
}

class ScriptedParkedRepository : public DraftPostponeRepository {
public:
    // Listening stores the handler and the page-id callback, so a test can push changes by hand
    // and ask which ids the controller counts as shown. Cancelling empties push again, and calling
    // it after that would throw std::bad_function_call.
    Stream<QList<OrderEntity>> watchOrders(std::function<QStringList()> pageIds) override {
        return Stream<QList<OrderEntity>>([this, pageIds](StreamHandlers<QList<OrderEntity>> h) {
            push = h.onValue;
            ids = pageIds;
            return Subscription([this] { push = nullptr; });
        });
    }
    // The query is recorded before the answer, and the answer ignores paging and filters: drafts
    // give d1, parked orders give p1 and p2. What a test learns about filters comes from queries,
    // not from the lists.
    QCoro::Task<OrdersResponseEntity> getOrders(DraftPostponeQuery query) override {
        queries.push_back(query);
        if (query.drafts) co_return OrdersResponseEntity{1, {parkedOrder(QStringLiteral("d1"))}};
        co_return OrdersResponseEntity{2, {parkedOrder(QStringLiteral("p1")), parkedOrder(QStringLiteral("p2"))}};
    }
    QCoro::Task<OrderEntity> getOrder(QString id) override { co_return parkedOrder(id, QStringLiteral("c1")); }
    // With no gate the lookup fails at once. The exception is kept in the task and rethrown where
    // the caller awaits it, so it reaches the controller as a failed lookup and not as a throw out
    // of the call.
    QCoro::Task<CustomerEntity> getCustomer(QString id) override {
        if (!customerGate) throw std::runtime_error("no customer " + id.toStdString());
        co_return co_await customerGate->wait();
    }
    QCoro::Task<void> deleteOrder(QString) override {
        if (failDelete) throw net::DbException(QStringLiteral("delete order error: database is locked"));
        co_return;
    }

    std::function<void(const QList<OrderEntity>&)> push;
    std::function<QStringList()> ids;
    QList<DraftPostponeQuery> queries;
    // Null makes getCustomer fail; a completer holds the lookup open until the test completes it.
    // It is read at the moment of the call, so it has to be set before the order is opened.
    std::shared_ptr<async::Completer<CustomerEntity>> customerGate;
    bool failDelete = false;
};

class DraftPostponeBlocTest : public ::testing::Test {
protected:
    // Declared before bloc because bloc's initialiser reads it; members are built in the order
    // they are declared.
    std::shared_ptr<ScriptedParkedRepository> repo = std::make_shared<ScriptedParkedRepository>();
    std::unique_ptr<DraftPostponeBloc> bloc = std::make_unique<DraftPostponeBloc>(repo, QStringLiteral("shop-1"));
    void TearDown() override { bloc->close(); }
    // An ASSERT here leaves the helper but not the calling test. When an earlier order is still
    // loaded the status may already be success, so a second opening has to be followed by a wait
    // on something that changes, such as the customer's status.
    void openOrder() {
        bloc->add(GetOrder{QStringLiteral("p1")});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrderStatus == SubmissionStatus::success; }));
    }
};

TEST_F(DraftPostponeBlocTest, ListsCarryTheirFiltersAndTheShopAndAPageShownIsRefreshedInPlace) {
    CustomerEntity filter;
    filter.id = QStringLiteral("c9");
    bloc->add(GetDrafts{1, 10, std::nullopt, std::nullopt, filter});
    bloc->add(GetPostpones{2, 10, std::nullopt, std::nullopt, filter, QList<Option>{Option{kParkActive, QStringLiteral("A"), std::nullopt}}});
    ASSERT_TRUE(waitUntil([&] {
        return bloc->state().getDraftsStatus == SubmissionStatus::success && bloc->state().getPostponesStatus == SubmissionStatus::success;
    }));
    ASSERT_EQ(repo->queries.size(), 2);
    // The drafts query carries no shop, while the parked query sent by the same controller is
    // bound to shop-1.
    EXPECT_FALSE(repo->queries[0].shopId.has_value());
    EXPECT_EQ(repo->queries[1].shopId, QStringLiteral("shop-1"));
    EXPECT_EQ(repo->queries[1].parkStatuses, QStringList{kParkActive});
    EXPECT_EQ(repo->queries[1].customerId, QStringLiteral("c9"));
    // The watcher is asked about the ids of the parked page now shown, p1 and p2, and not about
    // the draft d1.
    EXPECT_EQ(repo->ids(), (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));

    // Without statuses the ones in force stay; an empty list clears them.
    bloc->add(GetPostpones{1, 10, std::nullopt, std::nullopt, filter, std::nullopt});
    // The status may still be success from the load before, so the wait counts queries: the third
    // one belongs to this event.
    ASSERT_TRUE(waitUntil([&] { return repo->queries.size() == 3; }));
    EXPECT_EQ(repo->queries[2].parkStatuses, QStringList{kParkActive});

    // One pushed order is on the page and one is not. p2 must be replaced at its own index, and
    // "elsewhere" must not be added, so the size stays 2.
    auto changed = parkedOrder(QStringLiteral("p2"));
    changed.parkStatus = kParkExpired;
    repo->push({changed, parkedOrder(QStringLiteral("elsewhere"))});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().postpone(QStringLiteral("p2"))->parkStatus == kParkExpired; }));
    EXPECT_EQ(bloc->state().postpones.size(), 2);
    EXPECT_EQ(bloc->state().postpones[1].first, QStringLiteral("p2"));

    // The opened order names customer c1 and no gate is set, so the lookup throws. The filter's
    // customer is c9, which shows up any mix of the two.
    openOrder();
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getCustomerStatus == SubmissionStatus::failure; }));
    EXPECT_EQ(bloc->state().customer, filter) << "the opened order's customer does not replace the list filter";
}

TEST_F(DraftPostponeBlocTest, TheTakeOverWaitsForTheCustomerAndFallsBackToTheOrdersOwnCopy) {
    repo->customerGate = std::make_shared<async::Completer<CustomerEntity>>();
    openOrder();
    // The order is already loaded while its customer is still being read, and orderCustomer stays
    // empty meanwhile: the copy inside the order is not offered before the lookup has ended.
    EXPECT_EQ(bloc->state().getCustomerStatus, SubmissionStatus::inProgress);
    EXPECT_FALSE(bloc->state().orderCustomer);
    CustomerEntity stored;
    stored.id = QStringLiteral("c1");
    stored.firstName = QStringLiteral("Stored");
    repo->customerGate->complete(stored);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getCustomerStatus == SubmissionStatus::success; }));
    EXPECT_EQ(bloc->state().orderCustomer, stored);

    // Dropping the gate makes the next lookup fail. The status was success before, so the failure
    // waited for below can come from this second opening alone.
    repo->customerGate.reset();
    openOrder();
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getCustomerStatus == SubmissionStatus::failure; }));
    ASSERT_TRUE(bloc->state().orderCustomer);
    // The copy has no id, so c1 comes from the order's detail. The name must be the copy's "Ali"
    // and not "Stored", which the first opening left in the state.
    EXPECT_EQ(bloc->state().orderCustomer->id, QStringLiteral("c1"));
    EXPECT_EQ(bloc->state().orderCustomer->firstName, QStringLiteral("Ali"));
    EXPECT_EQ(bloc->state().orderCustomer->lastName, QStringLiteral("Valiev"));
}

TEST_F(DraftPostponeBlocTest, AFailedDeletionCarriesItsMessageAndCanBeTriedAgain) {
    repo->failDelete = true;
    bloc->add(DeleteOrder{QStringLiteral("p1")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().deleteOrderStatus == SubmissionStatus::failure; }));
    EXPECT_FALSE(bloc->state().errorMessage.isEmpty());
    bloc->add(ChangeStatus{});
    // deleteOrder reads the flag when it is called, so it is cleared before the second deletion is
    // added.
    repo->failDelete = false;
    bloc->add(DeleteOrder{QStringLiteral("p1")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().deleteOrderStatus == SubmissionStatus::success; }));
}

}  // namespace
}  // namespace tovix::draft_postpone::test
