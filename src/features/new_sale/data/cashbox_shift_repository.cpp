/*
 * Serves the shift screens by forwarding each request to a collaborator from deps_ and reshaping
 * the answer. Calls that go straight to the cashbox API client translate HTTP failures through one
 * shared helper, while calls to the other repositories and the local store let exceptions pass
 * unchanged. The closing function wraps the dashboard's order counts in a callable for the sale
 * code.
 */
#include "features/new_sale/data/cashbox_shift_repository.h"

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/network/error/error_model.h"
#include "core/network/http/http_types.h"
#include "features/dashboard/dashboard_bloc.h"
#include "features/main_page/main_repository.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "tovix_client/cashbox/cashbox_api_client.h"

namespace tovix::new_sale {

namespace {

// A transport failure of the HTTP client becomes ServerException, as the shift gate expects.
[[noreturn]] void rethrowMapped(std::exception_ptr error) {
    // Rethrows to recover the concrete type behind the exception_ptr. Only HttpError has a
    // handler, so any other exception leaves with its type unchanged. The pointer must not be
    // null.
    try {
        std::rethrow_exception(error);
    } catch (const net::HttpError& e) {
        throw net::ServerException::fromServerError(net::ServerError::fromHttpError(e));
    }
}

}  // namespace

CashboxShiftRepositoryImpl::CashboxShiftRepositoryImpl(Deps deps) : deps_(std::move(deps)) {}

QCoro::Task<CashBoxStatusEntity> CashboxShiftRepositoryImpl::getCashBoxStatus(QString cashboxId) {
    auto reading = deps_.openCashbox->getCashBoxStatus(cashboxId);
    CashBoxStatusEntity status = co_await std::move(reading);
    co_return status;
}

QCoro::Task<std::optional<sale::HistoryDeviceEntity>> CashboxShiftRepositoryImpl::getCashboxHistory(qint64 deviceId, QString historyId) {
    std::exception_ptr failure;
    try {
        auto reading = deps_.cashbox->getHistoryDevices(historyId, deviceId);
        const QList<api::cashbox::HistoryDeviceDto> devices = co_await std::move(reading);
        for (const auto& d : devices) {
            // The id in the answer is optional, and an empty optional differs from any number, so
            // entries without one are skipped. Looking for 7 among 5, empty and 7 returns the
            // third. The first match wins.
            if (d.deviceId != deviceId) continue;
            sale::HistoryDeviceEntity found;
            found.id = d.id.value_or(QString());
            found.isClosable = d.isClosable.value_or(false);
            found.deviceId = d.deviceId.value_or(0);
            found.deviceName = d.deviceName.value_or(QString());
            co_return found;
        }
        // No match is a normal result and not an error; failures arrive as exceptions.
        co_return std::nullopt;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after an exception, since both normal paths return inside the try block.
    rethrowMapped(failure);
}

// Joining and leaving use the same request; the arguments alone tell them apart. The returned text
// is the message of the answer, or an empty string when there is none.
QCoro::Task<QString> CashboxShiftRepositoryImpl::joinOrExitCashboxShift(QString cashboxId, bool isClosable) {
    Json body = Json::object();
    // Sent as an explicit JSON null, so the key is present in the body.
    body["device_name"] = nullptr;
    body["cashbox_id"] = cashboxId.toStdString();
    body["is_closable"] = isClosable;
    std::exception_ptr failure;
    try {
        auto sending = deps_.cashbox->joinCashboxShift(std::move(body));
        const api::BaseResponse answer = co_await std::move(sending);
        QString correlationId = answer.message.value_or(QString());
        co_return correlationId;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowMapped(failure);
}

QCoro::Task<QString> CashboxShiftRepositoryImpl::changeCashBox(QString cashboxId) {
    std::exception_ptr failure;
    try {
        auto sending = deps_.cashbox->changeCashBox(cashboxId);
        const api::BaseResponse answer = co_await std::move(sending);
        QString correlationId = answer.message.value_or(QString());
        co_return correlationId;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowMapped(failure);
}

// Waits for the write, so a caller that awaits this can read the new id afterwards.
QCoro::Task<void> CashboxShiftRepositoryImpl::saveCurrentCashboxId(QString cashboxId) {
    auto saving = deps_.mainDb->saveCurrentCashboxId(cashboxId);
    co_await std::move(saving);
}

QCoro::Task<QList<ShopEntity>> CashboxShiftRepositoryImpl::getShops() {
    auto reading = deps_.mainDb->getShops();
    QList<ShopEntity> shops = co_await std::move(reading);
    co_return shops;
}

QCoro::Task<QList<CashboxEntity>> CashboxShiftRepositoryImpl::getCashBoxes(QStringList shopIds, QString shopId) {
    auto reading = deps_.cashboxes->getCashBoxes(shopId);
    const QList<CashboxSnapshot> stored = co_await std::move(reading);
    QList<CashboxEntity> out;
    for (const auto& s : stored) {
        // A second filter on top of the query by shopId: a cashbox is kept only if its shop is
        // also in shopIds. An empty shopIds therefore gives an empty list. The stored order is
        // preserved.
        if (!shopIds.contains(s.cashbox.shopId)) continue;
        out.append(open_cashbox::cashboxEntityOf(s));
    }
    co_return out;
}

std::function<QCoro::Task<sale::OrderSyncCounts>()> orderSyncCountsFrom(std::shared_ptr<dashboard::DashboardRepository> repository) {
    // Capturing the shared_ptr by value keeps the repository alive as long as the returned
    // function exists.
    return [repository]() -> QCoro::Task<sale::OrderSyncCounts> {
        // The capture is read before the co_await. A coroutine lambda reaches its captures through
        // the closure object, so using them after a suspension would require that object to still
        // exist.
        auto counting = repository->getOrderSyncCounts(std::nullopt);
        const dashboard::SyncSplit split = co_await std::move(counting);
        // Filled by position, so this order must follow the field order of OrderSyncCounts.
        co_return sale::OrderSyncCounts{split.beingSent, split.needsAttention, split.onItsWay, split.synced};
    };
}

}  // namespace tovix::new_sale
