#pragma once

#include "core/bloc/owned.h"

// The screen of the cashbox shift gate: pick a cashbox of the shop, see its shift and money,
// open a shift or join this device to the open one, then hand the shift to the host.

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace tovix {
class ConfirmationSource;
class CustomTextField;
class LocalStorage;
class SearchOption;
class Subscription;
class WaitNote;
class WidgetButton;
struct BalanceEntity;
struct CashBoxStatusEntity;
}  // namespace tovix

namespace tovix::new_sale {
class ScannerBurstListener;
}  // namespace tovix::new_sale

namespace tovix::open_cashbox {

class OpenCashboxBloc;
class OpenCashboxRepository;
struct OpenCashboxState;

// The status and balance pane.
class LeftWidget : public QWidget {
    Q_OBJECT
public:
    LeftWidget(std::shared_ptr<LocalStorage> storage, QWidget* parent = nullptr);
    // `unknown`: the status could not be read, so an absent one is not shown as open.
    void render(const std::optional<CashBoxStatusEntity>& status, const std::optional<QString>& selectedId, bool unknown = false);
    QLabel* title() const { return title_; }
    QLabel* cashText() const { return cash_; }
    QLabel* cashlessText() const { return cashless_; }
    QWidget* offlinePanel() const { return offline_; }

private:
    // The balances of one kind (cash or cashless) as one line of rich text.
    QString balancesLine(const QList<BalanceEntity>& balances, bool cash) const;

    std::shared_ptr<LocalStorage> storage_;
    QLabel* dot_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* balances_ = nullptr;
    QWidget* offline_ = nullptr;
    QLabel* cash_ = nullptr;
    QLabel* cashless_ = nullptr;
};

// The offline panel.
class NoInternetWidget : public QWidget {
    Q_OBJECT
public:
    explicit NoInternetWidget(QWidget* parent = nullptr);
};

class OpenCashboxPage : public QWidget {
    Q_OBJECT
public:
    // Called with the page, the shift's history id (none when unknown) and the joined cashbox id.
    using Joined = std::function<void(QWidget* page, std::optional<QString> historyId, QString cashboxId)>;
    struct Arguments {
        std::optional<QString> shopId;
        std::optional<QString> boundCashboxId;
        std::optional<QString> defaultCashboxId;
        Joined joined;
        // Shows the notes that the shift opened and that the device joined it where the screen
        // that opens next has room for them; without it they show at the window's top.
        std::function<void(const QString& text)> joinedNote;
    };
    struct Services {
        std::shared_ptr<OpenCashboxRepository> repository;
        std::shared_ptr<LocalStorage> storage;
        // The session's websocket as a confirmation source; the page does not own it.
        ConfirmationSource* confirmations = nullptr;
        QString deviceName;
        // Subscribes to connectivity changes; may be empty.
        std::function<Subscription(std::function<void(bool)>)> onConnectivity;
        // Whether the server can be reached and serves, at once and on changes; may be empty.
        // A read that failed is made again when it serves again.
        std::function<Subscription(std::function<void(bool)>)> watchService;
    };

    OpenCashboxPage(Arguments arguments, Services services, QWidget* parent = nullptr);
    ~OpenCashboxPage() override;

    OpenCashboxBloc* bloc() const { return bloc_.get(); }
    LeftWidget* leftPane() const { return left_; }
    CustomTextField* deviceField() const { return deviceField_; }
    SearchOption* cashboxSelect() const { return select_; }
    CustomTextField* amountField() const { return amountField_; }
    CustomTextField* commentField() const { return commentField_; }
    WidgetButton* actionButton() const { return action_; }
    QLabel* actionLabel() const { return actionLabel_; }
    WaitNote* waitNote() const { return waitNote_; }
    // Why the server's cash boxes or shift are not shown; hidden while they read fine.
    QLabel* readErrorNote() const { return readError_; }
    // The message key of what the page waits for while it is busy.
    static QString waitKey(const OpenCashboxState& state, bool joiningAfterOpen);
    const std::optional<QString>& selectedCashboxId() const { return selected_; }

    void press();
    void selectCashbox(std::optional<QString> id);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool isBusy() const;
    bool isOnline() const;
    void render(const OpenCashboxState& state);
    void react(const OpenCashboxState& state);
    void readAgain();
    static QCoro::Task<void> joinAfterOpen(QPointer<OpenCashboxPage> self, QString cashboxId);

    Arguments arguments_;
    Services services_;
    bloc::Owned<OpenCashboxBloc> bloc_;
    std::unique_ptr<Subscription> subscription_;
    std::unique_ptr<Subscription> connectivity_;
    std::unique_ptr<Subscription> service_;
    LeftWidget* left_ = nullptr;
    CustomTextField* deviceField_ = nullptr;
    SearchOption* select_ = nullptr;
    CustomTextField* amountField_ = nullptr;
    CustomTextField* commentField_ = nullptr;
    QLabel* currencyBox_ = nullptr;
    WidgetButton* action_ = nullptr;
    QLabel* actionLabel_ = nullptr;
    QWidget* spinner_ = nullptr;
    WaitNote* waitNote_ = nullptr;
    QLabel* readError_ = nullptr;
    // A scan on the form is no amount and its Enter opens no shift: it waits for the sale.
    new_sale::ScannerBurstListener* scanner_ = nullptr;

    std::optional<QString> selected_;
    QString comment_;
    double amount_ = 0;
    QString deviceName_;
    std::optional<QString> newHistoryId_;
    bool joiningAfterOpen_ = false;
    // What the amount and comment fields were last filled from.
    std::optional<std::pair<QString, QString>> filledFrom_;
    QList<QString> shownIds_;
};

}  // namespace tovix::open_cashbox
