#include "features/auth/auth_password_bloc.h"
#include "features/shared/gcc_workarounds.h"

#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "core/network/error/error_model.h"

namespace tovix::auth_password {

AuthPasswordBloc::AuthPasswordBloc(std::shared_ptr<AuthPasswordRepository> repository, QString deviceGuid, QString deviceName,
                                   std::shared_ptr<LocalStorage> storage, ForgetStoredUser forgetStoredUser)
    : Bloc(QStringLiteral("AuthPasswordBloc"), AuthPasswordState{}),
      repository_(std::move(repository)),
      deviceGuid_(std::move(deviceGuid)),
      deviceName_(std::move(deviceName)),
      storage_(std::move(storage)),
      forgetStoredUser_(std::move(forgetStoredUser)) {
    on<RequestSignInEvent>([this](RequestSignInEvent e, Emitter emit) { return onRequestSignIn(std::move(e), emit); },
                           bloc::EventMode::Droppable);
    on<ChangeStatus>([](ChangeStatus, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        next.signInStatus = SubmissionStatus::initial;
        emit(std::move(next));
        co_return;
    });
    on<SetError>([](SetError e, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        next.errorAuth = e.flag;
        emit(std::move(next));
        co_return;
    });
}

QCoro::Task<void> AuthPasswordBloc::onRequestSignIn(RequestSignInEvent event, Emitter emit) {
    auto busy = emit.state();
    busy.signInStatus = SubmissionStatus::inProgress;
    emit(std::move(busy));
    std::exception_ptr failure;
    try {
        auto signingIn = repository_->signIn(event.companyName, event.companyId, event.password, event.phone, deviceGuid_, deviceName_);
        const SignInEntity session = co_await emit.await(std::move(signingIn));
        // The data kept here belong to the user whose identity is stored. A sign-out clears them,
        // but a program that ended without one (killed, switched off) leaves them for whoever
        // signs in next: another user starts from nothing, as after a sign-out, with a first
        // download of their own rights, cash box and data.
        const QString storedUser = storage_->userId();
        const QString storedCompany = storage_->companyId();
        const bool kept = !storedUser.isEmpty() || !storedCompany.isEmpty();
        if (forgetStoredUser_ && kept && (storedUser != session.userId || storedCompany != event.companyId)) {
            Log::i(QStringLiteral("sign-in: the till keeps the data of another user (userId=") + storedUser +
                   QStringLiteral("); they are cleared for userId=") + session.userId);
            auto forgetting = forgetStoredUser_();
            co_await emit.await(std::move(forgetting));
        }
        auto device = storage_->setDeviceIdBack(session.deviceId);
        co_await std::move(device);
        auto profile = storage_->setProfile(session.accessToken, event.companyId, event.companyName, session.refreshToken,
                                            event.subdomen, session.userId);
        co_await std::move(profile);
        auto reconnect = storage_->setCashboxReconnectRequired(true);
        co_await emit.await(std::move(reconnect));
        auto next = emit.state();
        next.signInStatus = SubmissionStatus::success;
        next.errorAuth = false;
        emit(std::move(next));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(failure);
    auto next = emit.state();
    next.signInStatus = SubmissionStatus::failure;
    // A server out of reach said nothing of the phone or the password.
    next.errorAuth = !net::serverUnavailableDetail(failure);
    next.errorMessage = net::errorMessage(failure);
    emit(std::move(next));
}

}  // namespace tovix::auth_password
