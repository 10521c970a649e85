/*
 * Turns the debts page's events into repository reads and publishes the answers as new states. A
 * list load first writes its filter, period and paging into the state and then reads with what the
 * state holds, so a statistics read that follows counts the same selection. Store streams reach
 * the state through events of their own, and a change notice repeats the current read. List reads
 * and statistics reads are numbered separately, and an answer whose number is no longer the newest
 * is dropped.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/clients_debt_module/presentation/client_debts_bloc.h"

#include "core/utils/extensions/date_format.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/functions/shop_clock.h"

#include <QPointer>
#include <QSet>

namespace tovix::clients_debt {

namespace {

using DebtsEmitter = ClientDebtsBloc::Emitter;

// Copies the state as it stands at this moment, lets fill change the copy and emits it. As the
// copy is taken after any await, fields another handler set meanwhile, such as the shops, are
// kept. Once the emitter is done nothing happens.
template <class Fill>
void emitDebts(const DebtsEmitter& emit, Fill fill) {
    if (emit.isDone()) return;
    auto next = emit.state();
    fill(next);
    emit(std::move(next));
}

// A load's answer: the list, its count and its repayments by day.
void showDebtsPage(const DebtsEmitter& emit, ClientDebtsPage page) {
    emitDebts(emit, [&](ClientDebtsState& st) {
        st.getDebtsStatus = SubmissionStatus::success;
        // Grouping reads page.debts, so it has to come before the next line moves the list away.
        st.debtWithPayments = groupRepaymentsByDay(page.debts);
        st.debtsGroups = std::move(page.debts);
        st.maxOrdersCount = page.maxCount;
    });
}

QString debtsErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

bool ClientDebtsState::isEmptyContent(int tab) const {
    // A running load is not an empty page, even while the lists are still empty. After a failed
    // load an empty list does count as empty.
    if (getDebtsStatus == SubmissionStatus::inProgress) return false;
    return tab == 0 ? debtsGroups.isEmpty() : debtWithPayments.isEmpty();
}

ClientDebtStatsEntity computeDebtStats(const QList<ClientDebtEntity>& debts, const QDateTime& now) {
    ClientDebtStatsEntity s;
    // Sets, so that repeats count once: clients and unpaid orders by their own ids, paid and
    // overdue debts by the debt's id. A debt of 100 with 40 paid and one of 50 with 50 paid give
    // totals of 150 and 90 and one paid debt.
    QSet<QString> customers, paid, notPaidOrders, overdue;
    for (const auto& d : debts) {
        const double amount = d.amount.value_or(0);
        const double paidAmount = d.paidAmount.value_or(0);
        const QString id = d.id.value_or(QString());
        s.totalDebtAmount += amount;
        s.totalPaidAmount += paidAmount;
        customers.insert(d.customer ? d.customer->id.value_or(QString()) : QString());
        if (paidAmount >= amount) paid.insert(id);
        // A debt with no paid amount yet (one this till wrote) paid nothing, as the list's tab takes it.
        if (paidAmount == 0) notPaidOrders.insert(d.orderId.value_or(QString()));
        if (isOverdueAt(d.repaymentDate, amount, paidAmount, now)) overdue.insert(id);
        if (!d.transactions) continue;
        for (const auto& t : *d.transactions) {
            for (const auto& p : t.payments) {
                const double value = p.amount.value_or(0);
                const QString name = p.paymentType ? p.paymentType->name.value_or(QString()) : QString();
                // The type's name decides whether a payment enters the total and the sums by type;
                // the id test below feeds the system sum on its own. A payment of 30 whose type
                // has a name and an id, and one of 20 with no type, give a total of 30 and a
                // system sum of 20.
                if (!name.isEmpty()) {
                    s.totalRepaymentAmount += value;
                    auto it = std::find_if(s.totalRepaymentAmountByType.begin(), s.totalRepaymentAmountByType.end(),
                                           [&](const NamedAmount& n) { return n.name == name; });
                    if (it == s.totalRepaymentAmountByType.end()) {
                        s.totalRepaymentAmountByType.push_back({name, value});
                    } else {
                        it->amount += value;
                    }
                }
                if (!p.paymentType || p.paymentType->id.value_or(QString()).isEmpty()) s.totalSystemRepaymentAmount += value;
            }
        }
    }
    s.totalUniqueClientCount = int(customers.size());
    s.totalPaidDebts = int(paid.size());
    s.notPaidDebtsAmount = int(notPaidOrders.size());
    s.totalOverdueClientsCount = int(overdue.size());
    return s;
}

QList<DebtPaymentsDay> groupRepaymentsByDay(const QList<ClientDebtEntity>& debts) {
    QList<DebtPaymentsDay> days;
    const DateFormat shown(kShownDatePattern);
    for (const auto& d : debts) {
        if (!d.transactions || d.transactions->isEmpty()) continue;
        // One shared copy of the debt serves its repayments, so the days can outlive the list
        // passed in.
        auto owner = std::make_shared<const ClientDebtEntity>(d);
        for (const auto& t : *d.transactions) {
            const auto at = parseDateTime(t.createdAt);
            // The day on the shop's clock, as each repayment's own line shows it.
            const QString key = at ? shown.format(ShopClock::ofStoredText(*at)) : QStringLiteral("0");
            auto copy = t;
            copy.debt = owner;
            auto it = std::find_if(days.begin(), days.end(), [&](const DebtPaymentsDay& g) { return g.day == key; });
            if (it == days.end()) {
                days.push_back({key, {copy}});
            } else {
                it->transactions.push_back(std::move(copy));
            }
        }
    }
    return days;
}

ClientDebtsBloc::ClientDebtsBloc(std::shared_ptr<ClientDebtRepository> repository, QObject* parent)
    : Bloc(QStringLiteral("ClientDebtsBloc"), ClientDebtsState{}, parent), repository_(std::move(repository)) {
    // Stream values become events instead of being written to the state here, so the state changes
    // only in the handlers below.
    auto report = [this](std::exception_ptr e) { reportError(e); };
    subscriptions_.push_back(repository_->watchCompanyPaymentTypes().listen(
        [this](const QList<PaymentTypeEntity>& v) { add(PaymentTypesArrived{v}); }, report));
    subscriptions_.push_back(repository_->getUsers().listen([this](const QList<UserEntity>& v) { add(UsersArrived{v}); }, report));
    subscriptions_.push_back(repository_->watchShops().listen([this](const QList<ShopEntity>& v) { add(ShopsArrived{v}); }, report));
    subscriptions_.push_back(
        repository_->watchDebtChanges().listen([this](const QSet<QString>&) { add(StoreChanged{++changeNotices_}); }, report));

    on<GetClientDebtsWithFilterEvent>([this](GetClientDebtsWithFilterEvent event, Emitter emit) -> QCoro::Task<void> {
        // loads_ is shared with the change handler below, so whichever read starts last makes the
        // earlier ones outdated.
        const int number = ++loads_;
        emitDebts(emit, [&](ClientDebtsState& s) {
            // An absent limit or date keeps the state's own, so a change of page or filter does
            // not lose the period. Page and filter are replaced each time.
            if (event.limit) s.limit = *event.limit;
            if (event.startDate) s.startDate = event.startDate;
            if (event.endDate) s.endDate = event.endDate;
            s.getDebtsStatus = SubmissionStatus::inProgress;
            s.page = event.page;
            s.filter = event.filterModel;
        });
        if (emit.isDone()) co_return;
        const auto s = emit.state();
        // The bloc may be deleted during the await, so after it self is tested before a member
        // such as loads_ is read.
        QPointer<ClientDebtsBloc> self(this);
        try {
            auto loading = repository_->getClientDebts(s.endDate, s.filter, false, s.limit, s.page, s.startDate);
            auto page = co_await std::move(loading);
            // Only the newest load shows.
            if (self && number == loads_) showDebtsPage(emit, std::move(page));
        } catch (...) {
            const auto error = std::current_exception();
            if (self) self->reportError(error);
            if (self && number == loads_) {
                emitDebts(emit, [&](ClientDebtsState& st) {
                    st.getDebtsStatus = SubmissionStatus::failure;
                    st.errorMessage = debtsErrorText(error);
                });
            }
        }
        // Asked for once the list read has ended, in success or failure. The statistics handler
        // takes filter and period from the state, which this event has already updated.
        if (self && event.withStats && !emit.isDone()) self->add(GetClientDebtStatsEvent{});
    });

    on<GetClientDebtStatsEvent>([this](GetClientDebtStatsEvent, Emitter emit) -> QCoro::Task<void> {
        const int number = ++statLoads_;
        const auto s = emit.state();
        QPointer<ClientDebtsBloc> self(this);
        try {
            auto counting = repository_->getClientDebtStats(s.endDate, s.filter, s.startDate);
            const auto stats = co_await std::move(counting);
            // Statistics have no loading status: the old figures stay until new ones arrive, and a
            // failed read is only reported.
            if (!self || number != statLoads_) co_return;
            emitDebts(emit, [&](ClientDebtsState& st) { st.statsEntity = stats; });
        } catch (...) {
            if (self) self->reportError(std::current_exception());
        }
    });

    on<ShopsArrived>([](ShopsArrived e, Emitter emit) -> QCoro::Task<void> {
        emitDebts(emit, [&](ClientDebtsState& s) { s.shops = std::move(e.shops); });
        co_return;
    });
    on<UsersArrived>([](UsersArrived e, Emitter emit) -> QCoro::Task<void> {
        emitDebts(emit, [&](ClientDebtsState& s) { s.users = std::move(e.users); });
        co_return;
    });
    on<PaymentTypesArrived>([](PaymentTypesArrived e, Emitter emit) -> QCoro::Task<void> {
        emitDebts(emit, [&](ClientDebtsState& s) { s.paymentTypes = std::move(e.types); });
        co_return;
    });

    // A notice may bring debts this page never listed (a download, a sale on this till), so the
    // page is read again as it stands, quietly, and the statistics with it. Notices are handled
    // one after another; of a burst only the last one reads.
    on<StoreChanged>(
        [this](StoreChanged notice, Emitter emit) -> QCoro::Task<void> {
            // If notices 2 and 3 arrive while notice 1 is being read, changeNotices_ is 3 by the
            // time 2 has its turn, so 2 ends here and 3 reads.
            if (notice.number != changeNotices_ || emit.isDone()) co_return;
            // The new number also outdates a load the user started. Its answer will not be shown,
            // so this read has to end the inProgress status, by success or by the failure below.
            const int number = ++loads_;
            const auto s = emit.state();
            QPointer<ClientDebtsBloc> self(this);
            try {
                auto loading = repository_->getClientDebts(s.endDate, s.filter, false, s.limit, s.page, s.startDate);
                auto page = co_await std::move(loading);
                if (self && number == loads_) showDebtsPage(emit, std::move(page));
            } catch (...) {
                const auto error = std::current_exception();
                if (self) self->reportError(error);
                // Quiet unless it took over a load the page is waiting for.
                if (self && number == loads_ && emit.state().getDebtsStatus == SubmissionStatus::inProgress) {
                    emitDebts(emit, [&](ClientDebtsState& st) {
                        st.getDebtsStatus = SubmissionStatus::failure;
                        st.errorMessage = debtsErrorText(error);
                    });
                }
            }
            if (self && !emit.isDone()) self->add(GetClientDebtStatsEvent{});
        },
        bloc::EventMode::Sequential);
}

ClientDebtsBloc::~ClientDebtsBloc() = default;

void ClientDebtsBloc::onClosing() {
    // Ends the streams, so they add no more events to a closing bloc.
    subscriptions_.clear();
}

}  // namespace tovix::clients_debt
