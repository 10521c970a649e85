/*
 * Stands in for the server and the local store in debt tests, with small builders for debts,
 * payment types and failed HTTP answers. A test fills plain public fields, the code under test
 * calls the repository methods, and those methods read the fields and append their arguments to
 * lists the test can inspect. Methods with a delay note their call first, then wait, then choose
 * the outcome, so a setting changed during the wait still takes effect. Watched data goes another
 * way: the test pushes values through the listeners behind each stream. The online debt and the
 * recorded debt writes are changed by the methods themselves, so later reads show the effect of
 * earlier writes.
 */
#pragma once

// Every answer is returned as a copy: a member given to co_return would be moved out.
// A debts repository whose answers, failures and delays each test sets, recording every call.

#include "core/network/http/http_types.h"
#include "features/clients_debt_module/domain/client_debt_repository.h"
#include "features/clients_debt_module/presentation/client_debts_bloc.h"
#include "features/payment/domain/payment_repositories.h"

#include <QCoroTimer>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <stdexcept>

namespace tovix::clients_debt::test {

// Plays an unreachable server. Failures of the local store are thrown as a plain runtime_error
// instead, so a test can tell the two apart by type.
struct DebtsServerDown : std::runtime_error {
    DebtsServerDown() : std::runtime_error("server unreachable") {}
};

// A server's answer `status` with `body`, as the HTTP client fails with it.
inline std::exception_ptr httpFailure(int status, const QByteArray& body) {
    // The error is returned as an exception_ptr rather than thrown, so a test can keep it in
    // onlineError and have every failing read rethrow it.
    net::HttpResponse answer;
    answer.statusCode = status;
    answer.body = body;
    return std::make_exception_ptr(net::HttpError(net::HttpErrorType::BadResponse, {}, answer, QStringLiteral("The request answered with status %1").arg(status)));
}

// A stream the test pushes values into.
template <class T>
struct PushStream {
    Listeners<T> listeners;
    Stream<T> stream() {
        // The subscription captures this object's address, so a PushStream must stay in place
        // while streams made from it can still be listened to. Of the handlers it is given, only
        // onValue is passed on.
        return Stream<T>([this](StreamHandlers<T> h) { return listeners.subscribe(h.onValue); });
    }
};

// The coroutine methods go on using this object's fields after a wait, so it must outlive every
// call that is still in flight.
class FakeClientDebtRepository : public ClientDebtRepository {
public:
    // Each search answer may wait for its own delay, so loads can overlap.
    std::deque<std::chrono::milliseconds> searchDelays;
    // Called once the delay is over, so replacing it while a search waits changes that search's
    // answer.
    std::function<ClientDebtsPage(bool allMatches, const ClientDebtsFilterEntity&, int limit, int page)> search =
        [](bool, const ClientDebtsFilterEntity&, int, int) { return ClientDebtsPage{}; };
    // Also grows by one for each statistics request, because that goes through the same search.
    QList<ClientDebtsFilterEntity> searchedFilters;
    std::function<QList<ClientDebtEntity>(const QStringList&)> byIds = [](const QStringList&) { return QList<ClientDebtEntity>{}; };
    QList<QStringList> byIdsCalls;
    std::chrono::milliseconds byIdsDelay{0};
    int byIdsRunning = 0;
    // Counts the reads by ids that began while another was still waiting; it stays 0 when the
    // reads come one after the other.
    int byIdsOverlaps = 0;
    std::optional<ClientDebtEntity> stored;
    std::optional<ClientDebtEntity> online;
    // A missing `online` debt makes the read fail too, even when this is false.
    bool onlineFails = false;
    // Has no effect unless onlineFails is set as well.
    std::exception_ptr onlineError;  // what a failing read throws; the server down when none
    int onlineCalls = 0;
    std::chrono::milliseconds onlineDelay{0};
    // Shared by updateOfflineDebtDetails and updateCurrentDebt in call order; an entry does not
    // tell which of them wrote it.
    QList<ClientDebtEntity> writtenDebts;
    QList<QList<ClientDebtEntity>> writtenLists;
    bool lastDebtsWriteOk = true;
    QList<ClientDebtEntity> lastDebts;
    bool lastDebtsFail = false;
    // Three outcomes: true and false are returned as the answer, none throws. The attempt is added
    // to transactionWrites in all three.
    std::optional<bool> transactionAnswer = true;  // none: throws
    QList<std::pair<ClientDebtEntity, QString>> transactionWrites;
    QList<UserEntity> users;
    std::optional<UserEntity> user;
    std::optional<QString> updateAnswer = QStringLiteral("corr-1");  // none: the request fails
    QList<UpdateClientDebtEntity> updates;
    // Applies to single payments and bulk repayments alike, and wins over paymentRefusal when both
    // are set.
    bool paymentFails = false;
    // The server turns the next payments and bulk repayments down so.
    std::optional<DebtWriteRefused> paymentRefusal;
    // The answer to a payment never comes; with `lostPaymentApplied` the server kept it anyway.
    bool paymentAnswerLost = false;
    // Needs `online` to hold a debt, since that is the copy the payment is added to.
    bool lostPaymentApplied = false;
    QList<PaymentForDebtEntity> payments;
    // The debt writes, as the store keeps them.
    QList<PendingDebtPaymentEntity> debtWrites;
    // How long a read of them takes, as behind a busy store.
    std::chrono::milliseconds writesReadDelay{0};
    bool recordFails = false;
    QList<ClientDebtEntity> customerDebts;
    QList<BulkRepaymentEntity> bulks;
    std::chrono::milliseconds paymentDelay{0};
    CustomerDebtStatisticsEntity statistics;
    std::function<CustomersWithDebtPage(int page, const std::optional<QString>&)> debtors = [](int, const std::optional<QString>&) {
        return CustomersWithDebtPage{};
    };
    std::deque<std::chrono::milliseconds> debtorDelays;
    QList<int> debtorPages;
    // A fixed time for the statistics, so their results do not depend on the day the tests run.
    QDateTime now = QDateTime(QDate(2025, 3, 10), QTime(12, 0));
    PushStream<QSet<QString>> changes;
    PushStream<QList<ShopEntity>> shops;
    PushStream<QList<UserEntity>> userLists;
    PushStream<QList<PaymentTypeEntity>> types;

    QCoro::Task<ClientDebtsPage> getClientDebts(std::optional<QDateTime>, ClientDebtsFilterEntity filter, bool allMatches, int limit, int page,
                                                std::optional<QDateTime>) override {
        searchedFilters.push_back(filter);
        auto delay = std::chrono::milliseconds(0);
        // Each call takes its delay off the front before it waits, so overlapping calls cannot
        // share one. With delays of 50 ms and 0 ms, the first search answers after the second,
        // which is how a late, outdated answer is staged. An empty queue means no wait.
        if (!searchDelays.empty()) {
            delay = searchDelays.front();
            searchDelays.pop_front();
        }
        // Without a delay nothing suspends here, and the answer is ready without a turn of the
        // event loop.
        if (delay.count() > 0) co_await QCoro::sleepFor(delay);
        co_return search(allMatches, filter, limit, page);
    }
    // The figures of everything the search answers with every match.
    QCoro::Task<ClientDebtStatsEntity> getClientDebtStats(std::optional<QDateTime> endDate, ClientDebtsFilterEntity filter,
                                                          std::optional<QDateTime> startDate) override {
        // This is an ordinary search with every match, limit 0 and page 1, so it also uses up one
        // entry of searchDelays and a `search` set by a test must cope with those values.
        auto reading = getClientDebts(endDate, filter, true, 0, 1, startDate);
        const auto all = co_await std::move(reading);
        co_return computeDebtStats(all.debts, now);
    }
    QCoro::Task<QList<ClientDebtEntity>> getDebtsByIds(QStringList ids) override {
        byIdsCalls.push_back(ids);
        // The counter is raised before the wait and lowered after it, so a second call made
        // meanwhile finds 1, raises it to 2 and counts as an overlap. With byIdsDelay at 0 a call
        // finishes before another can start, so overlaps show up only with a delay.
        if (++byIdsRunning > 1) ++byIdsOverlaps;
        if (byIdsDelay.count() > 0) co_await QCoro::sleepFor(byIdsDelay);
        // Lowered before byIds runs, so an answer that throws does not leave the count raised for
        // later calls.
        --byIdsRunning;
        co_return byIds(ids);
    }
    // Answers with `stored` whatever id is asked for; `online` is a separate copy, so a test can
    // make the two differ.
    QCoro::Task<std::optional<ClientDebtEntity>> getDebtById(QString) override { co_return std::optional<ClientDebtEntity>(stored); }
    Stream<QSet<QString>> watchDebtChanges() override { return changes.stream(); }
    Stream<QList<ShopEntity>> watchShops() override { return shops.stream(); }
    Stream<QList<UserEntity>> getUsers() override { return userLists.stream(); }
    QCoro::Task<QList<UserEntity>> getCompanyUsers() override { co_return QList<UserEntity>(users); }
    QCoro::Task<std::optional<UserEntity>> getUser(QString) override { co_return std::optional<UserEntity>(user); }
    Stream<QList<PaymentTypeEntity>> watchCompanyPaymentTypes() override { return types.stream(); }
    QCoro::Task<bool> updateOfflineDebtDetails(ClientDebtEntity debt) override {
        writtenDebts.push_back(debt);
        co_return true;
    }
    QCoro::Task<bool> updateCurrentDebt(ClientDebtEntity debt) override {
        writtenDebts.push_back(debt);
        co_return true;
    }
    QCoro::Task<bool> updateLastDebtChanges(QList<ClientDebtEntity> debts) override {
        writtenLists.push_back(debts);
        co_return bool(lastDebtsWriteOk);
    }
    QCoro::Task<bool> updateDebtTransaction(ClientDebtEntity debt, QString orderId) override {
        transactionWrites.push_back({debt, orderId});
        if (!transactionAnswer) throw std::runtime_error("disk full");
        co_return bool(*transactionAnswer);
    }
    QCoro::Task<ClientDebtEntity> getOnlineDebtDetails(QString) override {
        ++onlineCalls;
        if (onlineDelay.count() > 0) co_await QCoro::sleepFor(onlineDelay);
        // The chosen error comes first; DebtsServerDown covers both a failure without a chosen
        // error and a missing debt, which also guards the dereference below.
        if (onlineFails && onlineError) std::rethrow_exception(onlineError);
        if (onlineFails || !online) throw DebtsServerDown();
        co_return ClientDebtEntity(*online);
    }
    QCoro::Task<QList<ClientDebtEntity>> getLastDebts() override {
        if (lastDebtsFail) throw DebtsServerDown();
        co_return QList<ClientDebtEntity>(lastDebts);
    }
    QCoro::Task<DebtOperationEntity> updateDebt(QString, UpdateClientDebtEntity update) override {
        updates.push_back(update);
        if (!updateAnswer) throw DebtsServerDown();
        co_return DebtOperationEntity{updateAnswer};
    }
    QCoro::Task<DebtOperationEntity> makePaymentForDebt(QString, PaymentForDebtEntity payment) override {
        // Recorded before any outcome is decided, so failed, refused and unanswered payments are
        // in the list too. The outcomes are then tried in that order, and success is what remains
        // when none is set.
        payments.push_back(payment);
        if (paymentDelay.count() > 0) co_await QCoro::sleepFor(paymentDelay);
        if (paymentFails) throw DebtsServerDown();
        if (paymentRefusal) throw DebtWriteRefused(*paymentRefusal);
        if (paymentAnswerLost) {
            // The payment is applied before the throw: the caller sees an unknown outcome while a
            // later getOnlineDebtDetails already shows the money. The check on `online` is needed
            // because keep dereferences it.
            if (lostPaymentApplied && online) keep(payment);
            throw DebtWriteOutcomeUnknown("no answer");
        }
        co_return DebtOperationEntity{QStringLiteral("ok")};
    }
    // The server's copy takes the payment as a repayment of its own.
    void keep(const PaymentForDebtEntity& payment) {
        ClientDebtTransactionEntity t;
        // Numbered by all payments received, not by those kept: if the first one failed and the
        // second is kept, its id is server-t2.
        t.id = QStringLiteral("server-t%1").arg(payments.size());
        t.amount = payment.amount;
        for (const auto& p : payment.payments) {
            ClientDebtPaymentEntity part;
            part.amount = p.amount;
            part.paymentType = ClientDebtPaymentEntityType{p.companyPaymentTypeId, {}, {}};
            t.payments.push_back(part);
        }
        // A debt without a transaction list starts from an empty one; the list is copied, extended
        // and put back.
        auto list = online->transactions.value_or(QList<ClientDebtTransactionEntity>{});
        list.push_back(t);
        online->transactions = list;
        // A missing paid amount counts as 0, so 30 paid plus a payment of 20 gives 50, and none
        // plus 20 gives 20. The payment's own total is added, not the sum of its parts, and the
        // debt's amount stays as it was.
        online->paidAmount = online->paidAmount.value_or(0) + payment.amount;
    }
    QCoro::Task<QList<ClientDebtEntity>> getCustomerDebts(QString) override { co_return QList<ClientDebtEntity>(customerDebts); }
    QCoro::Task<void> recordDebtPayment(PendingDebtPaymentEntity write) override {
        // Thrown before the write is stored, so a failed record leaves no trace in debtWrites.
        if (recordFails) throw std::runtime_error("disk full");
        debtWrites.push_back(write);
        co_return;
    }
    QCoro::Task<void> settleDebtPayment(QString id, PendingDebtPaymentState state, bool noticeShown) override {
        for (auto& w : debtWrites) {
            // A write that has left pending keeps its outcome: a call with a different state skips
            // it, while a repeat of the same state may still update noticeShown. An unknown id
            // changes nothing and raises no error.
            if (w.id != id || (w.state != PendingDebtPaymentState::pending && w.state != state)) continue;
            w.state = state;
            w.noticeShown = noticeShown;
        }
        co_return;
    }
    QCoro::Task<QList<PendingDebtPaymentEntity>> getDebtPayments() override {
        // The list is built after the wait, so a write recorded or settled in the meantime is
        // reflected in the answer.
        if (writesReadDelay.count() > 0) co_await QCoro::sleepFor(writesReadDelay);
        QList<PendingDebtPaymentEntity> out;
        for (const auto& w : debtWrites) {
            // A settled write is still returned until its notice has been shown. After that it
            // drops out of this answer but stays in debtWrites, where writesIn goes on counting
            // it.
            if (w.state == PendingDebtPaymentState::pending || !w.noticeShown) out.push_back(w);
        }
        co_return out;
    }
    int writesIn(PendingDebtPaymentState state) const {
        return int(std::count_if(debtWrites.begin(), debtWrites.end(), [&](const PendingDebtPaymentEntity& w) { return w.state == state; }));
    }
    // Uses the failure and refusal settings of single payments, but not their delay or lost
    // answer, and leaves `online` untouched.
    QCoro::Task<DebtOperationEntity> bulkRepayDebts(BulkRepaymentEntity repayment) override {
        bulks.push_back(repayment);
        if (paymentFails) throw DebtsServerDown();
        if (paymentRefusal) throw DebtWriteRefused(*paymentRefusal);
        co_return DebtOperationEntity{QStringLiteral("ok")};
    }
    QCoro::Task<CustomerDebtStatisticsEntity> getCustomerDebtStatus(QString) override { co_return CustomerDebtStatisticsEntity(statistics); }
    QCoro::Task<CustomersWithDebtPage> getCustomersWithDebtList(int page, std::optional<QString> search) override {
        // Noted before the wait, so the pages appear in the order they were requested even when
        // debtorDelays makes the answers arrive in another order.
        debtorPages.push_back(page);
        auto delay = std::chrono::milliseconds(0);
        if (!debtorDelays.empty()) {
            delay = debtorDelays.front();
            debtorDelays.pop_front();
        }
        if (delay.count() > 0) co_await QCoro::sleepFor(delay);
        co_return debtors(page, search);
    }
};

// Both reads give the same list, whatever argument the first one gets.
class FakeDebtPaymentTypes : public payment::CompanyPaymentTypesRepository {
public:
    QList<PaymentTypeEntity> types;
    QCoro::Task<QList<PaymentTypeEntity>> getCompanyPaymentTypes(std::optional<QString>) override { co_return QList<PaymentTypeEntity>(types); }
    QCoro::Task<QList<PaymentTypeEntity>> getAllCompanyPaymentTypes() override { co_return QList<PaymentTypeEntity>(types); }
};

inline PaymentTypeEntity debtPaymentType(const QString& id, const QString& name, const QString& global = {}) {
    PaymentTypeEntity t;
    t.id = id;
    t.name = name;
    // An empty `global` leaves paymentTypeId as it was constructed, rather than setting it to an
    // empty string.
    if (!global.isEmpty()) t.paymentTypeId = global;
    return t;
}

// `paid` defaults to 0; pass nullopt for a debt with no paid amount at all. The order id follows
// from the debt id, so debtOf("d1", 100) belongs to order "o-d1".
inline ClientDebtEntity debtOf(const QString& id, double amount, std::optional<double> paid = 0) {
    ClientDebtEntity d;
    d.id = id;
    d.amount = amount;
    d.paidAmount = paid;
    d.orderId = "o-" + id;
    return d;
}

}  // namespace tovix::clients_debt::test
