/*
 * Connects the sale page's two shift hooks to the outbound gateway: one finds the closed shift,
 * the other moves its history id. Each coroutine holds the gateway by shared pointer until its
 * task ends.
 */
#include "app/route/sale_pages_sync.h"

#include "app/outbound_sync_gateway.h"
#include "core/di/container.h"
#include "features/new_sale/presentation/pages/sale_page.h"
#include "features/shared/gcc_workarounds.h"

namespace tovix::app {

namespace {

QCoro::Task<std::optional<QString>> strandedShift(std::shared_ptr<OutboundSyncGateway> gateway) {
    auto finding = gateway->strandedClosedShift();
    const auto closed = co_await std::move(finding);
    // A shift with an empty history id is reported like no shift at all, so the page is never
    // handed an empty id.
    if (!closed || closed->historyId.isEmpty()) co_return std::nullopt;
    co_return QString(closed->historyId);
}

QCoro::Task<void> moveHistory(std::shared_ptr<OutboundSyncGateway> gateway, QString cashboxId, QString newHistoryId,
                              std::optional<QString> oldHistoryId) {
    auto moving = gateway->changeHistoryIds(cashboxId, newHistoryId, oldHistoryId);
    co_await std::move(moving);
}

}  // namespace

void addStrandedSalesMove(di::Container& c, new_sale::NewSalePageServices& services) {
    // Sets both hooks or neither, so the page cannot find a shift it has no means to move.
    if (!c.isRegistered<OutboundSyncGateway>()) return;
    auto gateway = c.get<OutboundSyncGateway>();
    services.strandedClosedShift = [gateway] { return strandedShift(gateway); };
    services.changeHistoryIds = [gateway](QString cashboxId, QString newId, std::optional<QString> oldId) {
        return moveHistory(gateway, std::move(cashboxId), std::move(newId), std::move(oldId));
    };
}

}  // namespace tovix::app
