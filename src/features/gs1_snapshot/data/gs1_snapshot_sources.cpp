/*
 * Puts three system services behind the small interfaces the snapshot service works with. Requests
 * and reads are passed straight on, while change events are reduced to a plain call without a
 * value, after which the listener asks again for the current state.
 */
#include "features/gs1_snapshot/data/gs1_snapshot_sources.h"

#include "core/local_source/local_storage.h"
#include "core/network/http/http_types.h"
#include "core/services/feature_flags.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"
#include "tovix_client/products/products_api_client.h"

#include <QCoreApplication>
#include <QTimer>

namespace tovix::gs1 {

QCoro::Task<std::optional<Gs1SnapshotMetaEntity>> ApiGs1SnapshotMetaDataSource::fetchMeta(std::optional<qint64> version) {
    api::products::Gs1SnapshotResponse answer;
    try {
        auto fetching = api_->getGs1Snapshot(version);
        answer = co_await std::move(fetching);
    } catch (const net::HttpError& e) {
        // Other statuses, and errors without a response, are passed on, so a failed request is not
        // taken for a missing snapshot.
        if (e.response && e.response->statusCode == 404) co_return std::nullopt;
        throw;
    }
    Gs1SnapshotMetaEntity meta;
    meta.version = answer.version;
    meta.url = answer.url;
    meta.expiresAt = answer.expiresAt;
    meta.compression = answer.compression;
    meta.size = answer.size;
    meta.records = answer.records;
    meta.sha256 = answer.sha256;
    meta.createdAt = answer.createdAt;
    co_return meta;
}

bool SettingsGs1SnapshotAvailability::isEnabled() const {
    // Missing flags count as switched off, but storage_ is used without a test and must not be
    // null.
    return storage_->gs1Enabled() && flags_ && flags_->isSalesQuickCreateProductEnabled();
}

Subscription SettingsGs1SnapshotAvailability::onChange(std::function<void()> fn) {
    auto setting = std::make_shared<Subscription>(storage_->watchGs1Enabled([fn](bool) { fn(); }));
    auto ready = std::make_shared<Subscription>();
    // Shared with the callbacks below so that cancelling also silences a zero-delay timer already
    // queued, which has no handle to stop it by.
    auto open = std::make_shared<bool>(true);
    if (flags_ && !flags_->isReady()) {
        *ready = flags_->onReady([fn, open] {
            if (*open) fn();
        });
    } else {
        // Ready already: the one event still comes, after the caller has its subscription.
        QTimer::singleShot(0, QCoreApplication::instance(), [fn, open] {
            if (*open) fn();
        });
    }
    return Subscription([setting, ready, open] {
        *open = false;
        setting->cancel();
        ready->cancel();
    });
}

QCoro::Task<bool> InboundInitialSyncStatus::read() {
    auto reading = engine_->readInitialSyncCompleted();
    co_return co_await std::move(reading);
}

Subscription InboundInitialSyncStatus::onCompleted(std::function<void()> fn) {
    // Can call fn again on later passes, so the listener has to tolerate repeats.
    return engine_->onPass([fn](const sync::SyncPassReport& report) {
        if (report.initialSyncCompleted) fn();
    });
}

}  // namespace tovix::gs1
