#pragma once

#include "core/bloc/owned.h"

// The drafts and parked orders in a side sheet, and one of them in a second sheet over it,
// from which the cashier takes the order over into the sale or deletes it.
// List keys: Ctrl+Tab flips the tabs, the arrows pick a row, Enter opens it, PageUp/PageDown
// turn the page, Escape closes. Order keys: Enter (or Ctrl+Enter) takes it over, Delete deletes
// it, Escape goes back.

#include "features/draft_postpone/domain/entities/draft_postpone_arguments.h"
#include "features/draft_postpone/presentation/blocs/draft_postpone_bloc.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"
#include "shared/domain/entities/permission_entity.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace tovix {
class CustomButton;
class EmptyCart;
class CustomSwitch;
class CustomerSearch;
class CustomerSearchRepository;
class DateSelectOverlay;
class FilterButton;
class MultiSelectableSearch;
class PaginationSortWidget;
class PaginationWidget;
}  // namespace tovix

namespace tovix::draft_postpone {

using Permissions = QHash<QString, PermissionEntity>;

// What the list sheet answers: an order taken over, a deletion (of `deletedOrderId`), or nothing.
struct DraftPostponeResult {
    std::optional<DraftPostponeArguments> takeOver;
    bool deleted = false;
    QString deletedOrderId;
};

struct DraftPostponePageInputs {
    std::shared_ptr<DraftPostponeRepository> repository;
    std::shared_ptr<CustomerSearchRepository> customers;  // none: the session's
    QString shopId;
    Permissions permissions;
    QString currency = QStringLiteral("UZS");
    // The orders open on the sale screen (its sale, the quick sale's cheques): never deleted here.
    QSet<QString> openOrderIds;
};

class SingleDraftPostponePage : public QWidget {
    Q_OBJECT
public:
    SingleDraftPostponePage(DraftPostponeBloc& bloc, QString orderId, bool isPostpone, Permissions permissions, QString currency,
                            QWidget* parent = nullptr);
    ~SingleDraftPostponePage() override;

    CustomButton* deleteButton() const { return delete_; }
    CustomButton* completeButton() const { return complete_; }
    QLabel* openNotice() const { return openNotice_; }
    // The order is the sale open on the sale screen: it is not deleted from under it.
    void setOpenOnScreen(bool open);
    QLabel* titleLabel() const { return title_; }
    // The order's facts, a row each.
    QWidget* details() const { return details_; }
    return_exchange::PickList* lines() const { return lines_; }
    // Whether taking over is offered now (never while the customer is being read).
    bool canComplete() const;
    void complete();
    QCoro::Task<void> confirmDelete();

Q_SIGNALS:
    void takenOver(tovix::draft_postpone::DraftPostponeArguments arguments);
    void deleted();
    void back();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const DraftPostponeState& s);
    void onState(const DraftPostponeState& s);

    QPointer<DraftPostponeBloc> bloc_;
    QString orderId_;
    bool isPostpone_;
    Permissions permissions_;
    QString currency_;
    Subscription sub_;
    QWidget* loader_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* cashier_ = nullptr;
    return_exchange::PickList* lines_ = nullptr;
    return_exchange::LineRowsModel* model_ = nullptr;
    QWidget* details_ = nullptr;
    QLabel* openNotice_ = nullptr;
    bool openOnScreen_ = false;
    CustomButton* delete_ = nullptr;
    CustomButton* complete_ = nullptr;
};

class DraftPostponePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 768;

    explicit DraftPostponePage(DraftPostponePageInputs inputs, QWidget* parent = nullptr);
    ~DraftPostponePage() override;

    static QCoro::Task<DraftPostponeResult> open(QWidget* parent, DraftPostponePageInputs inputs);

    DraftPostponeBloc* bloc() const { return bloc_.get(); }
    int tab() const { return tab_; }
    void setTab(int tab);
    return_exchange::PickList* list() const { return list_; }
    EmptyCart* emptyNotice() const { return empty_; }
    PaginationWidget* pagination() const { return pages_; }
    void toggleFilter();
    QWidget* filterPanel() const { return filterPanel_; }
    CustomButton* applyButton() const { return apply_; }
    MultiSelectableSearch* statusField() const { return statuses_; }
    QCoro::Task<void> openRow(int row);
    // Opens the single-order page; tests answer it themselves.
    std::function<QCoro::Task<DraftPostponeResult>(QWidget* parent, QString orderId, bool isPostpone)> openOrder;

Q_SIGNALS:
    void finished(tovix::draft_postpone::DraftPostponeResult result);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const DraftPostponeState& s);
    void requestPage(int page);
    void requestBoth(int limit);
    void apply();

    DraftPostponePageInputs in_;
    bloc::Owned<DraftPostponeBloc> bloc_;
    Subscription sub_;
    int tab_ = 0;
    CustomSwitch* switch_ = nullptr;
    FilterButton* filterButton_ = nullptr;
    QWidget* filterPanel_ = nullptr;
    DateSelectOverlay* dates_ = nullptr;
    CustomerSearch* customer_ = nullptr;
    MultiSelectableSearch* statuses_ = nullptr;
    CustomButton* reset_ = nullptr;
    CustomButton* apply_ = nullptr;
    std::optional<CustomerEntity> editedCustomer_;
    std::optional<QDateTime> editedStart_, editedEnd_;
    return_exchange::OrderListParts orders_;
    return_exchange::PickList* list_ = nullptr;
    return_exchange::OrderRowsModel* model_ = nullptr;
    EmptyCart* empty_ = nullptr;
    QWidget* bar_ = nullptr;
    PaginationWidget* pages_ = nullptr;
    PaginationSortWidget* size_ = nullptr;
};

}  // namespace tovix::draft_postpone
