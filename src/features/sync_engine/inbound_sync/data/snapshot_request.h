#pragma once

// One guarded server call of the inbound sync: a blip of the line is retried, an HTTP failure
// becomes a transport failure, and an answer that arrives after cancellation is dropped before
// anything is written.

#include "core/network/http/http_types.h"
#include "features/sync_engine/inbound_sync/data/inbound_retry.h"
#include "features/sync_engine/inbound_sync/domain/resource_runner.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tovix::sync {

template <class T>
QCoro::Task<T> requestSnapshot(std::function<QCoro::Task<T>()> request, SyncCancellationToken token, InboundRetry retry) {
    std::optional<T> answer;
    try {
        auto requesting = retry.run<T>(std::move(request), [token] { return token.isCancelled(); });
        answer = co_await std::move(requesting);
    } catch (const net::HttpError& e) {
        throw toInboundSyncTransportException(e);
    }
    token.throwIfCancelled();
    T out = std::move(*answer);
    co_return out;
}

}  // namespace tovix::sync
