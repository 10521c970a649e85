#pragma once

// The company step of the sign-in: which server environment and which company.

#include "core/bloc/controller.h"
#include "core/value/value.h"
#include "features/shared/submission_status.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tovix {
class LocalStorage;
}

namespace tovix::auth {

struct AuthDomainState {
    SubmissionStatus checkCompanyStatus = SubmissionStatus::initial;
    bool errorCompanyName = false;
    QString errorMessage;
    QString companyId;
    QString subdomen;
    bool operator==(const AuthDomainState&) const = default;
};
TOVIX_VALUE(AuthDomainState, checkCompanyStatus, errorCompanyName, errorMessage, companyId, subdomen)

struct IpAddressInfoEntity {
    std::optional<QString> country;
    std::optional<QString> timezone;
    std::optional<QString> gmt;
    bool operator==(const IpAddressInfoEntity&) const = default;
};
TOVIX_VALUE(IpAddressInfoEntity, country, timezone, gmt)

struct CheckCompanyEvent {
    QString companyName;
};
struct GetIpAddressInfo {
    QString companyName;
};
struct SetError {
    bool flag = false;
};
struct ChangeStatus {
    SubmissionStatus status = SubmissionStatus::initial;
};

class AuthDomainRepository {
public:
    virtual ~AuthDomainRepository() = default;
    // The answer body of the company search.
    virtual QCoro::Task<Json> searchCompany(QString companyName) = 0;
    virtual QCoro::Task<IpAddressInfoEntity> getIpAddressInfo(QString companyName) = 0;
};

// What the cashier typed, split into the environment and the company name: "qa:acme" is the
// company "acme" on the QA server.
struct CompanyEntry {
    QString serverType;   // "PROD", "STAGING", "DEV" or "QA"
    QString companyName;  // the last piece, trimmed
};
CompanyEntry parseCompanyEntry(const QString& text);

class AuthDomainBloc : public bloc::Bloc<AuthDomainState> {
public:
    AuthDomainBloc(std::shared_ptr<AuthDomainRepository> repository, std::shared_ptr<LocalStorage> storage);

private:
    QCoro::Task<void> onCheckCompany(CheckCompanyEvent event, Emitter emit);
    QCoro::Task<void> onGetIpAddressInfo(GetIpAddressInfo event, Emitter emit);

    std::shared_ptr<AuthDomainRepository> repository_;
    std::shared_ptr<LocalStorage> storage_;
};

}  // namespace tovix::auth
