#pragma once

// The data side of the main shell: the local store's streams of the company, currencies, user,
// shops and permissions, the user's shop change on the server, and the cashbox binding.

#include "features/main_page/main_bloc.h"

#include <memory>

namespace tovix {
class CompanyCurrencyDao;
class CompanyDao;
class ShopDao;
class UserDao;
class UserPermissionsDao;
struct ShopSnapshot;
struct UserSnapshot;
namespace api::cashbox {
class CashboxApiClient;
}
namespace api::users {
class UsersApiClient;
}
}  // namespace tovix

namespace tovix::main_page {

// The shop as the shell needs it: id, name and the cash boxes with their fiscal channels.
ShopEntity shopEntityOf(const ShopSnapshot& snapshot);
// The signed-in user as the shell shows it; the shop name is that of the current shop's link.
UserEntity userEntityOf(const UserSnapshot& snapshot);

// The local side.
class MainDbClient {
public:
    struct Daos {
        std::shared_ptr<ShopDao> shops;
        std::shared_ptr<CompanyDao> companies;
        std::shared_ptr<UserDao> users;
        std::shared_ptr<UserPermissionsDao> permissions;
        std::shared_ptr<CompanyCurrencyDao> currencies;
    };
    MainDbClient(Daos daos, std::shared_ptr<LocalStorage> storage);

    Stream<CompanyEntity> listenCompany(QString companyId);
    Stream<CompanyCurrenciesEntity> listenCompanyCurrencies();
    Stream<UserEntity> listenUserSelf();
    Stream<QList<ShopEntity>> watchShops();
    Stream<PermissionsBySlug> listenUserPermissions();
    QCoro::Task<bool> changeShops(QString shopId);
    QCoro::Task<void> saveCurrentShop(QString shopId, QString shopName);
    QCoro::Task<QList<ShopEntity>> getShops();
    QCoro::Task<bool> saveCurrentCashboxId(QString cashboxId);

private:
    Daos daos_;
    std::shared_ptr<LocalStorage> storage_;
};

class MainRepositoryImpl final : public MainRepository {
public:
    MainRepositoryImpl(std::shared_ptr<MainDbClient> db, std::shared_ptr<LocalStorage> storage,
                       std::shared_ptr<api::users::UsersApiClient> users, std::shared_ptr<api::cashbox::CashboxApiClient> cashbox);

    Stream<CompanyEntity> getCompany(QString companyId) override;
    Stream<CompanyCurrenciesEntity> getCompanyCurrencies() override;
    Stream<UserEntity> watchUserSelf() override;
    Stream<QList<ShopEntity>> watchShops() override;
    Stream<PermissionsBySlug> getUserPermissions() override;
    QCoro::Task<ChangeShopAnswer> changeShops(QString shopId) override;
    QCoro::Task<bool> changeUserShopInDb(QString shopId) override;
    QCoro::Task<void> saveCurrentShop(QString shopId, QString shopName) override;
    QCoro::Task<QList<ShopEntity>> getShops() override;
    QCoro::Task<void> bindCurrentCashbox(QString cashboxId) override;
    void clearPersistedStates() override;

private:
    std::shared_ptr<MainDbClient> db_;
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<api::users::UsersApiClient> users_;
    std::shared_ptr<api::cashbox::CashboxApiClient> cashbox_;
};

}  // namespace tovix::main_page
