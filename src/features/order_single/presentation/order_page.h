#pragma once

#include "core/bloc/owned.h"

// One order in a side sheet: its type, number, total and sync state, its payments, lines and
// details, or, while the server refuses it, its sync errors as cards whose buttons repair it;
// at the bottom print, edit and delete. Closes with "deleted", "edited" or nothing.

#include "features/catalog/presentation/widgets/product_details_flow.h"
#include "features/order_single/presentation/order_bloc.h"
#include "features/order_single/presentation/order_details_section.h"
#include "features/order_single/presentation/sync_error_cards.h"
#include "shared/presentation/print/print_receipt_cubit.h"
#include "shared/domain/entities/payment_type_entity.h"
#include "shared/domain/entities/permission_entity.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QFrame;
class QLabel;
class QStackedWidget;
class QListView;
class QTableView;
class QVBoxLayout;
class QScrollArea;

namespace tovix {
class CustomButton;
class CustomSwitch;
class OutboundStatusBuilder;
class OutboundStatusIcon;
class CustomerSearch;
class CustomerSearchRepository;
}  // namespace tovix

namespace tovix::new_sale {
class CustomerSection;
}  // namespace tovix::new_sale

namespace tovix::order_single {

using Permissions = QMap<QString, PermissionEntity>;

// The QR payment service's payment type: its orders are neither edited nor deleted.

bool isPaidWithTovixPay(const OrderEntity& order);
// A fiscal log counted once, or a QR payment, locks editing and deletion.
bool isActionLocked(const OrderEntity& order);
QString orderTypeLabelKey(const std::optional<QString>& orderType);

// The customer that stands for the order's deleted one: the order's own copy of it.
CustomerEntity deletedCustomerOf(const OrderEntity& order);
// "first last", trimmed: the customer line of the sheet and the alert.
QString customerLine(const CustomerEntity& customer);

// Opens the customer registration over `parent` for a shop, with the first name the cashier
// typed (empty for none); the registered customer, or none.
using CustomerRegistration = std::function<QCoro::Task<std::optional<CustomerEntity>>(QWidget* parent, QString shopId, QString firstName)>;

// The side sheet in which the cashier picks the customer that takes over a deleted customer's
// debt: found by the search, or registered from it ("CREATE", or the search's offer to register
// the typed name) and chosen at once. "APPLY" is offered once a customer is chosen.
class ChangeClientSheet : public QWidget {
    Q_OBJECT
public:
    // Without a registration the sheet offers none.
    ChangeClientSheet(const OrderEntity& order, std::shared_ptr<CustomerSearchRepository> customers, CustomerRegistration registration = {},
                      QWidget* parent = nullptr);
    const std::optional<CustomerEntity>& customer() const { return customer_; }
    const CustomerEntity& deletedCustomer() const { return deleted_; }
    void choose(std::optional<CustomerEntity> customer);
    CustomButton* applyButton() const { return apply_; }
    QAbstractButton* createButton() const;
    CustomerSearch* search() const;
    new_sale::CustomerSection* customerSection() const { return section_; }

Q_SIGNALS:
    void finished(std::optional<CustomerEntity> chosen);
    // A customer was registered from the sheet (and chosen).
    void registered(const tovix::CustomerEntity& customer);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CustomerEntity deleted_;
    std::optional<CustomerEntity> customer_;
    new_sale::CustomerSection* section_ = nullptr;
    CustomButton* apply_ = nullptr;
};

// The confirmation of the replacement with the debt that moves; "update" confirms it.
class ChangingClientAlertDialog : public QWidget {
    Q_OBJECT
public:
    ChangingClientAlertDialog(const CustomerEntity& customer, const CustomerEntity& deletedCustomer, double amount, const QString& currency,
                              QWidget* parent = nullptr);
    CustomButton* confirmButton() const { return confirm_; }
    CustomButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    void finished(bool update);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CustomButton* confirm_ = nullptr;
    CustomButton* cancel_ = nullptr;
};

struct OrderPageInputs {
    QString orderId;
    Permissions permissions;
    QList<UserEntity> users;
    QList<PaymentTypeEntity> paymentTypes;
    QString companyId;
    QString currency = QStringLiteral("UZS");
    int retailPrecision = 0;
    std::shared_ptr<OrderRepository> repository;
    std::shared_ptr<OrderSyncCommands> sync;
    // The stored "internetConnection": only a stored false counts as offline.
    std::function<std::optional<bool>()> internetConnection;
    // The page's receipt printing, made when the page starts; none: receipts cannot print.
    std::function<std::unique_ptr<PrintReceiptCubit>()> createPrintCubit;
    // What the product details opened from the error list read and offer.
    catalog::ProductDetailsFlowServices productDetails;
    // Replaces the current page with the catalogue filtered to products with sync errors.
    std::function<void()> openSyncErrorProducts;
    // The change-customer sheet's search; without one the sheet lists nobody.
    std::shared_ptr<CustomerSearchRepository> customers;
    // The customer registration the sheet offers; without one it offers none.
    CustomerRegistration createCustomer;
    // Product analytics events.
    std::function<void(const QString&)> analytics;
};

class OrderPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDetailsWidth = 768;
    static constexpr int kErrorsWidth = 1152;

    explicit OrderPage(OrderPageInputs inputs, QWidget* parent = nullptr);
    ~OrderPage() override;

    OrderBloc* bloc() const { return bloc_.get(); }
    PrintReceiptCubit* printCubit() const { return printCubit_.get(); }
    // As wide as the page is now: its details or its sync errors.
    QSize sizeHint() const override { return {minimumWidth(), QWidget::sizeHint().height()}; }
    // 0: sync errors, 1: transaction details.
    int selectedView() const { return selectedView_; }
    bool showsErrors() const;
    bool isTroubled() const;
    OutboundEntityStatus status() const { return status_; }
    const QList<ErrorCard>& cards() const { return cards_; }
    QWidget* cardView(int index) const;
    CustomButton* printButton() const { return print_; }
    CustomButton* editButton() const { return edit_; }
    CustomButton* deleteButton() const { return delete_; }
    CustomSwitch* viewSwitch() const { return switch_; }
    QLabel* titleLabel() const { return title_; }
    QWidget* statusPill() const { return pill_; }
    QLabel* statusPillText() const { return pillText_; }
    OutboundStatusIcon* statusPillIcon() const { return pillIcon_; }
    QListView* linesView() const { return details_->cart()->linesView(); }
    OrderDetailsSection* detailsSection() const { return details_; }

    // The card buttons' actions, as a tap on them runs them.
    void runCardAction(const CardAction& action);
    // The deletion flow of the delete button.
    QCoro::Task<void> onDelete();

Q_SIGNALS:
    void closeRequested(std::optional<QString> result);
    void editRequested(OrderEntity order);
    // The replace-customer flow has begun; its sheet and alert are shown as windows of their own.
    void replaceCustomerRequested(OrderEntity order);
    // A product conflict's name was tapped.
    void openProductRequested(QString productId);
    // The page went from one of its two widths to the other; its sheet follows.
    void widthChanged(int width);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const OrderState& state);
    void followStatus(OutboundEntityStatus recorded);
    void renderCards(const OrderState& state);
    void onState(const OrderState& state);
    bool canDelete() const;
    void flash(const QString& message, bool error);
    QCoro::Task<void> print();
    QCoro::Task<void> openProduct(QString productId);
    QCoro::Task<void> replaceCustomer();

    OrderPageInputs in_;
    bloc::Owned<OrderBloc> bloc_;
    bloc::Owned<PrintReceiptCubit> printCubit_;
    Subscription printSubscription_;
    Subscription stateSubscription_;
    // Hands the order's status on; made again when the order's recorded status changes.
    OutboundStatusBuilder* statusWatch_ = nullptr;
    OutboundEntityStatus recorded_ = OutboundEntityStatus::notQueued;
    OutboundEntityStatus status_ = OutboundEntityStatus::notQueued;
    bool followingStatus_ = false;
    int selectedView_ = 0;
    QList<ErrorCard> cards_;
    QList<QWidget*> cardViews_;
    std::optional<OrderState> rendered_;

    QLabel* title_ = nullptr;
    QLabel* total_ = nullptr;
    QFrame* pill_ = nullptr;
    OutboundStatusIcon* pillIcon_ = nullptr;
    QLabel* pillText_ = nullptr;
    QWidget* loader_ = nullptr;
    CustomSwitch* switch_ = nullptr;
    QStackedWidget* body_ = nullptr;
    OrderDetailsSection* details_ = nullptr;
    QScrollArea* errorsScroll_ = nullptr;
    QWidget* errors_ = nullptr;
    QVBoxLayout* errorsLayout_ = nullptr;
    QWidget* actions_ = nullptr;
    CustomButton* print_ = nullptr;
    CustomButton* edit_ = nullptr;
    CustomButton* delete_ = nullptr;
};

}  // namespace tovix::order_single
