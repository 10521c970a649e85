/*
 * Carries a payment between the local store, the fiscal service and the server, and turns their
 * failures into exceptions the caller can tell apart. recordFiscalCall has to run before
 * sendTransaction; makePayment or forgetFiscalCall then settles the record, and
 * completeInterruptedPayments later writes the orders whose records were left over. A table of
 * send times, shared by all repository instances in the process, keeps that completion away from
 * receipts still waiting for an answer. precheckOrder registers the order with the server before
 * asking for its precheck. The payment type repository reads the stored types and marks which are
 * active for a cash box.
 */
#include "features/payment/data/make_payment_repositories.h"

#include "core/async/time_limit.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/epos/epos_clients.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "features/sale/data/datasources/sale_db_client.h"
#include "features/sale/domain/rules/discount_limit_policy.h"
#include "features/sync_engine/data/datasources/outbound_transport_error.h"
#include "features/sync_engine/data/mappers/offline_order_request.h"
#include "tovix_client/orders/orders_api_client.h"

#include <QElapsedTimer>
#include <QHash>

namespace tovix::payment {

namespace {

// The precheck's two requests take the client by value: a request that runs over its time
// limit still ends later, and the client must outlive it.
QCoro::Task<api::orders::CreateOfflineOrdersResponse> uploadOrderForPrecheck(std::shared_ptr<api::orders::OrdersApiClient> orders,
                                                                             api::orders::OfflineOrderRequest request) {
    auto uploading = orders->orderOffline(QStringLiteral("HTTP"), std::move(request));
    co_return co_await std::move(uploading);
}

QCoro::Task<void> sendOrderPrecheck(std::shared_ptr<api::orders::OrdersApiClient> orders, QString orderId,
                                    api::orders::OrderPrecheckRequest request) {
    auto sending = orders->orderPrecheck(std::move(orderId), std::move(request));
    co_await std::move(sending);
}

// The receipts this process sent and has not settled yet, by order, with when each left (the
// process's monotonic clock): their answers may still come, so they are not completed from their
// records until the fiscal service's time-out has surely passed.
QHash<QString, qint64>& fiscalCallsInFlight() {
    // Lives in memory only and starts empty with each run of the program. Nothing here locks it,
    // so it has to be used from one thread.
    static QHash<QString, qint64> inFlight;
    return inFlight;
}
// 130 seconds, in the unit of processMs(). A receipt noted at 10'000 is in flight up to 139'999
// and may be completed from its record from 140'000 on.
constexpr qint64 kFiscalAnswerLimitMs = 130'000;

// Counts from the first call, not from the start of the process, so only the difference between
// two readings means anything.
qint64 processMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// An order missing from the table is not in flight: its receipt was settled, or was recorded by an
// earlier run of the program. An entry past the limit stops counting here but stays in the table
// until it is removed.
bool stillInFlight(const QString& orderId) {
    const auto it = fiscalCallsInFlight().constFind(orderId);
    return it != fiscalCallsInFlight().constEnd() && processMs() - *it < kFiscalAnswerLimitMs;
}

// Whether the server kept the uploaded copy of the order (and so counts its lines in its stock).
bool takenByServer(const api::orders::CreateOfflineOrdersResponse& answer, const QString& orderId) {
    // An answer with no data or no order list counts as not taken, so no copy is noted for it.
    if (!answer.data || !answer.data->orders) return false;
    for (const auto& verdict : *answer.data->orders) {
        if (verdict.orderId != orderId || verdict.type != api::orders::CreateOfflineOrderType::success) continue;
        // A success that still lists errors counts as not taken; a missing list and an empty one
        // both mean no errors. The first success verdict for this order decides, and later ones
        // are not read.
        return !verdict.errors || verdict.errors->isEmpty();
    }
    return false;
}

// The precheck's registration and the note of the copy the server took, as one piece of work: an
// answer that comes after the time limit still notes the copy, which the server counts in its
// stock whether or not the till waited for it, and whatever became of the order meanwhile.
QCoro::Task<api::orders::CreateOfflineOrdersResponse> registerForPrecheck(std::shared_ptr<api::orders::OrdersApiClient> orders,
                                                                          std::shared_ptr<MakePaymentDbClient> db,
                                                                          api::orders::OfflineOrderRequest request, OrderSnapshot copy) {
    auto uploading = uploadOrderForPrecheck(std::move(orders), std::move(request));
    // A failed upload throws here, before anything is noted.
    api::orders::CreateOfflineOrdersResponse registered = co_await std::move(uploading);
    Log::i(QStringLiteral("order registration for precheck: ") + QString::fromStdString(sanitizedErrorData(registered.toJson()).dump()));
    if (takenByServer(registered, copy.id.value_or(QString()))) {
        // The note is awaited before the answer is handed back, so the precheck follows only once
        // the store knows of the copy. An exception from the note fails the registration as well.
        auto noting = db->serverCopyRegistered(std::move(copy));
        co_await std::move(noting);
    }
    co_return registered;
}

// For log text only: missing fiscal data and data without a sign both give an empty string.
QString fiscalSignOf(const std::optional<EposInfoEntity>& info) { return info ? info->fiscalSign.value_or(QString()) : QString(); }

}  // namespace

MakePaymentRepositoryImpl::MakePaymentRepositoryImpl(std::shared_ptr<MakePaymentDbClient> db,
                                                     std::shared_ptr<net::EposTransactionsApiClient> epos,
                                                     std::shared_ptr<api::orders::OrdersApiClient> orders,
                                                     std::shared_ptr<LocalStorage> settings, std::shared_ptr<sale::OrderSequence> sequence,
                                                     std::chrono::milliseconds precheckTimeLimit)
    : db_(std::move(db)),
      epos_(std::move(epos)),
      orders_(std::move(orders)),
      settings_(std::move(settings)),
      sequence_(std::move(sequence)),
      precheckTimeLimit_(precheckTimeLimit) {}

QCoro::Task<void> MakePaymentRepositoryImpl::addDebt(double amount, QString comment, QDateTime createdAt, CustomerEntity customer,
                                                     QString debtId, QString orderId, QString repaymentDate) {
    // The debt record the store returns is dropped, so the caller learns only whether the write
    // threw.
    auto adding = db_->addDebt(amount, comment, createdAt, customer, debtId, orderId, repaymentDate);
    co_await std::move(adding);
}

QCoro::Task<void> MakePaymentRepositoryImpl::deleteDebt(QString orderId) {
    auto deleting = db_->deleteDebt(orderId);
    co_await std::move(deleting);
}

QCoro::Task<sale::CustomerDebtEntity> MakePaymentRepositoryImpl::getClientDebt(QString customerId) {
    auto reading = db_->getCustomerDebtDetails(customerId);
    const sale::CustomerDebtEntity debt = co_await std::move(reading);
    co_return debt;
}

QCoro::Task<CustomerEntity> MakePaymentRepositoryImpl::getCustomer(QString customerId) {
    auto reading = db_->getCustomer(customerId);
    const CustomerEntity customer = co_await std::move(reading);
    co_return customer;
}

QCoro::Task<void> MakePaymentRepositoryImpl::searchGiftCard(QString) {
    throw std::runtime_error("searchGiftCard is not implemented");
    co_return;
}

QCoro::Task<double> MakePaymentRepositoryImpl::getTotalOrderPrice(QString orderId) {
    auto reading = db_->getTotalOrderPrice(orderId);
    const double total = co_await std::move(reading);
    co_return total;
}

// Each way of failing has its own meaning for the caller: FiscalAnswerLost leaves the receipt's
// fate unknown, ServerUnreachableException means the service gave no usable answer, and a plain
// ServerException is a refusal. A normal return means the service answered with its error flag set
// to false.
QCoro::Task<EposInfoEntity> MakePaymentRepositoryImpl::sendTransaction(net::EposTransactionRequest request) {
    Log::i(QStringLiteral("E-POS transaction started"));
    net::EposTransactionResponse response;
    try {
        auto sending = epos_->sendTransaction(std::move(request));
        response = co_await std::move(sending);
    } catch (const net::HttpError& e) {
        Log::e(QStringLiteral("E-POS request failed"), LogError(std::current_exception()));
        // The order of the tests below matters. The lost answer is checked first, otherwise a
        // receipt that may be registered could be reported as a service that is down. After that,
        // a mapped status of 503 counts as a failing service, and what remains is thrown as the
        // refusal it is.
        const auto mapped = net::ServerException::fromServerError(net::ServerError::fromHttpError(e));
        // Sent without an answer: the fiscal service may have registered it.
        if (!e.response && !e.notSent) throw FiscalAnswerLost(mapped);
        // No answer or a failing service: the fiscal program on this computer is down, which is
        // not a refusal of the receipt.
        if (net::ServerUnreachableException::isUnreachable(e) || mapped.statusCode >= 500) throw net::ServerUnreachableException(mapped);
        throw mapped;
    }
    // Without the flag the answer neither accepts nor refuses the receipt, so it is never passed
    // on as a success.
    if (!response.error) {
        Log::e(QStringLiteral("E-POS: no `error` flag in response, treating as connection error"));
        throw net::ServerUnreachableException(QStringLiteral("epos connection error"));
    }
    if (*response.error) {
        Log::e(QStringLiteral("E-POS rejected transaction"));
        // The service's own message becomes the error text, which is empty when it sent none.
        throw net::ServerException(response.message.value_or(QString()));
    }
    // An accepted answer without an info block returns an entity with none of these fields filled
    // in, so having a result does not prove there is a fiscal sign.
    EposInfoEntity info;
    if (response.info) {
        info.qrCodeUrl = response.info->qrCodeURL;
        info.fiscalSign = response.info->fiscalSign;
        info.terminalId = response.info->terminalId;
        info.receiptSeq = response.info->receiptSeq;
        info.dateTime = response.info->dateTime;
    }
    co_return info;
}

QCoro::Task<std::optional<EposInfoEntity>> MakePaymentRepositoryImpl::keptFiscalData(QString orderId) {
    auto reading = db_->keptFiscalData(orderId);
    const std::optional<EposInfoEntity> kept = co_await std::move(reading);
    co_return kept;
}

QCoro::Task<void> MakePaymentRepositoryImpl::keepFiscalData(QString orderId, EposInfoEntity info) {
    auto writing = db_->keepFiscalData(orderId, info);
    co_await std::move(writing);
}

// Writes the order as paid, then does the follow-up work of a sale. That work depends on the
// store's answer: a repeated call for a paid order gets false and neither advances the sequence
// nor adds a second debt row.
QCoro::Task<void> MakePaymentRepositoryImpl::makePayment(MakePaymentRequest request) {
    // The request is copied into the call, not moved, because it is read again after the write.
    auto writing = db_->makePayment(request);
    const bool paidNow = co_await std::move(writing);
    // Both answers mean the order is paid in the store, so its receipt is settled either way. When
    // the write throws, this is not reached and the entry goes on holding the order back until the
    // time limit.
    fiscalCallsInFlight().remove(request.orderId);
    if (!paidNow || request.orderType != QStringLiteral("SALE")) co_return;
    // Reached only after a successful write, so a failed payment does not advance the sequence.
    // With no sequence given, the step is skipped.
    if (sequence_) {
        auto advancing = sequence_->advance();
        co_await std::move(advancing);
    }
    // The client-debt row only for a debt the payment still takes on credit.
    if (request.createdDebt && !request.createdDebt->id.isEmpty() && request.payments.contains(kDebtId)) {
        // A row that could not be written comes back as false, not as an exception, and the paid
        // order stands regardless.
        auto adding = db_->addClientDebt(*request.createdDebt);
        co_await std::move(adding);
    }
}

QCoro::Task<void> MakePaymentRepositoryImpl::recordFiscalCall(MakePaymentRequest request) {
    // Taken before the request is moved away, since the table below needs it.
    const QString orderId = request.orderId;
    auto writing = db_->recordFiscalCall(std::move(request));
    co_await std::move(writing);
    // Noted only once the record is stored, so a failed write leaves no entry. Recording the same
    // order again replaces the time and starts the limit afresh.
    fiscalCallsInFlight().insert(orderId, processMs());
}

QCoro::Task<void> MakePaymentRepositoryImpl::forgetFiscalCall(QString orderId) {
    auto writing = db_->forgetFiscalCall(orderId);
    // The record goes first: if its removal throws, the entry stays in the table too.
    co_await std::move(writing);
    fiscalCallsInFlight().remove(orderId);
}

QCoro::Task<bool> MakePaymentRepositoryImpl::fiscalCallSentEarlier(QString orderId) {
    // Looks at the stored record, not at the table in memory, so a receipt recorded before a
    // restart is found as well.
    auto reading = db_->fiscalCallRecorded(std::move(orderId));
    const bool recorded = co_await std::move(reading);
    co_return recorded;
}

// Takes each recorded receipt that is no longer in flight and pays its order from the stored
// request. Orders are handled one by one, so one that fails is logged and the rest still get their
// turn. The result lists the orders taken through makePayment here, not those whose record was
// merely dropped.
QCoro::Task<QList<InterruptedPaymentCompleted>> MakePaymentRepositoryImpl::completeInterruptedPayments() {
    auto reading = db_->recordedFiscalCalls();
    const QList<MakePaymentRequest> calls = co_await std::move(reading);
    QList<InterruptedPaymentCompleted> completed;
    // A copy, because the kept fiscal data is put into it before the write.
    for (MakePaymentRequest request : calls) {
        const QString orderId = request.orderId;
        // The record stays in the store, so a later call can pick the order up once the limit has
        // passed.
        if (stillInFlight(orderId)) continue;
        try {
            // An order paid already (its record outlived the write) or gone only drops its record.
            auto finding = db_->getOrder(orderId);
            const std::optional<OrderSnapshot> order = co_await std::move(finding);
            // An order whose paid mark is unset counts as unpaid and goes on to be written.
            if (!order || order->isPaid == true) {
                auto forgetting = forgetFiscalCall(orderId);
                co_await std::move(forgetting);
                continue;
            }
            // The sign the fiscal service gave, when its answer was kept; without it the receipt may
            // or may not have been registered, and the order is written without its fiscal data
            // rather than fiscalised a second time.
            auto keptReading = db_->keptFiscalData(orderId);
            request.eposInfo = co_await std::move(keptReading);
            // Goes through this class's own method, not straight to the store, so a completed sale
            // also advances the sequence and gets its client-debt row. The request is copied
            // because its fiscal data is read again below.
            auto writing = makePayment(request);
            co_await std::move(writing);
            fiscalCallsInFlight().remove(orderId);
            // As written: its number and total, for the cashier who must know it went through.
            auto rereading = db_->getOrder(orderId);
            const std::optional<OrderSnapshot> written = co_await std::move(rereading);
            // The number and the total start empty and at 0, and are filled in only if the order
            // is found again. The last value is true when the order was written without kept
            // fiscal data.
            InterruptedPaymentCompleted done{orderId, {}, 0, request.isReturn, !request.eposInfo.has_value()};
            if (written) {
                done.orderNumber = written->orderNumber.value_or(QString());
                if (written->orderDetail) done.total = written->orderDetail->totalPrice.value_or(0);
            }
            completed.push_back(done);
            Log::i(QStringLiteral("MakePayment: the order ") + orderId + QStringLiteral(" whose receipt went to the fiscal service before the till stopped is written [fiscalSign=") +
                   fiscalSignOf(request.eposInfo) + QLatin1Char(']'));
        } catch (...) {
            Log::e(QStringLiteral("MakePayment: the order ") + orderId + QStringLiteral(" whose receipt went to the fiscal service could not be written"),
                   LogError(std::current_exception()));
        }
    }
    co_return QList<InterruptedPaymentCompleted>(completed);
}

// Returns nothing when the precheck passes and the server's error code when it is refused with
// one. A discount limit and a debt without a customer leave as their own exceptions; other
// failures become OrderPrecheckUnavailable.
QCoro::Task<std::optional<int>> MakePaymentRepositoryImpl::precheckOrder(PrecheckRequest request) {
    const QString orderId = request.orderId;
    try {
        auto reading = db_->getOrder(orderId);
        const std::optional<OrderSnapshot> order = co_await std::move(reading);
        if (!order) throw OrderPrecheckUnavailable();
        // The server prechecks only an order it holds: a sale made here is registered first,
        // through the same upload its payment later sends.
        auto upload = offlineOrderRequest(*order, request.skipOfd, settings_->deviceID());
        auto uploading = registerForPrecheck(orders_, db_, std::move(upload), *order);
        auto registering = async::withTimeLimit(std::move(uploading), precheckTimeLimit_);
        // The answer itself is not used here. The verdict only decides whether the copy is noted,
        // and the precheck request follows unless the registration threw or ran over its limit.
        co_await std::move(registering);

        api::orders::OrderPrecheckRequest body;
        const int precision = int(settings_->retailPrecision());
        double withCashback = 0;
        for (const auto& [type, amount] : request.payments) {
            // The balance part travels in a field of its own and not in the payment list. It is
            // assigned, not added up, so one balance entry per request is expected.
            if (isBalance(type)) {
                withCashback = amount;
                continue;
            }
            // A debt is no money received, so it is left out of the request.
            if (isDebt(type)) continue;
            api::orders::OrderPrecheckPaymentRequest payment;
            payment.companyPaymentTypeId = type.id.value_or(QString());
            // The sign is turned before rounding: a return of 500 reaches roundUp as -500, a sale
            // of 500 as 500.
            payment.paidAmount = roundUp(request.isReturn ? -amount : amount, precision);
            payment.returnedAmount = type.returnedAmount ? type.returnedAmount->toDouble() : 0.0;
            body.params.payments.push_back(payment);
        }
        body.params.withCashback = withCashback;
        body.params.skipOfd = request.skipOfd;
        body.params.withoutCashback = request.withoutCashback;
        body.params.comment = request.comment;
        auto sending = sendOrderPrecheck(orders_, orderId, std::move(body));
        // This wait gets a full limit of its own, so with the default of 8 seconds the two
        // requests can hold the caller for about 16.
        auto checking = async::withTimeLimit(std::move(sending), precheckTimeLimit_);
        co_await std::move(checking);
        co_return std::nullopt;
    } catch (const net::OrderDebtWithoutCustomer&) {
        Log::e(QStringLiteral("order ") + orderId + QStringLiteral(" carries a debt with no customer"));
        // Passed on unchanged; the last handler would otherwise turn it into
        // OrderPrecheckUnavailable and hide the cause.
        throw;
    } catch (const sale::DiscountLimitException&) {
        throw;
    } catch (const net::HttpError& e) {
        const auto error = net::ServerError::fromHttpError(e);
        Log::e(QStringLiteral("order precheck returned ") + error.errorCode());
        // Without a code there is no refusal to report, so the precheck counts as not done.
        if (!error.errorData() || !error.errorData()->code) throw OrderPrecheckUnavailable();
        // Tried before the code is returned, so a discount limit reaches the caller with its
        // details. An exception thrown inside a handler is not caught by the handlers beside it,
        // so it leaves this method as it is.
        if (auto limit = sale::DiscountLimitErrorMapper::toDiscountLimitException(*error.errorData())) throw *limit;
        const std::optional<int> code = error.errorData()->code;
        co_return code;
    } catch (...) {
        Log::e(QStringLiteral("order precheck failed"), LogError(std::current_exception()));
        throw OrderPrecheckUnavailable();
    }
}

// Leaves isActive untouched, because that depends on the cash box and is set by
// getCompanyPaymentTypes.
PaymentTypeEntity paymentTypeEntityOf(const CompanyPaymentTypeSnapshot& t) {
    PaymentTypeEntity e;
    e.id = t.id;
    e.companyId = t.companyId;
    // A stored type without its general payment type gives an entity with no paymentTypeId.
    if (t.paymentType) e.paymentTypeId = t.paymentType->id;
    e.token = t.token;
    e.name = t.name;
    e.isCashPaymentType = t.isCashPaymentType;
    e.dontShowInMakePayment = t.dontShowInMakePayment;
    e.balance = 0;
    e.initialAmount = 0;
    return e;
}

// Returns every stored type, with isActive telling which ones the cash box uses; inactive types
// are marked, not left out.
QCoro::Task<QList<PaymentTypeEntity>> CompanyPaymentTypesRepositoryImpl::getCompanyPaymentTypes(std::optional<QString> cashboxId) {
    std::optional<CashboxSnapshot> cashbox;
    if (cashboxId) {
        try {
            CashboxDao cashboxes(*db_);
            auto reading = cashboxes.get(*cashboxId);
            cashbox = co_await std::move(reading);
        } catch (...) {
            // Only a failed read of the cash box is wrapped this way; an error from reading the
            // types below passes through as it is.
            throw net::DbException(QStringLiteral("Get cashbox error: ") + net::errorMessage(std::current_exception()));
        }
    }
    CompanyPaymentTypeDao dao(*db_);
    auto reading = dao.getAll();
    const QList<CompanyPaymentTypeSnapshot> stored = co_await std::move(reading);
    // The cash box's own list applies only when its flag is set to true. With no id given, no cash
    // box found or the flag unset, all types are active.
    const bool own = cashbox && cashbox->cashbox.localPaymentTypes == true;
    QList<PaymentTypeEntity> out;
    for (const auto& t : stored) {
        PaymentTypeEntity e = paymentTypeEntityOf(t);
        if (!own) {
            e.isActive = true;
        } else {
            // The first row that matches decides. With three stored types and rows for two of
            // them, all three are returned and the third keeps the isActive it was created with.
            for (const auto& row : cashbox->paymentTypes) {
                if (row.companyPaymentTypeId == t.id) {
                    e.isActive = row.isActive;
                    break;
                }
            }
        }
        out.push_back(e);
    }
    co_return out;
}

QCoro::Task<QList<PaymentTypeEntity>> CompanyPaymentTypesRepositoryImpl::getAllCompanyPaymentTypes() {
    CompanyPaymentTypeDao dao(*db_);
    auto reading = dao.getAll();
    const QList<CompanyPaymentTypeSnapshot> stored = co_await std::move(reading);
    QList<PaymentTypeEntity> out;
    for (const auto& t : stored) {
        PaymentTypeEntity e = paymentTypeEntityOf(t);
        // The test takes the id of the general payment type, not the id of the company's own
        // entry. getCompanyPaymentTypes applies no such filter.
        if (isTovixPayPaymentTypeId(e.paymentTypeId)) continue;
        out.push_back(e);
    }
    co_return out;
}

}  // namespace tovix::payment
