/*
 * Maps database snapshots to the entities the shell shows, and carries a change of shop or cashbox
 * to the server and to the local user record. Reads start at the DAO streams, pass through the
 * mapping functions in MainDbClient, and leave MainRepositoryImpl unchanged. Telling the server
 * and rewriting the local rows are separate steps for a shop, so one can succeed without the
 * other, while the cashbox binding does both in one call. Errors of the server calls end as a
 * value in the answer or as a log line; errors of the local writes go on to the caller.
 */
#include "features/main_page/main_repository.h"

#include "core/bloc/controller.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/network/http/http_types.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/users/users_api_client.h"
#include "features/shared/cashbox_gate_log.h"

namespace tovix::main_page {

namespace {


// Only the first supply currency and the first rate are taken; further entries are ignored. A part
// absent from the snapshot leaves the entity's default in place.
CompanyCurrenciesEntity currenciesOf(const CompanyCurrencySnapshot& s) {
    CompanyCurrenciesEntity e;
    if (s.retailCurrency) {
        e.retailCurrency = s.retailCurrency->code;
        e.retailPrecision = s.retailCurrency->precision;
    }
    if (!s.supplyCurrencies.isEmpty()) e.supplyCurrency = s.supplyCurrencies.first().code;
    // Set before the list is tested, so a snapshot without rates still carries a default rates
    // value.
    e.currencyRates = CurrencyRatesEntity{};
    if (!s.currencyRates.isEmpty()) {
        const auto& r = s.currencyRates.first();
        e.currencyRates = CurrencyRatesEntity{r.rate, r.sourceCurrency, r.targetCurrency};
    }
    return e;
}

}  // namespace

// Shared by the live list and the one-time read, so watchShops and getShops describe a shop in the
// same way.
ShopEntity shopEntityOf(const ShopSnapshot& snapshot) {
    ShopEntity shop;
    shop.id = snapshot.shop.id;
    shop.companyId = snapshot.shop.companyId;
    shop.name = snapshot.shop.name;
    shop.chequeId = snapshot.shop.chequeId;
    QList<ShopCashBoxEntity> boxes;
    for (const auto& b : snapshot.cashBoxes) {
        // The two channel columns are numbers, and only 1 counts as active: ePos 1 with webKassa 0
        // gives active and inactive. The braces fill the fields by position, so the order must
        // match the declaration of ShopCashBoxEntity.
        boxes << ShopCashBoxEntity{b.id, b.name, b.isActive, b.ePos == 1 ? Status::active : Status::inactive,
                                   b.webKassa == 1 ? Status::active : Status::inactive};
    }
    shop.cashBoxes = boxes;
    return shop;
}

// A missing cashbox id becomes an empty string, while the current shop id is passed on as stored.
// The shop name is set even when no link matches the current shop, in that case to an empty
// string.
UserEntity userEntityOf(const UserSnapshot& s) {
    UserEntity user;
    user.id = s.id;
    user.firstName = s.firstName;
    user.lastName = s.lastName;
    user.companyId = s.companyId;
    user.imageUrl = s.imageUrl;
    user.phoneNumber = s.phoneNumber;
    user.currentCashboxId = s.currentCashboxId.value_or(QString());
    user.currentShopId = s.currentShopId;
    QString shopName;
    for (const auto& link : s.shops) {
        ShopEntity shop;
        shop.id = link.shopId;
        // A link whose shop row is absent still enters the list, with its id and no name.
        shop.name = link.shop ? link.shop->name : std::nullopt;
        user.shops << shop;
        // Every matching link applies: the last one wins.
        if (link.shopId == s.currentShopId) shopName = link.shop ? link.shop->name.value_or(QString()) : QString();
    }
    user.shopName = shopName;
    return user;
}

MainDbClient::MainDbClient(Daos daos, std::shared_ptr<LocalStorage> storage) : daos_(std::move(daos)), storage_(std::move(storage)) {}

Stream<CompanyEntity> MainDbClient::listenCompany(QString companyId) {
    auto inner = daos_.companies->watchCompany(companyId);
    // Absent rows are skipped.
    return Stream<CompanyEntity>([inner](StreamHandlers<CompanyEntity> h) {
        // The value handler is taken out first because it gets wrapped below. The error and done
        // handlers go to the inner stream as they are, so the end of that stream or its failure
        // reaches the listener directly.
        auto onValue = std::move(h.onValue);
        return inner.listen(
            [onValue](const std::optional<CompanyTableData>& row) {
                // A listener without a value handler is allowed. An unset finance flag reads as
                // false.
                if (row && onValue) onValue(CompanyEntity{row->inn, row->name, row->financesEnabled.value_or(false)});
            },
            std::move(h.onError), std::move(h.onDone));
    });
}

Stream<CompanyCurrenciesEntity> MainDbClient::listenCompanyCurrencies() {
    return daos_.currencies->watch().map(&currenciesOf);
}

// The user id is read when the stream is made. A stream obtained earlier keeps to that id even if
// the storage later holds another one.
Stream<UserEntity> MainDbClient::listenUserSelf() {
    return daos_.users->watch(storage_->userId()).map(&userEntityOf);
}

Stream<QList<ShopEntity>> MainDbClient::watchShops() {
    return daos_.shops->watchAll().map([](const QList<ShopSnapshot>& all) {
        QList<ShopEntity> shops;
        for (const auto& s : all) shops << shopEntityOf(s);
        return shops;
    });
}

Stream<PermissionsBySlug> MainDbClient::listenUserPermissions() {
    return daos_.permissions->watch().map(
        [](const UserPermissionsSnapshot& tree) { return UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(tree, true); });
}

// Replaces the shop id in a copy of the stored user and hands the copy back to the DAO. All other
// fields stay, including the cashbox id, which has its own write in saveCurrentCashboxId.
QCoro::Task<bool> MainDbClient::changeShops(QString shopId) {
    auto updating = daos_.users->updateUser(storage_->userId(), [shopId](const UserSnapshot& user) {
        Log::i(kCashboxGateLog + QStringLiteral("local user shop rewritten: shopId=") + user.currentShopId.value_or(QStringLiteral("null")) +
               QStringLiteral(" -> ") + shopId + QStringLiteral(", cashboxId kept as \"") + user.currentCashboxId.value_or(QString()) +
               QLatin1Char('"'));
        UserSnapshot changed = user;
        changed.currentShopId = shopId;
        return changed;
    });
    const bool done = co_await std::move(updating);
    co_return done;
}

// Nothing is written for an empty id or for the shop already stored, so a new name under the same
// id is not saved here. The id is written before the name, each awaited in turn.
QCoro::Task<void> MainDbClient::saveCurrentShop(QString shopId, QString shopName) {
    if (shopId.isEmpty() || storage_->currentShopId() == shopId) co_return;
    auto id = storage_->setCurrentShopId(shopId);
    co_await std::move(id);
    auto name = storage_->setCurrentShopName(shopName);
    co_await std::move(name);
}

// A failed read is logged and answered with an empty list, which the caller cannot tell from a
// company without shops. Clearing the list also drops shops mapped before the error.
QCoro::Task<QList<ShopEntity>> MainDbClient::getShops() {
    QList<ShopEntity> shops;
    try {
        auto reading = daos_.shops->getAll();
        const QList<ShopSnapshot> all = co_await std::move(reading);
        for (const auto& s : all) shops << shopEntityOf(s);
    } catch (...) {
        Log::e(QStringLiteral("get shops error"), LogError(std::current_exception()));
        shops.clear();
    }
    co_return shops;
}

QCoro::Task<bool> MainDbClient::saveCurrentCashboxId(QString cashboxId) {
    auto updating = daos_.users->updateUser(storage_->userId(), [cashboxId](const UserSnapshot& user) {
        UserSnapshot changed = user;
        changed.currentCashboxId = cashboxId;
        return changed;
    });
    const bool done = co_await std::move(updating);
    co_return done;
}

MainRepositoryImpl::MainRepositoryImpl(std::shared_ptr<MainDbClient> db, std::shared_ptr<LocalStorage> storage,
                                       std::shared_ptr<api::users::UsersApiClient> users,
                                       std::shared_ptr<api::cashbox::CashboxApiClient> cashbox)
    : db_(std::move(db)), storage_(std::move(storage)), users_(std::move(users)), cashbox_(std::move(cashbox)) {}

Stream<CompanyEntity> MainRepositoryImpl::getCompany(QString companyId) {
    return db_->listenCompany(std::move(companyId));
}
Stream<CompanyCurrenciesEntity> MainRepositoryImpl::getCompanyCurrencies() {
    return db_->listenCompanyCurrencies();
}
Stream<UserEntity> MainRepositoryImpl::watchUserSelf() {
    return db_->listenUserSelf();
}
Stream<QList<ShopEntity>> MainRepositoryImpl::watchShops() {
    return db_->watchShops();
}
Stream<PermissionsBySlug> MainRepositoryImpl::getUserPermissions() {
    return db_->listenUserPermissions();
}

// Asks the server only and leaves the local user row alone. The outcome is returned rather than
// thrown: the server's message becomes the correlation id, empty when there is none, and an error
// fills the failure field. Handlers are tried in order, so the HTTP error stands first to keep its
// server details.
QCoro::Task<ChangeShopAnswer> MainRepositoryImpl::changeShops(QString shopId) {
    ChangeShopAnswer result;
    try {
        auto asking = users_->setCurrentShop(shopId);
        const api::BaseResponse answer = co_await std::move(asking);
        result.correlationId = answer.message.value_or(QString());
    } catch (const net::HttpError& e) {
        result.failure = net::ServerException::fromServerError(net::ServerError::fromHttpError(e));
    } catch (const std::exception& e) {
        result.failure = net::ServerException(QStringLiteral("Error: ") + QString::fromUtf8(e.what()) + QStringLiteral(", StackTrace: "));
    } catch (...) {
        result.failure = net::ServerException(QStringLiteral("Error: unknown, StackTrace: "));
    }
    co_return result;
}

// The stored id of a requested shift closing is cleared before the user row changes. If the
// clearing throws, the row keeps its old shop.
QCoro::Task<bool> MainRepositoryImpl::changeUserShopInDb(QString shopId) {
    auto clearing = storage_->clearClosingRequestedHistoryId();
    co_await std::move(clearing);
    auto rewriting = db_->changeShops(shopId);
    const bool done = co_await std::move(rewriting);
    co_return done;
}

QCoro::Task<void> MainRepositoryImpl::saveCurrentShop(QString shopId, QString shopName) {
    auto saving = db_->saveCurrentShop(std::move(shopId), std::move(shopName));
    co_await std::move(saving);
}

QCoro::Task<QList<ShopEntity>> MainRepositoryImpl::getShops() {
    auto reading = db_->getShops();
    QList<ShopEntity> shops = co_await std::move(reading);
    co_return shops;
}

// An empty id is ignored on both sides. Otherwise the server is told first, but its refusal is
// only logged and the cashbox is saved locally either way, so the two sides can differ after a
// failed call.
QCoro::Task<void> MainRepositoryImpl::bindCurrentCashbox(QString cashboxId) {
    if (cashboxId.isEmpty()) co_return;
    bool rebound = false;
    QString failure;
    try {
        auto telling = cashbox_->changeCashBox(cashboxId);
        co_await std::move(telling);
        rebound = true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (rebound) {
        Log::i(kCashboxGateLog + QStringLiteral("current cashbox rebound on the backend: cashboxId=\"") + cashboxId + QLatin1Char('"'));
    } else {
        Log::w(kCashboxGateLog + QStringLiteral("backend rebind of the current cashbox failed"), failure);
    }
    auto saving = db_->saveCurrentCashboxId(cashboxId);
    co_await std::move(saving);
    Log::i(kCashboxGateLog + QStringLiteral("current cashbox saved to the local user record: cashboxId=\"") + cashboxId + QLatin1Char('"'));
}

// Does nothing when no hydrated storage is set. An exception from the clearing is logged and stops
// here, so the caller's next steps still run.
void MainRepositoryImpl::clearPersistedStates() {
    if (auto storage = bloc::HydratedStorage::current()) {
        try {
            storage->clear();
        } catch (...) {
            Log::e(QStringLiteral("MainRepository: clearing the persisted controller states failed"), LogError(std::current_exception()));
        }
    }
}

}  // namespace tovix::main_page
