/*
 * Gives the API client tests their common ground: a running server, clients that talk to it, and
 * helpers to describe and read back a request. SetUp starts the server first and builds the rest
 * from its address, so a test can call a client at once. A test sets answer to choose the
 * response, runs a call, and then looks at the requests the server recorded. RequestCase holds an
 * expected request as data, and targetOf brings a recorded one into the same encoded form.
 */
#pragma once

// A fake server on 127.0.0.1 and every API client built on one API HTTP client whose base
// address is the server's "/api/".

#include "coro_test.h"
#include "fake_http_server.h"
#include "core/network/net_fixtures.h"

#include "tovix_client/applications/applications_api_client.h"
#include "tovix_client/auth/auth_api_client.h"
#include "tovix_client/bookmarks/bookmarks_api_client.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/cheques/cheques_api_client.h"
#include "tovix_client/company/company_api_client.h"
#include "tovix_client/customers/customers_api_client.h"
#include "tovix_client/debts/debts_api_client.h"
#include "tovix_client/files/files_api_client.h"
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

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tovix::test {

// Holds the concrete client classes, all built from the same HTTP client, base address and parse
// error logger. A new client needs both a member and a line in the constructor; with the member
// alone its pointer stays null and the first call through it crashes.
struct ApiClients {
    std::unique_ptr<api::auth::AuthApiClientImpl> auth;
    std::unique_ptr<api::users::UsersApiClientImpl> users;
    std::unique_ptr<api::shops::ShopsApiClientImpl> shops;
    std::unique_ptr<api::system::SystemApiClientImpl> system;
    std::unique_ptr<api::files::FilesApiClientImpl> files;
    std::unique_ptr<api::logs::LogsApiClientImpl> logs;
    std::unique_ptr<api::cashbox::CashboxApiClientImpl> cashbox;
    std::unique_ptr<api::company::CompanyApiClientImpl> company;
    std::unique_ptr<api::cheques::ChequesApiClientImpl> cheques;
    std::unique_ptr<api::loyalty::LoyaltyApiClientImpl> loyalty;
    std::unique_ptr<api::customers::CustomersApiClientImpl> customers;
    std::unique_ptr<api::debts::DebtsApiClientImpl> debts;
    std::unique_ptr<api::product_import::ProductImportApiClientImpl> productImport;
    std::unique_ptr<api::applications::ApplicationsApiClientImpl> applications;
    std::unique_ptr<api::tovix_pay::TovixPayApiClientImpl> tovixPay;
    std::unique_ptr<api::bookmarks::BookmarksApiClientImpl> bookmarks;
    std::unique_ptr<api::price_tag::PriceTagApiClientImpl> priceTag;
    std::unique_ptr<api::orders::OrdersApiClientImpl> orders;
    std::unique_ptr<api::products::ProductsApiClientImpl> products;

    ApiClients(const std::shared_ptr<net::HttpClient>& http, const QString& base) {
        auto logger = api::apiParseErrorLogger();
        auth = std::make_unique<api::auth::AuthApiClientImpl>(http, base, logger);
        users = std::make_unique<api::users::UsersApiClientImpl>(http, base, logger);
        shops = std::make_unique<api::shops::ShopsApiClientImpl>(http, base, logger);
        system = std::make_unique<api::system::SystemApiClientImpl>(http, base, logger);
        files = std::make_unique<api::files::FilesApiClientImpl>(http, base, logger);
        logs = std::make_unique<api::logs::LogsApiClientImpl>(http, base, logger);
        cashbox = std::make_unique<api::cashbox::CashboxApiClientImpl>(http, base, logger);
        company = std::make_unique<api::company::CompanyApiClientImpl>(http, base, logger);
        cheques = std::make_unique<api::cheques::ChequesApiClientImpl>(http, base, logger);
        loyalty = std::make_unique<api::loyalty::LoyaltyApiClientImpl>(http, base, logger);
        customers = std::make_unique<api::customers::CustomersApiClientImpl>(http, base, logger);
        debts = std::make_unique<api::debts::DebtsApiClientImpl>(http, base, logger);
        productImport = std::make_unique<api::product_import::ProductImportApiClientImpl>(http, base, logger);
        applications = std::make_unique<api::applications::ApplicationsApiClientImpl>(http, base, logger);
        tovixPay = std::make_unique<api::tovix_pay::TovixPayApiClientImpl>(http, base, logger);
        bookmarks = std::make_unique<api::bookmarks::BookmarksApiClientImpl>(http, base, logger);
        priceTag = std::make_unique<api::price_tag::PriceTagApiClientImpl>(http, base, logger);
        orders = std::make_unique<api::orders::OrdersApiClientImpl>(http, base, logger);
        products = std::make_unique<api::products::ProductsApiClientImpl>(http, base, logger);
    }
};

class ApiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first, since the hosts and the base address below are read from the running
        // server. If it fails, the assertion leaves SetUp and clients stays null.
        ASSERT_TRUE(server.start());
        fx = std::make_unique<NetFixture>(hostsFor(server.baseUrl()));
        http = fx->factory->createApi();
        base = server.baseUrl() + QStringLiteral("/api/");
        clients = std::make_unique<ApiClients>(http, base);
        api::setComputeHook(api::backgroundWorkerHook());
        // Reads answer when a request arrives, not now, so a test may replace it at any time
        // before its call.
        server.setFallback([this](const RecordedRequest&) { return answer; });
    }

    // Runs the call; its failure is returned, not thrown.
    template <class T>
    std::exception_ptr failureOf(QCoro::Task<T> task) {
        // runTask drives the coroutine to its end and rethrows what it threw. A null result means
        // success; a value the task produced is dropped, so tests that need it call runTask
        // themselves.
        try {
            runTask(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    // The order matters at teardown: members are destroyed last to first, so the clients go before
    // the HTTP client, the factory and the server they depend on.
    FakeHttpServer server;
    std::unique_ptr<NetFixture> fx;
    std::shared_ptr<net::HttpClient> http;
    QString base;
    std::unique_ptr<ApiClients> clients;
    FakeResponse answer = FakeResponse::json(Json::object());
};

// One operation of a request table: what it sends, checked against the server's record.
struct RequestCase {
    const char* name;
    // Takes the clients as a parameter because the tables are built without a fixture. The
    // returned task works on that reference, so the clients must outlive it.
    std::function<QCoro::Task<void>(ApiClients&)> call;
    const char* method;
    const char* target;  // encoded, below the base address
    const char* body;    // exact text; nullptr: no body
};

// The request's path and query as sent, still encoded.
inline QByteArray targetOf(const RecordedRequest& r) {
    // Starts from the undecoded path, because decoding would turn %2F into a slash and an id such
    // as "u 1/2" would look like two segments. The question mark is added only when there are
    // parameters.
    QByteArray target = r.encodedPath;
    if (!r.query.isEmpty()) target += '?' + r.query.query(QUrl::FullyEncoded).toUtf8();
    return target;
}

}  // namespace tovix::test
