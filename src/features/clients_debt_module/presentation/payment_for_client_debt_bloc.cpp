#include "features/shared/gcc_workarounds.h"

#include "features/clients_debt_module/presentation/payment_for_client_debt_bloc.h"

#include "core/services/logging/log.h"
#include "core/utils/extensions/date_format.h"
#include "core/utils/extensions/parse_extensions.h"

#include <QPointer>
#include <QUuid>

namespace tovix::clients_debt {

namespace {

using PayEmitter = PaymentForClientDebtBloc::Emitter;

template <class Fill>
void emitPayment(const PayEmitter& emit, Fill fill) {
    if (emit.isDone()) return;
    auto next = emit.state();
    fill(next);
    emit(std::move(next));
}

void sumSelection(PaymentForClientDebtState& s) {
    double sum = 0;
    for (const auto& p : s.selectedPaymentTypes) sum += p.amount;
    s.payAmount = sum;
}

// A failure shown once: the message, then at once an empty one.
void failOnce(const PayEmitter& emit, const QString& key) {
    emitPayment(emit, [&](PaymentForClientDebtState& s) {
        s.errorMessage = key;
        s.status = SubmissionStatus::failure;
    });
    emitPayment(emit, [](PaymentForClientDebtState& s) {
        s.errorMessage.clear();
        s.status = SubmissionStatus::initial;
    });
}

void failPayment(const PayEmitter& emit, const QString& key) {
    emitPayment(emit, [&](PaymentForClientDebtState& s) {
        s.errorMessage = key;
        s.status = SubmissionStatus::failure;
    });
}

// Nothing to pay, a negative line or more than is owed is never sent.
bool payableSelection(const PaymentForClientDebtState& s) {
    if (s.payAmount <= 0 || s.selectedPaymentTypes.isEmpty()) return false;
    for (const auto& p : s.selectedPaymentTypes) {
        if (p.amount < 0) return false;
    }
    return s.payAmount <= s.totalPrice + 1e-9;
}

}  // namespace

double PaymentForClientDebtState::amountOf(const PaymentTypeEntity& type) const {
    for (const auto& p : selectedPaymentTypes) {
        if (p.paymentType == type) return p.amount;
    }
    return 0;
}

ClientDebtEntity debtAfterPayment(const ClientDebtEntity& debt, const ClientDebtTransactionEntity& payment) {
    auto out = debt;
    QList<ClientDebtTransactionEntity> transactions = debt.transactions.value_or(QList<ClientDebtTransactionEntity>{});
    transactions.push_back(payment);
    double paid = 0.0;
    for (const auto& t : transactions) paid += t.amount.value_or(0);
    out.transactions = transactions;
    out.paidAmount = paid;
    if (paid >= debt.amount.value_or(0)) out.status = QStringLiteral("fully_paid");
    return out;
}

void PaymentForClientDebtBloc::selectAmount(PaymentForClientDebtState& s, const PaymentTypeEntity& type, double amount) {
    double others = 0;
    for (const auto& p : s.selectedPaymentTypes) {
        if (!(p.paymentType == type)) others += p.amount;
    }
    // Together the chosen amounts never exceed what is owed.
    const double capped = std::max(0.0, std::min(amount, s.totalPrice - others));
    for (auto& p : s.selectedPaymentTypes) {
        if (p.paymentType == type) {
            p.amount = capped;
            sumSelection(s);
            return;
        }
    }
    s.selectedPaymentTypes.push_back({type, capped});
    sumSelection(s);
}

PaymentForClientDebtBloc::PaymentForClientDebtBloc(Services services, double totalPrice, QObject* parent)
    : Bloc(QStringLiteral("PaymentForClientDebtBloc"), PaymentForClientDebtState{totalPrice}, parent), s_(std::move(services)) {
    if (!s_.nowUtc) s_.nowUtc = [] { return QDateTime::currentDateTimeUtc(); };
    if (!s_.userId) s_.userId = [] { return QString(); };

    on<FetchPaymentTypesEvent>([this](FetchPaymentTypesEvent, Emitter emit) -> QCoro::Task<void> {
        try {
            auto reading = s_.paymentTypes->getAllCompanyPaymentTypes();
            const auto all = co_await std::move(reading);
            const auto types = getAvailablePaymentTypes(all);
            emitPayment(emit, [&](PaymentForClientDebtState& s) { s.paymentTypes = types; });
        } catch (...) {
            Log::e(QStringLiteral("debt payment types load failed"), LogError(std::current_exception()));
            failPayment(emit, QStringLiteral("DEBT_PAYMENT_TYPES_LOAD_FAILED"));
        }
    });

    on<SelectPaymentTypeForDebtEvent>([](SelectPaymentTypeForDebtEvent e, Emitter emit) -> QCoro::Task<void> {
        emitPayment(emit, [&](PaymentForClientDebtState& s) {
            const auto it = std::find_if(s.selectedPaymentTypes.begin(), s.selectedPaymentTypes.end(),
                                         [&](const SelectedDebtPayment& p) { return p.paymentType == e.paymentType; });
            if (it != s.selectedPaymentTypes.end()) {
                s.selectedPaymentTypes.erase(it);
                sumSelection(s);
            } else {
                selectAmount(s, e.paymentType, e.payAmount);
            }
        });
        co_return;
    });

    on<ChangeDebtPayAmountEvent>([](ChangeDebtPayAmountEvent e, Emitter emit) -> QCoro::Task<void> {
        if (e.payAmount < 0) co_return;  // a negative amount is refused
        emitPayment(emit, [&](PaymentForClientDebtState& s) { selectAmount(s, e.paymentType, e.payAmount); });
    });

    on<RemoveDebtPaymentTypeEvent>([](RemoveDebtPaymentTypeEvent e, Emitter emit) -> QCoro::Task<void> {
        emitPayment(emit, [&](PaymentForClientDebtState& s) {
            s.selectedPaymentTypes.removeIf([&](const SelectedDebtPayment& p) { return p.paymentType == e.paymentType; });
            sumSelection(s);
        });
        co_return;
    });

    on<FetchDebtDetailsEvent>([this](FetchDebtDetailsEvent e, Emitter emit) -> QCoro::Task<void> {
        emitPayment(emit, [](PaymentForClientDebtState& s) { s.status = SubmissionStatus::inProgress; });
        try {
            auto loading = s_.debts->getOnlineDebtDetails(e.debtId);
            const auto debt = co_await std::move(loading);
            auto writing = s_.debts->updateCurrentDebt(debt);
            co_await std::move(writing);
            emitPayment(emit, [&](PaymentForClientDebtState& s) {
                s.totalPrice = debt.remaining();
                s.status = SubmissionStatus::success;
                s.debt = debt;
            });
        } catch (...) {
            Log::e(QStringLiteral("debt details load failed"), LogError(std::current_exception()));
            failOnce(emit, QStringLiteral("DEBT_DETAILS_LOAD_FAILED"));
        }
    });

    on<FetchCurrentUserDetailsEvent>([this](FetchCurrentUserDetailsEvent, Emitter emit) -> QCoro::Task<void> {
        try {
            auto reading = s_.debts->getUser(s_.userId());
            const auto user = co_await std::move(reading);
            if (user) emitPayment(emit, [&](PaymentForClientDebtState& s) { s.currentUser = user; });
        } catch (...) {
            Log::e(QStringLiteral("Error while fetching current user details"), LogError(std::current_exception()));
        }
    });

    on<FetchCurretCustomerDebtStatisticsEvent>([this](FetchCurretCustomerDebtStatisticsEvent e, Emitter emit) -> QCoro::Task<void> {
        emitPayment(emit, [](PaymentForClientDebtState& s) { s.status = SubmissionStatus::inProgress; });
        try {
            auto loading = s_.debts->getCustomerDebtStatus(e.customerId);
            const auto stats = co_await std::move(loading);
            emitPayment(emit, [&](PaymentForClientDebtState& s) {
                s.status = SubmissionStatus::success;
                s.customerDebtStatistics = stats;
            });
        } catch (...) {
            Log::e(QStringLiteral("customer debt statistics load failed"), LogError(std::current_exception()));
            failOnce(emit, QStringLiteral("DEBT_CLIENT_STATISTICS_LOAD_FAILED"));
        }
    });

    on<MakePaymentForDebtEvent>([this](MakePaymentForDebtEvent, Emitter emit) -> QCoro::Task<void> { co_await pay(emit); },
                                bloc::EventMode::Droppable);
    on<BulkdRepaymentEvent>(
        [this](BulkdRepaymentEvent e, Emitter emit) -> QCoro::Task<void> { co_await repayInBulk(emit, e.customerId); },
        bloc::EventMode::Droppable);
}

QCoro::Task<void> PaymentForClientDebtBloc::pay(Emitter emit) {
    const auto s = emit.state();
    if (s_.mayRepay && !s_.mayRepay()) co_return failPayment(emit, QStringLiteral("DEBT_NO_PERMISSION"));
    if (!s.debt || !s.debt->id) co_return failPayment(emit, QStringLiteral("DEBT_PAYMENT_FAILED"));
    if (!payableSelection(s)) co_return failPayment(emit, QStringLiteral("DEBT_PAYMENT_AMOUNT_INVALID"));
    emitPayment(emit, [](PaymentForClientDebtState& st) {
        st.status = SubmissionStatus::inProgress;
        st.errorMessage.clear();
    });
    PaymentForDebtEntity request;
    request.amount = s.payAmount;
    request.shopId = s.currentUser ? s.currentUser->currentShopId.value_or(QString()) : QString();
    for (const auto& p : s.selectedPaymentTypes) request.payments.push_back({p.amount, p.paymentType.id.value_or(QString())});
    QPointer<PaymentForClientDebtBloc> self(this);
    try {
        auto sending = s_.debts->makePaymentForDebt(*s.debt->id, request);
        co_await std::move(sending);
    } catch (...) {
        Log::e(QStringLiteral("debt payment failed"), LogError(std::current_exception()));
        co_return failPayment(emit, QStringLiteral("DEBT_PAYMENT_FAILED"));
    }
    if (!self) co_return;
    // Accepted: from here on nothing may invite a second payment.
    ClientDebtTransactionEntity made;
    const auto& user = s.currentUser;
    made.shop = ClientDebtShop{user ? user->currentShopId.value_or(QString()) : QString(), user ? user->shopName.value_or(QString()) : QString()};
    made.createdBy = ClientDebtCreatedBy{user ? user->id.value_or(QString()) : QString(), user ? user->name.value_or(QString()) : QString(), {}, {}};
    made.createdAt = DateFormat(kUtcDateTimePattern).format(s_.nowUtc().toUTC());
    // Kept until the refresh brings the server's copy, which replaces the debt's transactions
    // whole. Ids of its own keep two such payments and their parts apart in the store (parts are
    // stored under their transaction's id), and each part keeps its payment type.
    made.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (const auto& p : s.selectedPaymentTypes) {
        ClientDebtPaymentEntity part;
        part.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        part.amount = p.amount;
        part.paymentType = ClientDebtPaymentEntityType{p.paymentType.id, p.paymentType.name, p.paymentType.paymentTypeId};
        made.payments.push_back(part);
    }
    made.amount = request.amount;
    auto local = debtAfterPayment(*s.debt, made);
    auto writing = s_.debts->updateCurrentDebt(local);
    co_await std::move(writing);
    QString warning;
    try {
        auto loading = s_.debts->getOnlineDebtDetails(*s.debt->id);
        local = co_await std::move(loading);
        auto storing = s_.debts->updateCurrentDebt(local);
        co_await std::move(storing);
    } catch (...) {
        Log::w(QStringLiteral("debt refresh after payment failed"), LogError(std::current_exception()));
        warning = QStringLiteral("DEBT_REFRESH_FAILED");
    }
    emitPayment(emit, [&](PaymentForClientDebtState& st) {
        st.debt = local;
        st.totalPrice = local.remaining();
        st.selectedPaymentTypes.clear();
        st.payAmount = 0;
        st.status = SubmissionStatus::success;
        st.successMessage = kPaymentMadeSuccessfully;
        st.warningMessage = warning;
    });
}

QCoro::Task<void> PaymentForClientDebtBloc::repayInBulk(Emitter emit, QString customerId) {
    const auto s = emit.state();
    if (s_.mayRepay && !s_.mayRepay()) co_return failPayment(emit, QStringLiteral("DEBT_NO_PERMISSION"));
    if (customerId.isEmpty() || !payableSelection(s)) co_return failPayment(emit, QStringLiteral("DEBT_PAYMENT_AMOUNT_INVALID"));
    emitPayment(emit, [](PaymentForClientDebtState& st) {
        st.status = SubmissionStatus::inProgress;
        st.errorMessage.clear();
    });
    BulkRepaymentEntity request{customerId, {}};
    for (const auto& p : s.selectedPaymentTypes) request.payments.push_back({p.amount, p.paymentType.id.value_or(QString())});
    QPointer<PaymentForClientDebtBloc> self(this);
    try {
        auto sending = s_.debts->bulkRepayDebts(request);
        co_await std::move(sending);
    } catch (...) {
        Log::e(QStringLiteral("bulk debt repayment failed"), LogError(std::current_exception()));
        co_return failPayment(emit, QStringLiteral("DEBT_PAYMENT_FAILED"));
    }
    if (!self) co_return;
    QString warning;
    try {
        auto loading = s_.debts->getLastDebts();
        auto debts = co_await std::move(loading);
        auto storing = s_.debts->updateLastDebtChanges(std::move(debts));
        const bool stored = co_await std::move(storing);
        if (!stored) warning = QStringLiteral("DEBT_REFRESH_FAILED");
    } catch (...) {
        Log::w(QStringLiteral("debts refresh after bulk repayment failed"), LogError(std::current_exception()));
        warning = QStringLiteral("DEBT_REFRESH_FAILED");
    }
    emitPayment(emit, [&](PaymentForClientDebtState& st) {
        st.selectedPaymentTypes.clear();
        st.payAmount = 0;
        st.status = SubmissionStatus::success;
        st.successMessage = kPaymentMadeSuccessfully;
        st.warningMessage = warning;
    });
}

}  // namespace tovix::clients_debt
