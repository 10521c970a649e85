#include "features/shared/gcc_workarounds.h"

#include "features/clients_debt_module/presentation/debt_details_bloc.h"

#include "core/services/logging/log.h"

#include <QPointer>

namespace tovix::clients_debt {

DebtDetailsBloc::DebtDetailsBloc(ClientDebtEntity debt, Services services, QObject* parent)
    : Bloc(QStringLiteral("DebtDetailsBloc"), DebtDetailsState{SubmissionStatus::initial, debt, {}, {}}, parent),
      given_(std::move(debt)),
      s_(std::move(services)) {
    on<GetCurrentDebtDetailsEvent>([this](GetCurrentDebtDetailsEvent e, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        next.getOrderStatus = SubmissionStatus::inProgress;
        emit(next);
        QPointer<DebtDetailsBloc> self(this);
        try {
            const bool online = s_.online && s_.online() && statusOfGivenDebt() == OutboundEntityStatus::synced;
            std::optional<ClientDebtEntity> loaded;
            if (online) {
                auto loading = s_.debts->getOnlineDebtDetails(e.debtId);
                loaded = co_await std::move(loading);
            } else {
                auto loading = s_.debts->getDebtById(e.debtId);
                loaded = co_await std::move(loading);
            }
            if (emit.isDone()) co_return;
            auto done = emit.state();
            done.getOrderStatus = SubmissionStatus::success;
            if (loaded) done.clientDebt = *loaded;
            emit(done);
            if (online && loaded) {
                auto writing = s_.debts->updateOfflineDebtDetails(*loaded);
                co_await std::move(writing);
            }
        } catch (const std::exception& error) {
            Log::e(QStringLiteral("debt details load failed"), LogError(error));
            if (!self || emit.isDone()) co_return;
            auto failed = emit.state();
            failed.getOrderStatus = SubmissionStatus::failure;
            failed.errorMessage = QStringLiteral("DEBT_DETAILS_LOAD_FAILED_WITH_ERROR");
            failed.errorText = QString::fromUtf8(error.what());
            emit(failed);
            failed.errorMessage.clear();
            emit(failed);
        } catch (...) {
            Log::e(QStringLiteral("debt details load failed"), LogError(std::current_exception()));
            if (!self || emit.isDone()) co_return;
            auto failed = emit.state();
            failed.getOrderStatus = SubmissionStatus::failure;
            failed.errorMessage = QStringLiteral("DEBT_DETAILS_LOAD_FAILED_WITH_ERROR");
            failed.errorText.clear();
            emit(failed);
            failed.errorMessage.clear();
            emit(failed);
        }
    });
}

OutboundEntityStatus DebtDetailsBloc::statusOfGivenDebt() const {
    const OutboundStatusSnapshot* snapshot = s_.outbound ? s_.outbound() : nullptr;
    return snapshot ? given_.resolveOutboundStatus(*snapshot) : given_.recordedOutboundStatus();
}

bool DebtDetailsBloc::canEditWithoutConnection() const {
    const auto status = statusOfGivenDebt();
    return status == OutboundEntityStatus::sending || status == OutboundEntityStatus::blocked;
}

}  // namespace tovix::clients_debt
