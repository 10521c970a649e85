#pragma once

// The card of one order in the order lists, and the row of one order line.

#include "core/shared_ui/status/outbound_status.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/entities/order_item_entity.h"

#include <QFrame>
#include <QPointer>

class QCheckBox;
class QLabel;

namespace tovix {

class CustomToolTip;

class OrderItemWidget : public QFrame {
    Q_OBJECT
public:
    struct Options {
        bool showParkedStatus = false;
        QString title;         // shown before " #" and the order number
        QString customerName;  // a chip when not empty
        QString date;          // the stored date-time text
    };

    OrderItemWidget(OrderEntity order, Options options, QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    OutboundEntityStatus shownStatus() const;
    // The parts as shown now (tests and the gallery read them).
    QLabel* quantityLabel() const;
    QLabel* amountLabel() const;
    QWidget* statusStrip() const;
    QWidget* arrowBadge() const;

Q_SIGNALS:
    void tapped();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QWidget* buildCard(OutboundEntityStatus status);
    OrderEntity order_;
    Options options_;
    bool hovered_ = false;
    OutboundStatusBuilder* builder_ = nullptr;
};

class ProductItem : public QFrame {
    Q_OBJECT
public:
    struct Options {
        bool returned = false;
        bool selected = false;
        bool hasCheckbox = false;  // when set, the row reports checkbox changes through selectChanged
        bool selectable = true;    // a checkbox that is not selectable is shown disabled
        QString orderType;
        double quantity = 0;  // negative for returned lines
    };

    ProductItem(OrderItemEntity item, Options options, QWidget* parent = nullptr);

    QStringList listedCodes() const { return codes_; }
    int discountPercent() const { return percent_; }
    QLabel* amountLabel() const { return amount_; }
    QLabel* fullPriceLabel() const { return fullPrice_; }
    QLabel* quantityLabel() const { return quantity_; }
    QCheckBox* checkBox() const { return check_; }
    // The QR icon with its tooltip; none when no code is listed.
    CustomToolTip* markingCodesIcon() const { return qr_; }

Q_SIGNALS:
    void tapped();
    void selectChanged(bool selected);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    void openMarkingCodes();
    OrderItemEntity item_;
    Options options_;
    QStringList codes_;
    int percent_ = 0;
    QLabel* quantity_ = nullptr;
    QLabel* amount_ = nullptr;
    QLabel* fullPrice_ = nullptr;
    QCheckBox* check_ = nullptr;
    CustomToolTip* qr_ = nullptr;
};

}  // namespace tovix
