#pragma once

#include "core/bloc/owned.h"

// The search for the past order to return or exchange, in a side sheet: a search field that
// takes a scanned order number (also one typed on the Russian layout), the days and customer
// filter, the orders page by page. A row opens the order sheet; the lines confirmed there are
// the page's answer. Keys: the arrows pick a row, Enter opens it, Ctrl+F goes to the search,
// PageUp/PageDown turn the page, Escape closes.

#include "features/return_exchange/presentation/blocs/return_exchange/return_exchange_bloc.h"
#include "features/return_exchange/presentation/pages/arguments/return_order_arguments.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace tovix {
class CustomButton;
class EmptyCart;
class CustomerSearch;
class CustomerSearchRepository;
class DateSelectOverlay;
class PageSearchBar;
class PaginationSortWidget;
class PaginationWidget;
}  // namespace tovix

namespace tovix::return_exchange {

// The filter panel: the days and the customer, applied together.
class ReturnFilterWidget : public QWidget {
    Q_OBJECT
public:
    ReturnFilterWidget(QDateTime start, QDateTime end, std::optional<CustomerEntity> customer,
                       std::shared_ptr<CustomerSearchRepository> customers, QWidget* parent = nullptr);
    CustomButton* applyButton() const { return apply_; }
    CustomButton* resetButton() const { return reset_; }
    void setRange(QDateTime start, QDateTime end);
    void setCustomer(CustomerEntity customer);
    bool isChanged() const;

Q_SIGNALS:
    void applied(QDateTime start, QDateTime end, std::optional<CustomerEntity> customer);

private:
    void restyle();
    QDateTime givenStart_, givenEnd_, start_, end_;
    std::optional<CustomerEntity> givenCustomer_, customer_;
    DateSelectOverlay* dates_ = nullptr;
    CustomerSearch* customerField_ = nullptr;
    CustomButton* reset_ = nullptr;
    CustomButton* apply_ = nullptr;
};

struct ReturnExchangePageInputs {
    std::shared_ptr<ReturnExchangeRepository> repository;
    std::shared_ptr<CustomerSearchRepository> customers;  // none: the session's
    std::optional<QString> shopId;
    QString currency = QStringLiteral("UZS");
    QString companyId;
    QDateTime now;  // none: the clock
};

class ReturnExchangePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 768;

    explicit ReturnExchangePage(ReturnExchangePageInputs inputs, QWidget* parent = nullptr);
    ~ReturnExchangePage() override;

    // The page in a side sheet over `parent`'s window; the chosen lines, or none when closed.
    static QCoro::Task<std::optional<ReturnOrderArguments>> open(QWidget* parent, ReturnExchangePageInputs inputs);

    ReturnExchangeBloc* bloc() const { return bloc_.get(); }
    PageSearchBar* searchBar() const { return search_; }
    PickList* list() const { return list_; }
    EmptyCart* emptyNotice() const { return empty_; }
    PaginationWidget* pagination() const { return pages_; }
    PaginationSortWidget* pageSize() const { return size_; }
    ReturnFilterWidget* filterPanel() const { return filter_; }
    void toggleFilter();
    // Opens the order of the row in its sheet (awaited by the page itself).
    QCoro::Task<void> openRow(int row);
    // Opens the return order sheet; tests replace it.
    std::function<QCoro::Task<std::optional<ReturnOrderArguments>>(QWidget* parent, QString orderId)> openOrder;

Q_SIGNALS:
    void finished(std::optional<tovix::return_exchange::ReturnOrderArguments> answer);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const ReturnExchangeState& state);
    void onSearchEdited(const QString& text);

    ReturnExchangePageInputs in_;
    bloc::Owned<ReturnExchangeBloc> bloc_;
    Subscription sub_;
    std::optional<ReturnExchangeState> shown_;
    PageSearchBar* search_ = nullptr;
    ReturnFilterWidget* filter_ = nullptr;
    QWidget* filterHost_ = nullptr;
    OrderListParts orders_;
    PickList* list_ = nullptr;
    OrderRowsModel* model_ = nullptr;
    EmptyCart* empty_ = nullptr;
    QWidget* bar_ = nullptr;
    PaginationWidget* pages_ = nullptr;
    PaginationSortWidget* size_ = nullptr;
};

}  // namespace tovix::return_exchange
