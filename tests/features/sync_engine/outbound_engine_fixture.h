#pragma once

// The outbound engine over a real queue file, with a hand-set clock, a switchable connectivity
// and senders that answer from scripts and count what reached them.

#include "core/async/completer.h"
#include "core/database/database_fixture.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "features/sync_engine/data/outbound_queue_repository_impl.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

#include <QHash>

#include <deque>

namespace tovix::test {

class FakeSyncClock : public SyncClock {
public:
    QDateTime nowUtc() const override { return now; }
    void advance(std::chrono::milliseconds by) { now = now.addMSecs(by.count()); }
    QDateTime now = outboundInstantFromMs(1'700'000'000'000);
};

class FakeSyncConnectivity : public SyncConnectivity {
public:
    bool isOnline() const override { return online; }
    Subscription onChange(std::function<void(bool)> fn) override { return listeners.subscribe(std::move(fn)); }
    void set(bool value) {
        online = value;
        listeners.notify(value);
    }
    bool online = true;
    Listeners<bool> listeners;
};

// Answers each send from a per-entity script (first answer first), else the default answer;
// an optional gate holds every send until opened.
class FakeOrderSender : public OrderOutboundRepository {
public:
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation op) override {
        std::optional<OutboundError> refusal;
        if (refusals.contains(op.entityId)) refusal = refusals.value(op.entityId);
        co_return refusal;
    }
    QCoro::Task<OrderOfflineResult> sendCreate(OutboundOperation op) override { return answer(op); }
    QCoro::Task<OrderOfflineResult> sendEdit(OutboundOperation op) override { return answer(op); }
    QCoro::Task<OrderOfflineResult> uploadEposLog(OutboundOperation op) override { return answer(op); }
    QCoro::Task<std::optional<OutboundOrderShift>> shiftOf(OutboundOperation) override {
        std::optional<OutboundOrderShift> s = shift;
        co_return s;
    }
    QCoro::Task<QStringList> changeHistoryIds(QString, QString, std::optional<QString>) override { co_return QStringList{}; }

    QCoro::Task<OrderOfflineResult> answer(OutboundOperation op) {
        sends[op.deduplicationKey] += 1;
        order.push_back(op.deduplicationKey);
        if (gate) {
            auto waiting = gate->wait();
            co_await std::move(waiting);
        }
        auto& script = scripts[op.entityId];
        if (!script.empty()) {
            OrderOfflineResult next = script.front();
            script.pop_front();
            co_return next;
        }
        OrderOfflineResult fallback = OrderOfflineAnswered::accepted();
        co_return fallback;
    }

    QHash<QString, std::deque<OrderOfflineResult>> scripts;
    QHash<QString, OutboundError> refusals;
    QHash<QString, int> sends;
    QStringList order;
    std::optional<OutboundOrderShift> shift;
    std::shared_ptr<async::Completer<void>> gate;
};

class FakeCustomerSender : public CustomerOutboundRepository {
public:
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation) override { co_return std::nullopt; }
    QCoro::Task<OutboundResult> sendCreate(OutboundOperation op) override {
        sends[op.deduplicationKey] += 1;
        if (!throwing.isEmpty()) throw std::runtime_error(throwing.toStdString());
        OutboundResult r = OutboundResult::succeeded();
        co_return r;
    }
    QCoro::Task<std::optional<CustomerConflictOffer>> conflictOffer(OutboundOperation) override { co_return std::nullopt; }
    QCoro::Task<OutboundOperation> resolveConflict(OutboundOperation op, CustomerConflictResolution) override {
        resolved += 1;
        co_return op.copyWith({.status = OutboundOperationStatus::pending, .clearError = true});
    }
    QHash<QString, int> sends;
    int resolved = 0;
    QString throwing;  // the text of an exception every send throws; empty: none
};

class FakeProductImportSender : public ProductImportOutboundRepository {
public:
    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation) override { co_return std::nullopt; }
    QCoro::Task<OutboundResult> sendAccept(OutboundOperation) override { co_return OutboundResult::succeeded(); }
};

// Accepts every sent line unless a scripted answer is queued; SKU and barcode by product id.
class FakeProductSender : public ProductOutboundRepository {
public:
    QCoro::Task<ProductRequestPreparation> prepare(QList<OutboundOperation> operations) override {
        ProductRequestPreparation p;
        for (const auto& op : operations) {
            const auto id = identities.value(op.entityId, OutboundProductIdentity{op.entityId, op.entityId});
            p.lines.push_back({op, id, op.entityId});
        }
        co_return p;
    }
    QCoro::Task<ProductImportResult> send(QList<OutboundProductLine> lines) override {
        QStringList ids;
        ProductImportCompleted done;
        for (const auto& l : lines) {
            ids.push_back(l.operation.entityId);
            done.products.push_back({l.operation.entityId, std::nullopt, std::nullopt, std::nullopt});
        }
        requests.push_back(ids);
        ProductImportResult r = done;
        co_return r;
    }
    QCoro::Task<std::optional<ProductConflictOffer>> getConflictOffer(OutboundOperation) override { co_return std::nullopt; }
    QCoro::Task<OutboundOperation> resolveConflict(OutboundOperation op, ProductConflictAnswer answer) override {
        resolved += 1;
        lastAnswer = answer;
        co_return op.copyWith({.status = OutboundOperationStatus::pending});
    }
    QCoro::Task<QList<OutboundOperation>> dependentOperations(QString) override { co_return QList<OutboundOperation>{}; }
    QHash<QString, OutboundProductIdentity> identities;
    QList<QStringList> requests;
    int resolved = 0;
    std::optional<ProductConflictAnswer> lastAnswer;
};

class OutboundEngineTest : public DatabaseTest {
protected:
    struct Parts {
        std::shared_ptr<TovixSqliteDatabase> db;
        std::shared_ptr<OutboundOperationDao> dao;
        std::shared_ptr<OutboundQueueRepositoryImpl> queue;
    };

    void SetUp() override {
        main = openParts();
        company = QStringLiteral("c1");
    }
    void TearDown() override {
        for (auto& e : engines)
            if (!e->isDisposed()) runTask(e->dispose());
        engines.clear();
        for (auto& p : opened) closeDb(p.db);
    }

    Parts openParts() {
        Parts p;
        p.db = openDb();
        p.dao = std::make_shared<OutboundOperationDao>(*p.db);
        auto local = std::make_shared<OutboundLocalDataSource>(*p.db, p.dao, std::make_shared<ProductDao>(*p.db), std::make_shared<CustomerDao>(*p.db));
        p.queue = std::make_shared<OutboundQueueRepositoryImpl>(local);
        opened.push_back(p);
        return p;
    }

    std::shared_ptr<OutboundSyncEngine> makeEngine(const Parts& parts, double u = 0.5, OutboundEngineSettings settings = {}) {
        auto e = std::make_shared<OutboundSyncEngine>(
            clock, [this] { return company; }, connectivity, customers, orders,
            [this](QString orderId) -> QCoro::Task<OrderOfflineResult> {
                deletes.push_back(orderId);
                co_return OrderOfflineResult(OrderOfflineAnswered::accepted());
            },
            imports, products, parts.queue, OutboundRetryPolicy([u] { return u; }), settings);
        engines.push_back(e);
        return e;
    }
    std::shared_ptr<OutboundSyncEngine> makeEngine(double u = 0.5) { return makeEngine(main, u); }

    static OutboundOperationRecord record(const QString& key, OutboundOperationKind kind, const QString& entity,
                                          OutboundOperationStatus status = OutboundOperationStatus::pending, qint64 createdAtMs = 1'699'999'000'000) {
        OutboundOperationRecord r;
        r.operationId = QStringLiteral("op-") + key;
        r.deduplicationKey = key;
        r.companyId = QStringLiteral("c1");
        r.kind = kind;
        r.entityId = entity;
        r.historyRootId = laneOf(kind) == OutboundLane::transactions ? std::optional<QString>(entity) : std::nullopt;
        r.status = status;
        r.createdAtMs = createdAtMs;
        r.updatedAtMs = createdAtMs;
        return r;
    }
    void enqueue(OutboundRecords records, const Parts* parts = nullptr) { runTask((parts ? *parts : main).dao->appendAll(std::move(records))); }
    OutboundOperation stored(const QString& key) {
        auto op = runTask(main.queue->byDeduplicationKey(key));
        if (!op) throw std::runtime_error("operation not stored: " + key.toStdString());
        return *op;
    }
    static OrderOfflineResult refusedWith(int code, const QString& message = QStringLiteral("refused")) {
        OrderOfflineAnswered a;
        a.refused = true;
        a.errors.push_back({code, message, {}});
        return a;
    }
    static OrderOfflineResult unknown(OutboundFailureClass cls, const QString& code) {
        return OrderOfflineUnknown{OutboundError{cls, code, QStringLiteral("no verdict"), std::nullopt, std::nullopt}};
    }

    Parts main;
    QString company;
    std::vector<Parts> opened;
    std::vector<std::shared_ptr<OutboundSyncEngine>> engines;
    std::shared_ptr<FakeSyncClock> clock = std::make_shared<FakeSyncClock>();
    std::shared_ptr<FakeSyncConnectivity> connectivity = std::make_shared<FakeSyncConnectivity>();
    std::shared_ptr<FakeOrderSender> orders = std::make_shared<FakeOrderSender>();
    std::shared_ptr<FakeCustomerSender> customers = std::make_shared<FakeCustomerSender>();
    std::shared_ptr<FakeProductImportSender> imports = std::make_shared<FakeProductImportSender>();
    std::shared_ptr<FakeProductSender> products = std::make_shared<FakeProductSender>();
    QStringList deletes;
};

}  // namespace tovix::test
