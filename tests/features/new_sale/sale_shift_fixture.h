/*
 * Builds the shift repository with its DAOs and API client around a fake HTTP server, so a test
 * can script the replies and then look at the bloc's state, the settings and the stored user.
 * SetUp prepares everything but the bloc; a test calls makeBloc() itself, once it has chosen the
 * shift source and the join timeout. A join takes two steps: the HTTP reply hands out a
 * correlation id, then a message with that id is awaited on the socket, and joinWaiting() tells a
 * test when that point is reached.
 */
#pragma once

// The sale controller's cash-box shift over a database file, the cash-box API talking to a fake
// server on 127.0.0.1 and a websocket stand-in that confirms or refuses joins and changes.

#include "sale_bloc_fakes.h"

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/network/net_fixtures.h"
#include "fake_http_server.h"
#include "features/confirmation_fakes.h"
#include "features/main_page/main_repository.h"
#include "features/new_sale/data/cashbox_shift_repository.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "features/sale/sale_store_fixture.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/shared/isolate_compute.h"

namespace tovix::sale::test {

class SaleShiftTest : public SaleStoreTest {
protected:
    void SetUp() override {
        // Must come first: the DAOs and the repository below are built on the db and storage of
        // the base fixture.
        SaleStoreTest::SetUp();
        // The base URL used from here on belongs to the running server, so it has to be started
        // before the API client is made.
        ASSERT_TRUE(server.start());
        api::setComputeHook(api::backgroundWorkerHook());
        net = std::make_unique<tovix::test::NetFixture>(tovix::test::hostsFor(server.baseUrl()));
        auto cashbox = std::make_shared<api::cashbox::CashboxApiClientImpl>(net->factory->createApi(), server.baseUrl() + QStringLiteral("/api/"),
                                                                            api::apiParseErrorLogger());
        main_page::MainDbClient::Daos daos;
        daos.users = std::make_shared<UserDao>(*db);
        daos.shops = std::make_shared<ShopDao>(*db);
        cashboxes = std::make_shared<CashboxDao>(*db);
        new_sale::CashboxShiftRepositoryImpl::Deps deps;
        deps.openCashbox = std::make_shared<open_cashbox::OpenCashboxRepositoryImpl>(cashbox, nullptr, cashboxes, QString());
        deps.cashbox = cashbox;
        deps.mainDb = std::make_shared<main_page::MainDbClient>(daos, storage);
        deps.cashboxes = cashboxes;
        repository = std::make_shared<new_sale::CashboxShiftRepositoryImpl>(deps);
        // The bloc is later given this same object, so a test can still change the user, shop or
        // cash box before makeBloc().
        reference->self.id = kCashier;
        reference->self.currentShopId = kShop;
        reference->self.currentCashboxId = QStringLiteral("cb1");
    }
    void TearDown() override {
        // The bloc goes first, as it uses the repository and holds a bare pointer to the socket.
        // The base comes last because the DAOs refer to its database.
        bloc.reset();
        repository.reset();
        net.reset();
        SaleStoreTest::TearDown();
    }

    void makeBloc(std::chrono::milliseconds joinTimeout = std::chrono::milliseconds(20000)) {
        SaleBlocDeps deps;
        deps.sales = std::make_shared<FakeSaleRepository>();
        // deps.sales has the interface type, so it is cast back to let the lookup work on the very
        // same fake.
        deps.lookup = std::make_shared<FakeLookup>(std::static_pointer_cast<FakeSaleRepository>(deps.sales));
        deps.reference = reference;
        deps.discountLimits = std::make_shared<FakeDiscountLimits>();
        deps.storage = storage;
        deps.financesEnabled = true;
        // The explicit conversion gives both branches of the ?: one common type.
        deps.shift = shiftOverride ? shiftOverride : std::shared_ptr<SaleShiftRepository>(repository);
        deps.socket = &socket;
        deps.joinConfirmationTimeout = joinTimeout;
        bloc = std::make_unique<SaleBloc>(std::move(deps));
        // Returns only after the user has loaded, so tests start from a settled state.
        bloc->add(GetUserSelfEvent{false});
        ASSERT_TRUE(tovix::test::waitUntil([&] { return bloc->state().getUserSelfStatus == SubmissionStatus::success; }));
    }

    void answerStatus(const char* action, std::optional<std::string> historyId) {
        Json history = Json::object();
        // Without a history id the key is left out of the JSON altogether; it isn't sent as null.
        if (historyId) history["id"] = *historyId;
        history["action_type"] = action;
        server.onJson(QStringLiteral("GET"), QStringLiteral("/api/v1/cashbox-current-status"), {{"balances", Json::array()}, {"history", history}});
    }
    void answerJoin(const char* correlationId) {
        server.onJson(QStringLiteral("POST"), QStringLiteral("/api/v1/cashbox-history-device"), {{"message", correlationId}});
    }
    std::optional<QString> setting(const char* key) const { return storage->store().get(QString::fromLatin1(key)); }
    std::optional<QString> storedCashbox() {
        // Reads the user row through a DAO of its own, so it shows what was saved and not what the
        // bloc remembers. A missing user and a user without a cash box both give nullopt.
        UserDao users(*db);
        const auto user = tovix::test::runTask(users.find(kCashier));
        return user ? user->currentCashboxId : std::nullopt;
    }
    const SaleState& state() const { return bloc->state(); }
    // Waits until the join has registered its correlation id and listens for it.
    bool joinWaiting(const QString& id) {
        // An id not yet registered gives an empty string, so the wait simply goes on. Call this
        // before sending the confirmation, or nobody may be listening for it yet.
        return tovix::test::waitUntil([&] { return bloc->pendingSocketRequests().value(id) == QStringLiteral("joinHistory"); });
    }

    tovix::test::FakeHttpServer server;
    std::unique_ptr<tovix::test::NetFixture> net;
    // Declared before bloc and so destroyed after it, which keeps the bloc's pointer to it valid.
    tovix::test::FakeConfirmationSource socket;
    std::shared_ptr<FakeReference> reference = std::make_shared<FakeReference>();
    std::shared_ptr<CashboxDao> cashboxes;
    std::shared_ptr<new_sale::CashboxShiftRepositoryImpl> repository;
    std::shared_ptr<SaleShiftRepository> shiftOverride;  // set before makeBloc to stand in for the server
    std::unique_ptr<SaleBloc> bloc;
};

}  // namespace tovix::sale::test
