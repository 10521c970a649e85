/*
 * Implements the debts client as coroutines over the shared request helpers of ApiClientBase. The
 * reading methods build a path or query, then fetch and convert the answer. The writing methods
 * first encode their record to JSON, wait for that body, and only then send it and read a
 * BaseResponse. Encoding and answer conversion are both requested with Conversion::background. The
 * methods keep no state of their own between calls.
 */
#include "tovix_client/debts/debts_api_client.h"

namespace tovix::api::debts {

namespace {
const QString kGet = QStringLiteral("GET");
// Shared by reading, paying and editing one debt, which differ in the HTTP method. The id goes
// through pathSegment, so an id it refuses stops the call before a body is encoded or a request is
// sent.
QString debtPath(const QString& debtId) { return QStringLiteral("/v1/debt/") + pathSegment(debtId, "debt id"); }
}  // namespace

DebtsApiClientImpl::DebtsApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl,
                                       std::shared_ptr<const ApiErrorLogger> logger)
    : ApiClientBase(std::move(http), std::move(baseUrl), std::move(logger)) {}

QCoro::Task<ClientDebtsResponse> DebtsApiClientImpl::getDebts(qint64 limit, qint64 page, std::optional<QString> lastUpdate,
                                                              bool withTransactions) {
    ApiQuery query;
    // last_update comes last and is dropped when null, while the other three parameters are sent
    // on each call.
    query.add(QStringLiteral("limit"), limit)
        .add(QStringLiteral("page"), page)
        .add(QStringLiteral("with_transactions"), withTransactions)
        .addUnlessNull(QStringLiteral("last_update"), lastUpdate);
    auto fetching = fetch(request(kGet, QStringLiteral("/v1/debt"), std::move(query)), &deserializeClientDebtsResponse,
                          Conversion::background);
    co_return co_await std::move(fetching);
}

// Ids and records are taken by value throughout: the coroutine frame then owns them, where a
// reference could dangle once the coroutine suspends.
QCoro::Task<ClientDebtItemDto> DebtsApiClientImpl::getDebtDetails(QString debtId) {
    const QString path = debtPath(debtId);
    auto fetching = fetch(request(kGet, path), &deserializeClientDebtItemDto, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<CustomerDebtStatusResponse> DebtsApiClientImpl::getCustomerDebtStatus(QString customerId) {
    const QString path = QStringLiteral("/v1/customer-debt/") + pathSegment(customerId, "customer id");
    auto fetching = fetch(request(kGet, path), &deserializeCustomerDebtStatusResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<CustomersWithDebtsResponse> DebtsApiClientImpl::getCustomersWithDebtList(qint64 page, std::optional<QString> search) {
    ApiQuery query;
    // The filter and the page size of 10 are fixed here; callers choose just the page and the
    // search text. A null search is still added, unlike last_update in getDebts.
    query.add(QStringLiteral("has_debt"), true)
        .add(QStringLiteral("page"), page)
        .add(QStringLiteral("limit"), qint64(10))
        .add(QStringLiteral("search"), search);
    auto fetching = fetch(request(kGet, QStringLiteral("/v1/customers-list"), std::move(query)),
                          &deserializeCustomersWithDebtsResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

QCoro::Task<BaseResponse> DebtsApiClientImpl::makePaymentForDebt(QString debtId, PaymentForDebtRequest payment) {
    const QString path = debtPath(debtId);
    // payment is moved into the encoding task and must not be read afterwards; path was built
    // beforehand and does not depend on it.
    auto encoding = encode(std::move(payment), &serializePaymentForDebtRequest, Conversion::background);
    // The body must be complete before the request can be built, so the two tasks run one after
    // the other. If encoding throws, nothing is sent.
    const Json body = co_await std::move(encoding);
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), path, body), &deserializeBaseResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

// No id goes into the path here; the customer is named by customerId inside the body.
QCoro::Task<BaseResponse> DebtsApiClientImpl::bulkRepayDebts(BulkRepaymentRequest repayment) {
    auto encoding = encode(std::move(repayment), &serializeBulkRepaymentRequest, Conversion::background);
    const Json body = co_await std::move(encoding);
    auto fetching = fetch(jsonRequest(QStringLiteral("POST"), QStringLiteral("/v1/bulk-repay-debts"), body),
                          &deserializeBaseResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

// Same path as makePaymentForDebt, so the PUT is what marks this as an edit and not a payment.
QCoro::Task<BaseResponse> DebtsApiClientImpl::updateDebt(QString debtId, UpdateClientDebtRequest update) {
    const QString path = debtPath(debtId);
    auto encoding = encode(std::move(update), &serializeUpdateClientDebtRequest, Conversion::background);
    const Json body = co_await std::move(encoding);
    auto fetching = fetch(jsonRequest(QStringLiteral("PUT"), path, body), &deserializeBaseResponse, Conversion::background);
    co_return co_await std::move(fetching);
}

}  // namespace tovix::api::debts
