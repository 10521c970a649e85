/*
 * Holds a customer debt and its creator as plain values that are copied and compared as a whole.
 * Every field is optional, so an absent value stays distinct from zero or empty text, and dates
 * are kept as text.
 */
#pragma once

#include "core/value/value.h"

namespace tovix {

// The user who created a debt.
struct CreatedByEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;

    bool operator==(const CreatedByEntity&) const = default;
};
TOVIX_VALUE(CreatedByEntity, id, name, firstName, lastName)

// A customer debt tied to an order.
struct DebtEntity {
    std::optional<QString> id;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<double> amount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<CreatedByEntity> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<double> paidAmount;
    std::optional<QString> updatedAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;

    // Compares field by field, the creator included: a debt with no paidAmount differs from one
    // whose paidAmount is 0.
    bool operator==(const DebtEntity&) const = default;
};
TOVIX_VALUE(DebtEntity, id, orderId, orderNumber, externalId, amount, comment, repaymentDate, createdBy, createdAt, status,
            paidAmount, updatedAt, createdAtTz, repaymentAtTz)

}  // namespace tovix
