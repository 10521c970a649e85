/*
 * Serves the order page by forwarding its reads and changes to the database client and translating
 * between entities and stored records. The watched order is the one composite path: each snapshot
 * is joined with the newest refusal from the outbound queue and converted on a background worker.
 * Online debt details are the exception to the local database, as they come from the debts API.
 * Exceptions are not caught here and reach whoever awaits the task.
 */
#include "features/order_single/data/order_repository_impl.h"

#include "core/async/background_worker.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "features/order_single/data/order_entity_mapping.h"
#include "features/order_single/data/serial_stream.h"
#include "shared/data/mappers/order_entity_table_mapper.h"
#include "tovix_client/debts/debts_api_client.h"

#include <algorithm>

namespace tovix::order_single {

namespace {

// The error data of the newest permanently failed order create, edit or delete.
QString newestRefusal(const QList<OutboundOperationRecord>& records) {
    // Points into records, which the caller keeps alive for the whole call, so no record is copied
    // during the search.
    const OutboundOperationRecord* newest = nullptr;
    for (const auto& r : records) {
        const bool orderKind =
            r.kind == OutboundOperationKind::orderCreate || r.kind == OutboundOperationKind::orderEdit || r.kind == OutboundOperationKind::orderDelete;
        if (!orderKind || r.status != OutboundOperationStatus::failedPermanent) continue;
        // The strict comparison keeps the earlier record in the list on a tie. With failed edits
        // updated at 100 and 200 and a pending one at 300, the record at 200 is chosen, since the
        // pending one was skipped above.
        if (!newest || r.updatedAtMs > newest->updatedAtMs) newest = &r;
    }
    // When the newest refusal has no error data the result is an empty object, even if an older
    // refusal has some, so outdated errors are not shown in its place.
    if (!newest || !newest->lastErrorData) return QStringLiteral("{}");
    return *newest->lastErrorData;
}

}  // namespace

// The client and the queue are used without a check and must not be null; the debts client may be
// null, and getOnlineDebtDetails then answers with empty details.
OrderRepositoryImpl::OrderRepositoryImpl(std::shared_ptr<OrderDbClient> client, std::shared_ptr<OutboundOperationDao> queue,
                                         std::shared_ptr<api::debts::DebtsApiClient> debts)
    : client_(std::move(client)), queue_(std::move(queue)), debts_(std::move(debts)) {}

Stream<OrderEntity> OrderRepositoryImpl::watchOrder(QString orderId) {
    // The step captures this copy rather than the repository itself, so the queue stays alive for
    // as long as the stream holds the step.
    auto queue = queue_;
    std::function<QCoro::Task<std::optional<OrderEntity>>(OrderSnapshot)> step = [queue, orderId](OrderSnapshot snapshot)
        -> QCoro::Task<std::optional<OrderEntity>> {
        // The queue is read again for each snapshot and is not watched here: a refusal shows up
        // with the next snapshot that arrives.
        auto reading = queue->getByEntityId(orderId);
        const auto records = co_await std::move(reading);
        const QString data = newestRefusal(records);
        // The refusal can carry the server's whole order: decoded and converted off the UI thread.
        auto converting = async::BackgroundWorker::execute([snapshot, data] { return dbOrderToEntity(snapshot, decodeErrorData(data)); });
        OrderEntity entity = co_await std::move(converting);
        co_return entity;
    };
    return serialStep<OrderSnapshot, OrderEntity>(client_->watchOrder(orderId), std::move(step));
}

// A missing row gives a default company instead of an absent one, and an unset finance flag reads
// as disabled, so callers cannot tell these cases from stored defaults.
CompanyEntity companyEntityOf(const std::optional<CompanyTableData>& row) {
    CompanyEntity e;
    if (row) {
        e.inn = row->inn;
        e.name = row->name;
        e.financesEnabled = row->financesEnabled.value_or(false);
    }
    return e;
}

// Unlike the company, a missing cashbox stays absent.
std::optional<CashboxEntity> cashboxEntityOf(const std::optional<CashboxSnapshot>& snapshot) {
    if (!snapshot) return std::nullopt;
    CashboxEntity e;
    e.id = snapshot->cashbox.id;
    e.companyId = snapshot->cashbox.companyId;
    e.shopId = snapshot->cashbox.shopId;
    e.name = snapshot->cashbox.name;
    return e;
}

QCoro::Task<CompanyEntity> OrderRepositoryImpl::getCompany(QString companyId) {
    auto reading = client_->getCompany(companyId);
    const auto row = co_await std::move(reading);
    co_return companyEntityOf(row);
}

QCoro::Task<std::optional<CashboxEntity>> OrderRepositoryImpl::getCashBox(QString cashboxId) {
    auto reading = client_->getCashbox(cashboxId);
    const auto snapshot = co_await std::move(reading);
    co_return cashboxEntityOf(snapshot);
}

QCoro::Task<std::optional<CustomerEntity>> OrderRepositoryImpl::getCustomer(QString customerId) {
    auto reading = client_->getCustomer(customerId);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<UserEntity>> OrderRepositoryImpl::getUser(std::optional<QString> userId) {
    auto reading = client_->getUser(userId);
    co_return co_await std::move(reading);
}

// Gathers the form's details into one request, so the client can apply them as a single change.
// Ids are taken from the chosen customer, seller and cashier; their names and contacts are not
// passed on.
QCoro::Task<void> OrderRepositoryImpl::editOrder(Details details, bool isReturn, QString orderId, payment::PaymentSelection payments) {
    OrderEditRequest r;
    r.comment = details.comment;
    r.customerId = details.customer.id;
    r.isReturn = isReturn;
    r.orderId = orderId;
    r.payments = payments;
    r.sellerId = details.seller.key;
    // Written as 24-hour text with no zone, for example 2024-03-05 14:07:09. Without a date the
    // field stays unset.
    if (details.date) r.dateTime = details.date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    r.cashierId = details.cashier.key;
    auto editing = client_->editOrder(r);
    co_await std::move(editing);
}

QCoro::Task<bool> OrderRepositoryImpl::checkCustomerLocked(QString orderId) {
    auto checking = client_->checkCustomerLocked(orderId);
    co_return co_await std::move(checking);
}

QCoro::Task<void> OrderRepositoryImpl::deleteOrder(QString orderId) {
    auto deleting = client_->deleteOrder(orderId);
    co_await std::move(deleting);
}

QCoro::Task<void> OrderRepositoryImpl::safeDelete(QString orderId, bool answer) {
    auto deleting = client_->safeDelete(orderId, answer);
    co_await std::move(deleting);
}

QCoro::Task<void> OrderRepositoryImpl::cancelDelete(QString orderId) {
    auto cancelling = client_->cancelDelete(orderId);
    co_await std::move(cancelling);
}

// Only the numbers of payments and transactions are kept: a debt with two payments and three
// transactions gives 2 and 3. A failed request throws, so it is not mistaken for a debt with no
// entries.
QCoro::Task<OnlineDebtDetails> OrderRepositoryImpl::getOnlineDebtDetails(QString debtId) {
    // No id, no debt to ask about.
    if (debtId.isEmpty() || !debts_) co_return OnlineDebtDetails{};
    auto fetching = debts_->getDebtDetails(debtId);
    const auto dto = co_await std::move(fetching);
    co_return OnlineDebtDetails{dto.payments.size(), dto.transactions.size()};
}

QCoro::Task<void> OrderRepositoryImpl::acceptLocalOrder(QString orderId) {
    auto accepting = client_->acceptLocalOrder(orderId);
    co_await std::move(accepting);
}

// Takes an entity of the type attached to a refusal and converts it back to a snapshot, the form
// the client stores, before the change starts.
QCoro::Task<void> OrderRepositoryImpl::acceptWebOrder(OrderEntity webOrder) {
    auto accepting = client_->acceptWebOrder(OrderEntityTableMapper::toSqliteSnapshot(webOrder));
    co_await std::move(accepting);
}

QCoro::Task<void> OrderRepositoryImpl::markChanged(QString orderId, std::optional<SkipFieldsEntity> skipFields) {
    auto marking = client_->markChanged(orderId, skipFields);
    co_await std::move(marking);
}

QCoro::Task<void> OrderRepositoryImpl::updateOrderCustomer(std::optional<QString> orderId) {
    auto updating = client_->updateOrderCustomer(orderId);
    co_await std::move(updating);
}

QCoro::Task<void> OrderRepositoryImpl::removeCustomerFromOrder(QString orderId) {
    auto removing = client_->removeCustomerFromOrder(orderId);
    co_await std::move(removing);
}

// The new debt id comes before the order id and the old one comes last. All three are text, so
// swapped arguments would still compile.
QCoro::Task<bool> OrderRepositoryImpl::changeOrderCustomerDebt(CustomerEntity customer, QString newDebtId, QString orderId,
                                                               std::optional<QString> oldDebtId) {
    auto changing = client_->changeOrderCustomerDebt(customer, newDebtId, orderId, oldDebtId);
    co_return co_await std::move(changing);
}

}  // namespace tovix::order_single
