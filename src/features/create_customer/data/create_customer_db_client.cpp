/*
 * Stores a new customer locally, or reports who already holds the phone number. The repository
 * packs the form's strings into one request; the client then looks up the shop's name, builds a
 * snapshot and hands it to the gateway. The gateway's answer decides the end: none gives back the
 * request's id, and an id becomes a duplicate exception. A standard exception on the way comes out
 * as a DbException.
 */
#include "features/create_customer/data/create_customer_db_client.h"

#include "core/database_sqlite/daos/shop_dao.h"
#include "core/local_source/local_storage.h"
#include "core/network/error/error_model.h"
#include "core/utils/functions/app_functions.h"

namespace tovix::create_customer {

// The base is initialised before existingId, so id is still whole when the message is built and is
// moved only afterwards.
LocalDuplicateCustomerException::LocalDuplicateCustomerException(QString id)
    : std::runtime_error(("LocalDuplicateCustomerException: the phone number already belongs to " + id).toStdString()), existingId(std::move(id)) {}

QString LocalDuplicateCustomerException::toString() const {
    return QStringLiteral("LocalDuplicateCustomerException: the phone number already belongs to ") + existingId;
}

CreateCustomerDbClient::CreateCustomerDbClient(std::shared_ptr<ShopDao> shops, std::shared_ptr<CustomerIntentGateway> gateway,
                                               std::shared_ptr<LocalStorage> storage, Clock clock)
    : shops_(std::move(shops)), gateway_(std::move(gateway)), storage_(std::move(storage)), clock_(std::move(clock)) {}

// Works on its arguments alone: an absent birth date, gender or phone list becomes empty, and the
// request's notification flags are not carried over.
CustomerSnapshot CreateCustomerDbClient::snapshotOf(const api::customers::CreateCustomerRequest& r, const QString& companyId,
                                                    const std::optional<QString>& shopName, const QString& createdAt) {
    CustomerSnapshot c;
    c.id = r.id;
    // Every registration here is queued for the server, online or not, so its sync state and
    // its delete button follow it.
    c.createdOffline = true;
    c.localRevision = 0;
    c.companyId = companyId;
    c.firstName = r.firstName;
    c.lastName = r.lastName;
    c.middleName = r.middleName;
    c.dateOfBirth = r.dateOfBirth.value_or(QString());
    // "male" is stored as "MALE"; with no gender the text stays empty.
    c.gender = r.gender.value_or(QString()).toUpper();
    c.phoneNumbers = r.phoneNumbers.value_or(QList<QString>{});
    c.registeredShop = CustomerRegisteredShopRecord{r.shopId, shopName};
    c.createdAt = createdAt;
    return c;
}

QCoro::Task<QString> CreateCustomerDbClient::createCustomer(api::customers::CreateCustomerRequest request) {
    auto shops = shops_;
    auto gateway = gateway_;
    auto storage = storage_;
    std::optional<QString> existing;
    try {
        // A request without a shop looks up the empty id. When no shop is found, the snapshot
        // keeps the request's shop id and has no name for it.
        auto reading = shops->get(request.shopId.value_or(QString()));
        const auto shop = co_await std::move(reading);
        const QString companyId = storage->companyId();
        const QString createdAt = AppFunctions::getCompanyWallClock(clock_(), storage->timeZone()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        auto snapshot = snapshotOf(request, companyId, shop ? shop->name() : std::nullopt, createdAt);
        auto saving = gateway->createOfflineCustomer(companyId, snapshot.createdOffline, std::move(snapshot));
        existing = co_await std::move(saving);
    } catch (const std::exception& e) {
        throw net::DbException(QStringLiteral("create customer error: ") + QString::fromUtf8(e.what()));
    }
    // Thrown outside the try: it is a std::exception too, and the catch above would turn it into a
    // DbException and lose existingId.
    if (existing) throw LocalDuplicateCustomerException(*existing);
    co_return request.id.value_or(QString());
}

QCoro::Task<QString> CreateCustomerRepositoryImpl::createCustomer(QString birthDate, QString customerId, QString firstName, QString gender,
                                                                  QString lastName, QString middleName, QString phoneNumber, QString shopId) {
    api::customers::CreateCustomerRequest r;
    r.id = customerId;
    r.dateOfBirth = birthDate;
    r.firstName = firstName;
    r.gender = gender;
    r.lastName = lastName;
    r.middleName = middleName;
    // A blank number would still make a list of one, so the form checks it before sending.
    r.phoneNumbers = QList<QString>{phoneNumber};
    r.shopId = shopId;
    r.emailNotification = false;
    r.phoneNotification = false;
    r.smsNotification = false;
    r.socialNetworkNotification = false;
    auto creating = client_->createCustomer(std::move(r));
    co_return co_await std::move(creating);
}

}  // namespace tovix::create_customer
