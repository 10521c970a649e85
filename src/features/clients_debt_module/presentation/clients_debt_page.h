#pragma once

// The debts page on "/clientsDebt": the local store's debts and their repayments by day, with
// the period, status tabs, search, filter, paging, statistics and the bulk repayment.
// Keys: Ctrl+F search, Ctrl+L filter, Alt+1/Alt+2 debts/repayments, Ctrl+1..Ctrl+5 status,
// Enter details, Ctrl+P repay, Ctrl+B bulk repayment, PageUp/PageDown pages.

#include "features/clients_debt_module/presentation/client_debts_bloc.h"
#include "features/clients_debt_module/presentation/debt_sheets.h"

#include <QAbstractListModel>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QComboBox;
class QDateEdit;

namespace tovix::clients_debt {

// The page's rows: debt cards on the debts tab, day headers and repayments on the other.
class ClientDebtsModel : public QAbstractListModel {
public:
    enum Role { KindRole = Qt::UserRole + 1, DebtIdRole, StatusRole, SyncRole };
    struct Row {
        bool header = false;
        QString day;
        std::optional<ClientDebtEntity> debt;
        std::optional<ClientDebtTransactionEntity> repayment;
        OutboundEntityStatus sync = OutboundEntityStatus::notQueued;
    };

    void setCurrency(QString currency) { currency_ = std::move(currency); }
    void showDebts(const QList<ClientDebtEntity>& debts, const OutboundStatusSnapshot* outbound);
    void showRepayments(const QList<DebtPaymentsDay>& days);
    const Row* rowAt(int row) const { return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<Row> rows_;
    QString currency_ = QStringLiteral("UZS");
};

// The text of a status: its name key.
QString debtStatusName(ClientDebtStatus status);

class ClientsDebtPage : public QWidget {
    Q_OBJECT
public:
    explicit ClientsDebtPage(DebtScreenServices services, QWidget* parent = nullptr);
    ~ClientsDebtPage() override;

    ClientDebtsBloc* bloc() const { return bloc_; }
    int tab() const { return tab_; }
    QListView* list() const { return list_; }
    // The websocket answers the online debt edit waits for.
    void setAnswers(ConfirmationSource* answers) { services_.answers = answers; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    void load(ClientDebtsFilterEntity filter, int page, bool withStats, std::optional<int> limit = std::nullopt);
    void switchTab(int tab);
    void chooseStatus(int index);
    void applyFilter(bool reset);
    QCoro::Task<void> openRow(int row);
    QCoro::Task<void> repayRow(int row);
    QCoro::Task<void> bulkRepay();

    DebtScreenServices services_;
    ClientDebtsBloc* bloc_ = nullptr;
    ClientDebtsModel model_;
    int tab_ = 0;
    int statusTab_ = 0;
    QList<QPushButton*> tabs_;
    QList<QPushButton*> statusTabs_;
    QWidget* statusRow_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* filterButton_ = nullptr;
    QWidget* filterPanel_ = nullptr;
    QLineEdit* sumFrom_ = nullptr;
    QLineEdit* sumTo_ = nullptr;
    QLineEdit* repaymentDay_ = nullptr;
    QComboBox* shopBox_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QComboBox* limitBox_ = nullptr;
    QLabel* stats_ = nullptr;
    QPushButton* bulk_ = nullptr;
};

}  // namespace tovix::clients_debt
