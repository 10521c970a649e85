/*
 * Starts a demo server for each test and gives the test several ways to talk to it. The public
 * client serves sign-in, the session client adds the stored tokens and is created at its first
 * use, and a separate plain Qt client reaches the inspection interface. Signing in fills the
 * credentials that the session client is built on. Further helpers build upload requests from the
 * server's own seeded data and turn a failed task into a number that a test can compare.
 */
#pragma once

// The demo server in the test's own process on a free port, with the landed API clients built on
// an API HTTP client whose development address points at it.

#include "packages/tovix_client/api_fixture.h"

#include "core/network/interceptors/auth_interceptor.h"
#include "server/demo_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace tovix::test {

class DemoServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        demo::ServerOptions options;
        options.seed.products = 300;
        // Called after the default of 300 products is set and before the server is built, so an
        // override can change any option, the product count included.
        adjust(options);
        server = std::make_unique<demo::DemoServer>(options);
        // The server must be running before its address is used: the port is a free one, and the
        // clients below are built on it.
        ASSERT_TRUE(server->start());
        fx = std::make_unique<NetFixture>(hostsFor(server->baseUrl(), QStringLiteral("ws://127.0.0.1:%1").arg(server->port())));
        publicHttp = fx->factory->createApi();
        base = server->baseUrl() + QStringLiteral("/api/");
        api::setComputeHook(api::backgroundWorkerHook());
    }
    virtual void adjust(demo::ServerOptions&) {}

    // Signs in through the landed client and keeps the tokens in the fixture's credentials.
    api::auth::LoginResponse signIn(const QString& phone, const QString& password) {
        api::auth::AuthApiClientImpl auth(publicHttp, base, api::apiParseErrorLogger());
        api::auth::LoginRequest request;
        request.companyId = server->store().companyId;
        request.phone = phone;
        request.password = password;
        request.deviceGuid = QStringLiteral("0b7e1f8a-1111-4222-8333-944455556666");
        request.deviceName = QStringLiteral("DESK-1");
        auto response = runTask(auth.signIn(request));
        // The credentials change only when the answer carries a token, so a refused sign-in leaves
        // the earlier ones in place. A token missing one of its parts stores an empty text for
        // that part.
        if (response.data && response.data->token) {
            fx->credentials->access = response.data->token->accessToken.value_or(QString());
            fx->credentials->refresh = response.data->token->refreshToken.value_or(QString());
        }
        return response;
    }
    void signInAsAdmin() { signIn(QStringLiteral("998901112233"), QStringLiteral("demo1234")); }

    // The session's client: bearer token, 401 refresh and one retry.
    net::SessionClient& session() {
        // Built once and then reused, so all calls of a test share one session. Each report of an
        // expired session is recorded in expiredGenerations, which a test can inspect afterwards.
        if (!session_.client) {
            session_ = net::createSessionClient(fx->factory, fx->credentials, 1, [this](int g) -> QCoro::Task<void> {
                expiredGenerations.push_back(g);
                co_return;
            });
            clients = std::make_unique<ApiClients>(session_.client, base);
        }
        return session_;
    }
    ApiClients& api() {
        // Called for its side effect: the API clients are created together with the session, so
        // without this line the pointer could still be null.
        session();
        return *clients;
    }

    // A request on the session client to a path below "/api/", with a JSON body when given.
    QCoro::Task<net::HttpResponse> sendApi(QString method, QString path, Json body = nullptr) {
        net::RequestOptions r;
        r.method = method;
        r.url = QUrl(base + path);
        // Only a JSON null means no body. An empty object is not null and is sent as a body with
        // its content type.
        if (!body.is_null()) {
            r.body = QByteArray::fromStdString(body.dump());
            r.headers.push_back({"Content-Type", "application/json"});
        }
        return session().client->send(r);
    }

    // A plain request to the inspection interface.
    Json demoCall(const QByteArray& verb, const QString& path, const Json& body = nullptr) {
        // The path is appended to the server's root, not to "/api/", and the request carries no
        // token, so it works without a sign-in.
        QNetworkRequest request(QUrl(server->baseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.sendCustomRequest(request, verb, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
        // Waits at most ten seconds for the reply to finish before it is read.
        waitUntil([reply] { return reply->isFinished(); }, std::chrono::seconds(10));
        const QByteArray bytes = reply->readAll();
        reply->deleteLater();
        // Parsing is told not to throw: an empty or non-JSON answer comes back as null. The HTTP
        // status is not looked at, so a caller judges by the content.
        Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
        return j.is_discarded() ? Json(nullptr) : j;
    }
    Json state() { return demoCall("GET", QStringLiteral("/demo/state")); }

    // An upload of one customer made offline with one phone number.
    static api::customers::CreateOfflineCustomersRequest offlineCustomer(const QString& id, const QString& firstName, const QString& phone) {
        api::customers::CreateCustomerRequest customer;
        customer.id = id;
        customer.firstName = firstName;
        customer.phoneNumbers = QList<QString>{phone};
        api::customers::CreateOfflineCustomersRequest batch;
        batch.customers = {customer};
        return batch;
    }

    // One order of one line of the fourth product, with the given line discount.
    api::orders::OfflineOrderRequest uploadableOrder(const QString& id, double discountPercent) {
        // Index 3 is the fourth product, so an override of adjust() that seeds fewer than four
        // products cannot be combined with this helper.
        const Json& p = server->store().products[3];
        const Json& box = server->store().cashBoxes.first();
        const double price = p["retail_price"].get<double>();
        api::orders::OfflineOrderItemDto item;
        // Derived from the order id, so orders with different ids also get different line ids.
        item.id = id + QStringLiteral("-1");
        item.productId = QString::fromStdString(p["id"].get<std::string>());
        item.name = QString::fromStdString(p["name"].get<std::string>());
        item.price = price;
        item.measurementValue = 1.0;
        item.discountUnit = QStringLiteral("PERCENTAGE");
        item.discountValue = discountPercent;
        item.discountPercent = discountPercent;
        // A price of 200 with a discount of 10 gives 200 * 90 / 100 = 180. The payment and the
        // order total below take this same value, so the order is paid in full.
        item.totalPrice = price * (100 - discountPercent) / 100;
        api::orders::OfflineOrderPaymentDto pay;
        pay.companyPaymentTypeId = QString::fromStdString(server->store().paymentTypes.first()["id"].get<std::string>());
        pay.paidAmount = *item.totalPrice;
        api::orders::OfflineOrderDto order;
        order.orderId = id;
        order.orderNumber = QStringLiteral("D1-1");
        order.orderType = QStringLiteral("sale");
        order.createdAt = QStringLiteral("2024-05-02 10:00:00");
        order.soldAt = order.createdAt;
        order.cashboxId = QString::fromStdString(box["id"].get<std::string>());
        // The shop comes from the chosen cash box, so the two always belong together.
        order.shopId = QString::fromStdString(box["shop_id"].get<std::string>());
        order.userId = server->store().users.first().id;
        order.orderItems = QList<api::orders::OfflineOrderItemDto>{item};
        order.orderPayments = QList<api::orders::OfflineOrderPaymentDto>{pay};
        order.totalPrice = item.totalPrice;
        api::orders::OfflineOrderRequest request;
        request.orders.push_back(order);
        request.macAddress = QStringLiteral("1");
        return request;
    }


    // Returns the exception instead of letting it end the test, or nullptr when the task
    // succeeded. The result is meant for statusOf().
    template <class T>
    std::exception_ptr failureOf(QCoro::Task<T> task) {
        try {
            runTask(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    // Gives 0 for no failure, the HTTP status when the server answered with an error, -1 for an
    // HTTP error without a response, and -2 for any other exception. The stored exception has to
    // be thrown again because its type can be examined only in a catch.
    static int statusOf(std::exception_ptr e) {
        try {
            if (e) std::rethrow_exception(e);
        } catch (const net::HttpError& error) {
            return error.response ? error.response->statusCode : -1;
        } catch (...) {
            return -2;
        }
        return 0;
    }

    // Members are destroyed in reverse order, so the server, declared first, goes last, after the
    // clients that talk to it.
    std::unique_ptr<demo::DemoServer> server;
    std::unique_ptr<NetFixture> fx;
    std::shared_ptr<net::HttpClient> publicHttp;
    QString base;
    net::SessionClient session_;
    std::unique_ptr<ApiClients> clients;
    QList<int> expiredGenerations;
    QNetworkAccessManager nam;
};

}  // namespace tovix::test
