#pragma once

// The password step of the sign-in: phone and password, then the tokens and the identity.

#include "core/bloc/controller.h"
#include "core/value/value.h"
#include "features/shared/submission_status.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tovix {
class LocalStorage;
}

namespace tovix::auth_password {

struct AuthPasswordState {
    SubmissionStatus signInStatus = SubmissionStatus::initial;
    bool errorAuth = false;
    QString errorMessage;
    bool operator==(const AuthPasswordState&) const = default;
};
TOVIX_VALUE(AuthPasswordState, signInStatus, errorAuth, errorMessage)

// Never logged or shown: it holds the session tokens.
struct SignInEntity {
    QString accessToken;
    QString refreshToken;
    QString userId;
    qint64 deviceId = 0;
    bool operator==(const SignInEntity&) const = default;
};

struct RequestSignInEvent {
    QString companyId;
    QString companyName;
    QString phone;
    QString password;
    QString subdomen;
};
struct ChangeStatus {
    SubmissionStatus status = SubmissionStatus::initial;
};
struct SetError {
    bool flag = false;
};

class AuthPasswordRepository {
public:
    virtual ~AuthPasswordRepository() = default;
    // Fails with ServerException for a refused or incomplete sign-in.
    virtual QCoro::Task<SignInEntity> signIn(QString companyName, QString companyId, QString password, QString phone,
                                             QString deviceGuid, QString deviceName) = 0;
};

// Clears what the till keeps of an earlier user (settings, local data, sync cursors), before the
// settings of a sign-in of another user are written.
using ForgetStoredUser = std::function<QCoro::Task<void>()>;

class AuthPasswordBloc : public bloc::Bloc<AuthPasswordState> {
public:
    AuthPasswordBloc(std::shared_ptr<AuthPasswordRepository> repository, QString deviceGuid, QString deviceName,
                     std::shared_ptr<LocalStorage> storage, ForgetStoredUser forgetStoredUser = {});

private:
    QCoro::Task<void> onRequestSignIn(RequestSignInEvent event, Emitter emit);

    std::shared_ptr<AuthPasswordRepository> repository_;
    QString deviceGuid_;
    QString deviceName_;
    std::shared_ptr<LocalStorage> storage_;
    ForgetStoredUser forgetStoredUser_;
};

}  // namespace tovix::auth_password
