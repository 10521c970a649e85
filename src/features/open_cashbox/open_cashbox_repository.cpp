/*
 * Talks to the cashbox server, the fiscal module and the local cashbox table, and turns their
 * answers into the entities the gate works with. A server call runs inside a try block, parks its
 * exception in `failure`, and hands it to rethrowMapped once the handler has been left, so
 * transport failures reach the caller in mapped form. Missing lists and messages in an answer
 * become empty values instead of errors. The two reads of the local table have no such mapping:
 * their exceptions leave as they were raised.
 */
#include "features/open_cashbox/open_cashbox_repository.h"

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/network/epos/epos_clients.h"
#include "core/network/error/error_model.h"
#include "core/network/http/http_types.h"
#include "tovix_client/cashbox/cashbox_api_client.h"

namespace tovix::open_cashbox {

namespace {

namespace dto = api::cashbox;

// A transport failure of the HTTP client becomes ServerException; anything else passes as it is.
[[noreturn]] void rethrowMapped(std::exception_ptr error) {
    // Throwing the stored exception again is the way to get its type back. One that is no
    // HttpError matches no handler here and leaves the function unchanged.
    try {
        std::rethrow_exception(error);
    } catch (const net::HttpError& e) {
        const auto mapped = net::ServerException::fromServerError(net::ServerError::fromHttpError(e));
        // Asked of the original HTTP error and before the general throw, so a caller can tell a
        // server it could not reach from one that answered with a failure.
        if (net::ServerUnreachableException::isUnreachable(e)) throw net::ServerUnreachableException(mapped);
        throw mapped;
    }
}

BalanceEntity balanceOf(const dto::BalancesDto& b) {
    // The values are matched by position, so this order must follow the fields of BalanceEntity;
    // two swapped amounts would show up as wrong money, not as an error.
    return BalanceEntity{b.currencyId, b.currencyName, b.cashAmount, b.cashlessAmount, b.frozenAmount, b.frozenCashAmount,
                         b.frozenCashlessAmount};
}

QList<BalanceEntity> balancesOf(const std::optional<QList<dto::BalancesDto>>& list) {
    QList<BalanceEntity> out;
    // An absent list and an empty one give the same result, so callers cannot tell them apart.
    if (list) {
        for (const auto& b : *list) out << balanceOf(b);
    }
    return out;
}

}  // namespace

CashBoxStatusEntity statusFromDto(const api::cashbox::CashboxStatusDto& dto) {
    CashBoxStatusEntity status;
    status.balances = balancesOf(dto.balances);
    // Without a history the balances are still filled and `status.history` keeps its default
    // values.
    if (dto.history) {
        status.history.id = dto.history->id;
        status.history.comment = dto.history->comment;
        status.history.amount = balancesOf(dto.history->amount);
        status.history.actionType = actionTypeFromServer(dto.history->actionType);
    }
    return status;
}

OpenCashboxRepositoryImpl::OpenCashboxRepositoryImpl(std::shared_ptr<api::cashbox::CashboxApiClient> cashbox,
                                                     std::shared_ptr<net::EposCashboxApiClient> epos, std::shared_ptr<CashboxDao> cashboxDao,
                                                     QString eposToken)
    : cashbox_(std::move(cashbox)), epos_(std::move(epos)), cashboxDao_(std::move(cashboxDao)), eposToken_(std::move(eposToken)) {}

QCoro::Task<QList<CashboxEntity>> OpenCashboxRepositoryImpl::getCashBoxes(qint64 limit, QString shopId) {
    std::exception_ptr failure;
    try {
        auto loading = cashbox_->getCashBoxes(limit, shopId);
        const dto::CashBoxesResponse answer = co_await std::move(loading);
        QList<CashboxEntity> boxes;
        if (answer.cashBoxes) {
            for (const auto& b : *answer.cashBoxes) boxes << CashboxEntity{b.id, b.companyId, b.shopId, b.name, b.chequeId, b.ePos};
        }
        co_return boxes;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after a failure, as success has already returned. rethrowMapped never returns,
    // so no value is needed here.
    rethrowMapped(failure);
}

QCoro::Task<CashBoxStatusEntity> OpenCashboxRepositoryImpl::getCashBoxStatus(QString cashboxId) {
    std::exception_ptr failure;
    try {
        auto loading = cashbox_->getCashBoxStatus(cashboxId);
        const dto::CashboxStatusDto answer = co_await std::move(loading);
        CashBoxStatusEntity status = statusFromDto(answer);
        co_return status;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowMapped(failure);
}

QCoro::Task<QString> OpenCashboxRepositoryImpl::cashBoxAction(QString actionType, double amount, QString amountType, QString cashboxId,
                                                              QString comment, QString companyId, QString currencyId, QString userId) {
    dto::CashboxActionRequest request;
    request.actionType = actionType;
    // One action carries exactly one amount, in one currency and of one type.
    request.amount = QList<dto::AmountDto>{dto::AmountDto{amountType, Number(amount), currencyId}};
    request.cashboxId = cashboxId;
    request.comment = comment;
    request.companyId = companyId;
    request.userId = userId;
    std::exception_ptr failure;
    try {
        auto sending = cashbox_->cashBoxAction(std::move(request));
        const api::BaseResponse answer = co_await std::move(sending);
        // The answer's message serves as the correlation id; when it is absent the caller gets an
        // empty string, not an exception.
        QString correlationId = answer.message.value_or(QString());
        co_return correlationId;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowMapped(failure);
}

QCoro::Task<QString> OpenCashboxRepositoryImpl::joinCashboxShift(QString cashboxId, QString deviceName, bool closable) {
    Json body = Json::object();
    body["device_name"] = deviceName.toStdString();
    body["cashbox_id"] = cashboxId.toStdString();
    body["is_closable"] = closable;
    std::exception_ptr failure;
    try {
        auto sending = cashbox_->joinCashboxShift(std::move(body));
        const api::BaseResponse answer = co_await std::move(sending);
        QString correlationId = answer.message.value_or(QString());
        co_return correlationId;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowMapped(failure);
}

QCoro::Task<EposCashboxEntity> OpenCashboxRepositoryImpl::openEposCashbox() {
    Json body = Json::object();
    body["token"] = eposToken_.toStdString();
    body["method"] = "openZreport";
    // Declared outside the try because the checks below read it. They throw after the mapping
    // step, so their exceptions go out as they are.
    net::EposBaseResponse answer;
    std::exception_ptr failure;
    try {
        auto opening = epos_->openCashbox(std::move(body));
        answer = co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) rethrowMapped(failure);
    const QString message = answer.message.value_or(QString());
    // The flag has three states: absent throws a plain runtime_error, true throws ServerException
    // with the module's message, and false goes on to the result.
    if (!answer.error) throw std::runtime_error(message.toStdString());
    if (*answer.error) throw net::ServerException(message);
    co_return EposCashboxEntity{answer.message, answer.leftZreportCount};
}

CashboxEntity cashboxEntityOf(const CashboxSnapshot& stored) {
    const auto& row = stored.cashbox;
    std::optional<Number> ePos;
    // Converted only when the row has a value, so an absent one stays absent and does not turn
    // into zero.
    if (row.ePos) ePos = Number(*row.ePos);
    return CashboxEntity{row.id, row.companyId, row.shopId, row.name, row.chequeId, ePos};
}

QCoro::Task<QList<CashboxEntity>> OpenCashboxRepositoryImpl::getStoredCashBoxes(QString shopId) {
    // An empty shop id is passed on as no shop at all, not as a search for a shop whose id is
    // blank.
    auto reading = cashboxDao_->getCashBoxes(shopId.isEmpty() ? std::nullopt : std::optional<QString>(shopId));
    const QList<CashboxSnapshot> stored = co_await std::move(reading);
    QList<CashboxEntity> out;
    for (const auto& s : stored) out << cashboxEntityOf(s);
    co_return out;
}

QCoro::Task<std::optional<CashboxEntity>> OpenCashboxRepositoryImpl::getCashbox(QString cashboxId) {
    auto reading = cashboxDao_->get(cashboxId);
    const std::optional<CashboxSnapshot> stored = co_await std::move(reading);
    if (!stored) co_return std::nullopt;
    co_return std::optional<CashboxEntity>(cashboxEntityOf(*stored));
}

}  // namespace tovix::open_cashbox
