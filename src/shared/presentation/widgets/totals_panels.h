#pragma once

// The money panels shown beside the receipt: the payment page's totals line and the payments
// block of an order's details.

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace tovix {

struct OrderEntity;

// "Total" at the left; at the right what is still to pay or the change due. The right-hand
// colours carry the state: muted label and black figure while money is owed (or on a refund
// not yet settled), green when settled exactly, red when change is due.
class PricesSection : public QWidget {
public:
    enum class Tone { owed,
                      settled,
                      change };

    PricesSection(bool refund, double paidAmount, double total, const QString& currency, QWidget* parent = nullptr);

    QString totalText() const;
    QString rightLabelText() const;
    QString rightAmountText() const;
    Tone tone() const { return tone_; }

private:
    QLabel* totalLabel_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* rightLabel_ = nullptr;
    QLabel* rightAmount_ = nullptr;
    Tone tone_ = Tone::owed;
};

// "Payment" with one tile per payment, then balance, credit and change tiles as they apply.
class PaymentsSection : public QWidget {
public:
    PaymentsSection(const OrderEntity& order, const QString& currency, QWidget* parent = nullptr);

    struct Tile {
        QString title;
        QString value;
        bool red = false;
        bool tovixPay = false;
    };
    const QList<Tile>& tiles() const { return tiles_; }

    static QList<Tile> tilesOf(const OrderEntity& order, const QString& currency);

private:
    QList<Tile> tiles_;
};

}  // namespace tovix
