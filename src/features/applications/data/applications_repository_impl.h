/*
 * Declares the catalogue repository behind the domain interface, forward declaring its three
 * collaborators so that users of this header do not pull in the database, API or payment headers.
 */
#pragma once

#include "features/applications/domain/applications_repository.h"

#include <memory>

namespace tovix {
class CompanyCurrencyDao;
namespace api::applications {
class ApplicationsApiClient;
}
namespace payment {
class TovixPayOnboardingRepository;
}
}  // namespace tovix

namespace tovix::applications {

class ApplicationsRepositoryImpl final : public ApplicationsRepository {
public:
    ApplicationsRepositoryImpl(std::shared_ptr<api::applications::ApplicationsApiClient> api, std::shared_ptr<CompanyCurrencyDao> currencies,
                               std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding);

    QCoro::Task<std::optional<ApplicationEntity>> getTovixPayApplication() override;
    QCoro::Task<void> activate(QString applicationId) override;
    QCoro::Task<void> deactivate(QString applicationId) override;

private:
    // Empty when the catalogue was read but has no such entry; throws when the reading itself
    // fails.
    QCoro::Task<std::optional<ApplicationEntity>> tovixPayFromCatalogue();
    // Throws ApplicationNotInCatalogue if an empty id cannot be resolved, so a returned id is not
    // empty.
    QCoro::Task<QString> resolvedId(QString applicationId);

    std::shared_ptr<api::applications::ApplicationsApiClient> api_;
    std::shared_ptr<CompanyCurrencyDao> currencies_;
    std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding_;
};

}  // namespace tovix::applications
