#pragma once

// The debts page on "/clientsDebt": the local store's debts and their repayments by day, with
// the period, status tabs, search, filter, paging, statistics and the bulk repayment.
// Keys: Ctrl+F search, Ctrl+L filter, Alt+1/Alt+2 debts/repayments, Ctrl+1..Ctrl+5 status,
// Enter details, Ctrl+P repay, Ctrl+B bulk repayment, PageUp/PageDown pages; on a repayment
// group's header Space or Enter folds or unfolds it, Left folds and Right unfolds.

#include "features/clients_debt_module/presentation/client_debts_bloc.h"
#include "features/clients_debt_module/presentation/debt_sheets.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/presentation/widgets/orders/order_item_widget.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QShortcut;
class QVBoxLayout;

namespace tovix {
class CustomButton;
class CustomerSearch;
class CustomSwitch;
class CustomTextField;
class DateSelectOverlay;
class EmptyCart;
class FilterButton;
class MakeShimmer;
class ModalRoute;
class MultiSelectableSearch;
class PageSearchBar;
class PageTabSelection;
class PaginationSortWidget;
class PaginationWidget;
class SearchOption;
class WidgetButton;
}  // namespace tovix

namespace tovix::clients_debt {

class ClientDebtStatTileWidget;

// The filter panel under the search bar: shops, payment types, the amount bounds, customer,
// seller and repayment day, edited as a working copy and handed back by apply or reset.
class ClientDebtFilter : public QFrame {
    Q_OBJECT
public:
    ClientDebtFilter(QList<PaymentTypeEntity> paymentTypes, QList<UserEntity> users, QList<ShopEntity> shops, ClientDebtsFilterEntity filter,
                     std::shared_ptr<CustomerSearchRepository> customers, std::function<void(ClientDebtsFilterEntity)> onApply,
                     QWidget* parent = nullptr);

    // The filter apply would hand back.
    ClientDebtsFilterEntity working() const;
    bool isChanged() const;
    bool canReset() const;
    // A customer option as the panel stores it: the id and "first last" without a trailing blank.
    static Option customerOption(const CustomerEntity& customer);

    MultiSelectableSearch* shopsField() const { return shops_; }
    MultiSelectableSearch* paymentsField() const { return payments_; }
    SearchOption* sellerField() const { return seller_; }
    CustomerSearch* customerField() const { return customerSearch_; }
    QWidget* customerTile() const { return customerTile_; }
    QLineEdit* fromField() const;
    QLineEdit* toField() const;
    DateSelectOverlay* dateField() const { return date_; }
    CustomButton* resetButton() const { return reset_; }
    CustomButton* applyButton() const { return apply_; }
    void chooseCustomer(std::optional<Option> customer);

private:
    void refresh();

    ClientDebtsFilterEntity given_;
    QList<Option> shopsChosen_;
    QList<Option> paymentsChosen_;
    std::optional<Option> sellerChosen_;
    std::optional<Option> customer_;
    std::optional<double> sumFrom_;
    std::optional<double> sumTo_;
    std::optional<QDate> day_;
    std::function<void(ClientDebtsFilterEntity)> onApply_;
    MultiSelectableSearch* shops_ = nullptr;
    MultiSelectableSearch* payments_ = nullptr;
    SearchOption* seller_ = nullptr;
    QWidget* customerBox_ = nullptr;
    CustomerSearch* customerSearch_ = nullptr;
    QWidget* customerTile_ = nullptr;
    std::shared_ptr<CustomerSearchRepository> customers_;
    CustomTextField* from_ = nullptr;
    CustomTextField* to_ = nullptr;
    DateSelectOverlay* date_ = nullptr;
    CustomButton* reset_ = nullptr;
    CustomButton* apply_ = nullptr;
};

// The title and the period button; the button opens the sales history's range picker.
class DebtsPeriodBar : public QWidget {
    Q_OBJECT
public:
    using PeriodFn = std::function<void(std::optional<QDateTime>, std::optional<QDateTime>)>;
    explicit DebtsPeriodBar(PeriodFn onPeriod, QWidget* parent = nullptr);

    void setPeriod(std::optional<QDateTime> start, std::optional<QDateTime> end);
    // The two lines of the button: the chosen preset ("DATE_TODAY" before any) and the period.
    QString presetText() const;
    QString periodText() const;
    WidgetButton* dateButton() const { return button_; }
    // Opens the picker over the window; the one open already when there is one.
    QWidget* openPicker();
    QWidget* picker() const { return picker_; }

private:
    void render();

    PeriodFn onPeriod_;
    std::optional<QDateTime> start_;
    std::optional<QDateTime> end_;
    std::optional<QString> preset_;
    WidgetButton* button_ = nullptr;
    QLabel* presetLine_ = nullptr;
    QLabel* periodLine_ = nullptr;
    QPointer<QWidget> picker_;
    QPointer<ModalRoute> route_;
};

// The page's rows: debt cards on the debts tab, day headers and repayments on the other, and
// the placeholder rows of a loading list of debts.
class ClientDebtsModel : public QAbstractListModel {
public:
    enum Role { KindRole = Qt::UserRole + 1,
                DebtIdRole,
                StatusRole,
                OrderIdRole,       // the debt's order, whose queued work its card's strip follows
                RecordedSyncRole,  // what the debt records of that order's sync; none on other rows
                ExpandedRole };
    // What KindRole gives.
    enum Kind { debtKind = 0,
                headerKind = 1,
                repaymentKind = 2,
                placeholderKind = 3 };
    struct Row {
        bool header = false;
        QString day;
        std::optional<ClientDebtEntity> debt;
        std::optional<ClientDebtTransactionEntity> repayment;
        bool placeholder = false;
    };
    static constexpr int kPlaceholderRows = 3;

    void setCurrency(QString currency) { currency_ = std::move(currency); }
    // Without the right a debt card offers no repayment.
    void setRepayOffered(bool offered) { repayOffered_ = offered; }
    void showDebts(const QList<ClientDebtEntity>& debts);
    // The rows a list of debts shows while it loads: empty order rows, no cards.
    void showPlaceholders();
    bool showsPlaceholders() const { return !rows_.isEmpty() && rows_.front().placeholder; }
    // One group a day, its header and its repayments. A group stays folded while it is shown;
    // a day not shown before starts unfolded.
    void showRepayments(const QList<DebtPaymentsDay>& days);
    const Row* rowAt(int row) const { return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr; }
    bool isExpanded(const QString& day) const { return !collapsed_.contains(day); }
    // Folds or unfolds the group whose header is at `row`; false when `row` is no header.
    bool toggleGroup(int row);
    void setGroupExpanded(int row, bool expanded);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    static QList<Row> repaymentRows(const DebtPaymentsDay& day);

    QList<Row> rows_;
    QList<DebtPaymentsDay> days_;
    QSet<QString> collapsed_;
    QString currency_ = QStringLiteral("UZS");
    bool repayOffered_ = true;
};

// One card a row: the status dot, amount and date, customer and shop, the action and, for a debt
// whose sale has work in the outbound queue, the strip with the queue's icon and words, following
// the queue while the page is shown. A loading list's placeholder rows are the kit's order rows
// with nothing in them; the repayments tab's day headers have their fold toggle.
class ClientDebtCardDelegate : public OrderItemWidget {
public:
    using OrderItemWidget::OrderItemWidget;
    // What the strip of the card at `index` shows now: notQueued where it has none.
    OutboundEntityStatus syncStatusAt(const QModelIndex& index) const;
    // The strip's words; empty where it has none.
    QString syncCaptionAt(const QModelIndex& index) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Only the toggle folds a group: the rest of its header takes no click.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ClientsDebtPage : public QWidget {
    Q_OBJECT
public:
    explicit ClientsDebtPage(DebtScreenServices services, QWidget* parent = nullptr);
    ~ClientsDebtPage() override;

    ClientDebtsBloc* bloc() const { return bloc_; }
    int tab() const { return tab_; }
    QListView* list() const { return list_; }
    ClientDebtCardDelegate* cards() const { return cards_; }
    DebtsPeriodBar* periodBar() const { return period_; }
    ClientDebtFilter* filterPanel() const { return filter_; }
    PageSearchBar* searchBar() const { return search_; }
    QLineEdit* searchField() const;
    FilterButton* filterButton() const;
    CustomSwitch* tabSwitch() const { return switch_; }
    PageTabSelection* statusTabs() const { return statusTabs_; }
    PaginationWidget* pager() const { return pager_; }
    PaginationSortWidget* pageSize() const { return pageSize_; }
    // The pager's row: shown while the current tab has content.
    QWidget* pagingRow() const { return paging_; }
    MakeShimmer* listShimmer() const { return shimmer_; }
    EmptyCart* emptyPlaceholder() const { return empty_; }
    CustomButton* bulkButton() const { return bulk_; }
    // The statistics tiles of the side column; the second is hidden on the repayments tab.
    const QList<ClientDebtStatTileWidget*>& statTiles() const { return tiles_; }
    // Shown instead of the page's content when the debts are withheld from this user.
    QWidget* withheldNotice() const { return withheld_; }
    // The websocket answers the online debt edit waits for.
    void setAnswers(ConfirmationSource* answers) { services_.answers = answers; }
    // The round toggle of a repayment group's header drawn in `row` (the header's rectangle).
    static QRect groupToggleRect(const QRect& row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // On a group's header in the list: Space or Enter folds or unfolds it, Left folds, Right unfolds.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void load(ClientDebtsFilterEntity filter, int page, bool withStats, std::optional<int> limit = std::nullopt);
    void switchTab(int tab);
    void chooseStatus(int index);
    void applyFilter(ClientDebtsFilterEntity filter);
    void setFilterOpen(bool open);
    QCoro::Task<void> openRow(int row);
    QCoro::Task<void> repayRow(int row);
    QCoro::Task<void> bulkRepay();
    void showWithheld();

    DebtScreenServices services_;
    QWidget* content_ = nullptr;
    QWidget* withheld_ = nullptr;
    ClientDebtsBloc* bloc_ = nullptr;
    ClientDebtsModel model_;
    int tab_ = 0;
    int statusTab_ = 0;
    QShortcut* closeFilter_ = nullptr;
    CustomSwitch* switch_ = nullptr;
    PageTabSelection* statusTabs_ = nullptr;
    PageSearchBar* search_ = nullptr;
    bool filterOpen_ = false;
    QVBoxLayout* filterSlot_ = nullptr;
    QPointer<ClientDebtFilter> filter_;
    DebtsPeriodBar* period_ = nullptr;
    QListView* list_ = nullptr;
    ClientDebtCardDelegate* cards_ = nullptr;
    MakeShimmer* shimmer_ = nullptr;
    // The card marked before the list began to load, marked again once it shows.
    QString keptDebtId_;
    EmptyCart* empty_ = nullptr;
    QWidget* paging_ = nullptr;
    PaginationWidget* pager_ = nullptr;
    PaginationSortWidget* pageSize_ = nullptr;
    QList<ClientDebtStatTileWidget*> tiles_;
    CustomButton* bulk_ = nullptr;
    QPoint clickedAt_;
    bool detailsOpen_ = false;
};

}  // namespace tovix::clients_debt
