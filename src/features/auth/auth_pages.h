#pragma once

#include "core/bloc/owned.h"

// The two sign-in pages: the company step and the password step.

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QShowEvent;

namespace tovix {
class CustomButton;
class CustomMultiPhoneField;
class CustomTextField;
class LocalStorage;
class Subscription;
}  // namespace tovix

namespace tovix::auth {

class AuthDomainBloc;
class AuthDomainRepository;
struct AuthDomainState;

class AuthDomainPage : public QWidget {
    Q_OBJECT
public:
    // Opens the password step above this page with {"companyId", "companyName", "subdomen"}.
    using OpenPassword = std::function<void(const QMap<QString, QString>& arguments)>;

    AuthDomainPage(std::shared_ptr<AuthDomainRepository> repository, std::shared_ptr<LocalStorage> storage, OpenPassword openPassword,
                   QWidget* parent = nullptr);
    ~AuthDomainPage() override;

    AuthDomainBloc* bloc() const { return bloc_.get(); }
    CustomTextField* companyField() const { return companyField_; }
    CustomButton* nextButton() const { return nextButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void submit();
    static QCoro::Task<void> submitAsync(QPointer<AuthDomainPage> self, QString text);
    void render(const AuthDomainState& state);

    std::shared_ptr<LocalStorage> storage_;
    OpenPassword openPassword_;
    bloc::Owned<AuthDomainBloc> bloc_;
    std::unique_ptr<Subscription> subscription_;
    CustomTextField* companyField_ = nullptr;
    CustomButton* nextButton_ = nullptr;
    // The company name the last check was sent for (the text after the environment prefix).
    QString checkedName_;
    int lastStatus_ = 0;
};

}  // namespace tovix::auth

namespace tovix::auth_password {

class AuthPasswordBloc;
class AuthPasswordRepository;
struct AuthPasswordState;

class AuthPasswordPage : public QWidget {
    Q_OBJECT
public:
    struct Arguments {
        QString companyId;
        QString companyName;
        QString subdomen;
    };
    struct Services {
        std::shared_ptr<AuthPasswordRepository> repository;
        std::shared_ptr<LocalStorage> storage;
        QString deviceGuid;
        QString deviceName;
        // Begins the session; the router leaves the sign-in pages once it is active.
        std::function<QCoro::Task<void>()> beginSession;
        // Clears the data an earlier user left, when another user signs in; may be empty.
        std::function<QCoro::Task<void>()> forgetStoredUser;
        // Analytics of the sign-in ("auth_login", "auth_wrong_credentials"); may be empty.
        std::function<void(const QString& event)> sendEvent;
        std::function<void()> setAnalyticsProfile;
    };

    AuthPasswordPage(Arguments arguments, Services services, QWidget* parent = nullptr);
    ~AuthPasswordPage() override;

    AuthPasswordBloc* bloc() const { return bloc_.get(); }
    CustomMultiPhoneField* phoneField() const { return phoneField_; }
    CustomTextField* passwordField() const { return passwordField_; }
    CustomButton* signInButton() const { return signInButton_; }
    QWidget* eyeButton() const { return eyeButton_; }
    const QString& phone() const { return phone_; }

private:
    void submit();
    void render(const AuthPasswordState& state);
    static QCoro::Task<void> onSignedIn(QPointer<AuthPasswordPage> self, std::function<QCoro::Task<void>()> begin);

    Arguments arguments_;
    Services services_;
    bloc::Owned<AuthPasswordBloc> bloc_;
    std::unique_ptr<Subscription> subscription_;
    CustomMultiPhoneField* phoneField_ = nullptr;
    CustomTextField* passwordField_ = nullptr;
    CustomButton* signInButton_ = nullptr;
    QWidget* eyeButton_ = nullptr;
    QString phone_;
    bool passwordVisible_ = false;
    int lastStatus_ = 0;
};

}  // namespace tovix::auth_password
