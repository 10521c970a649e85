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

// The sales history's tile model; this page draws it with a tile of its own.
using all_sales::Statistics;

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

    QLabel* titleLabel() const { return title_; }
    QLabel* valueLabel() const { return value_; }
    QLabel* unitLabel() const { return unit_; }
    QLabel* badge() const { return badge_; }
    // Line i's label and value.
    QPair<QLabel*, QLabel*> line(int i) const;

private:
    void arrangeLines();

    Statistics shown_;
    bool filled_ = false;
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* unit_ = nullptr;
    QLabel* badge_ = nullptr;
    QGridLayout* lines_ = nullptr;
    QList<QPair<QLabel*, QLabel*>> lineLabels_;
};

}  // namespace tovix::clients_debt
