#pragma once

// The controller of the main shell: the signed-in company, its currencies, the user with the
// shops the user may work in, all local shops and the user's permissions, all followed from the
// local store; the change of the current shop confirmed over the websocket; the payment
// reconciliation when the shell opens; and whether the current shop uses WebKassa.

#include "core/bloc/controller.h"
#include "core/database_sqlite/stream.h"
#include "core/network/error/error_model.h"
#include "core/value/value.h"
#include "features/shared/confirmation_waiter.h"
#include "features/shared/submission_status.h"
#include "shared/data/mappers/user_permissions_snapshot_entity_mapper.h"
#include "shared/domain/entities/shop_entity.h"
#include "shared/domain/entities/user_entity.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tovix {
class LocalStorage;
}

namespace tovix::main_page {

struct CompanyEntity {
    std::optional<QString> inn;
    std::optional<QString> name;
    bool financesEnabled = false;
    bool operator==(const CompanyEntity&) const = default;
};
TOVIX_VALUE(CompanyEntity, inn, name, financesEnabled)

struct CurrencyRatesEntity {
    std::optional<double> rate;
    std::optional<QString> sourceCurrency;
    std::optional<QString> targetCurrency;
    bool operator==(const CurrencyRatesEntity&) const = default;
};
TOVIX_VALUE(CurrencyRatesEntity, rate, sourceCurrency, targetCurrency)

struct CompanyCurrenciesEntity {
    std::optional<QString> retailCurrency;
    std::optional<qint64> retailPrecision;
    std::optional<QString> supplyCurrency;
    std::optional<CurrencyRatesEntity> currencyRates;
    bool operator==(const CompanyCurrenciesEntity&) const = default;
};
TOVIX_VALUE(CompanyCurrenciesEntity, retailCurrency, retailPrecision, supplyCurrency, currencyRates)

struct MainState {
    SubmissionStatus changeShopStatus = SubmissionStatus::initial;
    SubmissionStatus getPermissionsStatus = SubmissionStatus::inProgress;
    SubmissionStatus getUserStatus = SubmissionStatus::inProgress;
    CompanyEntity company;
    CompanyCurrenciesEntity companyCurrencies;
    UserEntity user;
    QList<ShopEntity> shops;
    PermissionsBySlug permissions;
    bool operator==(const MainState&) const = default;
};

struct SetCompanyEvent {
    CompanyEntity company;
};
struct SetCompanyCurrenciesEvent {
    CompanyCurrenciesEntity companyCurrencies;
};
struct SetUserSelf {
    UserEntity user;
};
struct SetShopsEvent {
    QList<ShopEntity> shops;
};
struct SetPermissions {
    PermissionsBySlug permissions;
};
// The chosen shop's name is written with its id once the server has confirmed the change.
struct ChangeShopEvent {
    QString newShopId;
    QString newShopName;
};
struct ChangeStatus {
    std::optional<SubmissionStatus> changeShopStatus;
    std::optional<SubmissionStatus> getPermissionsStatus;
    std::optional<SubmissionStatus> getUserStatus;
};
struct ReconcileTovixPayPayments {};

// The server's answer to a shop change: the correlation id of the confirmation, or the failure.
struct ChangeShopAnswer {
    std::optional<QString> correlationId;
    std::optional<net::ServerException> failure;
};

class MainRepository {
public:
    virtual ~MainRepository() = default;
    virtual Stream<CompanyEntity> getCompany(QString companyId) = 0;
    virtual Stream<CompanyCurrenciesEntity> getCompanyCurrencies() = 0;
    virtual Stream<UserEntity> watchUserSelf() = 0;
    virtual Stream<QList<ShopEntity>> watchShops() = 0;
    virtual Stream<PermissionsBySlug> getUserPermissions() = 0;
    // Never throws.
    virtual QCoro::Task<ChangeShopAnswer> changeShops(QString shopId) = 0;
    virtual QCoro::Task<bool> changeUserShopInDb(QString shopId) = 0;
    virtual QCoro::Task<void> saveCurrentShop(QString shopId, QString shopName) = 0;
    virtual QCoro::Task<QList<ShopEntity>> getShops() = 0;
    virtual QCoro::Task<void> bindCurrentCashbox(QString cashboxId) = 0;
    // Deletes every persisted controller state.
    virtual void clearPersistedStates() = 0;
};

struct ShopIntegrations {
    bool webKassa = false;
};

class MainBloc : public bloc::Bloc<MainState> {
public:
    static constexpr std::chrono::milliseconds kShopConfirmationTimeout{20000};

    // `reconcile` settles payments left in flight (may be empty).
    MainBloc(std::shared_ptr<MainRepository> repository, std::function<QCoro::Task<void>()> reconcile, std::shared_ptr<LocalStorage> storage,
             ConfirmationSource* confirmations, std::chrono::milliseconds shopConfirmationTimeout = kShopConfirmationTimeout);
    ~MainBloc() override;

    QCoro::Task<ShopIntegrations> shopIntegrations();
    QCoro::Task<void> bindCurrentCashbox(QString cashboxId);
    ConfirmationWaiter& waiter() { return *waiter_; }

protected:
    void onClosing() override;

private:
    void watchLocalData();
    QCoro::Task<void> onSetUserSelf(SetUserSelf event, Emitter emit);
    QCoro::Task<void> onChangeShops(ChangeShopEvent event, Emitter emit);
    QCoro::Task<void> onReconcile(Emitter emit);

    std::shared_ptr<MainRepository> repository_;
    std::function<QCoro::Task<void>()> reconcile_;
    std::shared_ptr<LocalStorage> storage_;
    std::chrono::milliseconds shopTimeout_;
    ConfirmationWaiter* waiter_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace tovix::main_page
