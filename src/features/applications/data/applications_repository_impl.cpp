/*
 * Reads the applications catalogue through the API client and switches the payment service's
 * application on and off. A lookup for display first checks the stored company currency, while
 * activation and removal turn an id into a usable one through the same catalogue search. Removal
 * also works through the onboarding repository, whose shop settings and cache have to stay in step
 * with the application. Failures reach the caller as exceptions; an empty result from the public
 * lookup means the company's currency rules the application out.
 */
#include "features/applications/data/applications_repository_impl.h"

#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/services/logging/log.h"
#include "features/payment/domain/payment_repositories.h"
#include "shared/data/mappers/application_mappers.h"
#include "tovix_client/applications/applications_api_client.h"

namespace tovix::applications {

ApplicationsRepositoryImpl::ApplicationsRepositoryImpl(std::shared_ptr<api::applications::ApplicationsApiClient> api,
                                                       std::shared_ptr<CompanyCurrencyDao> currencies,
                                                       std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding)
    : api_(std::move(api)), currencies_(std::move(currencies)), onboarding_(std::move(onboarding)) {}

// The currency check comes first, so a company with no stored currency, or with another one, gets
// an empty result without a network call. Past that check a missing entry is an error, not an
// empty result.
QCoro::Task<std::optional<ApplicationEntity>> ApplicationsRepositoryImpl::getTovixPayApplication() {
    auto reading = currencies_->find();
    const std::optional<CompanyCurrencySnapshot> currency = co_await std::move(reading);
    if (!currency || !currency->retailCurrency || currency->retailCurrency->code != kRequiredRetailCurrency) co_return std::nullopt;
    auto looking = tovixPayFromCatalogue();
    std::optional<ApplicationEntity> found = co_await std::move(looking);
    if (!found) throw ApplicationNotInCatalogue();
    co_return found;
}

// Takes the first entry with the matching id. An answer without a list, or a list without that id,
// gives an empty result, and each caller turns that into its own error.
QCoro::Task<std::optional<ApplicationEntity>> ApplicationsRepositoryImpl::tovixPayFromCatalogue() {
    try {
        auto fetching = api_->getApplications();
        const api::applications::ApplicationsResponse answer = co_await std::move(fetching);
        if (answer.applications) {
            for (const auto& dto : *answer.applications) {
                if (dto.id == kTovixPayApplicationId) co_return ApplicationDtoMapper::toEntity(dto);
            }
        }
    } catch (...) {
        Log::e(QStringLiteral("tovix pay catalogue lookup failed"), LogError(std::current_exception()));
        // Rethrown after logging, so a failed request is not mistaken for a catalogue that lacks
        // the entry.
        throw;
    }
    co_return std::nullopt;
}

// A non-empty id comes back unchanged, with no request made. The parameter is taken by value
// because the coroutine still needs it after it suspends.
QCoro::Task<QString> ApplicationsRepositoryImpl::resolvedId(QString applicationId) {
    if (applicationId.isEmpty()) {
        auto looking = tovixPayFromCatalogue();
        const std::optional<ApplicationEntity> found = co_await std::move(looking);
        if (found) applicationId = found->id;
    }
    if (applicationId.isEmpty()) throw ApplicationNotInCatalogue();
    co_return applicationId;
}

QCoro::Task<void> ApplicationsRepositoryImpl::activate(QString applicationId) {
    auto resolving = resolvedId(std::move(applicationId));
    const QString id = co_await std::move(resolving);
    api::applications::ActivateApplicationRequest request;
    request.applicationId = id;
    auto sending = api_->activate(std::move(request));
    co_await std::move(sending);
}

QCoro::Task<void> ApplicationsRepositoryImpl::deactivate(QString applicationId) {
    auto onboarding = onboarding_;
    // Holds the first failure so that the cache is dropped on both paths before the caller sees
    // the exception.
    std::exception_ptr failure;
    try {
        // The shops go off first: an application removed while a shop still takes payments
        // would leave the shop's settings live on the server.
        auto switchingOff = onboarding->deactivateConfiguredShops();
        co_await std::move(switchingOff);
        auto resolving = resolvedId(std::move(applicationId));
        const QString id = co_await std::move(resolving);
        api::applications::ActivateApplicationRequest request;
        request.applicationId = id;
        auto sending = api_->deactivate(std::move(request));
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    // Needed after a failure too: if the last request fails, the shops have already been switched
    // off and a cached copy of their settings would be out of date.
    onboarding->dropCache();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tovix::applications
