/*
 * Builds a SaleBloc on fakes and loads it in the constructor, so that a test starts with user u1
 * in cash box cb1 of shop s1 and an open shift. Tests steer the fakes through plain fields, which
 * are read again on each call, and look up the calls made in lists such as joinsAndExits and
 * changes. The dialogs receive callbacks and pointers into the harness, so it must outlive them.
 */
#pragma once

// The cash-box dialogs over a sale controller whose shift calls and unsent-sales counts the test
// sets, a connectivity flag it flips, and a picker over in-memory shops and cash boxes.

#include "sale_bloc_fakes.h"

#include "features/confirmation_fakes.h"
#include "features/new_sale/presentation/blocs/cashbox_picker/cash_box_bloc.h"
#include "features/new_sale/presentation/widgets/cashbox_dialogs.h"

namespace tovix::sale::test {

class FakeShift : public SaleShiftRepository {
public:
    CashBoxStatusEntity status;
    // Null lets an exit succeed; otherwise it is thrown by each exit, while joins are unaffected.
    std::exception_ptr exitError;
    QList<std::pair<QString, bool>> joinsAndExits;
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString) override {
        auto copy = status;
        co_return copy;
    }
    QCoro::Task<std::optional<HistoryDeviceEntity>> getCashboxHistory(qint64, QString) override { co_return std::nullopt; }
    // The call is recorded before it can fail, so a refused exit still counts in exits(). The
    // exception is thrown inside a coroutine and therefore reaches the caller when the task is
    // awaited.
    QCoro::Task<QString> joinOrExitCashboxShift(QString cashboxId, bool isClosable) override {
        joinsAndExits.append({cashboxId, isClosable});
        if (isClosable && exitError) std::rethrow_exception(exitError);
        co_return QStringLiteral("corr-exit");
    }
    QCoro::Task<QString> changeCashBox(QString) override { co_return QString(); }
    QCoro::Task<void> saveCurrentCashboxId(QString) override { co_return; }
    // Counts the entries whose flag is true: a join and an exit of cb1, {cb1, false} and {cb1,
    // true}, give 1.
    int exits() const {
        return int(std::count_if(joinsAndExits.begin(), joinsAndExits.end(), [](const auto& p) { return p.second; }));
    }
};

class FakePicker : public CashBoxPickerRepository {
public:
    QList<ShopEntity> shops;
    QHash<QString, QList<CashboxEntity>> boxes;
    QString correlationId = QStringLiteral("corr-change");
    QStringList changes;
    QCoro::Task<QList<ShopEntity>> getShops() override {
        auto copy = shops;
        co_return copy;
    }
    // A shop without an entry in boxes yields an empty list, not an error.
    QCoro::Task<QList<CashboxEntity>> getCashBoxes(QStringList, QString shopId) override {
        auto copy = boxes.value(shopId);
        co_return copy;
    }
    // Returns the same id for each change unless a test sets another; the websocket answer must
    // carry that id to end the change.
    QCoro::Task<QString> changeCashBox(QString cashboxId) override {
        changes << cashboxId;
        auto copy = correlationId;
        co_return copy;
    }
};

inline ShopEntity shopOf(const char* id, const char* name) {
    ShopEntity s;
    s.id = QString::fromLatin1(id);
    s.name = QString::fromLatin1(name);
    return s;
}
inline CashboxEntity boxOf(const char* id, const char* name) {
    CashboxEntity b;
    b.id = QString::fromLatin1(id);
    b.name = QString::fromLatin1(name);
    return b;
}

// The callbacks capture this, so the harness must stay where it was built. The bloc is declared
// last and so destroyed first, while the counts and fakes it uses still exist.
struct CashboxDialogsHarness {
    tovix::test::MemorySettings settings{{{QStringLiteral("userId"), QStringLiteral("u1")}}};
    std::shared_ptr<FakeShift> shift = std::make_shared<FakeShift>();
    std::shared_ptr<FakeReference> reference = std::make_shared<FakeReference>();
    std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
    tovix::test::FakeConfirmationSource socket;
    OrderSyncCounts counts;
    bool online = true;
    Listeners<bool> connectivity;
    int goToErrorsCalls = 0;
    std::unique_ptr<SaleBloc> bloc;

    CashboxDialogsHarness() {
        SaleBlocDeps deps;
        auto sales = std::make_shared<FakeSaleRepository>();
        deps.sales = sales;
        deps.lookup = std::make_shared<FakeLookup>(sales);
        deps.reference = reference;
        deps.discountLimits = std::make_shared<FakeDiscountLimits>();
        deps.storage = settings.storage;
        deps.shift = shift;
        deps.orderSyncCounts = [this]() -> QCoro::Task<OrderSyncCounts> {
            auto copy = counts;
            co_return copy;
        };
        // The user and shift data must be in place before the events below, which make the bloc
        // load them.
        reference->self.id = QStringLiteral("u1");
        reference->self.currentShopId = QStringLiteral("s1");
        reference->self.currentCashboxId = QStringLiteral("cb1");
        // An exit that succeeds stores this id as the shift whose closing was requested.
        shift->status.history.id = QStringLiteral("h1");
        shift->status.history.actionType = ActionType::open;
        bloc = std::make_unique<SaleBloc>(std::move(deps));
        bloc->add(GetUserSelfEvent{false});
        bloc->add(GetCashboxStatus{QStringLiteral("cb1")});
        // Both events are answered asynchronously, so this waits until the cash-box status and the
        // user are in.
        tovix::test::waitUntil([&] { return bloc->state().getCashboxStatus == SubmissionStatus::success && bloc->state().user.id; });
        // Shop s3 gets no boxes on purpose; it serves as the shop with nothing to choose.
        picker->shops = {shopOf("s1", "Main"), shopOf("s2", "Mall"), shopOf("s3", "Kiosk")};
        picker->boxes.insert(QStringLiteral("s1"), {boxOf("cb1", "Till 1"), boxOf("cb2", "Till 2")});
        picker->boxes.insert(QStringLiteral("s2"), {boxOf("cb3", "Till 3")});
    }
    // The flag changes before the listeners run, so one that asks isOnline() sees the new value.
    // Setting online directly changes it without telling anyone.
    void setOnline(bool value) {
        online = value;
        connectivity.notify(value);
    }
    new_sale::ConnectivityView view() {
        new_sale::ConnectivityView v;
        v.isOnline = [this] { return online; };
        v.onChange = [this](std::function<void(bool)> fn) { return connectivity.subscribe([fn](const bool& b) { fn(b); }); };
        return v;
    }
    new_sale::GoToErrors goToErrors() {
        return [this] { ++goToErrorsCalls; };
    }
    // Hands out the same storage that the bloc uses, so a test can read the stored shop from
    // settings.
    new_sale::ChangeCashBoxDeps changeDeps() { return {picker, &socket, settings.storage}; }
};

}  // namespace tovix::sale::test
