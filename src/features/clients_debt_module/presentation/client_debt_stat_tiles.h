#pragma once

// The debts page's statistics as tiles: on the debts tab the debt amounts and the debtors, on the
// repayments tab the repaid sum by payment type. A tile shows its title, the value in large blue
// type with its unit in smaller grey type, a round badge with its icon, a dashed rule and its
// lines, each a label at the left and a value at the right.

#include "features/all_sales/presentation/stats_widget.h"
#include "features/clients_debt_module/domain/client_debt_entities.h"

#include <QFrame>
#include <QList>
#include <QString>

class QGridLayout;
class QLabel;

namespace tovix::clients_debt {

// The sales history's tile model and head; this page draws it with a tile of its own.
using all_sales::Statistics;
using all_sales::StatisticsHead;

// The debts tab's two tiles (amounts, then debtors) and the repayments tab's one. Amounts in the
// default currency head a tile; its lines are in the retail currency.
QList<Statistics> debtStatistics(const ClientDebtStatsEntity& stats, const QString& defaultCurrency, const QString& retailCurrency);
Statistics repaymentStatistics(const ClientDebtStatsEntity& stats, const QString& defaultCurrency, const QString& retailCurrency);

class ClientDebtStatTileWidget : public QFrame {
public:
    static constexpr int kWidth = 320;

    explicit ClientDebtStatTileWidget(QWidget* parent = nullptr);
    // Rebuilds only what differs from the record shown.
    void setStatistics(const Statistics& statistics);
    const Statistics& statistics() const { return shown_; }

    QLabel* titleLabel() const { return head_.title; }
    QLabel* valueLabel() const { return head_.value; }
    QLabel* unitLabel() const { return head_.unit; }
    QLabel* badge() const { return head_.badge; }
    // Line i's label and value.
    QPair<QLabel*, QLabel*> line(int i) const;

private:
    void arrangeLines();

    Statistics shown_;
    bool filled_ = false;
    StatisticsHead head_;
    QGridLayout* lines_ = nullptr;
    QList<QPair<QLabel*, QLabel*>> lineLabels_;
};

}  // namespace tovix::clients_debt
