#pragma once

// The service's collaborators over the rest of the system: the descriptor request, the
// company's setting and feature flag, and the inbound engine's first-load flag.

#include "features/gs1_snapshot/domain/gs1_snapshot_contracts.h"

#include <memory>

namespace tovix {
class LocalStorage;
class CompanyFeatureFlags;
namespace api::products {
class ProductsApiClient;
}
namespace sync {
class InboundSyncEngine;
}
}  // namespace tovix

namespace tovix::gs1 {

// GET "/v2/gs1-snapshot"; a 404 answer means the server has no snapshot.
class ApiGs1SnapshotMetaDataSource : public Gs1SnapshotMetaDataSource {
public:
    explicit ApiGs1SnapshotMetaDataSource(std::shared_ptr<api::products::ProductsApiClient> api) : api_(std::move(api)) {}
    QCoro::Task<std::optional<Gs1SnapshotMetaEntity>> fetchMeta(std::optional<qint64> version = std::nullopt) override;

private:
    std::shared_ptr<api::products::ProductsApiClient> api_;
};

// On only with the setting "gs1Enabled" and the flag "sales-quick-create-product".
class SettingsGs1SnapshotAvailability : public Gs1SnapshotAvailability {
public:
    SettingsGs1SnapshotAvailability(std::shared_ptr<LocalStorage> storage, std::shared_ptr<CompanyFeatureFlags> flags)
        : storage_(std::move(storage)), flags_(std::move(flags)) {}
    bool isEnabled() const override;
    Subscription onChange(std::function<void()> fn) override;

private:
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<CompanyFeatureFlags> flags_;
};

class InboundInitialSyncStatus : public InitialSyncStatus {
public:
    explicit InboundInitialSyncStatus(std::shared_ptr<sync::InboundSyncEngine> engine) : engine_(std::move(engine)) {}
    QCoro::Task<bool> read() override;
    Subscription onCompleted(std::function<void()> fn) override;

private:
    std::shared_ptr<sync::InboundSyncEngine> engine_;
};

}  // namespace tovix::gs1
