#pragma once

// The sellers of a sale: adding one (SelectSellerDialog), moving the lines of a seller being
// removed to another (ChangeSellerDialog), and the chip of one seller in the cart's seller bar
// (SellerTile). The dialogs only answer; the cart turns the answers into controller events.

#include "shared/domain/entities/option.h"
#include "shared/domain/entities/user_entity.h"

#include <QColor>
#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QScrollArea;
class QVBoxLayout;

namespace tovix {
class CustomButton;
class SearchOption;
}  // namespace tovix

namespace tovix::new_sale {

// The four seller colours; a seller's colour index picks one.
QColor sellerColor(qint64 colorIndex);
// "first last", an absent name counting as empty.
QString sellerFullName(const UserEntity& user);

struct SelectedSeller {
    UserEntity seller;
    qint64 colorIndex = 0;  // the position in the full candidate list, modulo 4
    bool operator==(const SelectedSeller&) const = default;
};

class SelectSellerDialog : public QDialog {
    Q_OBJECT
public:
    SelectSellerDialog(QList<UserEntity> users, QList<UserEntity> sellers, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<SelectedSeller>> open(QWidget* parent, QList<UserEntity> users, QList<UserEntity> sellers);

    std::optional<SelectedSeller> result() const { return result_; }
    QLineEdit* searchField() const { return search_; }
    QWidget* closeButton() const { return close_; }
    // The rows on show (matching the search and not already sellers), in list order.
    QList<QWidget*> visibleRows() const;
    // Users matching the search, each with its position in the full list.
    QList<std::pair<UserEntity, int>> matches() const { return matches_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void filter(const QString& text);
    void rebuild();
    void fitToWindow();
    int shown_ = 0;
    QList<UserEntity> users_;
    QList<UserEntity> sellers_;
    QList<std::pair<UserEntity, int>> matches_;
    std::optional<SelectedSeller> result_;
    QLineEdit* search_ = nullptr;
    QWidget* close_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

class ChangeSellerDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangeSellerDialog(QList<UserEntity> users, QWidget* parent = nullptr);
    // The chosen user's id after "NEW_SALE_MOVE"; none when closed or nothing was chosen.
    static QCoro::Task<std::optional<QString>> open(QWidget* parent, QList<UserEntity> users);

    std::optional<QString> chosenId() const { return chosen_; }
    // What picking an option in the field does.
    void choose(const Option& option) { chosen_ = option.key.value_or(QString()); }
    SearchOption* sellerField() const { return field_; }
    CustomButton* moveButton() const { return move_; }
    QWidget* closeButton() const { return close_; }

private:
    std::optional<QString> chosen_;
    SearchOption* field_ = nullptr;
    CustomButton* move_ = nullptr;
    QWidget* close_ = nullptr;
};

// One seller's chip: a dot, the label and a delete icon.
class SellerTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    static constexpr int kRadius = 24;
    SellerTile(Option option, std::function<void()> onTap, std::function<void()> onDelete, bool isSelected, QColor color,
               QWidget* parent = nullptr);
    QWidget* deleteButton() const { return delete_; }
    bool isSelected() const { return selected_; }
    QString label() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Option option_;
    std::function<void()> onTap_;
    std::function<void()> onDelete_;
    bool selected_ = false;
    QColor color_;
    QWidget* delete_ = nullptr;
};

}  // namespace tovix::new_sale
