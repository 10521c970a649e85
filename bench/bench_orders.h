#pragma once

// A paid sale of five lines and one payment, the shape the order benchmarks store by the hundred
// thousand: every twentieth is a return, the days cycle over `days`, the shops over three and the
// payment types over four.

#include "core/database_sqlite/models/order_snapshot.h"

#include <QDate>

namespace tovix::bench {

inline OrderSnapshot sampleSaleAt(int i, int days) {
    OrderSnapshot o;
    o.id = QStringLiteral("o-%1").arg(i, 6, 10, QLatin1Char('0'));
    o.companyId = QStringLiteral("co");
    o.orderType = i % 20 == 0 ? QStringLiteral("RETURN") : QStringLiteral("SALE");
    o.orderNumber = QStringLiteral("TX-%1").arg(i);
    o.displaySoldAt = QDate(2024, 1, 1).addDays(i % days).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 12:00:00");
    o.isPaid = true;
    OrderDetailRecord d;
    d.shopId = QStringLiteral("shop-%1").arg(i % 3);
    d.totalPrice = 500;
    d.totalProductsMeasurementValue = 5;
    QList<OrderItemRecord> items;
    for (int l = 0; l < 5; ++l) {
        OrderItemRecord item;
        item.id = o.id.value() + QStringLiteral("-%1").arg(l);
        item.productId = QStringLiteral("p-%1").arg(l);
        item.measurementValue = 1;
        item.price = 100;
        items.push_back(item);
    }
    d.orderItems = items;
    OrderPaymentRecord pay;
    pay.id = o.id.value() + QStringLiteral("-pay");
    pay.companyPaymentTypeId = QStringLiteral("pt-%1").arg(i % 4);
    pay.paidAmount = 500;
    d.orderPayments = QList<OrderPaymentRecord>{pay};
    o.orderDetail = d;
    return o;
}

}  // namespace tovix::bench
