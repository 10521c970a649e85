/*
 * Builds an order repository over a database client whose DAOs share one database, and gives tests
 * the means to seed rows and read them back. The direct writers store rows through the DAOs alone,
 * while sell goes through the intent service, so the order arrives together with its create
 * operation. Rewriting that operation's status then stands in for what the queue or the server
 * would have made of it. Calls meant for the legacy debt store end up in two string lists that
 * tests compare. The database and the intent factory come from the base class, so its setup has to
 * run first and its teardown last.
 */
#pragma once

// The order page's store on a fresh database file, with the real order intents writing the
// outbound queue in the same transactions, a fixed clock and counted ids.

#include "../sync_engine/outbound_fixture.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/session.h"
#include "features/order_single/data/order_db_client.h"
#include "features/order_single/data/order_repository_impl.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"

namespace tovix::order_single::test {

using tovix::test::runTask;
namespace Keys = OutboundDeduplicationKeys;

class OrderStoreTest : public tovix::test::OutboundDbTest {
protected:
    void SetUp() override {
        OutboundDbTest::SetUp();
        sharedOrders = std::make_shared<OrderDao>(*db);
        sharedCustomers = std::make_shared<CustomerDao>(*db);
        sharedDebts = std::make_shared<ClientDebtDao>(*db);
        queue = std::make_shared<OutboundOperationDao>(*db);
        // Tests queue operations through this service directly, while the repository uses the
        // gateway built below; both get the same factory and session values.
        intents = std::make_unique<OutboundIntentService>(*db, *sharedOrders, factory, tovix::test::sessionValues());
        OrderDbClient::Deps deps;
        deps.db = db;
        deps.orders = sharedOrders;
        deps.customers = sharedCustomers;
        deps.debts = sharedDebts;
        deps.intents = std::make_shared<OutboundOrderIntentGateway>(factory, tovix::test::sessionValues());
        // Ids are appended, so several calls in one test add up in the list.
        deps.legacy.forget = [this](QStringList ids) -> QCoro::Task<void> {
            forgotten += ids;
            co_return;
        };
        // Reports success whatever it is given and ignores the debt record; only the pair of ids
        // is kept, as "old->new".
        deps.legacy.changeId = [this](QString oldId, QString newId, ClientDebtCustomerRecord) -> QCoro::Task<bool> {
            movedLegacy.push_back(oldId + QStringLiteral("->") + newId);
            co_return true;
        };
        deps.nowMs = [this] { return nowMs(); };
        // Ids run uuid-1, uuid-2 and so on, which lets a test tell how many were drawn before the
        // one it checks.
        deps.newId = [this] { return QStringLiteral("uuid-%1").arg(++uuids); };
        client = std::make_shared<OrderDbClient>(std::move(deps));
        repository = std::make_shared<OrderRepositoryImpl>(client, queue, nullptr);
    }
    // Releases the objects in the reverse of their creation, the repository before the client it
    // uses, and all of them before the base tears down.
    void TearDown() override {
        repository.reset();
        client.reset();
        intents.reset();
        queue.reset();
        sharedDebts.reset();
        sharedCustomers.reset();
        sharedOrders.reset();
        OutboundDbTest::TearDown();
    }

    void put(const OrderSnapshot& o) {
        auto body = [o](sql::Session& s) { OrderDao::putAll(s, {o}); };
        runTask(db->transaction(std::move(body)));
    }
    // The order saved with its create operation, as a paid sale is.
    void sell(const OrderSnapshot& o) { runTask(intents->completeOrder(QStringLiteral("co-1"), o)); }
    std::optional<OrderSnapshot> stored(const QString& id) { return runTask(sharedOrders->get(id)); }
    // An empty role id gives a role record without its detail. The user is merged into the list
    // already stored, so users put earlier stay in what is written back.
    void putUser(const QString& id, const QString& first, const QString& last, const QString& phone, QList<QString> roles = {}) {
        UserSnapshot u;
        u.id = id;
        u.companyId = QStringLiteral("co-1");
        u.firstName = first;
        u.lastName = last;
        u.phoneNumber = phone;
        for (const auto& r : roles) {
            UserRoleSnapshot role;
            role.roleId = r;
            if (!r.isEmpty()) role.role = UserRoleDetailSnapshot{r};
            u.roles.push_back(role);
        }
        auto body = [u](sql::Session& s) { UserDao::putAll(s, UserDao::withRecord(UserDao::readAll(s), u)); };
        runTask(db->transaction(std::move(body)));
    }
    void putDebt(const QString& id, const QString& orderId) {
        ClientDebtSnapshot d;
        d.id = id;
        d.companyId = QStringLiteral("co-1");
        d.orderId = orderId;
        runTask(sharedDebts->put(d));
    }
    std::optional<ClientDebtSnapshot> debt(const QString& id) { return runTask(sharedDebts->find(id)); }
    // The operation under `key` with its status (and failure) rewritten.
    void setStatus(const QString& key, OutboundOperationStatus status, std::optional<OutboundFailureClass> failure = std::nullopt,
                   qint64 attempts = 0, std::optional<QString> errorData = std::nullopt, qint64 updatedAtMs = 0) {
        // ASSERT_TRUE returns from this helper only: with a wrong key the test is marked failed
        // but still runs on, its operation unchanged.
        auto r = byKey(key);
        ASSERT_TRUE(r) << key.toStdString();
        r->status = status;
        // Failure, attempts and error data are overwritten even when the caller leaves them out,
        // so a short call also clears them.
        r->lastFailureClass = failure;
        r->attemptCount = attempts;
        r->lastErrorData = errorData;
        // Zero means that the stored time stays.
        if (updatedAtMs) r->updatedAtMs = updatedAtMs;
        saveOp(*r);
    }

    std::shared_ptr<OrderDao> sharedOrders;
    std::shared_ptr<CustomerDao> sharedCustomers;
    std::shared_ptr<ClientDebtDao> sharedDebts;
    std::shared_ptr<OutboundOperationDao> queue;
    std::unique_ptr<OutboundIntentService> intents;
    std::shared_ptr<OrderDbClient> client;
    std::shared_ptr<OrderRepositoryImpl> repository;
    QStringList forgotten;
    QStringList movedLegacy;
    int uuids = 0;
};

}  // namespace tovix::order_single::test
