#pragma once

// The parts of the payment page the cashier touches: the payment-type tiles, the chosen types
// with their amount fields, the buttons row (Back, fiscal receipt, Pay), the small key cap that
// labels a hotkey, and the numeric keypad that types into the active amount.

#include "core/shared_ui/buttons/widget_button.h"
#include "features/payment/domain/payment_entities.h"
#include "features/payment/presentation/short_cut_container_widget.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <optional>

class QGridLayout;
class QLineEdit;

namespace tovix {
class CircularButton;
class CompactNumericKeypad;
class CustomButton;
class CustomTextField;
class ScreenKeyboardListenerBloc;
}  // namespace tovix

namespace tovix::payment {

// One payment type: icon, name (and the balance for the customer's balance), the F key and a
// plus, 48 high. A disabled tile is greyed and does not react.
class PaymentTypeTile : public WidgetButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    PaymentTypeTile(const PaymentTypeEntity& type, int index, bool showKey, bool disabled, const QString& tooltip,
                    const QString& currency = QStringLiteral("UZS"), QWidget* parent = nullptr);
    bool isDisabledTile() const { return disabled_; }
    QString keyLabel() const { return keyLabel_; }

Q_SIGNALS:
    void tapped();

protected:
    // Reached by Tab where no key chooses it: Enter chooses it as Space does.
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool disabled_;
    QString keyLabel_;
};

// The offered payment types as tiles, three to a row. A tile is inert when all is paid, when
// its type is already chosen, or when it is Tovix Pay and the service is not available (its
// tooltip says why). Key labels are the payment page's: other screens turn them off, and there
// Tab reaches the tiles instead.
class PaymentTypesWidget : public QWidget {
    Q_OBJECT
public:
    explicit PaymentTypesWidget(QWidget* parent = nullptr);
    // Rebuilds the tiles from these inputs. The same inputs again keep the tiles as they are, and
    // with them the one that has the keys.
    void setInputs(const QList<PaymentTypeEntity>& types, bool fullyPaid, bool showKeyLabels, const PaymentSelection& chosen,
                   TovixPayAvailability availability, const QString& currency = QStringLiteral("UZS"));
    const QList<PaymentTypeTile*>& tiles() const { return tiles_; }

Q_SIGNALS:
    void selected(const PaymentTypeEntity& type);

protected:
    // A tap between the tiles is theirs, not the screen's below.
    void mousePressEvent(QMouseEvent* e) override;

private:
    struct Inputs {
        QList<PaymentTypeEntity> types;
        bool fullyPaid = false;
        bool showKeyLabels = false;
        PaymentSelection chosen;
        TovixPayAvailability availability{};
        QString currency;
        bool operator==(const Inputs&) const = default;
    };
    QGridLayout* grid_ = nullptr;
    QList<PaymentTypeTile*> tiles_;
    std::optional<Inputs> shown_;
};

// One chosen payment type: the name with the edit pencil (the debt line) and the red close mark
// above the amount field. The amount is capped at the type's starting amount except cash in a
// sale, which may exceed it (the surplus is change).
class SelectedPaymentTypeTile : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 128;
    SelectedPaymentTypeTile(const PaymentTypeEntity& type, double amount, bool refund, bool last, bool withEditDebt,
                            ScreenKeyboardListenerBloc* keyboard, const QString& currency = QStringLiteral("UZS"), QWidget* parent = nullptr);
    ~SelectedPaymentTypeTile() override;
    // New inputs from the list: the field follows an amount above 0 that it does not show.
    void setAmount(double amount);
    // The frame is drawn highlighted while the keypad types into this field.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    QLineEdit* field() const;
    CustomTextField* textField() const { return field_; }
    QAbstractButton* removeButton() const { return remove_; }
    QAbstractButton* editDebtButton() const { return pencil_; }
    const QString& fieldId() const { return fieldId_; }

Q_SIGNALS:
    void changed(double amount);
    void removed(double amount);
    void editDebt();
    // The field took the keys as the newest chosen type: what was typed for it goes there now.
    void readyForKeys();

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double resolveAmount(const QString& text) const;
    void validateAndUpdate();
    void commit();
    void setMarked(bool marked);

    PaymentTypeEntity type_;
    bool refund_;
    double limit_;
    double committed_;
    QString currency_;
    QString fieldId_;
    CustomTextField* field_ = nullptr;
    QAbstractButton* remove_ = nullptr;
    QAbstractButton* pencil_ = nullptr;
    QPointer<ScreenKeyboardListenerBloc> keyboard_;
    bool replacing_ = false;
    bool highlighted_ = false;
};

// The chosen payment types, three to a row in the order chosen, each a SelectedPaymentTypeTile,
// then a dashed place for each offered type not chosen yet. Cards are kept by the type's id, so
// the card being typed in keeps its field, focus and caret while the amounts change. The payment
// page and the order editor show this one grid.
class SelectedPaymentTypesWidget : public QWidget {
    Q_OBJECT
public:
    // `withEditDebt`: the debt line carries the pencil that edits the debt.
    SelectedPaymentTypesWidget(ScreenKeyboardListenerBloc* keyboard, bool refund, bool withEditDebt, const QString& currency = QStringLiteral("UZS"),
                               QWidget* parent = nullptr);
    ~SelectedPaymentTypesWidget() override;
    void setInputs(const QList<PaymentTypeEntity>& offered, const PaymentSelection& chosen);
    QList<SelectedPaymentTypeTile*> tiles() const;
    const QList<QWidget*>& placeholders() const { return placeholders_; }
    // The card whose field the keypad types into is drawn highlighted.
    void showActiveField(bool keyboardVisible, const std::optional<QString>& activeFieldId);

Q_SIGNALS:
    void changed(const PaymentTypeEntity& type, double amount);
    void removed(const PaymentTypeEntity& type, double amount);
    void editDebt(const PaymentTypeEntity& type);
    // A new card's field took the keys as the newest chosen type.
    void readyForKeys(SelectedPaymentTypeTile* tile);
    void tileAdded(SelectedPaymentTypeTile* tile);

protected:
    // A tap between the cards is theirs, not the page's below (it would close the keypad).
    void mousePressEvent(QMouseEvent* e) override;

private:
    QPointer<ScreenKeyboardListenerBloc> keyboard_;
    bool refund_;
    bool withEditDebt_;
    QString currency_;
    QGridLayout* grid_ = nullptr;
    QList<std::pair<QString, SelectedPaymentTypeTile*>> tiles_;
    QList<QWidget*> placeholders_;
};

// The round check box of the fiscal receipt with its label; greyed and inert when locked.
class FiscalReceiptCheck : public QAbstractButton {
    Q_OBJECT
public:
    explicit FiscalReceiptCheck(QWidget* parent = nullptr);
    void setLocked(bool locked);
    bool isLocked() const { return locked_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool locked_ = false;
};

// Back with its B key, the fiscal-receipt check box when the cash box fiscalises, and Pay
// (196 by 56) with its L key.
class ButtonsSection : public QWidget {
    Q_OBJECT
public:
    explicit ButtonsSection(QWidget* parent = nullptr);
    // `toggleShown` false hides the check box.
    void apply(bool toggleShown, bool locked, bool loading, bool payEnabled, bool fiscalReceipt);
    QAbstractButton* backButton() const { return back_; }
    FiscalReceiptCheck* fiscalCheck() const { return check_; }
    CustomButton* payButton() const { return pay_; }

Q_SIGNALS:
    void backRequested();
    void payRequested();
    // The inverse of the shown choice.
    void fiscalToggled(bool wanted);

private:
    WidgetButton* back_ = nullptr;
    FiscalReceiptCheck* check_ = nullptr;
    CustomButton* pay_ = nullptr;
};

// The keypad column: digits, "." and delete for the active amount field. A tap on the panel,
// or the pointer entering it, gives the focus back to that field, so using the keypad never
// commits the field by a focus loss.
class PaymentScreenKeyboard : public QFrame {
    Q_OBJECT
public:
    explicit PaymentScreenKeyboard(ScreenKeyboardListenerBloc* keyboard, QWidget* parent = nullptr);
    CompactNumericKeypad* keypad() const { return keypad_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;

private:
    void refocus(bool onlyWithoutFocus);
    bool typeOverMarkedAmount(const QString& key);
    QPointer<ScreenKeyboardListenerBloc> keyboard_;
    CompactNumericKeypad* keypad_ = nullptr;
};

}  // namespace tovix::payment
