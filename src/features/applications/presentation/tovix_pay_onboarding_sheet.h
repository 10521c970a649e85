#pragma once

// The payment service's setup sheet: the step tabs, the shops step (a drop-down of the
// company's shops), the provider ids step (a table of one line a shop), the fiscal defaults
// step, the error line and the bottom button; a successful submission shows the success view
// and closes the sheet.

#include "core/async/subscription.h"
#include "features/applications/presentation/tovix_pay_onboarding_bloc.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace tovix {
class CustomButton;
class CustomTextField;
}  // namespace tovix

namespace tovix::applications {

// The drop-down's rows: "all shops", then every shop; checked while chosen.
class OnboardingShopsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setState(const TovixPayOnboardingState& state);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The selection a tap on the row asks for.
    QStringList selectionAfterTap(int row) const;

private:
    QList<ShopEntity> shops_;
    QStringList chosen_;
};

// One line a chosen shop: its name and the three provider ids, edited in place.
class OnboardingIdsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr TovixPayIntegrationField kColumns[] = {TovixPayIntegrationField::paymeId, TovixPayIntegrationField::paymeSecret,
                                                            TovixPayIntegrationField::clickUzumId};
    explicit OnboardingIdsModel(std::function<void(QString, TovixPayIntegrationField, QString)> changed, QObject* parent = nullptr);
    void setRows(const QList<TovixPayOnboardingRow>& rows);
    const QList<TovixPayOnboardingRow>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    static TovixPayIntegrationField fieldOf(int column) { return kColumns[column - 1]; }

private:
    QList<TovixPayOnboardingRow> rows_;
    std::function<void(QString, TovixPayIntegrationField, QString)> changed_;
};

// Id editors: every keystroke is sent at once; the secret is typed hidden.
class OnboardingIdDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TovixPayOnboardingSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 768;
    TovixPayOnboardingSheet(QString applicationId, QList<ShopEntity> shops, std::shared_ptr<payment::TovixPayOnboardingRepository> onboarding,
                            std::shared_ptr<ApplicationsRepository> applications, QWidget* parent = nullptr);
    ~TovixPayOnboardingSheet() override;

    TovixPayOnboardingBloc& bloc() { return *bloc_; }
    QStringList stepLabels() const;
    QString actionLabel() const;
    bool actionEnabled() const;
    QString errorText() const;
    QString shopsFaceText() const;
    QListView* shopsList() const { return shopsList_; }
    QTableView* idsTable() const { return idsTable_; }
    QPushButton* applyAllButton() const { return applyAll_; }
    CustomTextField* ikpuField() const { return ikpu_; }
    CustomTextField* packageField() const { return package_; }
    CustomButton* actionButton() const { return action_; }
    void toggleShopsList();
    void tapShopRow(int row);
    void applyCurrentToAll();
    void pressAction();

Q_SIGNALS:
    // The sheet is done: closed, or submitted and its success view put away.
    void closeRequested();
    // A successful submission is to be shown; the page answers with closeRequested afterwards.
    void submittedSuccessfully();

private:
    void build();
    void render(const TovixPayOnboardingState& state);
    QWidget* buildShopsStep();
    QWidget* buildIdsStep();
    QWidget* buildFiscalStep();
    void updateApplyAll();

    TovixPayOnboardingBloc* bloc_ = nullptr;
    Subscription sub_;
    std::optional<TovixPayOnboardingState> shown_;
    QWidget* tabs_ = nullptr;
    QList<QPushButton*> pills_;
    QStackedWidget* steps_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* error_ = nullptr;
    CustomButton* action_ = nullptr;
    QPushButton* shopsFace_ = nullptr;
    QListView* shopsList_ = nullptr;
    OnboardingShopsModel* shopsModel_ = nullptr;
    QTableView* idsTable_ = nullptr;
    OnboardingIdsModel* idsModel_ = nullptr;
    QPushButton* applyAll_ = nullptr;
    CustomTextField* ikpu_ = nullptr;
    CustomTextField* package_ = nullptr;
    QWidget* shopsStep_ = nullptr;
    QWidget* idsStep_ = nullptr;
    QWidget* fiscalStep_ = nullptr;
};

// Shown after a successful installation; only its button closes it.
class TovixPayInstallSuccessView : public QWidget {
    Q_OBJECT
public:
    explicit TovixPayInstallSuccessView(QWidget* parent = nullptr);
Q_SIGNALS:
    void closeRequested();
};

}  // namespace tovix::applications
