#pragma once

// One page of customers as a read-only grid in the user's choice and order of columns: search
// words highlighted, group badges, the sync state of customers registered here, and the delete
// button only for those whose upload failed.

#include "core/async/subscription.h"
#include "core/shared_ui/status/outbound_status.h"
#include "features/customers_list/domain/customers_list_entities.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;
class QPainter;

namespace tovix {
class PaintedSpinners;
}

namespace tovix::customers_list {

// Character runs of a text, marked where a search word occurs (matches do not overlap).
struct HighlightRun {
    QString text;
    bool marked = false;
    bool operator==(const HighlightRun&) const = default;
};
QList<HighlightRun> highlightRuns(const QString& text, const QList<QString>& words);

// The pale and strong colour of the i-th badge.
std::pair<QColor, QColor> customerBadgeColors(int index);
// One badge: the name on one line with an ellipsis, 12-point semibold, corners of radius 8.
QFont customerBadgeFont();
void paintCustomerBadge(QPainter* p, const QRect& r, const QString& text, const QColor& fill, const QColor& ink);
// How many badges of `widths` fit in `available` beside a "+N" counter; all when they fit alone.
int customerBadgesShown(const QList<int>& widths, int counterWidth, int available);

// The status a customer's row shows: nothing for customers not registered here.
OutboundEntityStatus customerRowStatus(const CustomerListItemEntity& c, const std::optional<EntityStatusSnapshot>& snapshot);

class CustomersTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { CustomerRole = Qt::UserRole + 1,
                ColumnRole,
                StatusRole,
                DeletableRole };

    explicit CustomersTableModel(QObject* parent = nullptr);

    void setContent(QList<CustomerListItemEntity> customers, QList<CustomersListColumn> columns, QList<QString> words, QString currency);
    void setSnapshot(std::optional<EntityStatusSnapshot> snapshot);
    void setCanDelete(bool canDelete) { canDelete_ = canDelete; }

    const QList<CustomersListColumn>& columns() const { return columns_; }
    const QList<QString>& words() const { return words_; }
    const CustomerListItemEntity& customerAt(int row) const { return customers_.at(row); }
    bool isDeletable(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<CustomerListItemEntity> customers_;
    QList<CustomersListColumn> columns_;
    QList<QString> words_;
    QString currency_;
    std::optional<EntityStatusSnapshot> snapshot_;
    bool canDelete_ = false;
};

class CustomersTableDelegate : public QStyledItemDelegate {
public:
    explicit CustomersTableDelegate(QAbstractItemView* view);
    void setCanOpen(bool canOpen) { canOpen_ = canOpen; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Also the details sheet's wrapped badges.
    static void paintBadges(QPainter* p, const QRect& rect, const QList<CustomerGroupEntity>& groups);

private:
    bool canOpen_ = false;
    // Turns the sync spinners of customers still being sent.
    PaintedSpinners* spinners_ = nullptr;
};

class CustomersTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kHeaderHeight = 56;

    explicit CustomersTable(QWidget* parent = nullptr);

    // `onOpen` and `onDelete` are present only with the rights.
    void setContent(QList<CustomerListItemEntity> customers, QList<CustomersListColumnSettingEntity> columns, QList<QString> words,
                    bool canOpen, bool canDelete, QString currency);

    QTableView* view() const { return view_; }
    CustomersTableModel* model() const { return model_; }
    QToolButton* settingsButton() const { return settings_; }
    const QList<CustomersListColumnSettingEntity>& settings() const { return settingsList_; }
    static int columnWidth(CustomersListColumn column);
    // A column moved from one visible place to another, as the settings list.
    static QList<CustomersListColumnSettingEntity> movedColumn(const QList<CustomersListColumnSettingEntity>& settings, CustomersListColumn column,
                                                               int toVisibleIndex);
    void openColumnSettings();

Q_SIGNALS:
    void columnsChanged(const QList<tovix::customers_list::CustomersListColumnSettingEntity>& columns);
    void openRequested(const tovix::customers_list::CustomerListItemEntity& customer);
    void deleteRequested(const tovix::customers_list::CustomerListItemEntity& customer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void activate(const QModelIndex& index);
    void onSectionMoved(int logical, int oldVisual, int newVisual);

    QTableView* view_ = nullptr;
    CustomersTableModel* model_ = nullptr;
    CustomersTableDelegate* delegate_ = nullptr;
    QToolButton* settings_ = nullptr;
    QList<CustomersListColumnSettingEntity> settingsList_;
    bool canOpen_ = false;
    bool canDelete_ = false;
    Subscription statuses_;
};

}  // namespace tovix::customers_list
