/*
 * Creates, checks and withdraws the invoices of orders, and reads and saves the shops' payment
 * settings. The pending table links an order to the invoice id in use, and its row stays for as
 * long as the payment is unsettled. Both withdrawal and reconciliation first judge a row as paid,
 * unpaid or unknown; only an unpaid one is withdrawn, with the server's copy going before the
 * local row. The settings part shares one read of the shop list among its callers until the cache
 * is dropped.
 */
#include "features/tovix_pay/data/tovix_pay_repositories.h"

#include "core/database_sqlite/daos/open_orders.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/tovix_pay_pending_payment_dao.h"
#include "core/local_source/local_storage.h"
#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"
#include "tovix_client/orders/orders_api_client.h"
#include "tovix_client/tovix_pay/tovix_pay_api_client.h"

#include <cmath>

namespace tovix::tovix_pay {

using payment::TovixPayException;
using payment::TovixPayInvoiceEntity;
using payment::TovixPayInvoiceStatus;
using payment::TovixPayShopConfigEntity;
using payment::TovixPayShopStatus;

namespace {

// An expired parking counts as well, so reconcile leaves such an order alone.
bool isParked(const OrderSnapshot& order) {
    return order.parkStatus == QLatin1String("active") || order.parkStatus == QLatin1String("expired");
}

// Lines make the order a cashier's sale (a cart the power cut off at the QR dialog): it stays as
// a draft to be paid some other way.
bool hasLines(const OrderSnapshot& order) {
    return order.orderDetail && order.orderDetail->orderItems && !order.orderDetail->orderItems->isEmpty();
}

// Finds the first non-empty "code" and "details" at any depth, each on its own, so they may come
// from different objects. For {"code":"A","error":{"code":"B","details":"x"}} the result is code A
// with details x.
void walkRefusal(const Json& node, ScanRefusal& out) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            // The type test must stand first, since get_ref throws on a value that is not a
            // string. A numeric code is passed over.
            const bool text = it.value().is_string() && !it.value().get_ref<const std::string&>().empty();
            if (text && it.key() == "code" && out.code.isEmpty()) out.code = QString::fromStdString(it.value().get<std::string>());
            if (text && it.key() == "details" && out.details.isEmpty()) {
                out.details = QString::fromStdString(it.value().get<std::string>());
            }
        }
        // Nested values wait until all keys of this object were seen, so an outer code wins over a
        // deeper one whatever the key order.
        for (auto it = node.begin(); it != node.end(); ++it) walkRefusal(it.value(), out);
    } else if (node.is_array()) {
        for (const auto& element : node) walkRefusal(element, out);
    }
}

// An exception_ptr shows its type only when rethrown. The pointer must not be null.
bool isHttpError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const net::HttpError&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Absent texts become empty strings here, and shopRequestOf turns blank ones back into absent
// fields.
TovixPayShopConfigEntity configOf(const api::tovix_pay::TovixPayShopResponse& r) {
    TovixPayShopConfigEntity c;
    c.shopId = r.shopId.value_or(QString());
    c.multicardStoreId = r.multicardStoreId.value_or(QString());
    c.paymegoCashboxId = r.paymegoCashboxId.value_or(QString());
    c.paymegoSecret = r.paymegoSecret.value_or(QString());
    c.defaultIkpu = r.defaultIkpu.value_or(QString());
    c.defaultPackageCode = r.defaultPackageCode.value_or(QString());
    using Dto = api::tovix_pay::TovixPayShopStatusDto;
    // A missing status and one other than active or inactive both become unknown.
    c.status = !r.status                    ? TovixPayShopStatus::unknown
               : *r.status == Dto::active   ? TovixPayShopStatus::active
               : *r.status == Dto::inactive ? TovixPayShopStatus::inactive
                                            : TovixPayShopStatus::unknown;
    return c;
}

std::optional<QString> presentTrimmed(const QString& value) {
    const QString t = value.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// The status comes separately from the config so that put can replace it for all shops. Blank
// optional fields are left out, while the shop id goes as it is.
api::tovix_pay::TovixPayOnboardingShopRequest shopRequestOf(const TovixPayShopConfigEntity& c, TovixPayShopStatus status) {
    api::tovix_pay::TovixPayOnboardingShopRequest r;
    r.shopId = c.shopId;
    r.status = payment::wireTextOf(status);
    r.multicardStoreId = presentTrimmed(c.multicardStoreId);
    r.paymegoCashboxId = presentTrimmed(c.paymegoCashboxId);
    r.paymegoSecret = presentTrimmed(c.paymegoSecret);
    r.defaultIkpu = presentTrimmed(c.defaultIkpu);
    r.defaultPackageCode = presentTrimmed(c.defaultPackageCode);
    return r;
}

}  // namespace

// A body without either text gives empty strings, never an error.
ScanRefusal scanRefusalOf(const Json& body) {
    ScanRefusal out;
    walkRefusal(body, out);
    return out;
}

TovixPayRepositoryImpl::TovixPayRepositoryImpl(std::shared_ptr<OrderDao> orders, std::shared_ptr<api::tovix_pay::TovixPayApiClient> api,
                                               std::shared_ptr<TovixPayPendingPaymentDao> pending, std::shared_ptr<LocalStorage> storage,
                                               std::shared_ptr<api::orders::OrdersApiClient> serverOrders)
    : orders_(std::move(orders)),
      api_(std::move(api)),
      pending_(std::move(pending)),
      storage_(std::move(storage)),
      serverOrders_(std::move(serverOrders)) {}

// The row gets no invoice id here, and outcomeOf takes such a row as unpaid until attachInvoice
// writes one.
QCoro::Task<void> TovixPayRepositoryImpl::registerPending(QString orderId) {
    auto writing = pending_->insertIfAbsent(std::move(orderId));
    co_await std::move(writing);
}

// Returns only the uuid and checkout address; the other fields keep their defaults until
// getInvoiceStatus reads them. The amount 15000.0 is sent as 15000 and 15000.5 stays fractional.
// The limit of 1e15 keeps the conversion to qint64 in range.
QCoro::Task<TovixPayInvoiceEntity> TovixPayRepositoryImpl::createInvoice(double amount, QString orderId, QString shopId, bool withOfd) {
    api::tovix_pay::TovixPayInvoiceRequest request;
    request.orderId = orderId;
    request.shopId = shopId;
    // A whole amount goes as an integer, as other clients send it.
    request.amount = amount == std::floor(amount) && std::abs(amount) < 1e15 ? Number(qint64(amount)) : Number(amount);
    request.withOfd = withOfd;
    request.skipOrderExistance = true;
    auto creating = api_->createInvoice(std::move(request));
    const api::tovix_pay::TovixPayInvoiceResponse answer = co_await std::move(creating);
    // Both values are needed: the address to pay at and the uuid to ask for the status later. An
    // answer lacking one is a failure, with the server's message if it sent one.
    if (answer.data && !answer.data->checkoutUrl.isEmpty() && !answer.data->uuid.isEmpty()) {
        TovixPayInvoiceEntity invoice;
        invoice.uuid = answer.data->uuid;
        invoice.checkoutUrl = answer.data->checkoutUrl;
        co_return invoice;
    }
    const std::optional<QString> message = answer.error ? answer.error->message : std::nullopt;
    throw TovixPayException(message.value_or(QStringLiteral("empty data")));
}

QCoro::Task<TovixPayInvoiceEntity> TovixPayRepositoryImpl::getInvoiceStatus(QString invoiceId) {
    auto reading = api_->getInvoiceStatus(std::move(invoiceId));
    const api::tovix_pay::TovixPayInvoiceStatusResponse answer = co_await std::move(reading);
    TovixPayInvoiceEntity invoice;
    invoice.uuid = answer.uuid;
    invoice.checkoutUrl = answer.checkoutUrl;
    invoice.orderId = answer.orderId;
    // Lower-cased first, so the server's letter case does not matter to the parser.
    invoice.status = payment::parseTovixPayInvoiceStatus(answer.status.toLower());
    invoice.receiptUrl = answer.receiptUrl;
    invoice.paymentSystem = answer.ps;
    invoice.amountCoins = answer.amountCoins;
    invoice.withOfd = answer.withOfd;
    co_return invoice;
}

QCoro::Task<void> TovixPayRepositoryImpl::attachInvoice(QString invoiceId, QString orderId) {
    auto writing = pending_->upsert(std::move(orderId), std::move(invoiceId));
    co_await std::move(writing);
}

QCoro::Task<void> TovixPayRepositoryImpl::startSync(QString invoiceId) {
    auto starting = api_->startSync(std::move(invoiceId));
    co_await std::move(starting);
}

// Returns normally only if the invoice reads as success. Any other status, or a failed read,
// throws the undecided exception: the caller learns that the payment is not proven, not that it
// was refused. It asks once and does not wait for a change.
QCoro::Task<void> TovixPayRepositoryImpl::confirmInvoice(QString invoiceId) {
    std::optional<TovixPayInvoiceStatus> status;
    try {
        auto reading = getInvoiceStatus(invoiceId);
        const TovixPayInvoiceEntity invoice = co_await std::move(reading);
        status = invoice.status;
    } catch (...) {
        Log::e(QStringLiteral("tovix pay scanpay: invoice ") + invoiceId + QStringLiteral(" could not be re-checked"),
               LogError(std::current_exception()));
        throw payment::TovixPayUndecidedException();
    }
    // An absent status also differs from success and therefore throws.
    if (status != TovixPayInvoiceStatus::success) throw payment::TovixPayUndecidedException();
}

// Returning normally means the payment succeeded. A clear refusal throws
// TovixPayScanRefusedException or a TovixPayException with the server's details, and an unclear
// answer is settled by confirmInvoice, which may throw the undecided exception.
QCoro::Task<void> TovixPayRepositoryImpl::scanPay(QString code, QString invoiceId) {
    std::optional<api::tovix_pay::TovixPayScanStatus> status;
    std::exception_ptr failure;
    try {
        api::tovix_pay::TovixPayScanPayRequest request;
        request.invoiceId = invoiceId;
        request.code = code;
        auto paying = api_->scanPay(std::move(request));
        const api::tovix_pay::TovixPayScanPayResponse answer = co_await std::move(paying);
        status = answer.status;
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled outside the catch block because a coroutine may not co_await inside a handler, and
    // confirmInvoice has to be awaited.
    if (failure) {
        // Only an HTTP error has a response body to search; any other error goes to the caller
        // unchanged.
        if (!isHttpError(failure)) std::rethrow_exception(failure);
        // Without a body the search runs on a null value, and both code and details come out
        // empty.
        const ScanRefusal refusal = scanRefusalOf(payment::httpErrorBodyOf(failure).value_or(Json()));
        Log::e(QStringLiteral("tovix pay scanpay refused: ") + refusal.code, LogError(failure));
        // For these two codes the refusal is not taken as final: the invoice's own status decides.
        if (refusal.code == QLatin1String("ERROR_DEBIT_UNKNOWN") || refusal.code == QLatin1String("ERROR_CALLBACK_TIMEOUT")) {
            auto confirming = confirmInvoice(invoiceId);
            co_await std::move(confirming);
            co_return;
        }
        throw TovixPayException(refusal.details);
    }
    if (status == api::tovix_pay::TovixPayScanStatus::success) co_return;
    if (status == api::tovix_pay::TovixPayScanStatus::failed) throw payment::TovixPayScanRefusedException();
    // Reached with any status other than success or failed, and with none at all.
    auto confirming = confirmInvoice(invoiceId);
    co_await std::move(confirming);
}

QCoro::Task<std::optional<payment::TovixPayPendingPayment>> TovixPayRepositoryImpl::findPending(QString orderId) {
    auto reading = pending_->readByOrderId(std::move(orderId));
    const std::optional<TovixPayPendingPaymentTableData> row = co_await std::move(reading);
    if (!row) co_return std::nullopt;
    // A missing invoice id becomes an empty string, the form outcomeOf tests for.
    co_return payment::TovixPayPendingPayment{row->orderId, row->invoiceId.value_or(QString())};
}

QCoro::Task<void> TovixPayRepositoryImpl::unregisterPending(QString orderId) {
    auto deleting = pending_->deleteByOrderId(std::move(orderId));
    co_await std::move(deleting);
}

// Sorts a pending payment into paid, unpaid or unknown. Callers delete things on unpaid, so every
// doubt has to end as unknown.
QCoro::Task<TovixPayRepositoryImpl::Outcome> TovixPayRepositoryImpl::outcomeOf(payment::TovixPayPendingPayment pending) {
    // Comes before the connection test: without an invoice there is nothing to ask, so the answer
    // is unpaid even offline.
    if (pending.invoiceId.isEmpty()) co_return Outcome::unpaid;
    if (!storage_->internetConnection()) co_return Outcome::unknown;
    try {
        auto reading = getInvoiceStatus(pending.invoiceId);
        const TovixPayInvoiceEntity invoice = co_await std::move(reading);
        switch (invoice.status.value_or(TovixPayInvoiceStatus::unknown)) {
        case TovixPayInvoiceStatus::success:
            co_return Outcome::paid;
        case TovixPayInvoiceStatus::draft:
        case TovixPayInvoiceStatus::error:
        case TovixPayInvoiceStatus::revert:
            co_return Outcome::unpaid;
        // A status that is neither success nor one of the three above may still change, or could
        // not be recognised, so nothing is concluded from it.
        default:
            co_return Outcome::unknown;
        }
    } catch (...) {
        // With 404 the server has no such invoice, so it counts as unpaid. Any other error falls
        // through to unknown.
        if (payment::httpStatusOf(std::current_exception()) == 404) co_return Outcome::unpaid;
    }
    co_return Outcome::unknown;
}

// True means the caller may go on and drop its local data; false means the server's copy may still
// exist and the pending row must stay. Without a server client or a connection it returns true and
// changes nothing.
QCoro::Task<bool> TovixPayRepositoryImpl::withdrawFromServer(QString orderId) {
    // Offline the till's copy goes alone, as it always did; an invoiced row waits for a pass online.
    if (!serverOrders_ || !storage_->internetConnection()) co_return true;
    try {
        auto deleting = serverOrders_->deleteOrder(orderId);
        co_await std::move(deleting);
        Log::i(QStringLiteral("tovix pay: the unpaid order ") + orderId + QStringLiteral(" was withdrawn from the server with its invoices"));
    } catch (...) {
        // A 404 counts as success because the order is already gone from the server. That lets a
        // pass be repeated after it stopped halfway.
        if (payment::httpStatusOf(std::current_exception()) != 404) {
            Log::e(QStringLiteral("tovix pay: the unpaid order ") + orderId + QStringLiteral(" could not be withdrawn from the server"),
                   LogError(std::current_exception()));
            co_return false;
        }
    }
    // The server counts the order's lines no more.
    auto forgetting = pending_->serverCopyWithdrawn(orderId);
    // Stands outside the try, so a failed table write reaches the caller instead of passing for a
    // withdrawal.
    co_await std::move(forgetting);
    co_return true;
}

// Answers none when no invoice was pending, paid or undecided when the invoices must stay, and
// withdrawn once they are gone. The pending row survives both paid and undecided, so a later pass
// can look again.
QCoro::Task<payment::TovixPayWithdrawal> TovixPayRepositoryImpl::withdrawInvoices(QString orderId) {
    using payment::TovixPayWithdrawal;
    auto finding = findPending(orderId);
    const std::optional<payment::TovixPayPendingPayment> pending = co_await std::move(finding);
    if (!pending) co_return TovixPayWithdrawal::none;
    auto judging = outcomeOf(*pending);
    const Outcome outcome = co_await std::move(judging);
    if (outcome == Outcome::paid) co_return TovixPayWithdrawal::paid;
    if (outcome == Outcome::unknown) co_return TovixPayWithdrawal::undecided;
    // The invoice in use may not be the order's only one: a retry replaced the id the till keeps.
    // The server's copy of the order takes them all.
    if (!pending->invoiceId.isEmpty()) {
        auto withdrawing = withdrawFromServer(orderId);
        // A failed withdrawal is reported as undecided, just like an unreadable status, and leaves
        // the row in place.
        if (!co_await std::move(withdrawing)) co_return TovixPayWithdrawal::undecided;
    }
    // Only after the server's copy is gone: the row is what leads reconcile back to this order if
    // an earlier step failed.
    auto forgetting = unregisterPending(orderId);
    co_await std::move(forgetting);
    // A row without an invoice id is removed too, but there was no invoice to withdraw, so the
    // answer is none.
    co_return pending->invoiceId.isEmpty() ? TovixPayWithdrawal::none : TovixPayWithdrawal::withdrawn;
}

// For callers that do not handle the outcome: a failure or an undecided result is logged and no
// exception from the withdrawal leaves. A null repository makes it do nothing.
QCoro::Task<void> withdrawInvoicesQuietly(std::shared_ptr<payment::TovixPayRepository> repository, QString orderId,
                                          std::shared_ptr<void> keepAlive) {
    // Held in a local until the body ends, so whatever keepAlive owns outlives the awaited call.
    const auto kept = std::move(keepAlive);
    if (!repository) co_return;
    try {
        auto withdrawing = repository->withdrawInvoices(orderId);
        const payment::TovixPayWithdrawal outcome = co_await std::move(withdrawing);
        if (outcome == payment::TovixPayWithdrawal::undecided) {
            Log::w(QStringLiteral("tovix pay: the open invoices of order ") + orderId + QStringLiteral(" stay until their outcome can be read"));
        }
    } catch (...) {
        Log::e(QStringLiteral("tovix pay: the open invoices of order ") + orderId + QStringLiteral(" could not be withdrawn"),
               LogError(std::current_exception()));
    }
}

// Works in two passes: the first judges each row and notes in kept those that must stay, the
// second deletes the others. With row A paid at the till, B undecided and C failing, A is deleted,
// B and C stay, and C's error is thrown at the end.
QCoro::Task<void> TovixPayRepositoryImpl::reconcile() {
    auto reading = pending_->readAll();
    const QList<TovixPayPendingPaymentTableData> rows = co_await std::move(reading);
    if (rows.isEmpty()) co_return;
    QSet<QString> kept;
    std::exception_ptr problem;
    const auto record = [&problem](std::exception_ptr e) {
        // Only the first problem is kept for the caller; later ones do not replace it.
        if (!problem) problem = std::move(e);
    };
    for (const auto& row : rows) {
        // Each row has its own guard: one failure never stops the others.
        try {
            std::optional<OrderSnapshot> order;
            try {
                auto loading = orders_->get(row.orderId);
                order = co_await std::move(loading);
            } catch (...) {
                // An order that cannot be loaded is treated like one the till no longer has, so
                // the checks on the order are passed over and the invoice decides.
                order.reset();
            }
            // Paid at the till, so the payment is settled: the row is not put in kept and the
            // second pass deletes it.
            if (order && order->isPaid.value_or(false)) continue;
            // A sale screen's order and a parked one stay, with their payment: it is settled when
            // they are paid or deleted.
            if (open_orders::isOpen(row.orderId) || (order && isParked(*order))) {
                kept.insert(row.orderId);
                continue;
            }
            auto judging = outcomeOf(payment::TovixPayPendingPayment{row.orderId, row.invoiceId.value_or(QString())});
            const Outcome outcome = co_await std::move(judging);
            // Offline, outcomeOf gives unpaid only to a row without an invoice; one with an
            // invoice comes out as unknown and waits.
            if (outcome == Outcome::unpaid) {
                // The precheck registered the sale on the server as unpaid; that copy goes first,
                // so that a failure leaves both for the next pass rather than a draft the
                // server would bring back to the till. A sale the till already let go of (a
                // draft deleted while its invoice could not be withdrawn) still has that copy,
                // and with it an invoice the customer could pay.
                auto withdrawing = withdrawFromServer(row.orderId);
                // The order is not touched after a failed withdrawal, and the row stays so that
                // the next pass tries again.
                if (!co_await std::move(withdrawing)) {
                    kept.insert(row.orderId);
                    continue;
                }
                // Nothing is left at the till to delete, so only the pending row goes.
                if (!order) continue;
                if (hasLines(*order)) {
                    Log::i(QStringLiteral("tovix pay: the unpaid order ") + row.orderId + QStringLiteral(" stays as a draft without its invoices"));
                    continue;
                }
                // What remains is an order without lines, which holds no sale to preserve.
                auto deleting = orders_->deleteBulk(QStringList{row.orderId});
                const std::optional<int> deleted = co_await std::move(deleting);
                // An empty result means the deletion failed. The row then stays and the failure is
                // recorded, so the order is tried again.
                if (deleted) continue;
                kept.insert(row.orderId);
                record(std::make_exception_ptr(TovixPayException(QStringLiteral("reconcile: failed to delete order ") + row.orderId)));
            } else if (outcome == Outcome::paid) {
                // The money was taken but the till's order is not marked as paid. Neither order
                // nor row is removed, and the case is raised as a problem on each pass that finds
                // it so.
                kept.insert(row.orderId);
                record(std::make_exception_ptr(
                    TovixPayException(QStringLiteral("reconcile: order ") + row.orderId + QStringLiteral(" was paid but never finalised"))));
            } else {
                // An unknown outcome is no problem to report; the row just waits for a later pass.
                kept.insert(row.orderId);
            }
        } catch (...) {
            // Whatever failed, the row stays, since it is not known how far its steps got.
            kept.insert(row.orderId);
            record(std::current_exception());
        }
    }
    // Runs only after all rows were judged. If a deletion throws, the remaining rows stay for the
    // next pass, which judges them again.
    for (const auto& row : rows) {
        if (kept.contains(row.orderId)) continue;
        auto deleting = pending_->deleteByOrderId(row.orderId);
        co_await std::move(deleting);
    }
    // Thrown last, so a problem with one order does not keep the settled rows of others in the
    // table.
    if (problem) std::rethrow_exception(problem);
}

// ---- shop settings ----

TovixPayOnboardingRepositoryImpl::TovixPayOnboardingRepositoryImpl(std::shared_ptr<api::tovix_pay::TovixPayApiClient> api)
    : api_(std::move(api)) {}

// The first caller reads from the server and those who come during or after that read share its
// result. The object has to be owned by a shared_ptr, because a failed read finds its cache entry
// through weak_from_this.
QCoro::Task<QList<TovixPayShopConfigEntity>> TovixPayOnboardingRepositoryImpl::getTovixPayShops() {
    if (auto flight = cached_) {
        // The local flight keeps the shared read alive even if dropCache clears the member during
        // the wait.
        QList<TovixPayShopConfigEntity> shared = co_await flight->wait();
        co_return shared;
    }
    auto flight = std::make_shared<Flight>();
    // Stored before the first co_await, so a caller arriving during the read joins it rather than
    // sending a second request.
    cached_ = flight;
    // The repository may be destroyed during the read. From here on members are reached only
    // through this weak pointer, and the client through its own copy.
    std::weak_ptr<TovixPayOnboardingRepositoryImpl> self = weak_from_this();
    auto api = api_;
    try {
        auto reading = api->getTovixPayShops();
        const api::tovix_pay::TovixPayShopsResponse answer = co_await std::move(reading);
        QList<TovixPayShopConfigEntity> configs;
        for (const auto& shop : answer.shops.value_or(QList<api::tovix_pay::TovixPayShopResponse>{})) configs << configOf(shop);
        // The completed flight stays in the cache and answers later callers until dropCache.
        flight->complete(configs);
        co_return configs;
    } catch (...) {
        // Only this read's own cache entry goes: a newer read started after a drop stays.
        if (auto owner = self.lock(); owner && owner->cached_ == flight) owner->cached_.reset();
        // The waiting callers get the same error as this one. The cache entry is cleared before
        // that, so a waiter that asks again starts a new read.
        flight->completeError(std::current_exception());
        throw;
    }
}

// Only forgets the entry: a read under way goes on and still answers those who wait for it.
void TovixPayOnboardingRepositoryImpl::dropCache() { cached_.reset(); }

// Without a status each shop keeps its own; with one, all shops in the request get it. All shops
// go in a single request.
QCoro::Task<void> TovixPayOnboardingRepositoryImpl::put(QList<TovixPayShopConfigEntity> configs, std::optional<TovixPayShopStatus> status) {
    api::tovix_pay::TovixPayOnboardingRequest request;
    for (const auto& c : configs) request.shops << shopRequestOf(c, status.value_or(c.status));
    auto sending = api_->putTovixPayOnboarding(std::move(request));
    co_await std::move(sending);
}

QCoro::Task<void> TovixPayOnboardingRepositoryImpl::saveTovixPayOnboarding(QList<TovixPayShopConfigEntity> configs) {
    std::weak_ptr<TovixPayOnboardingRepositoryImpl> self = weak_from_this();
    std::exception_ptr failure;
    try {
        auto saving = put(std::move(configs), std::nullopt);
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    // The cache is dropped after a failure too: a request can fail after the server acted on it,
    // so the next read has to ask the server. If the repository is gone, so is its cache.
    if (auto owner = self.lock()) owner->dropCache();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> TovixPayOnboardingRepositoryImpl::deactivateConfiguredShops() {
    // Forces a read from the server, so the request below resends current settings and not an
    // older cached copy.
    dropCache();
    auto reading = getTovixPayShops();
    const QList<TovixPayShopConfigEntity> all = co_await std::move(reading);
    QList<TovixPayShopConfigEntity> configured;
    for (const auto& c : all) {
        if (c.isConfigured()) configured << c;
    }
    // Without a configured shop there is nothing to switch off, and no empty request is sent.
    if (configured.isEmpty()) co_return;
    // Sends each configured shop with its other settings as just read; only the status is
    // replaced.
    auto sending = put(configured, TovixPayShopStatus::inactive);
    co_await std::move(sending);
}

}  // namespace tovix::tovix_pay
