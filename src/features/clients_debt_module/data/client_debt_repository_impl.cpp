/*
 * Reads debts, shops, users and payment types from the local database, and sends debt edits and
 * repayments to the server. Local debt reads search for ids first, load the snapshots, and mostly
 * attach the origin of each debt's order before mapping to entities. The three server writes pass
 * through answerOfWrite, which sorts a failure into refused or outcome unknown. Records of such
 * writes are kept in a table of their own through recordDebtPayment, settleDebtPayment and
 * getDebtPayments; the sending methods do not touch that table, so the caller has to join the two.
 */
#include "features/clients_debt_module/data/client_debt_repository_impl.h"
#include "shared/domain/entities/payment_type_entity.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/pending_debt_payment_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/company_payment_type_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/network/error/error_model.h"
#include "core/network/http/http_types.h"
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


// Leaves the shop name unset; getUser() adds it from the user's shop links.
UserEntity debtUserOf(const UserSnapshot& s) {
    UserEntity u;
    u.id = s.id;
    u.firstName = s.firstName;
    u.lastName = s.lastName;
    u.companyId = s.companyId;
    u.imageUrl = s.imageUrl;
    u.currentShopId = s.currentShopId;
    // Trimming removes the joining space when a part is missing: no first name and last name "B"
    // give "B", and neither gives an empty name.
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

// Rethrows a failed debt write, as DebtWriteOutcomeUnknown unless it plainly did not apply: the
// server's own refusal, or a request that never left, which are DebtWriteRefused. A time-out, a line dropped after the
// request was written, a 5xx or an answer that could not be read may all follow a kept write.
[[noreturn]] void rethrowDebtWriteFailure(std::exception_ptr error) {
    // The stored exception is thrown again just so that the handlers below can sort it by type. An
    // exception thrown inside one of them leaves the function and is not caught by its neighbours.
    try {
        std::rethrow_exception(error);
    } catch (const api::ApiArgumentError&) {
        // Keeps its own type and is put in neither of the two groups.
        throw;
    } catch (const net::HttpError& e) {
        // Zero stands for "no response". Together with notSent it means a refusal; without notSent
        // the request may have reached the server, and it falls through to the unknown outcome
        // below.
        const int status = e.response ? e.response->statusCode : 0;
        if (status == 0 && e.notSent) throw DebtWriteRefused(DebtWriteRefused::Reason::notSent, e.message);
        if (status >= 400 && status < 500) {
            using Reason = DebtWriteRefused::Reason;
            QString said;
            // Reading the server's message may itself fail. The transport's message is used then,
            // so the refusal is still reported as a refusal and not as a parsing error.
            try {
                said = net::ServerError::fromHttpError(e).errorMessage();
            } catch (...) {
                said = e.message;
            }
            // For example 403 gives notAllowed, 404 gives notFound and 422 gives refused, each
            // with the text found above.
            throw DebtWriteRefused(status == 401 || status == 403 ? Reason::notAllowed : status == 404 ? Reason::notFound
                                                                                                       : Reason::refused,
                                   said);
        }
        // Reached without a response to a request that may have been sent, and by a status outside
        // 400 to 499, such as 503.
        Log::w(QStringLiteral("debt write: outcome unknown"), LogError(std::current_exception()));
        throw DebtWriteOutcomeUnknown(e.message.toStdString());
    } catch (const DebtWriteOutcomeUnknown&) {
        // An error that arrives already sorted keeps its type. This handler and the next must stay
        // above the general one, which would otherwise be free to relabel it.
        throw;
    } catch (const DebtWriteRefused&) {
        throw;
    } catch (const std::exception& e) {
        Log::w(QStringLiteral("debt write: outcome unknown"), LogError(std::current_exception()));
        throw DebtWriteOutcomeUnknown(e.what());
    } catch (...) {
        throw DebtWriteOutcomeUnknown("the debt write failed");
    }
}

// The answer to a debt write, its failure rethrown as above.
QCoro::Task<DebtOperationEntity> answerOfWrite(QCoro::Task<api::BaseResponse> asking) {
    // The failure is carried out of the handler and sorted after it. Success has already returned
    // by then, so the last line runs with `failure` set.
    std::exception_ptr failure;
    try {
        const auto answer = co_await std::move(asking);
        // Inside the try on purpose of the rule above: an answer that cannot be mapped also counts
        // as an unknown outcome, since the server may have kept the write.
        co_return toEntity(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    // Does not return, so the coroutine cannot run off its end without a value.
    rethrowDebtWriteFailure(failure);
}

template <class T>
QString jsonColumn(const T& value) {
    return QString::fromStdString(toJson(value).dump());
}

template <class T>
T fromJsonColumn(const std::optional<QString>& text) {
    // Null and empty text both give a default value. Malformed text throws, and getDebtPayments()
    // handles that row by row.
    if (!text || text->isEmpty()) return T{};
    return fromJson<T>(Json::parse(text->toStdString()));
}

PendingDebtPaymentTableData rowOf(const PendingDebtPaymentEntity& w, const QString& companyId) {
    PendingDebtPaymentTableData r;
    r.id = w.id;
    r.companyId = companyId;
    // Kind and state are stored by enumerator name and read back by name in entityOf(). Renaming
    // an enumerator makes older rows unmatched, and they then fall back to payment and pending.
    r.kind = QString::fromLatin1(enumName(w.kind));
    r.debtId = w.debtId;
    r.customerId = w.customerId;
    r.amount = w.amount;
    r.partsJson = jsonColumn(w.parts);
    r.knownJson = jsonColumn(w.known);
    r.knownActiveTotal = w.knownActiveTotal;
    // Left null when there is no edit, which is how entityOf() tells a write without an edit from
    // one with an empty edit.
    if (w.edit) r.editJson = jsonColumn(*w.edit);
    r.userId = w.userId;
    // Stored as milliseconds since the epoch and read back as UTC, so the instant survives a
    // change of time zone though the entity's time specification may differ.
    r.sentAtMs = w.sentAt.toMSecsSinceEpoch();
    r.state = QString::fromLatin1(enumName(w.state));
    r.noticeShown = w.noticeShown;
    return r;
}

PendingDebtPaymentEntity entityOf(const PendingDebtPaymentTableData& r) {
    PendingDebtPaymentEntity w;
    w.id = r.id;
    // An unknown kind does not fail the row; it reads as a payment.
    w.kind = enumFromName<PendingDebtPaymentKind>(r.kind.toStdString()).value_or(PendingDebtPaymentKind::payment);
    w.debtId = r.debtId;
    w.customerId = r.customerId;
    w.amount = r.amount;
    w.parts = fromJsonColumn<QList<DebtPaymentEntity>>(r.partsJson);
    w.known = fromJsonColumn<QList<KnownDebtPosition>>(r.knownJson);
    w.knownActiveTotal = r.knownActiveTotal;
    if (r.editJson) w.edit = fromJsonColumn<UpdateClientDebtEntity>(r.editJson);
    w.userId = r.userId;
    w.sentAt = QDateTime::fromMSecsSinceEpoch(r.sentAtMs, Qt::UTC);
    // An unreadable state is taken as open: it is checked rather than forgotten.
    w.state = enumFromName<PendingDebtPaymentState>(r.state.toStdString()).value_or(PendingDebtPaymentState::pending);
    w.noticeShown = r.noticeShown;
    return w;
}

// Settled writes are kept this long, then pruned.
constexpr qint64 kSettledKeptMs = 30LL * 24 * 3600 * 1000;

// No status and the status "all" both put no limit on the search.
ClientDebtPaidState paidStateOf(const std::optional<ClientDebtStatus>& status) {
    if (!status) return ClientDebtPaidState::any;
    switch (*status) {
    case ClientDebtStatus::all: return ClientDebtPaidState::any;
    case ClientDebtStatus::notPaid: return ClientDebtPaidState::nothingPaid;
    case ClientDebtStatus::overdue: return ClientDebtPaidState::overdue;
    case ClientDebtStatus::fullyPaid: return ClientDebtPaidState::fullyPaid;
    case ClientDebtStatus::partialPaid: return ClientDebtPaidState::partlyPaid;
    }
    // Reached by a value that none of the cases names; it widens the search and does not fail it.
    return ClientDebtPaidState::any;
}

}  // namespace

// Drops the hidden base types and those flagged to stay out of payment, keeping the order of the
// rest. A type without the flag is shown.
QList<PaymentTypeEntity> getAvailablePaymentTypes(const QList<PaymentTypeEntity>& types) {
    QList<PaymentTypeEntity> out;
    for (const auto& t : types) {
        if (isHiddenBasePaymentTypeId(t.paymentTypeId)) continue;
        if (t.dontShowInMakePayment.value_or(false)) continue;
        out.push_back(t);
    }
    return out;
}

ClientDebtRepositoryImpl::ClientDebtRepositoryImpl(ClientDebtsLocalSource local, std::shared_ptr<api::debts::DebtsApiClient> api)
    : local_(std::move(local)), api_(std::move(api)) {
    // Filled in once here, so the other methods can call the clock and the company id without
    // checking them.
    if (!local_.now) local_.now = [] { return QDateTime::currentDateTime(); };
    if (!local_.companyId) local_.companyId = [] { return QString(); };
}

// Shared by the list and the statistics, so the same filter means the same search in both. It
// reads local_, and so has to run while the repository is alive.
ClientDebtSearchFilter ClientDebtRepositoryImpl::searchFilterOf(const ClientDebtsFilterEntity& filter, const std::optional<QDateTime>& startDate,
                                                                const std::optional<QDateTime>& endDate) const {
    ClientDebtSearchFilter query;
    query.companyId = local_.companyId();
    // Lower-cased before it reaches the search; an empty text leaves the condition unset.
    if (filter.search && !filter.search->isEmpty()) query.searchText = filter.search->toLower();
    // A selected entry without a key adds an empty id and is not skipped, so the list keeps one id
    // for each selected shop. The payment types below follow the same rule.
    for (const auto& shop : filter.selectedShops) query.shopIds.push_back(shop.key.value_or(QString()));
    if (filter.selectedClient) query.customerId = filter.selectedClient->key.value_or(QString());
    if (filter.selectedSeller) query.createdById = filter.selectedSeller->key.value_or(QString());
    query.minAmount = filter.sumFrom;
    query.maxAmount = filter.sumTo;
    for (const auto& type : filter.selectedPayments) query.paymentTypeIds.push_back(type.key.value_or(QString()));
    // A period needs both ends; the days as the start and end times give them.
    if (startDate && endDate) {
        // Just the calendar day is kept: an end time of 18:30 and one of 09:00 on the same day
        // give the same bound.
        query.createdFromDay = startDate->date().toString(Qt::ISODate);
        query.createdToDay = endDate->date().toString(Qt::ISODate);
    }
    query.shownRepaymentDate = filter.redumptionDate;
    query.paidState = paidStateOf(filter.status);
    query.withRepayments = filter.withRepayments;
    query.nowMs = local_.now().toMSecsSinceEpoch();
    return query;
}

QCoro::Task<ClientDebtsPage> ClientDebtRepositoryImpl::getClientDebts(std::optional<QDateTime> endDate, ClientDebtsFilterEntity filter,
                                                                      bool allMatches, int limit, int page, std::optional<QDateTime> startDate) {
    const ClientDebtsLocalSource local = local_;  // the repository may go while this waits
    try {
        // Built before the first co_await because it uses the members; after that the method works
        // on its local copy.
        auto query = searchFilterOf(filter, startDate, endDate);
        // Ignores page and limit, loads the matches with their repayments, and attaches no order
        // origins, so the two order fields stay at their defaults on this path.
        if (allMatches) {
            auto searching = local.debts->searchPage(std::move(query), std::numeric_limits<int>::max(), 0);
            const auto found = co_await std::move(searching);
            auto reading = local.debts->getWithRepayments(found.ids);
            const auto stored = co_await std::move(reading);
            ClientDebtsPage out{{}, found.count};
            out.debts.reserve(stored.size());
            for (const auto& s : stored) out.debts.push_back(toEntity(s));
            co_return out;
        }
        // A page past the end is empty rather than everything.
        const qint64 offset = qint64(std::max(page - 1, 0)) * std::max(limit, 0);
        // Pages count from 1: page 3 with limit 20 gives offset 40, and page 0 or below reads as
        // page 1. The product is taken in 64 bits so it can be compared before being narrowed to
        // int; an offset too large for that returns an empty page with count 0 and no search.
        if (offset > std::numeric_limits<int>::max()) co_return ClientDebtsPage{{}, 0};
        auto searching = local.debts->searchPage(std::move(query), std::max(limit, 0), int(offset));
        const auto found = co_await std::move(searching);
        // The count still tells how many debts match, even when this page holds none.
        if (found.ids.isEmpty()) co_return ClientDebtsPage{{}, found.count};
        auto reading = local.debts->getAll(found.ids);
        auto stored = co_await std::move(reading);
        auto attaching = withOrigins(local.orders, std::move(stored));
        auto debtsOfPage = co_await std::move(attaching);
        co_return ClientDebtsPage{std::move(debtsOfPage), found.count};
    } catch (...) {
        // Logged and thrown on, so the caller can tell a failed search from an empty one.
        Log::e(QStringLiteral("get all debts error"), LogError(std::current_exception()));
        throw;
    }
}

QCoro::Task<ClientDebtStatsEntity> ClientDebtRepositoryImpl::getClientDebtStats(std::optional<QDateTime> endDate, ClientDebtsFilterEntity filter,
                                                                                std::optional<QDateTime> startDate) {
    try {
        // The search filter is complete before the coroutine first waits, and the mapping below
        // uses just the result.
        auto counting = local_.debts->searchStats(searchFilterOf(filter, startDate, endDate));
        const auto r = co_await std::move(counting);
        // clang-format off
        ClientDebtStatsEntity out{r.totalDebtAmount, r.totalPaidAmount, r.customerCount, r.fullyPaidCount, r.nothingPaidOrderCount,
                                  r.overdueCount, r.systemRepaymentAmount, r.namedRepaymentAmount, {}};
        // clang-format on
        for (const auto& t : r.byTypeName) out.totalRepaymentAmountByType.push_back({t.name, t.amount});
        co_return out;
    } catch (...) {
        Log::e(QStringLiteral("get debt statistics error"), LogError(std::current_exception()));
        throw;
    }
}

// Asks for the origins of all the debts in one read and joins them by order id in memory. The
// orders are handed in, so callers can pass their own copy of the sources.
QCoro::Task<QList<ClientDebtEntity>> ClientDebtRepositoryImpl::withOrigins(std::shared_ptr<OrderDao> orders, QList<ClientDebtSnapshot> stored) {
    if (stored.isEmpty()) co_return QList<ClientDebtEntity>{};
    QStringList orderIds;
    // A debt without an order contributes an empty id, and the lookup below makes the same
    // substitution.
    for (const auto& s : stored) orderIds.push_back(s.orderId.value_or(QString()));
    auto reading = orders->getOriginsOf(orderIds);
    const auto origins = co_await std::move(reading);
    QHash<QString, OrderOrigin> byOrder;
    for (const auto& o : origins) byOrder.insert(o.orderId, o);
    QList<ClientDebtEntity> out;
    out.reserve(stored.size());
    for (const auto& s : stored) {
        // A debt whose order is not found is still returned, without an origin. The output has one
        // entity for each snapshot, in the same order.
        const auto it = byOrder.constFind(s.orderId.value_or(QString()));
        out.push_back(toEntity(s, it == byOrder.constEnd() ? std::nullopt : std::optional<OrderOrigin>(*it)));
    }
    co_return out;
}

// Passes a copy of the sources, so the reading does not depend on this object's members once
// started.
QCoro::Task<QList<ClientDebtEntity>> ClientDebtRepositoryImpl::getDebtsByIds(QStringList ids) { return debtsByIds(local_, std::move(ids)); }

QCoro::Task<QList<ClientDebtEntity>> ClientDebtRepositoryImpl::debtsByIds(ClientDebtsLocalSource local, QStringList ids) {
    // Empty ids are dropped first; if nothing is left, the database is not asked.
    ids.removeAll(QString());
    if (ids.isEmpty()) co_return QList<ClientDebtEntity>{};
    auto reading = local.debts->getAll(ids);
    auto stored = co_await std::move(reading);
    auto attaching = withOrigins(local.orders, std::move(stored));
    auto out = co_await std::move(attaching);
    co_return out;
}

QCoro::Task<std::optional<ClientDebtEntity>> ClientDebtRepositoryImpl::getDebtById(QString id) {
    const ClientDebtsLocalSource local = local_;  // the repository may go while this waits
    try {
        auto reading = local.debts->find(id);
        auto stored = co_await std::move(reading);
        // An unknown id is an ordinary empty result and is not logged.
        if (!stored) co_return std::nullopt;
        auto attaching = withOrigins(local.orders, {*stored});
        auto debts = co_await std::move(attaching);
        co_return debts.isEmpty() ? std::nullopt : std::optional<ClientDebtEntity>(debts.front());
    } catch (...) {
        // A failed read also ends as an empty result, so the log is the one place where it differs
        // from a debt that does not exist.
        Log::e(QStringLiteral("get debt by id error"), LogError(std::current_exception()));
        co_return std::nullopt;
    }
}

Stream<QSet<QString>> ClientDebtRepositoryImpl::watchDebtChanges() {
    return local_.debts->watchChanges();
}

Stream<QList<ShopEntity>> ClientDebtRepositoryImpl::watchShops() {
    // Each emission of the store is mapped as a whole list; the map keeps no state between
    // emissions.
    return local_.shops->watchAll().map([](const QList<ShopSnapshot>& stored) {
        QList<ShopEntity> out;
        for (const auto& s : stored) out.push_back(ShopTableMapper::toEntity(s));
        return out;
    });
}

Stream<QList<UserEntity>> ClientDebtRepositoryImpl::getUsers() {
    // The watched counterpart of getCompanyUsers(), which reads the list once. Both use the same
    // mapping.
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
    // Only the link to the user's current shop gives the name. Without such a link, or when the
    // link has no shop record, the shop name stays empty.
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

// Does the work of the two single-debt updates, which differ just in `failure`, the text that is
// logged. A failed write comes back as false and does not throw, so callers must check the answer.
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
        // Read once, so the whole batch is stored under one company even if the current one
        // changes meanwhile.
        const QString company = local_.companyId();
        QList<ClientDebtSnapshot> snapshots;
        for (const auto& d : debts) snapshots.push_back(toSqliteSnapshot(d, company));
        auto writing = local_.debts->addBulk(std::move(snapshots));
        const bool written = co_await std::move(writing);
        // False can come from the store's own answer here or from the handler below; only the
        // second is logged.
        co_return written;
    } catch (...) {
        Log::e(QStringLiteral("update last debts error"), LogError(std::current_exception()));
        co_return false;
    }
}

// Changes the debt and its order together. Unlike the updates above it catches nothing, so a
// database error reaches the caller, while false means the order was not found.
QCoro::Task<bool> ClientDebtRepositoryImpl::updateDebtTransaction(ClientDebtEntity debt, QString orderId) {
    auto snapshot = toSqliteSnapshot(debt, local_.companyId());
    // A debt without a creator gives an empty id, which then replaces the one in the order too.
    const QString creatorId = debt.createdBy ? debt.createdBy->id.value_or(QString()) : QString();
    // Both writes share one transaction, so the debt and the order cannot end up disagreeing
    // because one of them failed. The lambda holds copies and refers to nothing in this frame.
    auto writing = local_.db->transaction([snapshot = std::move(snapshot), orderId, creatorId, debt](sql::Session& s) {
        auto order = OrderDao::get(s, orderId);
        // Checked before anything is written: without the order the debt is left as it was.
        if (!order) return false;
        ClientDebtDao::putAll(s, {snapshot});
        // The parts of the order that repeat the debt's data are brought in line with it: the
        // creator here, and the comment and repayment date below. A part the order does not have
        // is not created.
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

QCoro::Task<QList<ClientDebtEntity>> ClientDebtRepositoryImpl::getCustomerDebts(QString customerId) {
    // An empty customer id returns at once, so the search never runs with it as its condition.
    if (customerId.isEmpty()) co_return QList<ClientDebtEntity>{};
    const ClientDebtsLocalSource local = local_;  // the repository may go while this waits
    ClientDebtSearchFilter query;
    query.companyId = local.companyId();
    query.customerId = customerId;
    query.nowMs = local.now().toMSecsSinceEpoch();
    // Reads at most the first 1000 matches; a customer with 1200 debts gets 1000 of them back.
    auto searching = local.debts->searchPage(std::move(query), 1000, 0);
    const auto found = co_await std::move(searching);
    auto reading = debtsByIds(local, found.ids);
    co_return co_await std::move(reading);
}

// Catches nothing, so a caller that awaits it learns when the record was not kept and can decide
// whether to go on with the payment.
QCoro::Task<void> ClientDebtRepositoryImpl::recordDebtPayment(PendingDebtPaymentEntity write) {
    const auto row = rowOf(write, local_.companyId());
    // The cut-off lies 30 days back: 30 * 24 * 3600 * 1000 is 2,592,000,000 ms, more than a 32-bit
    // int holds, which is why the constant is computed as long long.
    const qint64 before = local_.now().toMSecsSinceEpoch() - kSettledKeptMs;
    // Pruning and inserting are one transaction: if the insert fails, the old rows come back too.
    auto writing = local_.db->transaction([row, before](sql::Session& s) {
        PendingDebtPaymentDao::pruneSettledBefore(s, before);
        PendingDebtPaymentDao::insert(s, row);
    });
    co_await std::move(writing);
}

QCoro::Task<void> ClientDebtRepositoryImpl::settleDebtPayment(QString id, PendingDebtPaymentState state, bool noticeShown) {
    // Written by name, the form rowOf() stores and entityOf() reads.
    const QString name = QString::fromLatin1(enumName(state));
    const qint64 at = local_.now().toMSecsSinceEpoch();
    auto writing = local_.db->run([id, name, at, noticeShown](sql::Session& s) { return PendingDebtPaymentDao::settle(s, id, name, at, noticeShown); });
    co_await std::move(writing);
}

QCoro::Task<QList<PendingDebtPaymentEntity>> ClientDebtRepositoryImpl::getDebtPayments() {
    // The company id is taken when the lambda is made, not when the database runs it.
    auto reading = local_.db->run([company = local_.companyId()](sql::Session& s) { return PendingDebtPaymentDao::unsettledOrUnseen(s, company); });
    const auto rows = co_await std::move(reading);
    QList<PendingDebtPaymentEntity> out;
    for (const auto& r : rows) {
        // The try is inside the loop, so one unreadable row costs neither the rows before it nor
        // those after it.
        try {
            out.push_back(entityOf(r));
        } catch (...) {
            // A row that no longer reads still blocks its debt rather than vanishing.
            Log::e(QStringLiteral("a debt write record could not be read"), LogError(std::current_exception()));
            // Filled from columns that need no JSON, as the failed read may have come from one of
            // those. The parts, the known positions and the edit keep their defaults.
            PendingDebtPaymentEntity w;
            w.id = r.id;
            w.debtId = r.debtId;
            w.customerId = r.customerId;
            w.amount = r.amount;
            w.sentAt = QDateTime::fromMSecsSinceEpoch(r.sentAtMs, Qt::UTC);
            // The kind is inferred, not read: a row with a debt id is taken as a payment on that
            // debt, and one without as a bulk repayment.
            w.kind = r.debtId ? PendingDebtPaymentKind::payment : PendingDebtPaymentKind::bulkRepayment;
            out.push_back(w);
        }
    }
    co_return out;
}

// A plain read: its errors reach the caller as the client throws them, without the sorting that
// the writes get.
QCoro::Task<ClientDebtEntity> ClientDebtRepositoryImpl::getOnlineDebtDetails(QString id) {
    auto asking = api_->getDebtDetails(std::move(id));
    const auto answer = co_await std::move(asking);
    co_return toEntity(answer);
}

// Maps the server's debts and stores nothing; updateLastDebtChanges() is the method that writes
// such a list to the database.
QCoro::Task<QList<ClientDebtEntity>> ClientDebtRepositoryImpl::getLastDebts() {
    auto asking = api_->getDebts(100, 1, std::nullopt, true);
    const auto answer = co_await std::move(asking);
    QList<ClientDebtEntity> out;
    for (const auto& d : answer.data) out.push_back(toEntity(d));
    co_return out;
}

// An edit can fail after the server has kept it, so it is sorted like a payment. On
// DebtWriteOutcomeUnknown the caller must not assume that nothing was changed.
QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::updateDebt(QString id, UpdateClientDebtEntity update) {
    const auto body = toDto(update);
    auto asking = api_->updateDebt(std::move(id), body);
    co_return co_await answerOfWrite(std::move(asking));
}

// Sends one request and does not repeat it. After an unknown outcome a second call could pay the
// debt twice, so the caller should find out first what became of this one.
QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::makePaymentForDebt(QString id, PaymentForDebtEntity payment) {
    const auto body = toDto(payment);
    auto asking = api_->makePaymentForDebt(std::move(id), body);
    co_return co_await answerOfWrite(std::move(asking));
}

// The same handling for a payment that names a customer and no single debt; an unknown outcome
// here may concern several debts at once.
QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::bulkRepayDebts(BulkRepaymentEntity repayment) {
    const auto body = toDto(repayment);
    auto asking = api_->bulkRepayDebts(body);
    co_return co_await answerOfWrite(std::move(asking));
}

QCoro::Task<CustomerDebtStatisticsEntity> ClientDebtRepositoryImpl::getCustomerDebtStatus(QString customerId) {
    auto asking = api_->getCustomerDebtStatus(std::move(customerId));
    const auto a = co_await std::move(asking);
    // Missing figures become 0 and a missing date becomes an empty text, so a customer without
    // debts and an answer without these fields look alike to the caller.
    co_return CustomerDebtStatisticsEntity{a.totalUnpaidDebtsCount.value_or(0), num::real(a.totalActiveDebtAmount).value_or(0),
                                           num::real(a.lastDebtAmount).value_or(0), a.lastRepaymentDate.value_or(QString())};
}

QCoro::Task<CustomersWithDebtPage> ClientDebtRepositoryImpl::getCustomersWithDebtList(int page, std::optional<QString> search) {
    auto asking = api_->getCustomersWithDebtList(page, std::move(search));
    const auto a = co_await std::move(asking);
    CustomersWithDebtPage out;
    // The count arrives as an optional number and is narrowed to int by way of double; an absent
    // one reads as 0 even when customers are listed.
    out.count = a.count ? Num(a.count->toDouble()).toInt() : 0;
    for (const auto& c : a.customers) out.customers.push_back(toEntity(c));
    co_return out;
}

}  // namespace tovix::clients_debt
