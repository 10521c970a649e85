#include "features/clients_debt_module/data/client_debt_repository_impl.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/value/number_conversions.h"
#include "features/clients_debt_module/data/client_debt_mappers.h"
#include "features/payment/data/make_payment_repositories.h"
#include "shared/data/mappers/company_store_mappers.h"
#include "tovix_client/debts/debts_api_client.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace tovix::clients_debt {

namespace {

const QString kSkippedPaymentTypeA = QStringLiteral("86eb2a13-0a4e-410f-8bfd-759427b11a80");
const QString kSkippedPaymentTypeB = QStringLiteral("5070b973-97a7-4400-8263-edf5f8b224e2");

UserEntity debtUserOf(const UserSnapshot& s) {
    UserEntity u;
    u.id = s.id;
    u.firstName = s.firstName;
    u.lastName = s.lastName;
    u.companyId = s.companyId;
    u.imageUrl = s.imageUrl;
    u.currentShopId = s.currentShopId;
    u.name = (s.firstName.value_or(QString()) + QLatin1Char(' ') + s.lastName.value_or(QString())).trimmed();
    u.currentCashboxId = s.currentCashboxId.value_or(QString());
    return u;
}

QList<UserEntity> debtUsersOf(const QList<UserSnapshot>& stored) {
    QList<UserEntity> out;
    out.reserve(stored.size());
    for (const auto& s : stored) out.push_back(debtUserOf(s));
    return out;
}

ClientDebtPaidState paidStateOf(const std::optional<ClientDebtStatus>& status) {
    if (!status) return ClientDebtPaidState::any;
    switch (*status) {
    case ClientDebtStatus::all: return ClientDebtPaidState::any;
    case ClientDebtStatus::notPaid: return ClientDebtPaidState::nothingPaid;
    case ClientDebtStatus::overdue: return ClientDebtPaidState::overdue;
    case ClientDebtStatus::fullyPaid: return ClientDebtPaidState::fullyPaid;
    case ClientDebtStatus::partialPaid: return ClientDebtPaidState::partlyPaid;
    }
    return ClientDebtPaidState::any;
}

}  // namespace

QList<PaymentTypeEntity> getAvailablePaymentTypes(const QList<PaymentTypeEntity>& types) {
    QList<PaymentTypeEntity> out;
    for (const auto& t : types) {
        if (t.paymentTypeId == kSkippedPaymentTypeA || t.paymentTypeId == kSkippedPaymentTypeB) continue;
        if (t.dontShowInMakePayment.value_or(false)) continue;
        out.push_back(t);
    }
    return out;
}

ClientDebtRepositoryImpl::ClientDebtRepositoryImpl(ClientDebtsLocalSource local, std::shared_ptr<api::debts::DebtsApiClient> api)
    : local_(std::move(local)), api_(std::move(api)) {
    if (!local_.now) local_.now = [] { return QDateTime::currentDateTime(); };
    if (!local_.companyId) local_.companyId = [] { return QString(); };
}

ClientDebtSearchFilter ClientDebtRepositoryImpl::searchFilterOf(const ClientDebtsFilterEntity& filter, const std::optional<QDateTime>& startDate,
                                                                const std::optional<QDateTime>& endDate) const {
    ClientDebtSearchFilter query;
    query.companyId = local_.companyId();
    if (filter.search && !filter.search->isEmpty()) query.searchText = filter.search->toLower();
    for (const auto& shop : filter.selectedShops) query.shopIds.push_back(shop.key.value_or(QString()));
    if (filter.selectedClient) query.customerId = filter.selectedClient->key.value_or(QString());
    if (filter.selectedSeller) query.createdById = filter.selectedSeller->key.value_or(QString());
    query.minAmount = filter.sumFrom;
    query.maxAmount = filter.sumTo;
    for (const auto& type : filter.selectedPayments) query.paymentTypeIds.push_back(type.key.value_or(QString()));
    // A period needs both ends; the days as the start and end times give them.
    if (startDate && endDate) {
        query.createdFromDay = startDate->date().toString(Qt::ISODate);
        query.createdToDay = endDate->date().toString(Qt::ISODate);
    }
    query.shownRepaymentDate = filter.redumptionDate;
    query.paidState = paidStateOf(filter.status);
    query.nowMs = local_.now().toMSecsSinceEpoch();
    return query;
}

QCoro::Task<ClientDebtsPage> ClientDebtRepositoryImpl::getClientDebts(std::optional<QDateTime> endDate, ClientDebtsFilterEntity filter,
                                                                      bool allMatches, int limit, int page, std::optional<QDateTime> startDate) {
    try {
        auto query = searchFilterOf(filter, startDate, endDate);
        if (allMatches) {
            auto searching = local_.debts->searchPage(std::move(query), std::numeric_limits<int>::max(), 0);
            const auto found = co_await std::move(searching);
            auto reading = local_.debts->getWithRepayments(found.ids);
            const auto stored = co_await std::move(reading);
            ClientDebtsPage out{{}, found.count};
            out.debts.reserve(stored.size());
            for (const auto& s : stored) out.debts.push_back(toEntity(s));
            co_return out;
        }
        // A page past the end is empty rather than everything.
        const qint64 offset = qint64(std::max(page - 1, 0)) * std::max(limit, 0);
        if (offset > std::numeric_limits<int>::max()) co_return ClientDebtsPage{{}, 0};
        auto searching = local_.debts->searchPage(std::move(query), std::max(limit, 0), int(offset));
        const auto found = co_await std::move(searching);
        if (found.ids.isEmpty()) co_return ClientDebtsPage{{}, found.count};
        auto reading = local_.debts->getAll(found.ids);
        auto stored = co_await std::move(reading);
        auto attaching = withOrigins(std::move(stored));
        auto debtsOfPage = co_await std::move(attaching);
        co_return ClientDebtsPage{std::move(debtsOfPage), found.count};
    } catch (...) {
        Log::e(QStringLiteral("get all debts error"), LogError(std::current_exception()));
        throw;
    }
}

QCoro::Task<ClientDebtStatsEntity> ClientDebtRepositoryImpl::getClientDebtStats(std::optional<QDateTime> endDate, ClientDebtsFilterEntity filter,
                                                                                std::optional<QDateTime> startDate) {
    try {
        auto counting = local_.debts->searchStats(searchFilterOf(filter, startDate, endDate));
        const auto r = co_await std::move(counting);
        ClientDebtStatsEntity out{r.totalDebtAmount, r.totalPaidAmount, r.customerCount, r.fullyPaidCount, r.nothingPaidOrderCount,
                                  r.overdueCount, r.systemRepaymentAmount, r.namedRepaymentAmount, {}};
        for (const auto& t : r.byTypeName) out.totalRepaymentAmountByType.push_back({t.name, t.amount});
        co_return out;
    } catch (...) {
        Log::e(QStringLiteral("get debt statistics error"), LogError(std::current_exception()));
        throw;
    }
}

QCoro::Task<QList<ClientDebtEntity>> ClientDebtRepositoryImpl::withOrigins(QList<ClientDebtSnapshot> stored) {
    if (stored.isEmpty()) co_return QList<ClientDebtEntity>{};
    QStringList orderIds;
    for (const auto& s : stored) orderIds.push_back(s.orderId.value_or(QString()));
    auto reading = local_.orders->getOriginsOf(orderIds);
    const auto origins = co_await std::move(reading);
    QHash<QString, OrderOrigin> byOrder;
    for (const auto& o : origins) byOrder.insert(o.orderId, o);
    QList<ClientDebtEntity> out;
    out.reserve(stored.size());
    for (const auto& s : stored) {
        const auto it = byOrder.constFind(s.orderId.value_or(QString()));
        out.push_back(toEntity(s, it == byOrder.constEnd() ? std::nullopt : std::optional<OrderOrigin>(*it)));
    }
    co_return out;
}

QCoro::Task<QList<ClientDebtEntity>> ClientDebtRepositoryImpl::getDebtsByIds(QStringList ids) {
    ids.removeAll(QString());
    if (ids.isEmpty()) co_return QList<ClientDebtEntity>{};
    auto reading = local_.debts->getAll(ids);
    auto stored = co_await std::move(reading);
    auto attaching = withOrigins(std::move(stored));
    auto out = co_await std::move(attaching);
    co_return out;
}

QCoro::Task<std::optional<ClientDebtEntity>> ClientDebtRepositoryImpl::getDebtById(QString id) {
    try {
        auto reading = local_.debts->find(id);
        auto stored = co_await std::move(reading);
        if (!stored) co_return std::nullopt;
        auto attaching = withOrigins({*stored});
        auto debts = co_await std::move(attaching);
        co_return debts.isEmpty() ? std::nullopt : std::optional<ClientDebtEntity>(debts.front());
    } catch (...) {
        Log::e(QStringLiteral("get debt by id error"), LogError(std::current_exception()));
        co_return std::nullopt;
    }
}

Stream<QSet<QString>> ClientDebtRepositoryImpl::watchDebtChanges() {
    return local_.debts->watchChanges();
}

Stream<QList<ShopEntity>> ClientDebtRepositoryImpl::watchShops() {
    return local_.shops->watchAll().map([](const QList<ShopSnapshot>& stored) {
        QList<ShopEntity> out;
        for (const auto& s : stored) out.push_back(ShopTableMapper::toEntity(s));
        return out;
    });
}

Stream<QList<UserEntity>> ClientDebtRepositoryImpl::getUsers() {
    return local_.users->watchAll().map(&debtUsersOf);
}

QCoro::Task<QList<UserEntity>> ClientDebtRepositoryImpl::getCompanyUsers() {
    auto reading = local_.users->getAll();
    const auto stored = co_await std::move(reading);
    co_return debtUsersOf(stored);
}

QCoro::Task<std::optional<UserEntity>> ClientDebtRepositoryImpl::getUser(QString id) {
    auto reading = local_.users->find(id);
    const auto stored = co_await std::move(reading);
    if (!stored) co_return std::nullopt;
    auto user = debtUserOf(*stored);
    for (const auto& link : stored->shops) {
        if (link.shopId == stored->currentShopId) {
            user.shopName = link.shop ? link.shop->name : std::nullopt;
            break;
        }
    }
    co_return user;
}

Stream<QList<PaymentTypeEntity>> ClientDebtRepositoryImpl::watchCompanyPaymentTypes() {
    return local_.paymentTypes->watchAll().map([](const QList<CompanyPaymentTypeSnapshot>& stored) {
        QList<PaymentTypeEntity> out;
        for (const auto& s : stored) out.push_back(payment::paymentTypeEntityOf(s));
        return out;
    });
}

QCoro::Task<bool> ClientDebtRepositoryImpl::putOne(ClientDebtEntity debt, QString failure) {
    try {
        auto snapshot = toSqliteSnapshot(debt, local_.companyId());
        auto writing = local_.debts->put(std::move(snapshot));
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        Log::e(failure, LogError(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> ClientDebtRepositoryImpl::updateOfflineDebtDetails(ClientDebtEntity debt) {
    return putOne(std::move(debt), QStringLiteral("update offline debt details error"));
}

QCoro::Task<bool> ClientDebtRepositoryImpl::updateCurrentDebt(ClientDebtEntity debt) {
    return putOne(std::move(debt), QStringLiteral("update current debt error"));
}

QCoro::Task<bool> ClientDebtRepositoryImpl::updateLastDebtChanges(QList<ClientDebtEntity> debts) {
    try {
        const QString company = local_.companyId();
        QList<ClientDebtSnapshot> snapshots;
        for (const auto& d : debts) snapshots.push_back(toSqliteSnapshot(d, company));
        auto writing = local_.debts->addBulk(std::move(snapshots));
        const bool written = co_await std::move(writing);
        co_return written;
    } catch (...) {
        Log::e(QStringLiteral("update last debts error"), LogError(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> ClientDebtRepositoryImpl::updateDebtTransaction(ClientDebtEntity debt, QString orderId) {
    auto snapshot = toSqliteSnapshot(debt, local_.companyId());
    const QString creatorId = debt.createdBy ? debt.createdBy->id.value_or(QString()) : QString();
    auto writing = local_.db->transaction([snapshot = std::move(snapshot), orderId, creatorId, debt](sql::Session& s) {
        auto order = OrderDao::get(s, orderId);
        if (!order) return false;
        ClientDebtDao::putAll(s, {snapshot});
        if (order->orderDetail) order->orderDetail->userId = creatorId;
        if (order->debt) {
            order->debt->comment = debt.comment;
            order->debt->repaymentDate = debt.repaymentDate;
            if (order->debt->createdBy) order->debt->createdBy->id = creatorId;
        }
        OrderDao::putAll(s, {*order});
        return true;
    });
    const bool written = co_await std::move(writing);
    co_return written;
}

QCoro::Task<ClientDebtEntity> ClientDebtRepositoryImpl::getOnlineDebtDetails(QString id) {
    auto asking = api_->getDebtDetails(std::move(id));
    const auto answer = co_await std::move(asking);
    co_return toEntity(answer);
}

QCoro::Task<QList<ClientDebtEntity>> ClientDebtRepositoryImpl::getLastDebts() {
    auto asking = api_->getDebts(100, 1, std::nullopt, true);
    const auto answer = co_await std::move(asking);
    QList<ClientDebtEntity> out;
    for (const auto& d : answer.data) out.push_back(toEntity(d));
    co_return out;
}

QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::updateDebt(QString id, UpdateClientDebtEntity update) {
    const auto body = toDto(update);
    auto asking = api_->updateDebt(std::move(id), body);
    const auto answer = co_await std::move(asking);
    co_return toEntity(answer);
}

QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::makePaymentForDebt(QString id, PaymentForDebtEntity payment) {
    const auto body = toDto(payment);
    auto asking = api_->makePaymentForDebt(std::move(id), body);
    const auto answer = co_await std::move(asking);
    co_return toEntity(answer);
}

QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::bulkRepayDebts(BulkRepaymentEntity repayment) {
    const auto body = toDto(repayment);
    auto asking = api_->bulkRepayDebts(body);
    const auto answer = co_await std::move(asking);
    co_return toEntity(answer);
}

QCoro::Task<CustomerDebtStatisticsEntity> ClientDebtRepositoryImpl::getCustomerDebtStatus(QString customerId) {
    auto asking = api_->getCustomerDebtStatus(std::move(customerId));
    const auto a = co_await std::move(asking);
    co_return CustomerDebtStatisticsEntity{a.totalUnpaidDebtsCount.value_or(0), num::real(a.totalActiveDebtAmount).value_or(0),
                                           num::real(a.lastDebtAmount).value_or(0), a.lastRepaymentDate.value_or(QString())};
}

QCoro::Task<CustomersWithDebtPage> ClientDebtRepositoryImpl::getCustomersWithDebtList(int page, std::optional<QString> search) {
    auto asking = api_->getCustomersWithDebtList(page, std::move(search));
    const auto a = co_await std::move(asking);
    CustomersWithDebtPage out;
    out.count = a.count ? Num(a.count->toDouble()).toInt() : 0;
    for (const auto& c : a.customers) out.customers.push_back(toEntity(c));
    co_return out;
}

}  // namespace tovix::clients_debt
