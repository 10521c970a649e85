#pragma once

// The reference data the sale screen keeps live (sellers, shops, loyalty program, receipt
// templates, the company's finance flag, permissions and four switches), the signed-in user,
// the cash boxes of a shop, a customer's debt and the counts of orders by sync state.

#include "features/sale/domain/repositories/sale_data_sources.h"
#include "features/sync_engine/domain/outbound_status_reader.h"

#include <memory>

namespace tovix {
class TovixSqliteDatabase;
class LocalStorage;
class LoyaltyProgramDao;
class OrderDao;
struct ChequeSnapshot;
struct UserSnapshot;
namespace api::users {
class UsersApiClient;
}
}  // namespace tovix

namespace tovix::sale {

// The fiscal module's entry in the server's application catalogue.
inline const QString kEposApplicationId = QStringLiteral("dd2462f2-099d-49be-be54-830bd06212ba");

ChequeEntity dbChequeToEntity(const ChequeSnapshot& snapshot);
// The user list's and the signed-in user's entity; the image address only for the list.
UserEntity saleUserEntityOf(const UserSnapshot& user, bool withImage);

struct SaleReferenceDeps {
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<LoyaltyProgramDao> loyalty;
    std::shared_ptr<OrderDao> orders;
    std::shared_ptr<api::users::UsersApiClient> users;
    // The queue's current statuses, for the order sync counts; an empty snapshot without one.
    std::shared_ptr<OutboundStatusSnapshots> outbound;
    std::function<QCoro::Task<CustomerDebtEntity>(QString customerId)> clientDebt;
};

class SaleReferenceRepositoryImpl final : public SaleReferenceRepository {
public:
    explicit SaleReferenceRepositoryImpl(SaleReferenceDeps deps);

    Subscription listenCompany(QString companyId, std::function<void(SaleCompanyEntity)> onValue, StreamError onError) override;
    Subscription listenUserPermissions(std::function<void(PermissionMap)> onValue, StreamError onError) override;
    Subscription listenCheques(std::function<void(QList<ChequeEntity>)> onValue, StreamError onError) override;
    Subscription listenLoyaltyProgram(std::function<void(LoyaltyProgramEntity)> onValue, StreamError onError) override;
    Subscription watchShops(std::function<void(QList<ShopEntity>)> onValue, StreamError onError) override;
    Subscription watchUsers(std::function<void(QList<UserEntity>)> onValue, StreamError onError) override;
    Subscription watchAllowNegativeBalance(std::function<void(bool)> onValue, StreamError onError) override;
    Subscription watchGs1Enabled(std::function<void(bool)> onValue, StreamError onError) override;
    Subscription watchMultipleBarcodesEnabled(std::function<void(bool)> onValue, StreamError onError) override;
    Subscription watchEposEnabled(std::function<void(bool)> onValue, StreamError onError) override;

    QCoro::Task<UserEntity> getUserSelf(bool getFromApi) override;
    QCoro::Task<QList<CashboxEntity>> getCashBoxes(QStringList shopIds, std::optional<QString> shopId) override;
    QCoro::Task<CustomerDebtEntity> getClientDebt(QString customerId) override;

    QCoro::Task<OutboundStatusCounts> getOrderSyncCounts();

private:
    SaleReferenceDeps d_;
};

}  // namespace tovix::sale
