/*
 * Converts client debts between the stored records, the server's records and the feature's
 * entities. Flat fields are copied by name with copySameNamed, and nested records are then
 * converted one by one with the helpers below. A server debt takes no path of its own: it is
 * turned into a stored snapshot first and then goes through the same conversion as a debt read
 * from the store. Requests are filled field by field, so a new entity field reaches the server
 * only when it is added here.
 */
#include "features/clients_debt_module/data/client_debt_mappers.h"

#include "core/value/copy_same_named.h"
#include "core/value/number_conversions.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_row_mappers.h"

namespace tovix::clients_debt {

namespace {

// A nested record of the same field names, null staying null.
template <class To, class From>
std::optional<To> debtPartOf(const std::optional<From>& from) {
    if (!from) return std::nullopt;
    To out;
    copySameNamed(out, *from);
    return out;
}

// Leaves the nested payment type to the caller, which converts it to the matching type right
// after.
template <class To, class From>
To debtPaymentOf(const From& p) {
    To out;
    copySameNamed(out, p);
    return out;
}

}  // namespace

// Nested records are set after the flat copy, so what they hold afterwards comes from the explicit
// conversions.
ClientDebtTransactionEntity toEntity(const ClientDebtTransactionRecord& r) {
    ClientDebtTransactionEntity t;
    copySameNamed(t, r);
    t.shop = debtPartOf<ClientDebtShop>(r.shop);
    t.createdBy = debtPartOf<ClientDebtCreatedBy>(r.createdBy);
    t.customer = debtPartOf<CustomerDetailEntity>(r.customer);
    for (const auto& p : r.payments) {
        auto payment = debtPaymentOf<ClientDebtPaymentEntity>(p);
        payment.paymentType = debtPartOf<ClientDebtPaymentEntityType>(p.paymentType);
        t.payments.push_back(std::move(payment));
    }
    return t;
}

// Without `sale` the two order fields keep the entity's own defaults.
ClientDebtEntity toEntity(const ClientDebtSnapshot& s, const std::optional<OrderOrigin>& sale) {
    ClientDebtEntity d;
    copySameNamed(d, s);
    d.createdBy = debtPartOf<ClientDebtCreatedBy>(s.createdBy);
    d.customer = debtPartOf<ClientDebtCustomerEntity>(s.customer);
    d.shop = debtPartOf<ClientDebtShop>(s.shop);
    QList<ClientDebtTransactionEntity> transactions;
    transactions.reserve(s.transactions.size());
    for (const auto& t : s.transactions) transactions.push_back(toEntity(t));
    // Set even when the snapshot has no transactions, so an entity read from the store holds an
    // empty list here and not null.
    d.transactions = std::move(transactions);
    if (sale) {
        d.orderCreatedOffline = sale->createdOffline;
        d.orderServerConfirmedAtMs = sale->serverConfirmedAtMs;
    }
    return d;
}

ClientDebtTransactionRecord toSqliteRecord(const ClientDebtTransactionEntity& t) {
    ClientDebtTransactionRecord r;
    copySameNamed(r, t);
    r.shop = debtPartOf<ClientDebtShopRecord>(t.shop);
    r.createdBy = debtPartOf<ClientDebtCreatedByRecord>(t.createdBy);
    // Not done with debtPartOf, because the phone numbers are optional in the entity but a plain
    // list in the record and need a value of their own.
    if (t.customer) {
        ClientDebtTransactionCustomerRecord c;
        copySameNamed(c, *t.customer);
        c.phoneNumbers = t.customer->phoneNumbers.value_or(QList<QString>{});
        r.customer = std::move(c);
    }
    for (const auto& p : t.payments) {
        auto payment = debtPaymentOf<ClientDebtPaymentRecord>(p);
        payment.paymentType = debtPartOf<ClientDebtPaymentTypeRecord>(p.paymentType);
        r.payments.push_back(std::move(payment));
    }
    return r;
}

ClientDebtSnapshot toSqliteSnapshot(const ClientDebtEntity& d, const QString& companyId) {
    ClientDebtSnapshot s;
    copySameNamed(s, d);
    // Set after the flat copy, so the caller's company id is the one that is kept.
    s.companyId = companyId;
    s.customer = debtPartOf<ClientDebtCustomerRecord>(d.customer);
    s.shop = debtPartOf<ClientDebtShopRecord>(d.shop);
    s.createdBy = debtPartOf<ClientDebtCreatedByRecord>(d.createdBy);
    // A null list is stored as an empty one, so the difference between "none" and "not given" is
    // lost in the store. The same holds for the contact phones and the transactions.
    s.payments = d.payments.value_or(QList<QString>{});
    s.contactPhones = d.contactPhones.value_or(QList<QString>{});
    if (d.transactions) {
        for (const auto& t : *d.transactions) s.transactions.push_back(toSqliteRecord(t));
    }
    return s;
}

// The server's record reads as the inbound sync stores it.
ClientDebtEntity toEntity(const api::debts::ClientDebtItemDto& dto) {
    // The snapshot is just a step towards the entity, which carries no company id, so none is
    // supplied. No order origin is passed either, and the order fields keep their defaults.
    return toEntity(ClientDebtItemDtoTableMapper::toSqliteSnapshot(dto, QString()));
}

CustomerWithDebtEntity toEntity(const api::debts::CustomerWithDebtDto& dto) {
    return CustomerWithDebtEntity{dto.id, dto.firstName, dto.lastName, dto.phoneNumbers, num::real(dto.debtAmount)};
}

DebtOperationEntity toEntity(const api::BaseResponse& answer) {
    return DebtOperationEntity{answer.message};
}

api::debts::UpdateClientDebtRequest toDto(const UpdateClientDebtEntity& e) {
    api::debts::UpdateClientDebtRequest r;
    r.amount = e.amount;
    r.comment = e.comment;
    r.customerId = e.customerId;
    r.repaymentDate = e.repaymentDate;
    // A null list leaves the request's transactions unset, while an empty list is sent as an empty
    // list; the two stay distinct.
    if (e.transactions) {
        QList<api::debts::UpdatedTransactionDto> transactions;
        for (const auto& t : *e.transactions) {
            api::debts::UpdatedTransactionDto dto;
            dto.transactionId = t.transactionId;
            for (const auto& p : t.payments) {
                api::debts::UpdatedPaymentDto payment;
                payment.id = p.id;
                // With no amount given, the request's payment keeps its default.
                if (p.amount) payment.amount = *p.amount;
                payment.companyPaymentTypeId = p.companyPaymentTypeId;
                dto.payments.push_back(std::move(payment));
            }
            transactions.push_back(std::move(dto));
        }
        r.transactions = std::move(transactions);
    }
    return r;
}

// The total and the parts are passed on as they are; nothing here checks that the parts add up to
// the amount.
api::debts::PaymentForDebtRequest toDto(const PaymentForDebtEntity& e) {
    api::debts::PaymentForDebtRequest r;
    r.amount = e.amount;
    r.shopId = e.shopId;
    r.financesActive = e.financesActive;
    for (const auto& p : e.payments) r.payments.push_back(api::debts::DebtPaymentDto{p.amount, p.companyPaymentTypeId});
    return r;
}

// Carries the customer and the payment parts but no debt id, so the request itself does not say
// which debts the money goes to.
api::debts::BulkRepaymentRequest toDto(const BulkRepaymentEntity& e) {
    api::debts::BulkRepaymentRequest r;
    r.customerId = e.customerId;
    for (const auto& p : e.payments) r.payments.push_back(api::debts::BulkPaymentDto{p.amount, p.companyPaymentTypeId});
    return r;
}

}  // namespace tovix::clients_debt
