/*
 * Gives dashboard tests in-memory doubles that are steered through public fields: a test writes
 * the answer it wants, and the coroutine methods copy it out when they run. Streams sit on shared
 * listener lists, so a test pushes a value with notify() and can check whether anybody still
 * listens. The repository logs its coroutine calls, and some of them can be made to wait or to
 * throw. The first-load double does no loading and shows just the status a test publishes.
 */
#pragma once

// A dashboard repository and sync source whose answers the test sets or holds back.

#include "core/async/completer.h"
#include "features/dashboard/dashboard_bloc.h"
#include "features/shared/first_load_progress.h"

#include "core/localization/translator.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tovix::dashboard::test {

// Loads a few Russian texts for one test; the others read keys as themselves again after it.
class ScopedTexts {
public:
    explicit ScopedTexts(const QByteArray& json) {
        QFile file(dir_.filePath(QStringLiteral("ru.json")));
        if (file.open(QIODevice::WriteOnly)) file.write(json);
        // Closed before the load, so that the buffered text is on disk when the translator reads
        // the folder.
        file.close();
        Translator::instance().load(dir_.path());
    }
    // The translator is one instance shared by the whole process. Loading a folder that does not
    // exist leaves it without texts.
    ~ScopedTexts() { Translator::instance().load(QStringLiteral("/nonexistent")); }

private:
    QTemporaryDir dir_;
};

template <class T>
Stream<T> streamOf(std::shared_ptr<Listeners<T>> listeners) {
    // The stream keeps the list alive through the captured pointer. Only onValue is passed on, so
    // these streams never report an error or an end.
    return Stream<T>([listeners](StreamHandlers<T> h) { return listeners->subscribe(h.onValue); });
}

class FakeDashboardRepository : public DashboardRepository {
public:
    std::shared_ptr<Listeners<UserEntity>> users = std::make_shared<Listeners<UserEntity>>();
    std::shared_ptr<Listeners<QList<ShopEntity>>> shops = std::make_shared<Listeners<QList<ShopEntity>>>();
    SyncSplit products, customers, orders;
    int settings = 0, dbProducts = 0, dbCustomers = 0, apiProducts = 0, apiCustomers = 0;
    bool failApiProducts = false;
    bool failApiCustomers = false;
    // When set, the call waits for it.
    std::optional<async::Completer<>> holdApiProducts;
    std::optional<async::Completer<>> holdOrders;
    // One entry per order read, with nullopt standing for every shop.
    QList<std::optional<QString>> orderShops;
    QStringList calls;

    Stream<UserEntity> watchUserSelf() override { return streamOf(users); }
    Stream<QList<ShopEntity>> watchShops() override { return streamOf(shops); }
    QCoro::Task<SyncSplit> getProductSyncCounts() override {
        calls << QStringLiteral("productSplit");
        co_return SyncSplit(products);
    }
    QCoro::Task<SyncSplit> getCustomerSyncCounts() override {
        calls << QStringLiteral("customerSplit");
        co_return SyncSplit(customers);
    }
    QCoro::Task<SyncSplit> getOrderSyncCounts(std::optional<QString> shopId) override {
        calls << QStringLiteral("orderSplit");
        orderShops << shopId;
        // The call is logged before it waits, so a test can see that it was asked. The split is
        // copied after the wait, so the answer is whatever orders holds on release.
        if (holdOrders) co_await holdOrders->wait();
        co_return SyncSplit(orders);
    }
    QCoro::Task<int> getSettings() override {
        calls << QStringLiteral("settings");
        co_return int(settings);
    }
    QCoro::Task<int> getDbProductCount() override {
        calls << QStringLiteral("dbProducts");
        co_return int(dbProducts);
    }
    QCoro::Task<int> getDbCustomerCount() override {
        calls << QStringLiteral("dbCustomers");
        co_return int(dbCustomers);
    }
    QCoro::Task<int> getProducts(int page, int limit) override {
        calls << QStringLiteral("apiProducts:%1/%2").arg(page).arg(limit);
        if (holdApiProducts) co_await holdApiProducts->wait();
        // Checked after the wait, so a held call can still be turned into a failure before it is
        // released.
        if (failApiProducts) throw std::runtime_error("no connection");
        co_return int(apiProducts);
    }
    QCoro::Task<int> getCustomerCount() override {
        calls << QStringLiteral("apiCustomers");
        if (failApiCustomers) throw std::runtime_error("no connection");
        co_return int(apiCustomers);
    }
};

class FakeSyncSource : public DashboardSyncSource {
public:
    bool completed = true;
    bool failFlag = false;
    // nullopt stands for cursors that cannot be read; the default empty map is a good read that
    // found none.
    std::optional<QMap<QString, SyncCursorInfo>> cursors = QMap<QString, SyncCursorInfo>{};
    int cursorReads = 0;
    QCoro::Task<bool> readInitialSyncCompleted() override {
        if (failFlag) throw std::runtime_error("flag unreadable");
        co_return bool(completed);
    }
    QCoro::Task<std::optional<QMap<QString, SyncCursorInfo>>> readCursors() override {
        // Counts reads that answer nullopt as well, which lets a test wait for a read that changes
        // no state.
        ++cursorReads;
        co_return std::optional<QMap<QString, SyncCursorInfo>>(cursors);
    }
};

class FakeFirstLoad : public FirstLoadProgress {
public:
    FirstLoadStatus current;
    Listeners<FirstLoadStatus> listeners;
    int starts = 0;
    int retries = 0;
    FirstLoadStatus status() const override { return current; }
    Subscription subscribe(std::function<void(const FirstLoadStatus&)> fn) override { return listeners.subscribe(std::move(fn)); }
    // Only counts the call. The status does not move until the test publishes one.
    void start() override { ++starts; }
    void retry() override {
        ++retries;
        // Works on a copy, so the request counts survive a retry: a load that failed at 12 of 31
        // still shows 12 of 31, with the failure and its texts gone.
        FirstLoadStatus cleared = current;
        cleared.failed = false;
        cleared.errorMessage.reset();
        cleared.failureText.reset();
        cleared.stageText.clear();
        cleared.awaitingText.clear();
        publish(cleared);
    }
    void publish(FirstLoadStatus s) {
        // Stored before the listeners are told, so one that calls status() from its callback gets
        // the new value.
        current = s;
        listeners.notify(s);
    }
};

}  // namespace tovix::dashboard::test
