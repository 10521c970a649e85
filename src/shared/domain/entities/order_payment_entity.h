#pragma once

#include "core/value/value.h"

namespace tovix {

// The company payment type a payment of an order used.
struct CompanyPaymentTypeEntity {
    std::optional<QString> id;
    std::optional<QString> name;  // as printed on the receipt
    std::optional<QString> paymentTypeId;

    bool operator==(const CompanyPaymentTypeEntity&) const = default;
};
TOVIX_VALUE(CompanyPaymentTypeEntity, id, name, paymentTypeId)

// One payment of an order.
struct OrderPaymentEntity {
    std::optional<QString> id;
    std::optional<QString> companyPaymentTypeId;  // "debt" marks the part taken on account
    std::optional<CompanyPaymentTypeEntity> companyPaymentType;
    std::optional<double> paidAmount;
    std::optional<double> returnedAmount;  // the change on a cash payment
    std::optional<qint64> giftCardId;
    std::optional<bool> isCertificate;
    std::optional<bool> isVoucher;

    bool operator==(const OrderPaymentEntity&) const = default;
};
TOVIX_VALUE(OrderPaymentEntity, id, companyPaymentTypeId, companyPaymentType, paidAmount, returnedAmount, giftCardId,
            isCertificate, isVoucher)

}  // namespace tovix
