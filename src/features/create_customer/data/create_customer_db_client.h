#pragma once

// Writes a registration into the local store through the outbound side.

#include "features/create_customer/domain/create_customer_repository.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace tovix {
class ShopDao;
class LocalStorage;
}  // namespace tovix

namespace tovix::create_customer {

class CreateCustomerDbClient {
public:
    using Clock = std::function<QDateTime()>;

    CreateCustomerDbClient(std::shared_ptr<ShopDao> shops, std::shared_ptr<CustomerIntentGateway> gateway, std::shared_ptr<LocalStorage> storage,
                           Clock clock = &QDateTime::currentDateTime);

    // The request's id once the customer and its operation are stored.
    QCoro::Task<QString> createCustomer(api::customers::CreateCustomerRequest request);

    // The snapshot written for a request, given the shop's stored name and the creation time.
    static CustomerSnapshot snapshotOf(const api::customers::CreateCustomerRequest& request, const QString& companyId,
                                       const std::optional<QString>& shopName, const QString& createdAt);

private:
    std::shared_ptr<ShopDao> shops_;
    std::shared_ptr<CustomerIntentGateway> gateway_;
    std::shared_ptr<LocalStorage> storage_;
    Clock clock_;
};

class CreateCustomerRepositoryImpl : public CreateCustomerRepository {
public:
    explicit CreateCustomerRepositoryImpl(std::shared_ptr<CreateCustomerDbClient> client) : client_(std::move(client)) {}
    QCoro::Task<QString> createCustomer(QString birthDate, QString customerId, QString firstName, QString gender, QString lastName,
                                        QString middleName, QString phoneNumber, QString shopId) override;

private:
    std::shared_ptr<CreateCustomerDbClient> client_;
};

}  // namespace tovix::create_customer
