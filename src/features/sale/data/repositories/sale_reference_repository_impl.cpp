/*
 * Feeds the sale with its reference data: company, permissions, cheques, loyalty levels, shops,
 * users, settings, cash boxes, client debt and order sync counts. The listen and watch methods
 * subscribe to a local stream or setting, and those over database streams map each emission to
 * entities before passing it on. The remaining methods are single reads. getUserSelf is the one
 * that may go to the network: it stores a successful answer locally before returning it and
 * otherwise uses the stored user. All sources come in through the deps object, and some of them
 * may be absent.
 */
#include "features/sale/data/repositories/sale_reference_repository_impl.h"

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/cheque_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/network/error/error_model.h"
#include "core/network/http/http_types.h"
#include "features/main_page/main_repository.h"
#include "shared/data/mappers/company_store_mappers.h"
#include "shared/data/mappers/user_permissions_snapshot_entity_mapper.h"
#include "tovix_client/users/users_api_client.h"

namespace tovix::sale {

namespace {

// Starts each log line of getUserSelf, so the course of one lookup can be picked out of the log.
const QString kGate = QStringLiteral("[cashbox-gate] ");

// Sizes and positions are copied only when stored, so a missing one keeps the entity's default
// instead of overwriting it.
std::optional<ChequeLogoImageEntity> logoOf(const std::optional<ChequeLogoImageSnapshot>& s) {
    if (!s) return std::nullopt;
    ChequeLogoImageEntity e;
    e.id = s->id;
    e.fileUrl = s->fileUrl;
    e.fileName = s->fileName;
    if (s->width) e.width = *s->width;
    if (s->height) e.height = *s->height;
    if (s->xAxis) e.xAxis = *s->xAxis;
    if (s->yAxis) e.yAxis = *s->yAxis;
    if (s->rotation) e.rotation = *s->rotation;
    if (s->containerHeight) e.containerHeight = *s->containerHeight;
    return e;
}

// Keeps "not set" apart from 0 when a stored number is converted.
template <class T>
std::optional<Number> numberOf(const std::optional<T>& v) {
    if (!v) return std::nullopt;
    return Number(*v);
}

template <class T>
Subscription listenTo(const Stream<T>& stream, std::function<void(const T&)> onValue, StreamError onError) {
    return stream.listen(std::move(onValue), std::move(onError));
}

}  // namespace

// Maps a stored cheque with its items in their stored order. Note that logoUrl is filled from
// localLogoUrl, while logo keeps the stored logo value.
ChequeEntity dbChequeToEntity(const ChequeSnapshot& s) {
    ChequeEntity e;
    for (const auto& i : s.chequeItems) {
        // Every mapping allocates new items, so changing an item of one emitted cheque does not
        // affect a later emission.
        auto item = std::make_shared<ChequeItemEntity>();
        item->optionId = i.chequeOptionId;
        ChequeOptionEntity option;
        // An item whose option row is missing is kept with a blank option, and its optionId still
        // names the option.
        if (i.chequeOption) {
            option.id = i.chequeOption->id;
            option.blockType = i.chequeOption->blockType;
            option.name = i.chequeOption->name;
            if (i.chequeOption->sequenceNumber) option.sequenceNumber = int(*i.chequeOption->sequenceNumber);
        }
        item->option = option;
        item->isActive = i.isActive;
        e.chequeItems.push_back(std::move(item));
    }
    e.id = s.id;
    e.name = s.name;
    e.companyId = s.companyId;
    e.hasLogo = s.hasLogo;
    e.logo = s.logo;
    e.logoUrl = s.localLogoUrl;
    e.logoImage = logoOf(s.logoImage);
    e.width = numberOf(s.width);
    e.length = numberOf(s.length);
    e.alignmentType = s.alignmentType;
    e.xAxis = numberOf(s.xAxis);
    e.yAxis = numberOf(s.yAxis);
    e.rotation = numberOf(s.rotation);
    e.hasInformationBlock = s.hasInformationBlock;
    e.hasAdditionalInfo = s.hasAdditionalInfo;
    e.hasLowerBlock = s.hasLowerBlock;
    e.displayText = s.displayText;
    e.hasBarCode = s.hasBarCode;
    e.isDefault = s.isDefault;
    return e;
}

// Builds the user for both the seller list and getUserSelf; only the list asks for the image. A
// missing cash box id becomes an empty string, so callers test for empty and not for an absent
// value.
UserEntity saleUserEntityOf(const UserSnapshot& s, bool withImage) {
    UserEntity user;
    user.id = s.id;
    user.firstName = s.firstName;
    user.lastName = s.lastName;
    user.currentShopId = s.currentShopId;
    user.companyId = s.companyId;
    user.currentCashboxId = s.currentCashboxId.value_or(QString());
    if (withImage) user.imageUrl = s.imageUrl;
    for (const auto& link : s.shops) {
        ShopEntity shop;
        shop.id = link.shopId;
        // A shop link without its shop row still counts as one of the user's shops, with an id but
        // no name.
        shop.name = link.shop ? link.shop->name : std::nullopt;
        user.shops << shop;
    }
    return user;
}

SaleReferenceRepositoryImpl::SaleReferenceRepositoryImpl(SaleReferenceDeps deps) : d_(std::move(deps)) {}

// Reduces the company row to its finances flag, with an unset flag read as false. While there is
// no row the listener hears nothing and keeps the value it had.
Subscription SaleReferenceRepositoryImpl::listenCompany(QString companyId, std::function<void(SaleCompanyEntity)> onValue, StreamError onError) {
    return d_.db->companyDao().watchCompany(companyId).listen(
        [onValue](const std::optional<CompanyTableData>& row) {
            // An empty row emits nothing.
            if (row && onValue) onValue(SaleCompanyEntity{row->financesEnabled.value_or(false)});
        },
        std::move(onError));
}

Subscription SaleReferenceRepositoryImpl::listenUserPermissions(std::function<void(PermissionMap)> onValue, StreamError onError) {
    return d_.db->userPermissionsDao().watch().listen(
        [onValue](const UserPermissionsSnapshot& tree) {
            const auto bySlug = UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(tree, false);
            PermissionMap map;
            // The keys come from bySlug itself, so each lookup finds its entry. The entry is
            // dereferenced into map, which is rebuilt in full for each emission, so a slug that
            // has gone disappears for the listener as well.
            for (const auto& slug : bySlug.keys()) map.insert(slug, *bySlug.value(slug));
            if (onValue) onValue(map);
        },
        std::move(onError));
}

// Each emission maps and delivers the whole list, so the listener replaces what it holds and has
// nothing to merge.
Subscription SaleReferenceRepositoryImpl::listenCheques(std::function<void(QList<ChequeEntity>)> onValue, StreamError onError) {
    return d_.db->chequeDao().watchAll().listen(
        [onValue](const QList<ChequeSnapshot>& all) {
            QList<ChequeEntity> cheques;
            for (const auto& c : all) cheques << dbChequeToEntity(c);
            if (onValue) onValue(cheques);
        },
        std::move(onError));
}

Subscription SaleReferenceRepositoryImpl::listenLoyaltyProgram(std::function<void(LoyaltyProgramEntity)> onValue, StreamError onError) {
    return d_.loyalty->watch().listen(
        [onValue](const LoyaltyProgramSnapshot& p) {
            LoyaltyProgramEntity e;
            // A payment percent that is not stored stays unset, which the listener can tell from a
            // percent of 0. Level discounts are treated the same way.
            e.cashbackPaymentPercent = numberOf(p.cashbackPaymentPercent);
            e.loyaltyProgramType = p.loyaltyProgramType;
            QList<LoyaltyProgramLevelEntity> levels;
            for (const auto& l : p.loyaltyProgramLevels) levels << LoyaltyProgramLevelEntity{l.id, numberOf(l.discount)};
            e.loyaltyProgramLevels = levels;
            if (onValue) onValue(e);
        },
        std::move(onError));
}

Subscription SaleReferenceRepositoryImpl::watchShops(std::function<void(QList<ShopEntity>)> onValue, StreamError onError) {
    return d_.db->shopDao().watchAll().listen(
        [onValue](const QList<ShopSnapshot>& all) {
            QList<ShopEntity> shops;
            for (const auto& s : all) shops << main_page::shopEntityOf(s);
            if (onValue) onValue(shops);
        },
        std::move(onError));
}

// Delivers the users who may act as sellers. The seller ids are read anew on each emission of the
// user table, so a change to the ids alone becomes visible only with the next emission.
Subscription SaleReferenceRepositoryImpl::watchUsers(std::function<void(QList<UserEntity>)> onValue, StreamError onError) {
    auto storage = d_.storage;
    return d_.db->userDao().watchAll().listen(
        [onValue, storage](const QList<UserSnapshot>& all) {
            QList<UserSnapshot> sellers = all;
            try {
                // No id list means no filter, whereas an empty list leaves nobody. With ids u1 and
                // u3, the users u1, u2, u3 and one without an id are cut down to u1 and u3.
                if (const auto ids = storage->sellerUserIds()) {
                    sellers.clear();
                    for (const auto& u : all) {
                        if (u.id && ids->contains(*u.id)) sellers << u;
                    }
                }
            } catch (...) {
                Log::e(QStringLiteral("filter seller users error"), LogError(std::current_exception()));
                // The failure may come after sellers was cleared or half filled, so the full list
                // is put back: a filter error shows everyone instead of a partial list.
                sellers = all;
            }
            QList<UserEntity> users;
            for (const auto& u : sellers) users << saleUserEntityOf(u, true);
            if (onValue) onValue(users);
        },
        std::move(onError));
}

// This and the two setting watches below take an error callback to fit the interface but ignore
// it; nothing is reported through it.
Subscription SaleReferenceRepositoryImpl::watchAllowNegativeBalance(std::function<void(bool)> onValue, StreamError) {
    return d_.storage->watchAllowNegativeBalance(std::move(onValue));
}
Subscription SaleReferenceRepositoryImpl::watchGs1Enabled(std::function<void(bool)> onValue, StreamError) {
    return d_.storage->watchGs1Enabled(std::move(onValue));
}
Subscription SaleReferenceRepositoryImpl::watchMultipleBarcodesEnabled(std::function<void(bool)> onValue, StreamError) {
    return d_.storage->watchMultipleBarcodesEnabled(std::move(onValue));
}

Subscription SaleReferenceRepositoryImpl::watchEposEnabled(std::function<void(bool)> onValue, StreamError onError) {
    return d_.db->applicationDao().watchAll().listen(
        [onValue](const QList<ApplicationTableData>& rows) {
            // Stays false when the application has no row or its company status is anything but 1,
            // and the listener is told so in each case.
            bool enabled = false;
            for (const auto& row : rows) {
                if (row.id != kEposApplicationId) continue;
                enabled = row.appCompanyStatus == 1;
                break;
            }
            if (onValue) onValue(enabled);
        },
        std::move(onError));
}

// Prefers the server's user and falls back to the stored one. A request failure is absorbed, but a
// failure to write or read the local record reaches the caller.
QCoro::Task<UserEntity> SaleReferenceRepositoryImpl::getUserSelf(bool getFromApi) {
    // An unset flag counts as online, so the request is skipped only when the connection is known
    // to be down.
    const std::optional<bool> online = d_.storage->store().getBool(QStringLiteral("internetConnection"));
    std::optional<api::users::UserDto> answered;
    if (getFromApi && online.value_or(true) && d_.users) {
        try {
            auto asking = d_.users->getUserSelf();
            answered = co_await std::move(asking);
        } catch (...) {
            // No usable answer (an error status, none at all, a body that does not decode): the
            // sale goes on with the stored user, as offline, rather than with no cash box.
            Log::e(kGate + QStringLiteral("user self request failed; the local user record is used"), LogError(std::current_exception()));
        }
    }
    if (answered) {
        const api::users::UserDto& dto = *answered;
        Log::i(kGate + QStringLiteral("user self from API: id=") + dto.id.value_or(QString()) + QStringLiteral(" shopId=") +
               dto.currentShopId.value_or(QString()) + QStringLiteral(" cashboxId=\"") + dto.currentCashboxId.value_or(QString()) +
               QStringLiteral("\" (this value is written to the local user record)"));
        const UserSnapshot snapshot = UserDtoSnapshotMapper::toSnapshot(dto);
        UserEntity entity = saleUserEntityOf(snapshot, false);
        // The write lies outside the try block above, so an error here does not lead to the stored
        // user. It is awaited before returning, so a caller that reads the local record next finds
        // the new cash box id.
        auto writing = d_.db->userDao().put(snapshot);
        co_await std::move(writing);
        co_return entity;
    }
    std::optional<UserSnapshot> stored;
    // Only a thrown read error is kept here and raised as DbException below. A user that is simply
    // not stored is no error and gives a blank entity.
    std::optional<QString> readFailure;
    try {
        auto reading = d_.db->userDao().find(d_.storage->userId());
        stored = co_await std::move(reading);
    } catch (const std::exception& e) {
        readFailure = QString::fromUtf8(e.what());
    }
    if (readFailure) throw net::DbException(QStringLiteral("Get user error: ") + *readFailure);
    const UserEntity entity = stored ? saleUserEntityOf(*stored, false) : UserEntity{};
    Log::i(kGate + QStringLiteral("user self from local DB: id=") + entity.id.value_or(QString()) + QStringLiteral(" shopId=") +
           entity.currentShopId.value_or(QString()) + QStringLiteral(" cashboxId=\"") + entity.currentCashboxId +
           QStringLiteral("\" (getFromApi=") + (getFromApi ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(" online=") + (online.value_or(true) ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")"));
    co_return entity;
}

// Returns the cash boxes of one shop, provided that shop is among shopIds. With shopIds s1 and s2,
// asking for s3, an empty id or no id gives an empty list without reading the database.
QCoro::Task<QList<CashboxEntity>> SaleReferenceRepositoryImpl::getCashBoxes(QStringList shopIds, std::optional<QString> shopId) {
    QList<CashboxEntity> out;
    if (!shopId || shopId->isEmpty() || !shopIds.contains(*shopId)) co_return out;
    auto reading = d_.db->cashboxDao().getCashBoxes(shopId);
    const QList<CashboxSnapshot> stored = co_await std::move(reading);
    for (const auto& s : stored) {
        // Checks each row against the allowed shops again, so the result stays within shopIds
        // whatever the query returns.
        if (!shopIds.contains(s.cashbox.shopId)) continue;
        CashboxEntity e;
        e.id = s.cashbox.id;
        e.companyId = s.cashbox.companyId;
        e.shopId = s.cashbox.shopId;
        e.name = s.cashbox.name;
        e.chequeId = s.cashbox.chequeId;
        if (s.cashbox.ePos) e.ePos = *s.cashbox.ePos;
        out << e;
    }
    co_return out;
}

// The debt source is optional; without one the answer is a default debt entity and not an error.
QCoro::Task<CustomerDebtEntity> SaleReferenceRepositoryImpl::getClientDebt(QString customerId) {
    if (!d_.clientDebt) co_return CustomerDebtEntity{};
    auto reading = d_.clientDebt(customerId);
    const CustomerDebtEntity debt = co_await std::move(reading);
    co_return debt;
}

// Counts the company's orders by sync status, combining the outbound snapshot with the stored
// origin of each order. Without an outbound source an empty snapshot is used and the origins are
// still counted.
QCoro::Task<OutboundStatusCounts> SaleReferenceRepositoryImpl::getOrderSyncCounts() {
    // Taken before the origins are awaited, so an order whose state changes in between is judged
    // by the older snapshot.
    const OutboundStatusSnapshot snapshot = d_.outbound ? d_.outbound->read() : OutboundStatusSnapshot{};
    const QString companyId = d_.storage->companyId();
    auto reading = d_.orders->getOrigins(companyId, std::nullopt);
    const QList<OrderOrigin> origins = co_await std::move(reading);
    QList<OutboundStatusRecord> records;
    // Each record carries a status derived from whether the order was created offline and when the
    // server confirmed it, which the snapshot's count receives along with the order id.
    for (const auto& o : origins) records.push_back({o.orderId, outboundStatusFromOrderOrigin(o.createdOffline, o.serverConfirmedAtMs)});
    co_return snapshot.count(records, OutboundEntityKind::order);
}

}  // namespace tovix::sale
