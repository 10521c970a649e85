/*
 * Gives each test its own server, database and repositories, so that one test's orders, invoices
 * and settings never reach the next. SetUp builds from the bottom up: the server first, since the
 * API clients need its base URL and token, then the stores, then the repositories that combine
 * them. The helpers work on both sides of a payment: some write or read the till's own tables
 * through the DAOs, others reach straight into the server's store to change what it will answer.
 * Every repository or DAO call goes through runTask, which finishes the coroutine before the test
 * goes on.
 */
#pragma once

// The payment service against the demo server in this process: a main database on a temporary
// file with the order and pending-payment stores, the API clients signed in as the demo
// administrator, and the repositories over them.

#include "features/sync_engine/demo_server_client.h"
#include "features/sync_engine/outbound_fixture.h"

#include "coro_test.h"
#include "core/database_sqlite/daos/tovix_pay_pending_payment_dao.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "features/tovix_pay/data/tovix_pay_repositories.h"
#include "tovix_client/orders/orders_api_client.h"
#include "tovix_client/tovix_pay/tovix_pay_api_client.h"

#include <gtest/gtest.h>

#include <map>

namespace tovix::test {

class TovixPayDemoTest : public OutboundDbTest {
protected:
    void SetUp() override {
        // The base class goes first because the DAOs below are built on its database.
        OutboundDbTest::SetUp();
        server = startDemoServer();
        payApi = std::make_shared<api::tovix_pay::TovixPayApiClientImpl>(demoHttpClient(demoAccessToken(*server)), server->baseUrl() + "/api",
                                                                         api::apiParseErrorLogger());
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{{"deviceID", "desk-7"}});
        kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        settings = runTask(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        orderStore = std::make_shared<OrderDao>(*db);
        pending = std::make_shared<TovixPayPendingPaymentDao>(*db);
        ordersApi = std::make_shared<api::orders::OrdersApiClientImpl>(demoHttpClient(demoAccessToken(*server)), server->baseUrl() + "/api",
                                                                       api::apiParseErrorLogger());
        repository = std::make_shared<tovix_pay::TovixPayRepositoryImpl>(orderStore, payApi, pending, settings, ordersApi);
        onboarding = std::make_shared<tovix_pay::TovixPayOnboardingRepositoryImpl>(payApi);
    }
    // The repository was handed the DAOs, so it is released before them, and they go before the
    // base class takes down the database they were built on.
    void TearDown() override {
        repository.reset();
        ordersApi.reset();
        onboarding.reset();
        orderStore.reset();
        pending.reset();
        OutboundDbTest::TearDown();
        server.reset();
    }

    // The index is not checked, so it must be below the number of shops the demo server holds.
    QString shopId(int i) const { return QString::fromStdString(server->store().shops[i]["id"].get<std::string>()); }
    // An unpaid local order, as the sale page leaves it before the payment.
    void unpaidOrder(const QString& id) {
        auto o = order(id);
        o.isPaid = false;
        runTask(orderStore->put(o));
    }
    void paidOrder(const QString& id) { runTask(orderStore->put(order(id))); }
    bool hasOrder(const QString& id) { return runTask(orderStore->get(id)).has_value(); }
    // Gives one text per row, "orderId=invoiceId", or "orderId=-" while no invoice is attached, in
    // the order readAll returns them.
    QStringList pendingRows() {
        QStringList out;
        for (const auto& r : runTask(pending->readAll())) out << r.orderId + QLatin1Char('=') + r.invoiceId.value_or(QStringLiteral("-"));
        return out;
    }
    // Creates the invoice on the server only; a test that needs it on the pending row calls
    // attachInvoice itself.
    QString newInvoice(const QString& orderId, double amount = 15000) {
        return runTask(repository->createInvoice(amount, orderId, shopId(0), false)).uuid;
    }
    // Points into the server's own list, so a write through it changes later answers. Use it at
    // once, as adding invoices may move the entries.
    Json* invoiceOnServer(const QString& id) {
        for (auto& i : server->store().invoices) {
            if (i.value("uuid", std::string()) == id.toStdString()) return &i;
        }
        return nullptr;
    }
    // The invoice must exist on the server, because the pointer is dereferenced unchecked. The
    // text is stored as given, which lets tests try unusual spellings.
    void setServerStatus(const QString& id, const char* status) { (*invoiceOnServer(id))["status"] = status; }

    std::unique_ptr<demo::DemoServer> server;
    std::shared_ptr<api::tovix_pay::TovixPayApiClient> payApi;
    std::shared_ptr<api::orders::OrdersApiClient> ordersApi;
    std::shared_ptr<KeyValueStore> kv;
    std::shared_ptr<LocalStorage> settings;
    std::shared_ptr<OrderDao> orderStore;
    std::shared_ptr<TovixPayPendingPaymentDao> pending;
    std::shared_ptr<tovix_pay::TovixPayRepositoryImpl> repository;
    std::shared_ptr<tovix_pay::TovixPayOnboardingRepositoryImpl> onboarding;
};

}  // namespace tovix::test
