/*
 * Registers the server API clients in a session scope above a small root scope and checks how they
 * are built, which address they use and when they are replaced. SetUp starts a local HTTP server,
 * makes it the development host and registers the URL source and a named HTTP client in the root
 * scope; registerServerApiClients then fills the session scope. Looking up a client builds it from
 * those root entries, so the root scope lies beneath. The second test edits the shared Config
 * between lookups to reach another environment.
 */
#include "app/di/tovix_client_module.h"
#include "core/config/server_environment.h"
#include "core/di/container.h"
#include "core/network/api_urls.h"
#include "core/network/clients/api_dio_factory.h"
#include "tovix_client/applications/applications_api_client.h"
#include "tovix_client/bookmarks/bookmarks_api_client.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/cheques/cheques_api_client.h"
#include "tovix_client/company/company_api_client.h"
#include "tovix_client/customers/customers_api_client.h"
#include "tovix_client/debts/debts_api_client.h"
#include "tovix_client/files/files_api_client.h"
#include "tovix_client/gift_cards/gift_cards_api_client.h"
#include "tovix_client/logs/logs_api_client.h"
#include "tovix_client/loyalty/loyalty_api_client.h"
#include "tovix_client/orders/orders_api_client.h"
#include "tovix_client/price_tag/price_tag_api_client.h"
#include "tovix_client/product_import/product_import_api_client.h"
#include "tovix_client/products/products_api_client.h"
#include "tovix_client/shops/shops_api_client.h"
#include "tovix_client/system/system_api_client.h"
#include "tovix_client/tovix_pay/tovix_pay_api_client.h"
#include "tovix_client/users/users_api_client.h"

#include "coro_test.h"
#include "fake_http_server.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

using di::Container;
using test::runTask;

// Both fields stay writable through the fixture's pointer, so a test can change what the URL
// source is built from after the scopes are pushed.
struct Config : ServerConfig {
    ServerEnvironment env = ServerEnvironment::development;
    QString sub;
    ServerEnvironment environment() const override { return env; }
    QString subDomain() const override { return sub; }
};

// Stamps the requests of the session's client, so a test sees which client sent them.
struct SessionMark : net::HttpInterceptor {
    QCoro::Task<net::RequestOptions> onRequest(net::RequestOptions options) override {
        net::setHeader(options.headers, "X-Session-Client", "yes");
        co_return options;
    }
};

class ServerApiClientsTest : public ::testing::Test {
protected:
    // The order matters: the server is started before its base URL is read, and the development
    // host is set before hosts is copied for the factory.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        hosts.developmentApiUrl = server.baseUrl() + QStringLiteral("/api");
        // These locals let the lambdas capture by value instead of through this. The config copy
        // is a shared pointer, so later edits of the Config object reach the factory; hosts is a
        // real copy and stays as it is here.
        auto config = this->config;
        auto hosts = this->hosts;
        runTask(c.pushScope(QStringLiteral("root"), [config, hosts](Container& s) {
            s.lazy<net::ApiUrls>([config, hosts](Container&) { return std::make_shared<net::ApiUrls>(config, hosts); });
            s.lazy<net::HttpClient>(
                [](Container&) {
                    auto client = net::HttpClient::create();
                    client->addInterceptor(std::make_shared<SessionMark>());
                    return client;
                },
                {.name = QString::fromLatin1(net::client_names::sessionDio)});
        }));
        runTask(c.pushScope(QStringLiteral("session"), &registerServerApiClients));
    }
    // Scopes come off from the top, so the session's clients go before the root entries they were
    // built from.
    void TearDown() override {
        while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()));
    }

    template <class Client, class Impl>
    void expectBuilt() {
        // This must be the type's first lookup in the test, since the next line creates the client
        // and isCreated would then answer true.
        EXPECT_FALSE(c.isCreated<Client>()) << typeid(Client).name() << " is built at its first lookup";
        auto client = c.get<Client>();
        ASSERT_TRUE(client);
        EXPECT_EQ(client, c.get<Client>());
        // The address is read from the implementation, so the interface pointer is cast first; the
        // cast also proves which class was registered.
        auto impl = std::dynamic_pointer_cast<Impl>(client);
        ASSERT_TRUE(impl) << typeid(Impl).name();
        // For the gift card client the comparison is discarded at compile time, so its address is
        // not checked and the template does not require a baseUrl() of that class.
        if constexpr (!std::is_same_v<Impl, api::gift_cards::GiftCardsApiClientImpl>) {
            EXPECT_EQ(impl->baseUrl(), server.baseUrl() + QStringLiteral("/api"));
        }
    }

    test::FakeHttpServer server;
    std::shared_ptr<Config> config = std::make_shared<Config>();
    ServerHosts hosts = ServerHosts::build();
    // Declared last and so destroyed first, while the server and the config still exist.
    Container c;
};

TEST_F(ServerApiClientsTest, TheSessionScopeBuildsEachClientOnceOnTheSessionClient) {
    using namespace api;
    expectBuilt<applications::ApplicationsApiClient, applications::ApplicationsApiClientImpl>();
    expectBuilt<tovix_pay::TovixPayApiClient, tovix_pay::TovixPayApiClientImpl>();
    expectBuilt<bookmarks::BookmarksApiClient, bookmarks::BookmarksApiClientImpl>();
    expectBuilt<cashbox::CashboxApiClient, cashbox::CashboxApiClientImpl>();
    expectBuilt<cheques::ChequesApiClient, cheques::ChequesApiClientImpl>();
    expectBuilt<company::CompanyApiClient, company::CompanyApiClientImpl>();
    expectBuilt<customers::CustomersApiClient, customers::CustomersApiClientImpl>();
    expectBuilt<debts::DebtsApiClient, debts::DebtsApiClientImpl>();
    expectBuilt<files::FilesApiClient, files::FilesApiClientImpl>();
    expectBuilt<gift_cards::GiftCardsApiClient, gift_cards::GiftCardsApiClientImpl>();
    expectBuilt<logs::LogsApiClient, logs::LogsApiClientImpl>();
    expectBuilt<loyalty::LoyaltyApiClient, loyalty::LoyaltyApiClientImpl>();
    expectBuilt<orders::OrdersApiClient, orders::OrdersApiClientImpl>();
    expectBuilt<price_tag::PriceTagApiClient, price_tag::PriceTagApiClientImpl>();
    expectBuilt<product_import::ProductImportApiClient, product_import::ProductImportApiClientImpl>();
    expectBuilt<products::ProductsApiClient, products::ProductsApiClientImpl>();
    expectBuilt<shops::ShopsApiClient, shops::ShopsApiClientImpl>();
    expectBuilt<system::SystemApiClient, system::SystemApiClientImpl>();
    expectBuilt<users::UsersApiClient, users::UsersApiClientImpl>();

    // The path is the /api that ends the base URL followed by the client's own
    // /v1/system/current-utc-time.
    server.onJson(QStringLiteral("GET"), QStringLiteral("/api/v1/system/current-utc-time"), Json{{"current_utc_time", "2024-01-01 10:00:00"}});
    api::setComputeHook(api::backgroundWorkerHook());
    const auto time = runTask(c.get<system::SystemApiClient>()->getServerUtcTime());
    EXPECT_EQ(time.currentUtcTime, QStringLiteral("2024-01-01 10:00:00"));
    // SessionMark was added to the client registered under the sessionDio name, so this header
    // shows that the request went through that one.
    EXPECT_EQ(server.requests().last().header("X-Session-Client"), QByteArray("yes"));

    // Dropped with the session; the next session builds new ones.
    auto before = c.get<users::UsersApiClient>();
    runTask(c.dropScope(QStringLiteral("session")));
    runTask(c.pushScope(QStringLiteral("session"), &registerServerApiClients));
    // The old client is still owned by before, so a new one cannot be given the same address and
    // pass for it.
    EXPECT_NE(c.get<users::UsersApiClient>(), before);
}

// The sub domain is examined when a client is looked up, long after SetUp pushed both scopes. A
// value with a dot and a slash, as here, is no single label, so the lookup throws and yields no
// client.
TEST_F(ServerApiClientsTest, AStoredSubDomainThatIsNoSingleLabelBuildsNoClient) {
    config->env = ServerEnvironment::production;
    config->sub = QStringLiteral("evil.example/x");
    EXPECT_THROW(c.get<api::users::UsersApiClient>(), InvalidCompanyDomainException);
    // The failed lookup does not block a later one: with shop1 the same request succeeds, and the
    // address begins with that label.
    config->sub = QStringLiteral("shop1");
    auto users = std::dynamic_pointer_cast<api::users::UsersApiClientImpl>(c.get<api::users::UsersApiClient>());
    ASSERT_TRUE(users);
    EXPECT_TRUE(users->baseUrl().startsWith(QStringLiteral("https://shop1.")));
}

}  // namespace
}  // namespace tovix::app
