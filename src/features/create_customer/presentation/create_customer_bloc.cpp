/*
 * Turns a registration into progress, success or failure states. The create handler awaits the
 * repository under the bloc's own id and turns whatever it throws into a translated text. The
 * status handler sets the state it is given, which lets the page go back to initial after a
 * failure.
 */
#include "features/shared/gcc_workarounds.h"

#include "features/create_customer/presentation/create_customer_bloc.h"

#include "core/localization/translator.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"

#include <QUuid>

namespace tovix::create_customer {

CreateCustomerBloc::CreateCustomerBloc(std::shared_ptr<CreateCustomerRepository> repository, QObject* parent)
    : Bloc(QStringLiteral("CreateCustomerBloc"), CreateCustomerState{}, parent),
      repository_(std::move(repository)),
      customerId_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    on<CreateEvent>([this](CreateEvent e, Emitter emit) -> QCoro::Task<void> {
        emit(CreateCustomerState{SubmissionStatus::inProgress, emit.state().errorMessage});
        auto repo = repository_;
        const QString id = customerId_;
        std::optional<QString> failure;
        try {
            // All eight arguments are QString, so a swapped pair would still compile: the order is
            // the repository's, not that of the event's fields.
            auto creating = repo->createCustomer(e.birthDate, id, e.firstname, e.gender, e.lastname, e.middleName, e.phoneNumber, e.shopId);
            co_await std::move(creating);
        } catch (const LocalDuplicateCustomerException&) {
            failure = tovix::tr(QStringLiteral("CUSTOMER_WITH_PHONE_EXISTS"));
        } catch (const net::DbException&) {
            // The cause goes to the log only; the cashier sees the message key's text.
            Log::e(QStringLiteral("create customer error"), LogError(std::current_exception()));
            failure = tovix::tr(QStringLiteral("NETWORK_ERROR_LOCAL_DB"));
        } catch (...) {
            Log::e(QStringLiteral("create customer error"), LogError(std::current_exception()));
            failure = tovix::tr(QStringLiteral("UNEXPECTED_ERROR_OCCURRED"));
        }
        // The bloc may be closed during the await, as the page does when it is destroyed; no state
        // follows then, though the customer may already be stored.
        if (emit.isDone()) co_return;
        if (failure) {
            emit(CreateCustomerState{SubmissionStatus::failure, failure});
        } else {
            emit(CreateCustomerState{SubmissionStatus::success, emit.state().errorMessage});
        }
    });
    on<ChangeStatusEvent>([](ChangeStatusEvent e, Emitter emit) -> QCoro::Task<void> {
        emit(CreateCustomerState{e.status, e.errorMessage});
        co_return;
    });
}

}  // namespace tovix::create_customer
