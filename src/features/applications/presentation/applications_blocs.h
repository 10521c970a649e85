/*
 * Declares the states, events and blocs behind the two applications pages. The list is in one of
 * three exclusive states, while the details page has a single record in which several actions can
 * be running at once. Events carry no data: handlers take what they need from the current state
 * and from the repositories.
 */
#pragma once

// The applications page's list and the application details page: each action guarded so that
// it never runs twice at a time and setup and removal never overlap; only the newest load or
// re-read publishes its record.

#include "core/bloc/controller.h"
#include "features/applications/domain/applications_repository.h"
#include "features/payment/domain/payment_repositories.h"

#include <set>

#include <memory>
#include <variant>

namespace tovix::applications {

struct ApplicationsLoadEvent {};

struct ApplicationsLoading {
    bool operator==(const ApplicationsLoading&) const = default;
};
struct ApplicationsLoaded {
    QList<ApplicationEntity> applications;
    bool operator==(const ApplicationsLoaded&) const = default;
};
struct ApplicationsFailed {
    QString reason;  // why, in the program's words
    bool operator==(const ApplicationsFailed&) const = default;
};
using ApplicationsState = std::variant<ApplicationsLoading, ApplicationsLoaded, ApplicationsFailed>;

class ApplicationsBloc final : public bloc::Bloc<ApplicationsState> {
    Q_OBJECT
public:
    explicit ApplicationsBloc(std::shared_ptr<ApplicationsRepository> repository, QObject* parent = nullptr);

private:
    QCoro::Task<void> onLoad(Emitter emit);

    // Copied into a local by the load handler before it suspends.
    std::shared_ptr<ApplicationsRepository> repository_;
    // Number of the latest load; a handler compares its own number with it after waiting.
    int loads_ = 0;
};

enum class ApplicationDetailsAction { refresh,
                                      onboarding,
                                      connectedShops,
                                      delete_ };
TOVIX_ENUM(ApplicationDetailsAction, refresh, onboarding, connectedShops, delete_)
enum class ApplicationDetailsSheet { onboarding,
                                     connectedShops };
TOVIX_ENUM(ApplicationDetailsSheet, onboarding, connectedShops)

struct ApplicationDetailsState {
    ApplicationEntity application;
    // Actions in progress. An entry is added before the work starts and removed after it ends,
    // also on failure; the page derives spinners and inert buttons from it.
    std::set<ApplicationDetailsAction> running;
    // Filled when a sheet is requested, so it is empty until then.
    QList<ShopEntity> shops;
    QList<payment::TovixPayShopConfigEntity> configured;
    // A one-time request to the page to open a sheet. It has to be reset after it is taken up, or
    // asking for the same sheet again would not be a change.
    std::optional<ApplicationDetailsSheet> pendingSheet;
    std::optional<QString> errorMessage;  // already translated
    bool operator==(const ApplicationDetailsState&) const = default;
};

struct ApplicationDetailsRefreshedEvent {};
struct ApplicationDetailsOnboardingRequestedEvent {};
struct ApplicationDetailsConnectedShopsRequestedEvent {};
struct ApplicationDetailsDeleteConfirmedEvent {};
struct ApplicationDetailsSheetDismissedEvent {};

class ApplicationDetailsBloc final : public bloc::Bloc<ApplicationDetailsState> {
    Q_OBJECT
public:
    ApplicationDetailsBloc(ApplicationEntity application, std::shared_ptr<ApplicationsRepository> applications,
                           std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding, std::shared_ptr<ApplicationShopsSource> shops,
                           QObject* parent = nullptr);

private:
    using Work = std::function<QCoro::Task<void>(Emitter)>;
    // Returns without touching the state when the action may not start now.
    QCoro::Task<void> guarded(ApplicationDetailsAction action, Emitter emit, Work work);
    static QCoro::Task<std::optional<ApplicationEntity>> refreshedApplication(QPointer<ApplicationDetailsBloc> self,
                                                                              std::shared_ptr<ApplicationsRepository> applications);
    // Publishes the record if the request number is still current and a record was found.
    QCoro::Task<void> applyRefreshed(Emitter emit, int request);

    std::shared_ptr<ApplicationsRepository> applications_;
    std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding_;
    std::shared_ptr<ApplicationShopsSource> shops_;
    // Raised by refresh and delete events alike, as both end in a re-read of the application.
    int requests_ = 0;
};

}  // namespace tovix::applications
