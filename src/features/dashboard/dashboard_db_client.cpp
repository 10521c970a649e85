/*
 * Reads the dashboard's figures from the local SQLite stores and turns stored rows into the
 * entities the dashboard shows. The user and shop streams pass each snapshot through
 * dashboardUserOf and dashboardShopOf. A sync split joins two sources: a snapshot of the outbound
 * queue's statuses and what each stored row says of its own origin. The coroutines of
 * DashboardDbClient take what they need from s_ before they first suspend and work on locals after
 * that. The plain counts log a failure and still answer with a number, while the splits and the
 * cursor read let the exception through.
 */
#include "features/dashboard/dashboard_repository.h"

#include "core/database_sqlite/daos/company_store_daos.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"
#include "shared/domain/models/outbound_entity_status.h"

namespace tovix::dashboard {

namespace {

// The split starts without a confirmation time; getOrderSyncCounts sets one afterwards, the
// product and customer splits do not. The braces fill SyncSplit by position, so the arguments must
// stay in the order of its fields.
SyncSplit splitOf(const OutboundStatusCounts& counts) { return SyncSplit{counts.beingSent, counts.needsAttention, counts.onItsWay, counts.synced, std::nullopt}; }

}  // namespace

// Starts from emptyUser, so a field that is not copied here keeps the value it has for a user the
// store has not answered for.
UserEntity dashboardUserOf(const UserSnapshot& user) {
    UserEntity entity = emptyUser();
    entity.id = user.id;
    entity.firstName = user.firstName;
    entity.lastName = user.lastName;
    entity.currentCashboxId = user.currentCashboxId.value_or(QString());
    entity.currentShopId = user.currentShopId;
    entity.companyId = user.companyId;
    entity.imageUrl = user.imageUrl;
    entity.shopName = QString();
    // A link can come without its shop row. Such a shop is still listed, by id and without a name.
    // With links A and B and B as the current shop, shopName becomes B's name; if B's row or its
    // name is absent, shopName stays the empty string set above.
    for (const auto& link : user.shops) {
        ShopEntity shop;
        shop.id = link.shopId;
        if (link.shop) shop.name = link.shop->name;
        if (user.currentShopId && link.shopId == user.currentShopId && link.shop && link.shop->name) entity.shopName = link.shop->name;
        entity.shops.push_back(std::move(shop));
    }
    return entity;
}

ShopEntity dashboardShopOf(const ShopSnapshot& snapshot) {
    const ShopTableData& row = snapshot.shop;
    ShopEntity shop;
    shop.id = row.id;
    shop.companyId = row.companyId;
    shop.name = row.name;
    shop.chequeId = row.chequeId;
    // Converted only when the row has a value, so an absent number stays apart from 0.
    // cashBoxesCount below follows the same rule.
    if (row.quadrature) shop.quadrature = Number(*row.quadrature);
    QList<QString> phones;
    for (const auto& phone : snapshot.phoneNumbers) phones.push_back(phone.phoneNumber);
    shop.phoneNumbers = phones;
    shop.facebook = row.facebook;
    shop.instagram = row.instagram;
    shop.telegram = row.telegram;
    shop.website = row.website;
    shop.hasUniqueDetails = row.hasUniqueDetails;
    QList<WorkingHourEntity> hours;
    for (const auto& h : snapshot.workingHours) {
        // A missing week day stays none; converting it unconditionally would have no value to
        // read. The braces fill the entity by position.
        hours.push_back(WorkingHourEntity{h.id, h.shopId, h.weekDay ? std::optional<int>(int(*h.weekDay)) : std::nullopt, h.startTime,
                                          h.endTime, h.isActive});
    }
    shop.workingHours = hours;
    shop.legalName = row.legalName;
    shop.address = row.address;
    shop.legalCountryId = row.legalCountryId;
    shop.postcode = row.postcode;
    QList<ShopCashBoxEntity> boxes;
    for (const auto& box : snapshot.cashBoxes) {
        // Only a flag equal to 1 gives an active status; every other value gives inactive.
        boxes.push_back(ShopCashBoxEntity{box.id, box.name, box.isActive, box.ePos == 1 ? Status::active : Status::inactive,
                                          box.webKassa == 1 ? Status::active : Status::inactive});
    }
    shop.cashBoxes = boxes;
    if (row.cashBoxesCount) shop.cashBoxesCount = Number(*row.cashBoxesCount);
    shop.color = row.color;
    shop.nds = row.nds;
    shop.inn = row.inn;
    shop.companyInn = row.companyInn;
    return shop;
}

DashboardDbClient::DashboardDbClient(Stores stores) : s_(std::move(stores)) {}

// The user id is read once, when the stream is made. A stream already handed out keeps watching
// that id, so after a change of user this has to be called again.
Stream<UserEntity> DashboardDbClient::listenUserSelf() {
    const QString userId = s_.storage ? s_.storage->userId() : QString();
    return s_.db->userDao().watch(userId).map([](const UserSnapshot& user) { return dashboardUserOf(user); });
}

Stream<QList<ShopEntity>> DashboardDbClient::watchShops() {
    // The mapping captures nothing, so it does not depend on this client staying alive. The whole
    // list is built anew for each snapshot.
    return s_.db->shopDao().watchAll().map([](const QList<ShopSnapshot>& shops) {
        QList<ShopEntity> out;
        out.reserve(shops.size());
        for (const auto& shop : shops) out.push_back(dashboardShopOf(shop));
        return out;
    });
}

// Finds the products created offline for the company, loads their rows, and lets the queue
// snapshot count them by status. The DAO is copied into a local because the coroutine may resume
// after this client is gone, and the local keeps it alive until then.
QCoro::Task<SyncSplit> DashboardDbClient::getProductSyncCounts() {
    const OutboundStatusSnapshot snapshot = s_.outboundSnapshot ? s_.outboundSnapshot() : OutboundStatusSnapshot{};
    const QString companyId = s_.storage ? s_.storage->companyId() : QString();
    std::shared_ptr<ProductDao> products = s_.products;
    const QStringList ids = co_await products->getCreatedOfflineIds(companyId);
    const QList<ProductSnapshot> rows = co_await products->getAll(ids);
    QList<OutboundStatusRecord> records;
    for (const auto& p : rows) {
        // A product with no createdOffline value is treated as not created offline. The origin
        // rule is the one used for orders, as both rest on the same pair: the offline flag and the
        // time of the server's confirmation.
        records.push_back({p.product.id, outboundStatusFromOrderOrigin(p.product.createdOffline.value_or(false), p.product.serverConfirmedAtMs)});
    }
    co_return splitOf(snapshot.count(records, OutboundEntityKind::product));
}

// Works like getProductSyncCounts, but takes a customer's origin from a rule of its own, which
// receives the offline flag as stored, without a default.
QCoro::Task<SyncSplit> DashboardDbClient::getCustomerSyncCounts() {
    const OutboundStatusSnapshot snapshot = s_.outboundSnapshot ? s_.outboundSnapshot() : OutboundStatusSnapshot{};
    const QString companyId = s_.storage ? s_.storage->companyId() : QString();
    std::shared_ptr<CustomerDao> customers = s_.customers;
    const QStringList ids = co_await customers->getCreatedOfflineIds(companyId);
    const QList<CustomerSnapshot> rows = co_await customers->getAll(ids);
    QList<OutboundStatusRecord> records;
    for (const auto& c : rows) {
        records.push_back({c.id.value_or(QString()), outboundStatusFromCustomerOrigin(c.createdOffline, c.serverConfirmedAtMs)});
    }
    co_return splitOf(snapshot.count(records, OutboundEntityKind::customer));
}

// Avoids loading every order: only those named by the queue come back as single rows, and the rest
// arrive as one total. An absent shopId stands for all shops.
QCoro::Task<SyncSplit> DashboardDbClient::getOrderSyncCounts(std::optional<QString> shopId) {
    const OutboundStatusSnapshot snapshot = s_.outboundSnapshot ? s_.outboundSnapshot() : OutboundStatusSnapshot{};
    const QString companyId = s_.storage ? s_.storage->companyId() : QString();
    std::shared_ptr<OrderDao> orders = s_.orders;
    // The orders the queue has a status for are counted one by one; every other one by its own
    // record, which the statement counts.
    QStringList queued;
    // The ids are picked by kind alone, whatever shop they belong to; the shop is passed to the
    // query next to them.
    for (const auto& [key, status] : snapshot.statuses()) {
        if (key.kind == OutboundEntityKind::order) queued.push_back(key.entityId);
    }
    const OrderOriginFigures figures = co_await orders->getOriginFigures(companyId, shopId, queued);
    QList<OutboundStatusRecord> records;
    int listedConfirmed = 0;
    for (const auto& o : figures.listed) {
        const auto origin = outboundStatusFromOrderOrigin(o.createdOffline, o.serverConfirmedAtMs);
        // Counts the listed orders that their own record calls synced, whatever the queue says of
        // them, because the total in confirmedOffline is corrected by this number below.
        if (origin == OutboundEntityStatus::synced) ++listedConfirmed;
        records.push_back({o.orderId, origin});
    }
    SyncSplit split = splitOf(snapshot.count(records, OutboundEntityKind::order));
    // The listed orders have already been counted through the snapshot, so those among them that
    // are confirmed are taken out of the total first. With confirmedOffline at 10 and
    // listedConfirmed at 2, 8 are added; adding all 10 would count those two orders twice.
    split.synced += figures.confirmedOffline - listedConfirmed;
    split.lastConfirmedAtMs = figures.lastConfirmedAtMs;
    co_return split;
}

// Gives 0 to 10, one point for each of ten kinds of settings data that is present or that the
// user's rights keep from being downloaded. The page divides by 10, so a check added or removed
// here must be matched in DashboardPage::render.
QCoro::Task<int> DashboardDbClient::getSettings() {
    std::shared_ptr<TovixSqliteDatabase> db = s_.db;
    std::shared_ptr<LocalStorage> storage = s_.storage;
    using sync::SyncResource;
    int count = 0;
    try {
        sync::SyncPermissionSnapshot rights = sync::SyncPermissionSnapshot::unloaded();
        if (s_.rights) rights = co_await s_.rights();
        // A withheld resource earns its point without a read, since the || stops there. Without
        // this, a user lacking a right could never reach the full count.
        const auto withheld = [&rights](SyncResource r) { return !sync::InboundSyncResourceRegistry::downloads(r, rights); };
        // In registry order of their downloads; a read that fails stops the count there.
        if (withheld(SyncResource::shops) || !(co_await db->shopDao().getAll()).isEmpty()) ++count;
        if (withheld(SyncResource::companyPaymentTypes) || co_await db->companyPaymentTypeDao().count() > 0) ++count;
        if (withheld(SyncResource::users) || co_await db->userDao().count() > 0) ++count;
        if (withheld(SyncResource::userPermissions) || co_await db->userPermissionsDao().count() > 0) ++count;
        if (withheld(SyncResource::company) || !(co_await db->companyDao().getAll()).isEmpty()) ++count;
        if (withheld(SyncResource::companyCurrencies) || co_await db->companyCurrencyDao().count() > 0) ++count;
        if (withheld(SyncResource::cheques) || co_await db->chequeDao().count() > 0) ++count;
        if (withheld(SyncResource::cashBoxes) || !(co_await db->cashboxDao().getAll()).isEmpty()) ++count;
        if (withheld(SyncResource::applications) || !(co_await db->applicationDao().getAll()).isEmpty()) ++count;
        if (withheld(SyncResource::orderPrefix) || (storage && !storage->orderPrefix().isEmpty())) ++count;
    } catch (...) {
        // The points gathered so far are kept: if reading the cheques throws, at most 6 are
        // returned. A failure to read the rights gives 0.
        Log::e(QStringLiteral("get settings error"), std::current_exception());
    }
    co_return count;
}

// A failed read is logged and answered with 0, so a caller cannot tell it from an empty table.
QCoro::Task<int> DashboardDbClient::getProductCount() {
    std::shared_ptr<ProductDao> products = s_.products;
    try {
        co_return int(co_await products->count());
    } catch (...) {
        Log::e(QStringLiteral("get products error"), std::current_exception());
    }
    co_return 0;
}

// Follows the same rule as getProductCount: 0 stands for no customers or for a failed read.
QCoro::Task<int> DashboardDbClient::getCustomerCount() {
    std::shared_ptr<CustomerDao> customers = s_.customers;
    try {
        co_return int(co_await customers->count());
    } catch (...) {
        Log::e(QStringLiteral("get customers error"), std::current_exception());
    }
    co_return 0;
}

SyncMetadataDashboardSource::SyncMetadataDashboardSource(std::shared_ptr<SyncMetadataDao> dao,
                                                         std::function<QCoro::Task<bool>()> initialSyncCompleted)
    : dao_(std::move(dao)), initialSyncCompleted_(std::move(initialSyncCompleted)) {}

// Without a reader function the first download counts as unfinished, which leads the page to its
// download dialog.
QCoro::Task<bool> SyncMetadataDashboardSource::readInitialSyncCompleted() {
    // The engine answers false when the flag cannot be read.
    if (!initialSyncCompleted_) co_return false;
    auto reading = initialSyncCompleted_();
    co_return co_await std::move(reading);
}

// A table without rows gives an empty map. The local copy of the DAO keeps it alive across the
// read.
QCoro::Task<std::optional<QMap<QString, SyncCursorInfo>>> SyncMetadataDashboardSource::readCursors() {
    std::shared_ptr<SyncMetadataDao> dao = dao_;
    const QList<SyncMetadataTableData> rows = co_await dao->readAll();
    QMap<QString, SyncCursorInfo> cursors;
    for (const auto& row : rows) {
        // Rows whose key does not translate to a resource name are left out. If two rows gave the
        // same name, the later one would replace the earlier.
        const auto resource = SyncMetadataDao::resourceOfKey(row.resource);
        if (!resource) continue;
        cursors.insert(*resource, SyncCursorInfo{row.lastFinishedAt, row.consecutiveFailures, row.lastError, row.lastSkippedRecords});
    }
    co_return cursors;
}

}  // namespace tovix::dashboard
