#pragma once

// Customer debts: the debt pages, one debt, a customer's debt summary, the customers who owe,
// and paying, repaying and editing debts. Answers and bodies convert on the background worker.

#include "tovix_client/debts/debts_records.h"
#include "tovix_client/shared/api_client_base.h"
#include "tovix_client/shared/responses/base_response.h"

namespace tovix::api::debts {

class DebtsApiClient {
public:
    virtual ~DebtsApiClient() = default;
    // GET "/v1/debt": "limit", "page", "with_transactions", then "last_update" unless null
    virtual QCoro::Task<ClientDebtsResponse> getDebts(qint64 limit, qint64 page, std::optional<QString> lastUpdate = std::nullopt,
                                                      bool withTransactions = true) = 0;
    // GET "/v1/debt/{debtId}"; an empty id is refused
    virtual QCoro::Task<ClientDebtItemDto> getDebtDetails(QString debtId) = 0;
    // GET "/v1/customer-debt/{customerId}"
    virtual QCoro::Task<CustomerDebtStatusResponse> getCustomerDebtStatus(QString customerId) = 0;
    // GET "/v1/customers-list": "has_debt" true, "page", "limit" 10, "search" (a null search as the bare key)
    virtual QCoro::Task<CustomersWithDebtsResponse> getCustomersWithDebtList(qint64 page, std::optional<QString> search) = 0;
    // POST "/v1/debt/{debtId}"
    virtual QCoro::Task<BaseResponse> makePaymentForDebt(QString debtId, PaymentForDebtRequest payment) = 0;
    // POST "/v1/bulk-repay-debts"
    virtual QCoro::Task<BaseResponse> bulkRepayDebts(BulkRepaymentRequest repayment) = 0;
    // PUT "/v1/debt/{debtId}"
    virtual QCoro::Task<BaseResponse> updateDebt(QString debtId, UpdateClientDebtRequest update) = 0;
};

class DebtsApiClientImpl final : public DebtsApiClient, private ApiClientBase {
public:
    DebtsApiClientImpl(std::shared_ptr<net::HttpClient> http, QString baseUrl, std::shared_ptr<const ApiErrorLogger> logger);
    using ApiClientBase::baseUrl;
    QCoro::Task<ClientDebtsResponse> getDebts(qint64 limit, qint64 page, std::optional<QString> lastUpdate = std::nullopt,
                                              bool withTransactions = true) override;
    QCoro::Task<ClientDebtItemDto> getDebtDetails(QString debtId) override;
    QCoro::Task<CustomerDebtStatusResponse> getCustomerDebtStatus(QString customerId) override;
    QCoro::Task<CustomersWithDebtsResponse> getCustomersWithDebtList(qint64 page, std::optional<QString> search) override;
    QCoro::Task<BaseResponse> makePaymentForDebt(QString debtId, PaymentForDebtRequest payment) override;
    QCoro::Task<BaseResponse> bulkRepayDebts(BulkRepaymentRequest repayment) override;
    QCoro::Task<BaseResponse> updateDebt(QString debtId, UpdateClientDebtRequest update) override;
};

}  // namespace tovix::api::debts
