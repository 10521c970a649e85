/*
 * Drives the cash-box picker as a chain of events: the stored shops arrive, one is selected, its
 * cash boxes load, and one of those may be selected. Selecting a shop clears the cash boxes and
 * the choice made among them before new ones load. A change of cash box runs beside that chain:
 * the repository's call yields a correlation id, and the outcome comes either from an answer
 * already in the socket's cache or from a later message matched through pendingChanges_.
 */
#include "features/new_sale/presentation/blocs/cashbox_picker/cash_box_bloc.h"
#include "features/shared/gcc_workarounds.h"

#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "features/shared/confirmation_waiter.h"

#include <QTimer>

namespace tovix::sale {

namespace {
// The kind stored with each pending correlation id; onSocketMessage posts an outcome only for an
// entry of this kind.
const QString kCreateOrder = QStringLiteral("create/order");
// The quotes keep an empty id visible in the log, as "".
QString quoted(const QString& id) { return QLatin1Char('"') + id + QLatin1Char('"'); }
}  // namespace

// A null message counts as none. A message that is not a string is given as its JSON text, so the
// number 42 becomes "42".
std::optional<QString> errorObjectMessage(const std::optional<Json>& error) {
    if (!error || !error->is_object()) return std::nullopt;
    const auto it = error->find("message");
    if (it == error->end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

CashBoxBloc::CashBoxBloc(QString currentCashBoxId, QString currentShopId, std::shared_ptr<CashBoxPickerRepository> repository,
                         ConfirmationSource* socket, QObject* parent)
    : Bloc(QStringLiteral("CashBoxBloc"), CashBoxState{}, parent),
      currentCashBoxId_(std::move(currentCashBoxId)),
      currentShopId_(std::move(currentShopId)),
      repository_(std::move(repository)),
      socket_(socket) {
    // An empty list leaves the state untouched. Otherwise the current shop is selected together
    // with the current cash box; if the current shop is not in the list, the first shop is
    // selected with no cash box. With shops A and B and current shop B, B is chosen; with current
    // shop C, A is.
    on<ShopsLoadedEvent>([this](ShopsLoadedEvent e, Emitter emit) -> QCoro::Task<void> {
        if (e.shops.isEmpty()) co_return;
        auto s = emit.state();
        s.shops = e.shops;
        s.cashBoxes.reset();
        s.selectedCashBox.reset();
        s.selectedShop.reset();
        emit(std::move(s));
        const bool hasCurrent = std::any_of(e.shops.begin(), e.shops.end(), [this](const ShopEntity& shop) { return shop.id == currentShopId_; });
        if (hasCurrent) {
            add(ShopSelectedEvent{currentCashBoxId_, currentShopId_});
        } else {
            add(ShopSelectedEvent{std::nullopt, e.shops.first().id.value_or(QString())});
        }
    });
    on<ShopSelectedEvent>([this](ShopSelectedEvent e, Emitter emit) { return onShopSelected(std::move(e), emit); });
    on<CashBoxesLoadedEvent>([this](CashBoxesLoadedEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        s.getCashBoxesStatus = SubmissionStatus::initial;
        s.cashBoxes = e.cashBoxes;
        s.selectedCashBox.reset();
        emit(std::move(s));
        // Sent after the emit, because the selection handler looks the id up in the state's cash
        // boxes.
        if (e.cashBoxId) add(CashBoxSelectedEvent{e.cashBoxId});
        co_return;
    });
    // An id that is not in the list clears the selection; with no cash boxes loaded nothing
    // changes.
    on<CashBoxSelectedEvent>([](CashBoxSelectedEvent e, Emitter emit) -> QCoro::Task<void> {
        const auto& boxes = emit.state().cashBoxes;
        if (!boxes || boxes->isEmpty()) co_return;
        auto s = emit.state();
        s.selectedCashBox.reset();
        for (const auto& box : *boxes) {
            if (box.id == e.cashBoxId) {
                s.selectedCashBox = box;
                break;
            }
        }
        emit(std::move(s));
    });
    // Absent fields keep their values, so the two statuses move independently and a success does
    // not clear an earlier error message.
    on<CashBoxChangeStatusEvent>([](CashBoxChangeStatusEvent e, Emitter emit) -> QCoro::Task<void> {
        auto s = emit.state();
        if (e.getCashBoxesStatus) s.getCashBoxesStatus = *e.getCashBoxesStatus;
        if (e.changeCashBoxStatus) s.changeCashBoxStatus = *e.changeCashBoxStatus;
        if (e.message) s.errorMessage = *e.message;
        emit(std::move(s));
        co_return;
    });
    on<ChangeCashBoxEvent>([this](ChangeCashBoxEvent e, Emitter emit) { return onChangeCashBox(std::move(e), emit); });
    // Runs once the handlers are registered, since it ends by adding ShopsLoadedEvent.
    start();
}

CashBoxBloc::~CashBoxBloc() { QObject::disconnect(subscription_); }

void CashBoxBloc::onClosing() { QObject::disconnect(subscription_); }

QCoro::Task<void> CashBoxBloc::start() {
    // Listening first: no answer to a change made through this controller is missed.
    if (socket_) {
        subscription_ = QObject::connect(socket_, &ConfirmationSource::message, this, [this](const Json& map) { onSocketMessage(map); });
    }
    // The controller may be destroyed while the read is suspended: the copied pointer keeps the
    // repository alive, and self tells whether members may still be touched.
    QPointer<CashBoxBloc> self(this);
    const auto repository = repository_;
    try {
        auto reading = repository->getShops();
        QList<ShopEntity> shops = co_await std::move(reading);
        if (!self || isClosed()) co_return;
        add(ShopsLoadedEvent{std::move(shops)});
    } catch (...) {
        if (self) reportError(std::current_exception());
    }
}

// Leaves the cash-box loading status alone. A failure whose error has no message keeps the error
// text already in the state.
void CashBoxBloc::postOutcome(bool success, const std::optional<Json>& error) {
    if (success) {
        add(CashBoxChangeStatusEvent{std::nullopt, SubmissionStatus::success, std::nullopt});
        return;
    }
    add(CashBoxChangeStatusEvent{std::nullopt, SubmissionStatus::failure, errorObjectMessage(error)});
}

void CashBoxBloc::onSocketMessage(const Json& map) {
    if (isClosed()) return;
    const QString id = net::correlationIdOf(map);
    const auto it = pendingChanges_.constFind(id);
    if (id.isEmpty() || it == pendingChanges_.constEnd()) return;
    Log::d(QStringLiteral("listened websocket: cash_box_bloc"));
    if (*it == kCreateOrder) {
        // Only the integer 200 is a success; a missing code, 201 or the string "200" is a failure.
        const auto code = map.find("status_code");
        const bool ok = code != map.end() && code->is_number_integer() && code->get<long long>() == 200;
        std::optional<Json> error;
        if (const auto e = map.find("error"); e != map.end()) error = *e;
        postOutcome(ok, error);
    }
    // Forgetting the id makes a repeated message for the same change fall out at the lookup above.
    pendingChanges_.remove(id);
    // The websocket records the answer in its cache right after handing it out.
    QPointer<ConfirmationSource> socket = socket_;
    // The zero delay runs the erase on a later pass of the event loop, when the entry exists;
    // erasing here directly would come too early and leave it in the cache.
    QTimer::singleShot(0, this, [socket, id] {
        if (socket) socket->correlationCache().erase(id);
    });
}

QCoro::Task<void> CashBoxBloc::onShopSelected(ShopSelectedEvent event, Emitter emit) {
    const auto& shops = emit.state().shops;
    if (!shops || shops->isEmpty()) co_return;
    // The chosen shop and the ids are copied out before the emit below replaces the state they are
    // read from.
    std::optional<ShopEntity> chosen;
    QStringList shopIds;
    for (const auto& shop : *shops) {
        if (!chosen && shop.id == event.shopId) chosen = shop;
        if (shop.id) shopIds.append(*shop.id);
    }
    {
        auto s = emit.state();
        s.getCashBoxesStatus = SubmissionStatus::inProgress;
        s.selectedShop = chosen;
        s.cashBoxes.reset();
        s.selectedCashBox.reset();
        emit(std::move(s));
    }
    const auto repository = repository_;
    QPointer<CashBoxBloc> self(this);
    try {
        auto loading = repository->getCashBoxes(shopIds, chosen ? chosen->id.value_or(QString()) : event.shopId);
        QList<CashboxEntity> boxes = co_await std::move(loading);
        if (!self || emit.isDone()) co_return;
        add(CashBoxesLoadedEvent{std::move(boxes), event.cashBoxId});
        co_return;
    } catch (...) {
        if (!self) co_return;
        reportError(std::current_exception());
    }
    // Reached only after a failed load; the cash boxes stay cleared and the error text is not
    // changed.
    add(CashBoxChangeStatusEvent{SubmissionStatus::failure, std::nullopt, std::nullopt});
}

QCoro::Task<void> CashBoxBloc::onChangeCashBox(ChangeCashBoxEvent event, Emitter emit) {
    add(CashBoxChangeStatusEvent{std::nullopt, SubmissionStatus::inProgress, std::nullopt});
    Log::i(QStringLiteral("[cashbox-gate] change-cashbox request: cashboxId=") + quoted(event.cashBoxId) + QStringLiteral(" (was ") +
           quoted(currentCashBoxId_) + QStringLiteral(")"));
    const auto repository = repository_;
    QPointer<CashBoxBloc> self(this);
    std::exception_ptr failure;
    try {
        auto changing = repository->changeCashBox(event.cashBoxId);
        const QString correlationId = co_await std::move(changing);
        if (!self || emit.isDone()) co_return;
        // The answer may have come over the websocket before the request returned its id.
        // onSocketMessage ignored it then, as the id was not pending, so the cache is searched
        // before waiting.
        auto* cache = socket_ ? &socket_->correlationCache() : nullptr;
        const auto cached = cache && !correlationId.isEmpty() ? cache->find(correlationId) : decltype(cache->end()){};
        // The first two checks must stay ahead of the third: without a cache or an id, cached is a
        // blank iterator that must not be compared.
        if (!cache || correlationId.isEmpty() || cached == cache->end()) {
            pendingChanges_.insert(correlationId, kCreateOrder);
            co_return;
        }
        // Copied first, because erasing the entry invalidates the iterator.
        const net::WebsocketData answer = cached->second;
        cache->erase(cached);
        postOutcome(answer.statusCode == net::StatusCode::success, answer.error);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    reportError(failure);
    add(CashBoxChangeStatusEvent{std::nullopt, SubmissionStatus::failure, net::errorMessage(failure)});
}

}  // namespace tovix::sale
