/*
 * Answers the payment code's calls from public fields that a test fills in beforehand, and notes
 * much of what was asked so the test can check it afterwards. Most methods ignore their order or
 * cash box id, so one field serves every order. Where a fake has a delay, the call is noted first
 * and the answer is read only after the wait, so a test can change the answer while a caller is
 * waiting. StoringGateway differs from the rest: it writes through a real database session.
 */
#pragma once

// In-memory stand-ins of the payment's repositories and of the online flag.

#include "features/open_cashbox/open_cashbox_bloc.h"
#include "features/payment/data/make_payment_db_client.h"
#include "features/payment/domain/payment_repositories.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "features/payment/presentation/make_payment_bloc.h"
#include "core/network/http/http_types.h"

#include <QCoroTimer>
#include <QHash>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>

namespace tovix::payment::test {

// An answer that comes late, as from a slow server; none when `by` is zero.
inline QCoro::Task<void> late(std::chrono::milliseconds by) {
    // With zero or less nothing is awaited, so the caller carries on without a turn of the event
    // loop. A positive delay needs a running loop to end.
    if (by.count() > 0) co_await QCoro::sleepFor(by);
}

// `calls` keeps one order across the methods that write to it, so a test can check the sequence of
// steps. Reading the customer or the debt summary, keeping fiscal data and asking about an earlier
// fiscal call leave no entry.
struct FakePaymentRepository : MakePaymentRepository {
    QStringList calls;
    // The three fail hooks below are skipped when empty. A hook makes its call fail by throwing,
    // and the exception reaches whoever awaits the task; a hook that returns lets the call
    // succeed.
    std::function<void()> failAddDebt;
    std::function<void()> failSend;
    std::function<void()> failWrite;
    std::optional<EposInfoEntity> kept;
    EposInfoEntity issued{QStringLiteral("https://qr"), QStringLiteral("FS1"), QStringLiteral("T1"), QStringLiteral("7"), QStringLiteral("2026-03-01 10:00:00")};
    QList<net::EposTransactionRequest> sent;
    QList<MakePaymentRequest> written;
    // Refunds recorded before they go to the fiscal service (the store keeps them until the
    // return's local write, which this fake leaves to the test).
    QHash<QString, MakePaymentRequest> fiscalCalls;
    double storedTotal = 0;
    CustomerEntity customer;
    sale::CustomerDebtEntity summary;
    // Empty means the precheck passed; a number is handed back as the refusal code.
    std::optional<int> precheckCode;
    std::function<void()> failPrecheck;
    // Holds back only the total, the fiscal send, the kept fiscal data and the payment write; the
    // other methods answer at once.
    std::chrono::milliseconds delay{0};

    QCoro::Task<void> addDebt(double amount, QString, QDateTime, CustomerEntity, QString id, QString orderId, QString) override {
        // Written before the hook runs, so a failed attempt shows too. A debt of 5000 on order o1
        // with an empty id gives "addDebt o1 5000 -"; with an id the last word is "id".
        calls << QStringLiteral("addDebt %1 %2 %3").arg(orderId).arg(amount).arg(id.isEmpty() ? "-" : "id");
        if (failAddDebt) failAddDebt();
        co_return;
    }
    QCoro::Task<void> deleteDebt(QString orderId) override {
        calls << QStringLiteral("deleteDebt ") + orderId;
        co_return;
    }
    QCoro::Task<sale::CustomerDebtEntity> getClientDebt(QString) override {
        auto copy = summary;
        co_return copy;
    }
    QCoro::Task<CustomerEntity> getCustomer(QString) override {
        auto copy = customer;
        co_return copy;
    }
    QCoro::Task<void> searchGiftCard(QString) override {
        throw std::runtime_error("searchGiftCard is not implemented");
        // Never reached, but it makes the function a coroutine: the exception travels in the task
        // and comes out at the co_await instead of at the call itself.
        co_return;
    }
    QCoro::Task<double> getTotalOrderPrice(QString) override {
        calls << QStringLiteral("total");
        co_await late(delay);
        const double copy = storedTotal;
        co_return copy;
    }
    QCoro::Task<EposInfoEntity> sendTransaction(net::EposTransactionRequest request) override {
        calls << QStringLiteral("sendTransaction");
        co_await late(delay);
        // Noted after the delay and before the hook: during the wait `calls` has the entry while
        // `sent` does not, and a failed send still leaves its request here.
        sent << request;
        if (failSend) failSend();
        auto copy = issued;
        co_return copy;
    }
    QCoro::Task<std::optional<EposInfoEntity>> keptFiscalData(QString) override {
        calls << QStringLiteral("keptFiscalData");
        co_await late(delay);
        auto copy = kept;
        co_return copy;
    }
    QCoro::Task<void> keepFiscalData(QString, EposInfoEntity info) override {
        // One slot for all orders: the latest data replaces the earlier and is what keptFiscalData
        // then returns.
        kept = info;
        co_return;
    }
    QCoro::Task<void> makePayment(MakePaymentRequest request) override {
        calls << QStringLiteral("makePayment");
        co_await late(delay);
        // Kept even when failWrite throws, so an entry here does not prove that the write
        // succeeded.
        written << request;
        if (failWrite) failWrite();
        co_return;
    }
    QCoro::Task<void> recordFiscalCall(MakePaymentRequest request) override {
        calls << QStringLiteral("recordFiscalCall");
        // A second record for the same order replaces the first. fiscalCallSentEarlier answers
        // true from here until forgetFiscalCall removes the entry.
        fiscalCalls.insert(request.orderId, request);
        co_return;
    }
    QCoro::Task<void> forgetFiscalCall(QString orderId) override {
        calls << QStringLiteral("forgetFiscalCall");
        fiscalCalls.remove(orderId);
        co_return;
    }
    QCoro::Task<bool> fiscalCallSentEarlier(QString orderId) override { co_return fiscalCalls.contains(orderId); }
    QCoro::Task<QList<InterruptedPaymentCompleted>> completeInterruptedPayments() override { co_return QList<InterruptedPaymentCompleted>{}; }
    QCoro::Task<std::optional<int>> precheckOrder(PrecheckRequest) override {
        calls << QStringLiteral("precheck");
        if (failPrecheck) failPrecheck();
        auto copy = precheckCode;
        co_return copy;
    }
};

struct FakePaymentTypes : CompanyPaymentTypesRepository {
    QList<PaymentTypeEntity> types;
    // Counts only getCompanyPaymentTypes, from the start of the call; getAllCompanyPaymentTypes
    // gives the same list uncounted and without delay.
    int reads = 0;
    std::chrono::milliseconds delay{0};
    QCoro::Task<QList<PaymentTypeEntity>> getCompanyPaymentTypes(std::optional<QString>) override {
        ++reads;
        co_await late(delay);
        auto copy = types;
        co_return copy;
    }
    QCoro::Task<QList<PaymentTypeEntity>> getAllCompanyPaymentTypes() override {
        auto copy = types;
        co_return copy;
    }
};

// The stored cash box; the rest of the cash box's reads are the open-cashbox page's.
struct FakeCashboxes : open_cashbox::OpenCashboxRepository {
    std::optional<CashboxEntity> cashbox;
    std::chrono::milliseconds delay{0};
    QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString) override {
        co_await late(delay);
        auto copy = cashbox;
        co_return copy;
    }
    QCoro::Task<QList<CashboxEntity>> getCashBoxes(qint64, QString) override { co_return QList<CashboxEntity>{}; }
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString) override { co_return CashBoxStatusEntity{}; }
    QCoro::Task<QString> cashBoxAction(QString, double, QString, QString, QString, QString, QString, QString) override { co_return QString(); }
    QCoro::Task<QString> joinCashboxShift(QString, QString, bool) override { co_return QString(); }
    QCoro::Task<open_cashbox::EposCashboxEntity> openEposCashbox() override { co_return open_cashbox::EposCashboxEntity{}; }
};

inline TovixPayShopConfigEntity activeShop(const char* shopId, const char* multicardStoreId) {
    TovixPayShopConfigEntity c;
    c.shopId = QString::fromLatin1(shopId);
    c.multicardStoreId = QString::fromLatin1(multicardStoreId);
    c.status = TovixPayShopStatus::active;
    return c;
}

struct FakeOnboarding : TovixPayOnboardingRepository {
    QList<TovixPayShopConfigEntity> shops;
    bool fail = false;
    int fetches = 0;
    QCoro::Task<QList<TovixPayShopConfigEntity>> getTovixPayShops() override {
        // Counted before the failure, so a fetch that throws is included.
        ++fetches;
        if (fail) throw std::runtime_error("onboarding unreachable");
        auto copy = shops;
        co_return copy;
    }
    void dropCache() override {}
    QCoro::Task<void> saveTovixPayOnboarding(QList<TovixPayShopConfigEntity>) override { co_return; }
    QCoro::Task<void> deactivateConfiguredShops() override { co_return; }
};

struct FakeTovixPay : TovixPayRepository {
    std::optional<TovixPayPendingPayment> pending;
    TovixPayInvoiceEntity invoice;
    std::optional<int> httpStatus;
    QStringList unregistered;
    QCoro::Task<std::optional<TovixPayPendingPayment>> findPending(QString) override {
        auto copy = pending;
        co_return copy;
    }
    QCoro::Task<TovixPayInvoiceEntity> getInvoiceStatus(QString) override {
        // A set status wins over `invoice`: with 404 the caller gets a BadResponse error carrying
        // 404. createInvoice does not look at it.
        if (httpStatus) {
            net::HttpResponse answer;
            answer.statusCode = *httpStatus;
            throw net::HttpError(net::HttpErrorType::BadResponse, {}, answer);
        }
        auto copy = invoice;
        co_return copy;
    }
    QCoro::Task<void> unregisterPending(QString orderId) override {
        unregistered << orderId;
        pending.reset();
        co_return;
    }
    // Leaves `pending` as it is; a test that needs a pending payment sets the field itself.
    QCoro::Task<void> registerPending(QString) override { co_return; }
    QCoro::Task<TovixPayInvoiceEntity> createInvoice(double, QString, QString, bool) override {
        auto copy = invoice;
        co_return copy;
    }
    QCoro::Task<void> attachInvoice(QString, QString) override { co_return; }
    QCoro::Task<void> startSync(QString) override { co_return; }
    QCoro::Task<void> scanPay(QString, QString) override { co_return; }
    QCoro::Task<void> reconcile() override { co_return; }
    QStringList withdrawn;
    std::optional<TovixPayWithdrawal> withdrawal;  // what withdrawInvoices answers; withdrawn by default
    QCoro::Task<TovixPayWithdrawal> withdrawInvoices(QString orderId) override {
        const TovixPayWithdrawal answer = withdrawal.value_or(TovixPayWithdrawal::withdrawn);
        // Only a withdrawn answer clears the pending payment, and it puts the order in both lists,
        // so `unregistered` also holds withdrawals. With another answer nothing changes.
        if (answer == TovixPayWithdrawal::withdrawn) {
            withdrawn << orderId;
            unregistered << orderId;
            pending.reset();
        }
        co_return answer;
    }
};

struct FakeConnectivity : PaymentConnectivity {
    bool online = true;
    Listeners<bool> listeners;
    bool isOnline() const override { return online; }
    Subscription onChange(std::function<void(bool)> fn) override { return listeners.subscribe(std::move(fn)); }
    void set(bool value) {
        // Set before the listeners run, so one that asks isOnline sees the new value. They are
        // notified even when the value is the same as before.
        online = value;
        listeners.notify(value);
    }
};

// `id` is the company's own type and `baseId` the base type it stems from; without a base id
// paymentTypeId stays empty. Names are read as UTF-8, which the Cyrillic cash name needs.
inline PaymentTypeEntity type(const char* id, const char* name, std::optional<QString> baseId = std::nullopt) {
    PaymentTypeEntity t;
    t.id = QString::fromUtf8(id);
    t.name = QString::fromUtf8(name);
    t.paymentTypeId = baseId;
    t.isActive = true;
    return t;
}
// isCashPaymentType keeps its default here; only the ids and the name mark this type as cash.
inline PaymentTypeEntity cash() { return type("cash", "Наличные", QStringLiteral("base-cash")); }
inline PaymentTypeEntity card() { return type("card", "Card", QStringLiteral("base-card")); }
inline PaymentTypeEntity tovixPay() { return type("tp", "Tovix Pay", kTovixPayPaymentTypeId); }
inline PaymentTypeEntity debtEntry(double amount) {
    PaymentTypeEntity t = type("debt", "On credit", QStringLiteral("debt"));
    t.initialAmount = amount;
    return t;
}

// Stores the paid order as the server's copy would hold it; `asSentFromThisTill` marks it as made
// offline, as the outbound queue takes it.
struct StoringGateway : PaymentIntentGateway {
    explicit StoringGateway(bool asSentFromThisTill = false) : offline(asSentFromThisTill) {}
    void completeOrder(sql::Session& s, const QString&, const OrderSnapshot& order) override {
        OrderSnapshot stored = order;
        // The flag is only ever raised: an order that already has createdOffline keeps it when
        // `offline` is false.
        if (offline) stored.createdOffline = true;
        // Written through the caller's session, so it shares whatever transaction the caller has
        // open there.
        OrderDao::putAll(s, {stored});
    }
    bool offline;
};

}  // namespace tovix::payment::test
