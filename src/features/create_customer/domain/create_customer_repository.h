#pragma once

// Registration of a new customer at the till, into the local store only; the outbound engine
// sends it later.

#include "core/database_sqlite/models/customer_snapshot.h"
#include "tovix_client/customers/customers_records.h"

#include <QCoroTask>

#include <optional>
#include <stdexcept>

namespace tovix::create_customer {

// The phone number belongs to another customer already.
class LocalDuplicateCustomerException : public std::runtime_error {
public:
    explicit LocalDuplicateCustomerException(QString existingId);
    QString existingId;
    QString toString() const;
};

class CreateCustomerRepository {
public:
    virtual ~CreateCustomerRepository() = default;
    // The new customer's id; throws LocalDuplicateCustomerException or DbException.
    virtual QCoro::Task<QString> createCustomer(QString birthDate, QString customerId, QString firstName, QString gender, QString lastName,
                                                QString middleName, QString phoneNumber, QString shopId) = 0;
};

// The outbound side, as the registration sees it: the customer and its create operation in
// one transaction.
class CustomerIntentGateway {
public:
    virtual ~CustomerIntentGateway() = default;
    // None when stored; the id of the customer already holding one of the numbers otherwise.
    virtual QCoro::Task<std::optional<QString>> createOfflineCustomer(QString companyId, bool createdOffline, CustomerSnapshot customer) = 0;
};

}  // namespace tovix::create_customer
