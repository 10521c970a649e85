#pragma once

#include "core/bloc/owned.h"

// The cash-box actions of the sale screen: the small popup with its two actions
// (CashBoxOperations), moving the user to another cash box (ChangeCashBoxDialog), and leaving
// the shift (ExitCashboxAlertDialog), which first waits until every unsent sale has reached the
// server (ProcessDialog), reports sales that need attention (ErrorSyncDialog) and, while
// offline, shows NoInternetDialog instead.

#include "core/async/subscription.h"

#include <QCoroTask>
#include <QDialog>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QStackedLayout;
class QTimer;

namespace tovix {
class ConfirmationSource;
class ConnectivityService;
class CustomButton;
class LocalStorage;
class SearchOption;
namespace sale {
class SaleBloc;
class CashBoxBloc;
class CashBoxPickerRepository;
struct CashBoxState;
}  // namespace sale
}  // namespace tovix

namespace tovix::new_sale {

// The online flag and its changes, as the connectivity service gives them.
struct ConnectivityView {
    std::function<bool()> isOnline;
    std::function<Subscription(std::function<void(bool)>)> onChange;
    static ConnectivityView of(ConnectivityService& service);
};

// A 256 x 128 card with "leave the shift" and "change the cash box".
class CashBoxOperations : public QFrame {
    Q_OBJECT
public:
    CashBoxOperations(std::function<void()> onExit, std::function<void()> onChange, QWidget* parent = nullptr);
    QWidget* exitRow() const { return exit_; }
    QWidget* changeRow() const { return change_; }

private:
    QWidget* exit_ = nullptr;
    QWidget* change_ = nullptr;
};

struct ChangeCashBoxDeps {
    std::shared_ptr<sale::CashBoxPickerRepository> repository;
    ConfirmationSource* socket = nullptr;
    std::shared_ptr<LocalStorage> storage;  // the new current shop id and name are stored here
};

class ChangeCashBoxDialog : public QDialog {
    Q_OBJECT
public:
    ChangeCashBoxDialog(QString currentCashBoxId, QString currentShopId, ChangeCashBoxDeps deps, QWidget* parent = nullptr);
    ~ChangeCashBoxDialog() override;
    // The id of the cash box moved to; none when closed otherwise.
    static QCoro::Task<std::optional<QString>> open(QWidget* parent, QString currentCashBoxId, QString currentShopId, ChangeCashBoxDeps deps);

    std::optional<QString> movedTo() const { return movedTo_; }
    sale::CashBoxBloc& bloc() const { return *bloc_; }
    SearchOption* shopField() const { return shopField_; }
    SearchOption* cashBoxField() const { return cashBoxField_; }
    CustomButton* applyButton() const { return apply_; }
    QWidget* closeButton() const { return close_; }
    void apply();

private:
    void render(const sale::CashBoxState& state);
    QCoro::Task<void> finishChange();
    QString currentCashBoxId_;
    ChangeCashBoxDeps deps_;
    bloc::Owned<sale::CashBoxBloc> bloc_;
    std::optional<QString> movedTo_;
    std::optional<QString> shownShopId_;
    SearchOption* shopField_ = nullptr;
    SearchOption* cashBoxField_ = nullptr;
    QWidget* cashBoxSlot_ = nullptr;
    CustomButton* apply_ = nullptr;
    QWidget* close_ = nullptr;
};

// The sync-error tab of the sales history, as the opener shows it.
using GoToErrors = std::function<void()>;

class NoInternetDialog : public QWidget {
    Q_OBJECT
public:
    explicit NoInternetDialog(std::function<void()> onClose, QWidget* parent = nullptr);
};

class ErrorSyncDialog : public QWidget {
    Q_OBJECT
public:
    ErrorSyncDialog(GoToErrors goToErrors, int failedCount, std::function<void()> onClose, QWidget* parent = nullptr);
    QString text() const;
    CustomButton* goToErrorsButton() const { return goTo_; }

private:
    QLabel* text_ = nullptr;
    CustomButton* goTo_ = nullptr;
};

// Counts the unsent sales every second; runs `proceed` once nothing is pending or failing.
class ProcessDialog : public QWidget {
    Q_OBJECT
public:
    ProcessDialog(sale::SaleBloc& bloc, GoToErrors goToErrors, std::function<void()> proceed, std::function<void()> onClose,
                  QWidget* parent = nullptr);
    ~ProcessDialog() override;
    double progress() const { return progress_; }
    int pendingCount() const { return pending_; }
    int failedCount() const { return failed_; }
    QString progressText() const;
    bool showsErrors() const { return errors_ != nullptr; }
    bool isCounting() const;
    // One count now, as the timer's tick does.
    void tick();

private:
    QCoro::Task<void> count();
    void refresh();
    sale::SaleBloc& bloc_;
    GoToErrors goToErrors_;
    std::function<void()> proceed_;
    std::function<void()> onClose_;
    double progress_ = 0;
    int pending_ = 0;
    int failed_ = 0;
    bool proceeded_ = false;
    QTimer* timer_ = nullptr;
    QWidget* progressView_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    ErrorSyncDialog* errors_ = nullptr;
    QStackedLayout* stack_ = nullptr;
};

class ExitCashboxAlertDialog : public QDialog {
    Q_OBJECT
public:
    // `openCheques` names the open work that leaving the shift clears (the quick sale's cheques
    // with lines, "#<number> (<sum>)"): the question names it before "Выйти".
    ExitCashboxAlertDialog(sale::SaleBloc& bloc, GoToErrors goToErrors, ConnectivityView connectivity, QStringList openCheques = {},
                           QWidget* parent = nullptr);
    ~ExitCashboxAlertDialog() override;
    // True once the server accepted the exit; none when cancelled or refused (the refusal is
    // flashed).
    static QCoro::Task<std::optional<bool>> open(QWidget* parent, sale::SaleBloc& bloc, GoToErrors goToErrors, ConnectivityView connectivity,
                                                 QStringList openCheques = {});

    enum class View { confirmation,
                      processing,
                      noInternet };
    View view() const;
    bool exited() const { return exited_; }
    CustomButton* confirmButton() const { return confirm_; }
    CustomButton* cancelButton() const { return cancel_; }
    ProcessDialog* processDialog() const { return process_; }
    // The sentence naming the open cheques; hidden when there are none.
    QLabel* openChequesText() const { return openCheques_; }
    void confirm();

private:
    QCoro::Task<void> onConfirm();
    void exitCashbox();
    void rebuild();
    sale::SaleBloc& bloc_;
    GoToErrors goToErrors_;
    ConnectivityView connectivity_;
    Subscription connectivitySub_;
    Subscription exitSub_;
    bool exitSent_ = false;
    bool offline_ = false;
    bool processing_ = false;
    bool exited_ = false;
    QStackedLayout* stack_ = nullptr;
    QWidget* confirmation_ = nullptr;
    NoInternetDialog* noInternet_ = nullptr;
    ProcessDialog* process_ = nullptr;
    CustomButton* confirm_ = nullptr;
    CustomButton* cancel_ = nullptr;
    QLabel* openCheques_ = nullptr;
};

}  // namespace tovix::new_sale
