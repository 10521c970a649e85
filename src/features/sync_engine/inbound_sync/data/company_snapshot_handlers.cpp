// The company-side snapshots: own user, permissions, users, company, currencies, shops,
// payment types, receipt templates with their logos, cash boxes, applications and the loyalty
// program.

#include "core/value/number_conversions.h"
#include "features/sync_engine/inbound_sync/data/inbound_sync_coordinator.h"
#include "features/sync_engine/inbound_sync/data/snapshot_request.h"

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/cheque_snapshot.h"
#include "core/database_sqlite/models/company_currency_snapshot.h"
#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/network/http/http_types.h"
#include "core/network/http_service.h"
#include "features/sync_engine/inbound_sync/data/inbound_cache_data_source.h"
#include "features/sync_engine/inbound_sync/data/sync_metadata_repository.h"
#include "features/sync_engine/inbound_sync/domain/resource_runner.h"
#include "shared/data/mappers/application_mappers.h"
#include "shared/data/mappers/company_store_mappers.h"
#include "shared/data/mappers/company_table_mapper.h"
#include "tovix_client/applications/applications_api_client.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/cheques/cheques_api_client.h"
#include "tovix_client/company/company_api_client.h"
#include "tovix_client/loyalty/loyalty_api_client.h"
#include "tovix_client/shops/shops_api_client.h"
#include "tovix_client/users/users_api_client.h"

#include <QUuid>

#include <cmath>

namespace tovix::sync {

namespace {

// Refreshes the local copies of the signed-in user, the staff and the company's settings, one
// coroutine per resource. Each requests its data through requestSnapshot, maps it to rows, writes
// them through a DAO and returns a count; where the DAO reports success as a bool, requireWritten
// turns false into an exception that names the resource. For users, shops, payment types, cash
// boxes and applications an absent list ends the run with count 0 and no replacement, while a
// present but empty list still replaces the stored rows. Users and company also write values to
// the local storage, and cheques manage logo files next to their rows.
void requireWritten(bool written, SyncResource r) {
    if (!written) throw InboundSyncWriteException(r);
}

using num::real;
using num::whole;

// Copies a permission with its whole subtree by calling itself for each child, keeping the
// server's order. Absent children make a leaf.
PermissionNodeSnapshot nodeOf(const api::users::PermissionDto& p) {
    PermissionNodeSnapshot n;
    n.id = p.id;
    n.name = p.name;
    n.route = p.route;
    n.description = p.description;
    n.sequenceNumber = whole(p.sequenceNumber);
    for (const auto& child : p.children.value_or(QList<api::users::PermissionDto>{})) n.children.push_back(nodeOf(child));
    n.isActive = p.isActive;
    n.slug = p.slug;
    return n;
}

// Links without a role, and roles without a name, are passed over, so the result can be shorter
// than the user's role list or empty.
QStringList roleNamesOf(const api::users::UserDto& u) {
    QStringList out;
    for (const auto& r : u.roles.value_or(QList<api::users::RolesDto>{})) {
        if (r.role && r.role->name) out.push_back(*r.role->name);
    }
    return out;
}

}  // namespace

// Builds the name from the template id and a hash of the image bytes, so a changed logo gets a new
// file name even though its template id stays the same. syncCheques passes this to the downloader,
// which supplies the bytes.
QString InboundSyncPersistenceCoordinator::logoFileName(const QString& templateId, const QByteArray& bytes) {
    quint64 hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        // The cast to quint8 matters where char is signed: byte 0xff would otherwise widen to a
        // value with all 64 bits set instead of 255, and the name would differ between platforms.
        // The multiplication below wraps modulo 2^64, which is well defined for unsigned values.
        hash ^= quint64(quint8(c));
        hash *= 1099511628211ULL;
    }
    // Clears the top bit, so the value also fits a signed 64-bit integer and has at most 16 hex
    // digits.
    hash &= 0x7fffffffffffffffULL;
    QString id = net::HttpService::safeFileName(templateId);
    // An id with no usable characters gets a random one, so the same image is then named
    // differently on each call.
    if (id.isEmpty()) id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Empty bytes skip the loop and leave the start value with its top bit cleared: if the id
    // stays "t1", the name is cheque_logo_t1_4bf29ce484222325.
    return QStringLiteral("cheque_logo_") + id + QStringLiteral("_") + QString::number(hash, 16);
}

// Matches a whole role name, case included; a longer name that merely contains the word does not
// count.
bool InboundSyncPersistenceCoordinator::hasAdminRoleName(const QStringList& roleNames) {
    return roleNames.contains(QStringLiteral("Админ"));
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncUserSelf(SyncCancellationToken token) {
    auto api = deps_.users;
    std::function<QCoro::Task<api::users::UserDto>()> request = [api] { return api->getUserSelf(); };
    const auto user = co_await requestSnapshot(request, token, deps_.retry);
    // Both values go into one arg call, so a percent sign inside the shop id cannot be taken for
    // the second placeholder.
    Log::i(QStringLiteral("[cashbox-gate] sync rewrote the local user: shopId=%1 cashboxId=\"%2\"")
               .arg(user.currentShopId.value_or(QStringLiteral("null")), user.currentCashboxId.value_or(QStringLiteral("null"))));
    const bool ok = co_await deps_.userDao->put(UserDtoSnapshotMapper::toSnapshot(user));
    requireWritten(ok, SyncResource::userSelf);
    co_return SnapshotPersistResult{1, 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncUserPermissions(SyncCancellationToken token) {
    const QString userId = deps_.context->userId();
    // Checked before any request, because the id is a parameter of the call below.
    if (userId.isEmpty()) throw InboundSyncPreconditionException(SyncResource::userPermissions, QStringLiteral("userId is empty"));
    auto api = deps_.users;
    std::function<QCoro::Task<api::users::UserPermissionsResponse>()> request = [api, userId] { return api->getUserPermissions(userId); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    UserPermissionsSnapshot tree;
    // The tree is stored under the user id of the answer, not the id that was asked for.
    tree.userId = answer.userId;
    for (const auto& section : answer.sections.value_or(QList<api::users::SectionDto>{})) {
        PermissionSectionSnapshot s;
        s.id = section.id;
        s.key = section.key;
        s.sequenceNumber = whole(section.sequenceNumber);
        for (const auto& p : section.permissions.value_or(QList<api::users::PermissionDto>{})) s.permissions.push_back(nodeOf(p));
        tree.sections.push_back(s);
    }
    // An answer without sections still reaches this point and replaces the stored tree with an
    // empty one.
    const bool ok = co_await deps_.permissionsDao->replace(tree);
    requireWritten(ok, SyncResource::userPermissions);
    co_return SnapshotPersistResult{1, 0};
}

// Makes two requests: the full list, which must succeed, and the seller list, which may fail. The
// seller ids go to the local storage, the users to the database.
QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncUsers(SyncCancellationToken token) {
    auto api = deps_.users;
    std::function<QCoro::Task<api::users::UsersResponse>()> all = [api] { return api->getUsers(1000, std::nullopt); };
    const auto answer = co_await requestSnapshot(all, token, deps_.retry);
    // A failure in this block is logged and the users are still written; if the request itself
    // fails, the stored seller ids are not touched.
    try {
        std::function<QCoro::Task<api::users::UsersResponse>()> sellers = [api] { return api->getUsers(1000, true); };
        const auto sellerAnswer = co_await requestSnapshot(sellers, token, deps_.retry);
        QStringList ids;
        for (const auto& u : sellerAnswer.users.value_or(QList<api::users::UserDto>{})) {
            const QString id = u.id.value_or(QString());
            if (!id.isEmpty()) ids.push_back(id);
        }
        // An answer without sellers stores an empty list, so ids from an earlier run do not
        // linger.
        co_await deps_.context->storage().setSellerUserIds(ids);
    } catch (const SyncCancelledException&) {
        // A cancelled pass must end here; the handler below would treat it as a failed seller
        // download and go on to write the users.
        throw;
    } catch (...) {
        Log::e(QStringLiteral("get seller users error"), LogError(std::current_exception()));
    }
    // Placed after the seller step, so the seller ids are saved even when the full answer carries
    // no user list.
    if (!answer.users) co_return SnapshotPersistResult{0, 0};
    const QString signedIn = deps_.context->userId();
    QList<UserSnapshot> rows;
    for (const auto& u : *answer.users) {
        // Only the signed-in user's own entry sets the flag. When the list does not contain that
        // user, the flag keeps its earlier value.
        if (u.id && *u.id == signedIn) {
            // The role's display name widens the downloads only; it never grants an action, so
            // it is kept apart from the administrator setting the rest of the program reads.
            co_await deps_.context->storage().store().setBool(QStringLiteral("syncAdminByRoleName"), hasAdminRoleName(roleNamesOf(u)));
        }
        rows.push_back(UserDtoSnapshotMapper::toSnapshot(u));
    }
    const bool ok = co_await deps_.userDao->replaceAll(rows, signedIn);
    requireWritten(ok, SyncResource::users);
    co_return SnapshotPersistResult{qint64(rows.size()), 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncCompany(SyncCancellationToken token) {
    auto api = deps_.company;
    std::function<QCoro::Task<api::company::CompanyResponse>()> request = [api] { return api->getCompany(); };
    const auto company = co_await requestSnapshot(request, token, deps_.retry);
    // The request stays outside the try block, so a network failure or a cancellation keeps its
    // own exception type and is not reported as a failed write.
    try {
        co_await deps_.companyDao->replace(CompanyTableMapper::toTableData(company));
    } catch (...) {
        Log::e(QStringLiteral("inbound sync: writing the company failed"), LogError(std::current_exception()));
        // The original cause goes to the log above; the caller sees only which resource failed.
        throw InboundSyncWriteException(SyncResource::company);
    }
    // Runs after the company is stored, so a failed write leaves the old time zone. An absent zone
    // overwrites the stored one with an empty text.
    co_await deps_.context->storage().setTimeZone(company.timeZoneGmt.value_or(QString()));
    co_return SnapshotPersistResult{1, 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncCompanyCurrencies(SyncCancellationToken token) {
    auto api = deps_.company;
    std::function<QCoro::Task<api::company::CompanyCurrenciesResponse>()> request = [api] { return api->getCompanyCurrencies(); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    CompanyCurrencySnapshot s;
    s.companyId = answer.companyId;
    for (const auto& c : answer.supplyCurrencies.value_or(QList<api::company::SupplyCurrenciesDto>{})) s.supplyCurrencies.push_back({c.type, c.code});
    // The snapshot's retail currency is set only when the answer has one. Absent supply currencies
    // or rates become empty lists, and the record is replaced all the same.
    if (answer.retailCurrency) s.retailCurrency = RetailCurrencySnapshot{answer.retailCurrency->type, answer.retailCurrency->code, answer.retailCurrency->precision};
    for (const auto& r : answer.currencyRates.value_or(QList<api::company::CurrencyRatesDto>{})) s.currencyRates.push_back({r.sourceCurrency, r.targetCurrency, real(r.rate)});
    const bool ok = co_await deps_.currencyDao->replace(s);
    requireWritten(ok, SyncResource::companyCurrencies);
    co_return SnapshotPersistResult{1, 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncShops(SyncCancellationToken token) {
    auto api = deps_.shops;
    std::function<QCoro::Task<api::shops::ShopsResponse>()> request = [api] { return api->getShops(true, 1000); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    // No list is not the same as no shops: here the stored shops stay, while an empty list goes on
    // to replaceAll.
    if (!answer.shops) co_return SnapshotPersistResult{0, 0};
    const QString companyId = deps_.context->companyId();
    // Mapping is inside the block too, so an exception from either the mapper or the DAO is
    // reported as a failed write of the shops.
    try {
        QList<ShopSnapshot> rows;
        // The company id comes from the session context, not from the answer.
        for (const auto& shop : *answer.shops) rows.push_back(ShopDtoTableMapper::toSqliteSnapshot(shop, companyId));
        co_await deps_.shopDao->replaceAll(rows);
    } catch (...) {
        Log::e(QStringLiteral("inbound sync: writing the shops failed"), LogError(std::current_exception()));
        throw InboundSyncWriteException(SyncResource::shops);
    }
    co_return SnapshotPersistResult{qint64(answer.shops->size()), 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncCompanyPaymentTypes(SyncCancellationToken token) {
    const QString companyId = requireCompanyId();
    auto api = deps_.company;
    std::function<QCoro::Task<api::company::CompanyPaymentTypeResponse>()> request = [api, companyId] {
        return api->getCompanyPaymentTypes(companyId, 1000);
    };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    if (!answer.companyPaymentTypes) co_return SnapshotPersistResult{0, 0};
    QList<CompanyPaymentTypeSnapshot> rows;
    // Starts at 0 on every sync and counts each type, so three types get 0, 1 and 2, and an answer
    // in another order renumbers them all.
    qint64 position = 0;
    for (const auto& t : *answer.companyPaymentTypes) {
        CompanyPaymentTypeSnapshot s;
        s.id = t.id;
        s.companyId = t.companyId;
        // A type without its nested payment type is still stored, with that part unset.
        if (t.paymentType) s.paymentType = PaymentTypeSnapshot{t.paymentType->id, t.paymentType->name};
        s.token = t.token;
        s.name = t.name;
        s.isCashPaymentType = t.isCashPaymentType;
        s.sequence = position++;  // the server's order
        s.dontShowInMakePayment = t.dontShowInMakePayment;
        s.isEditable = t.isEditable;
        rows.push_back(s);
    }
    const bool ok = co_await deps_.paymentTypeDao->replaceAll(rows);
    requireWritten(ok, SyncResource::companyPaymentTypes);
    co_return SnapshotPersistResult{qint64(rows.size()), 0};
}

// The order is download, then database, then clean-up: logos are fetched while the rows are built,
// the rows replace the stored templates, and only then are image files pruned.
QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncCheques(SyncCancellationToken token) {
    const QString companyId = requireCompanyId();
    auto api = deps_.cheques;
    std::function<QCoro::Task<api::cheques::ChequeResponse>()> request = [api, companyId] { return api->getCheques(companyId, 1000); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    // An absent list is treated as an empty one, so unlike the users or shops it goes on to
    // replace the stored templates.
    const auto templates = answer.cheques.value_or(QList<api::cheques::ChequesDto>{});
    // The logo store is created on the first run that needs it and kept in deps_ for later ones.
    // With neither a store nor a factory, the templates are saved without local logos.
    if (!deps_.logos && deps_.logosOf) deps_.logos = deps_.logosOf();
    QList<ChequeSnapshot> rows;
    QStringList inUse;
    for (const auto& t : templates) {
        // The file address of the logo image wins when it is present and not empty; otherwise
        // logoUrl is used. An empty fileUrl with logoUrl "L" gives "L", and with neither the
        // address is empty and nothing is downloaded.
        QString address = t.logoImage && t.logoImage->fileUrl && !t.logoImage->fileUrl->isEmpty() ? *t.logoImage->fileUrl : t.logoUrl.value_or(QString());
        QString localLogo;
        if (!address.isEmpty()) {
            // Logos come over https (http only from a loopback development server).
            if (deps_.logos && InboundCacheDataSource::isAllowedChunkUrl(address)) {
                const QString id = t.id.value_or(QString());
                // Named and awaited apart: GCC 12 mishandles a temporary with a destructor (this
                // closure holds a QString) inside an awaited call, which corrupted the heap as
                // soon as a logo was downloaded.
                std::function<QString(const QByteArray&)> namer = [id](const QByteArray& bytes) { return logoFileName(id, bytes); };
                auto downloading = deps_.logos->downloadImage(address, std::move(namer));
                const std::optional<QString> path = co_await std::move(downloading);
                // A download that yields no path leaves the local logo empty; the template itself
                // is still saved.
                localLogo = path.value_or(QString());
            } else {
                Log::e(QStringLiteral("inbound sync: a receipt logo address was refused: ") + InboundCacheDataSource::withoutQuery(address));
            }
            // Downloads run one after another, so the check after each keeps a cancelled pass from
            // fetching the remaining logos.
            token.throwIfCancelled();
        }
        ChequeSnapshot s;
        s.id = t.id;
        s.name = t.name;
        s.companyId = t.companyId;
        s.hasLogo = t.hasLogo;
        s.logo = t.logo;
        s.localLogoUrl = localLogo;
        // The image's position and size are copied whether or not the file was downloaded.
        if (const auto& l = t.logoImage) {
            s.logoImage = ChequeLogoImageSnapshot{l->id, l->fileUrl, l->fileName, real(l->width), real(l->height),
                                                  real(l->xAxis), real(l->yAxis), real(l->rotation), real(l->containerHeight)};
        }
        s.width = real(t.width);
        s.length = real(t.length);
        s.alignmentType = t.alignmentType;
        s.xAxis = real(t.xAxis);
        s.yAxis = real(t.yAxis);
        s.rotation = real(t.rotation);
        s.hasInformationBlock = t.hasInformationBlock;
        s.hasAdditionalInfo = t.hasAdditionalInfo;
        s.hasLowerBlock = t.hasLowerBlock;
        s.displayText = t.displayText;
        for (const auto& item : t.chequeItems.value_or(QList<api::cheques::ChequeItemsDto>{})) {
            ChequeItemSnapshot i;
            i.id = item.id;
            i.chequeOptionId = item.chequeOptionId;
            i.productCharacteristicId = item.productCharacteristicId;
            // An item whose option is absent keeps its chequeOptionId and only lacks the nested
            // details.
            if (item.chequeOption) {
                i.chequeOption = ChequeOptionSnapshot{item.chequeOption->id, item.chequeOption->blockType, item.chequeOption->name,
                                                      whole(item.chequeOption->sequenceNumber)};
            }
            i.sequenceNumber = whole(item.sequenceNumber);
            i.isActive = item.isActive;
            s.chequeItems.push_back(i);
        }
        s.hasBarCode = t.hasBarCode;
        s.isDefault = t.isDefault;
        rows.push_back(s);
        // One entry per template, empty for those without a local file. This is the list of files
        // that pruning has to keep, so each stored localLogoUrl must be in it.
        inUse.push_back(localLogo);
    }
    // The last check before stored data changes: a pass cancelled by now leaves both the templates
    // and the image files as they were.
    token.throwIfCancelled();
    const bool ok = co_await deps_.chequeDao->replaceAll(rows);
    requireWritten(ok, SyncResource::cheques);
    // Must follow the successful write. Until then the stored templates may still point to the old
    // files, and if the write fails, the exception above leaves those files in place.
    if (deps_.logos) co_await deps_.logos->pruneImages(inUse);
    co_return SnapshotPersistResult{qint64(rows.size()), 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncCashBoxes(SyncCancellationToken token) {
    auto api = deps_.cashboxes;
    std::function<QCoro::Task<api::cashbox::CashBoxesResponse>()> request = [api] { return api->getCashBoxes(1000, std::nullopt); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    // Without a list the stored cash boxes are left alone and the run counts 0 rows.
    if (!answer.cashBoxes) co_return SnapshotPersistResult{0, 0};
    const QString companyId = deps_.context->companyId();
    QList<CashboxSnapshot> rows;
    for (const auto& b : *answer.cashBoxes) rows.push_back(CashboxDtoTableMapper::toSqliteSnapshot(b, companyId));
    co_await deps_.cashboxDao->replaceAll(rows);
    co_return SnapshotPersistResult{qint64(rows.size()), 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncApplications(SyncCancellationToken token) {
    auto api = deps_.applications;
    std::function<QCoro::Task<api::applications::ApplicationsResponse>()> request = [api] { return api->getApplications(); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    if (!answer.applications) co_return SnapshotPersistResult{0, 0};
    QList<ApplicationTableData> rows;
    // Mapped in two steps, from the answer to the application entity and from there to the table
    // row.
    for (const auto& a : *answer.applications) rows.push_back(ApplicationEntityMapper::toTableData(ApplicationDtoMapper::toEntity(a)));
    const bool ok = co_await deps_.applicationDao->replaceAll(rows);
    requireWritten(ok, SyncResource::applications);
    co_return SnapshotPersistResult{qint64(rows.size()), 0};
}

QCoro::Task<SnapshotPersistResult> InboundSyncPersistenceCoordinator::syncLoyaltyProgram(SyncCancellationToken token) {
    auto api = deps_.loyalty;
    // Both the client and the DAO may be missing, so they are checked before the request is made
    // and nothing is downloaded that could not be stored.
    if (!api || !deps_.loyaltyDao) throw std::runtime_error("the loyalty program store is not available");
    std::function<QCoro::Task<api::loyalty::LoyaltyProgramResponse>()> request = [api] { return api->getLoyaltyProgram(); };
    const auto answer = co_await requestSnapshot(request, token, deps_.retry);
    LoyaltyProgramSnapshot program;
    program.id = answer.id;
    program.companyId = answer.companyId;
    program.loyaltyProgramType = answer.loyaltyProgramType;
    program.isAddedByOneTimePurchase = answer.isAddedByOneTimePurchase;
    program.oneTimePurchaseAmount = real(answer.oneTimePurchaseAmount);
    program.notifyOnEntrance = answer.notifyOnEntrance;
    program.notifyOnNewLevel = answer.notifyOnNewLevel;
    program.cashbackPaymentPercent = real(answer.cashbackPaymentPercent);
    program.bonusExpirePeriod = real(answer.bonusExpirePeriod);
    program.joiningPoint = real(answer.joiningPoint);
    for (const auto& level : answer.loyaltyProgramLevels.value_or(QList<api::loyalty::LoyaltyProgramLevelsDto>{})) {
        // Filled by position, so the values must follow the field order of the level snapshot.
        // Absent levels leave the list empty.
        program.loyaltyProgramLevels.push_back({level.id, level.name, real(level.purchasePrice), real(level.discount), whole(level.sequenceNumber)});
    }
    // The call is named and awaited apart, as with the logo download in syncCheques, which keeps
    // temporaries out of the awaited expression. The program is moved from here and must not be
    // read afterwards.
    auto writing = deps_.loyaltyDao->replace(std::move(program));
    const bool ok = co_await std::move(writing);
    requireWritten(ok, SyncResource::loyaltyProgram);
    co_return SnapshotPersistResult{1, 0};
}

}  // namespace tovix::sync
