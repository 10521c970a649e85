/*
 * Declares the outbound side for customers: checking a queued operation, sending it as a create,
 * and offering and resolving a conflict. The operation is passed by value through each step, and
 * the outcome comes back in the task's result.
 */
#pragma once

#include "features/sync_engine/data/datasources/customer_outbound_local_data_source.h"
#include "features/sync_engine/domain/outbound_session_values.h"
#include "features/sync_engine/domain/repositories/customer_outbound_repository.h"

#include <memory>

namespace tovix {

class CustomerDao;
namespace api::customers {
class CustomersApiClient;
// A forward declaration is enough to name the return type of requestOf; code that calls it needs
// the full definition.
struct CreateOfflineCustomersRequest;
}

class CustomerOutboundRepositoryImpl final : public CustomerOutboundRepository {
public:
    CustomerOutboundRepositoryImpl(CustomerDao& customers, std::shared_ptr<api::customers::CustomersApiClient> api,
                                   std::shared_ptr<CustomerOutboundLocalDataSource> local, OutboundClock clock);

    QCoro::Task<std::optional<OutboundError>> validate(OutboundOperation operation) override;
    QCoro::Task<OutboundResult> sendCreate(OutboundOperation operation) override;
    QCoro::Task<std::optional<CustomerConflictOffer>> conflictOffer(OutboundOperation operation) override;
    QCoro::Task<OutboundOperation> resolveConflict(OutboundOperation operation, CustomerConflictResolution resolution) override;

    // Static, so a request can be built from a snapshot alone, without a repository.
    static api::customers::CreateOfflineCustomersRequest requestOf(const CustomerSnapshot& customer);

private:
    // Held by reference, so the DAO must outlive this object, while the API client and local
    // source are kept alive by shared ownership.
    CustomerDao& customers_;
    std::shared_ptr<api::customers::CustomersApiClient> api_;
    std::shared_ptr<CustomerOutboundLocalDataSource> local_;
    OutboundClock clock_;
};

}  // namespace tovix
