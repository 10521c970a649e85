/*
 * Feeds the return controllers and pages from memory, with orders built of plain lines and a store
 * that records what it is asked. A search is recorded first and then stays suspended on its own
 * completer until the test answers it, unless a ready answer was set beforehand. The order, its
 * cashbox and the company are answered without a wait. The fields that steer the store are read
 * during the call, so they have to be set before the event that uses them.
 */
#pragma once

// A return store whose searches finish when the test says so, and small order builders.

#include "core/async/completer.h"
#include "features/return_exchange/domain/repositories/return_exchange_repository.h"

#include <stdexcept>

namespace tovix::return_exchange::test {

// The total is for the whole quantity sold, not for what is left: 3 sold with 1 returned at 300
// leaves 2 pieces worth 200.
inline OrderItemEntity entityLine(const QString& id, const QString& productId, double sold, double returned, double total) {
    OrderItemEntity l;
    l.id = id;
    l.productId = productId;
    ProductEntity p;
    p.id = productId;
    p.name = QStringLiteral("Product ") + productId;
    l.product = p;
    l.measurementValue = sold;
    l.returnedMeasurementValue = returned;
    l.totalPrice = total;
    return l;
}

// The payment of 100 is not derived from the lines. The payment type's id alone tells the two
// kinds of order apart.
inline OrderEntity entityOrder(QList<OrderItemEntity> lines, bool paidByQr = false) {
    OrderEntity o;
    o.id = QStringLiteral("o1");
    o.orderNumber = QStringLiteral("N-1");
    o.orderType = QStringLiteral("SALE");
    OrderDetailEntity d;
    d.orderItems = std::move(lines);
    OrderPaymentEntity pay;
    pay.paidAmount = 100;
    CompanyPaymentTypeEntity type;
    type.paymentTypeId = paidByQr ? QStringLiteral("a2ed9cff-9576-432f-849b-7bbcc2fed645") : QStringLiteral("cash");
    pay.companyPaymentType = type;
    d.orderPayments = QList<OrderPaymentEntity>{pay};
    o.orderDetail = d;
    return o;
}

class ScriptedReturnRepository : public ReturnExchangeRepository {
public:
    struct Search {
        ReturnSearchQuery query;
        std::shared_ptr<async::Completer<OrdersResponseEntity>> answer = std::make_shared<async::Completer<OrdersResponseEntity>>();
    };

    QCoro::Task<OrdersResponseEntity> getOrders(ReturnSearchQuery query) override {
        searches.push_back(Search{query});
        if (answerAtOnce) co_return OrdersResponseEntity(*answerAtOnce);
        // The completer is held by a copy in the coroutine. More searches may be appended while
        // this one waits, and a reference into the list could dangle once the list grows.
        auto answer = searches.back().answer;
        co_return co_await answer->wait();
    }
    QCoro::Task<QString> getOrderPrefix() override { co_return QStringLiteral("TX-"); }
    QCoro::Task<OrderEntity> getOrder(QString) override {
        if (failOrder) throw std::runtime_error("disk gone");
        co_return OrderEntity(order);
    }
    QCoro::Task<std::optional<CashboxEntity>> getCashBox(QString id) override {
        CashboxEntity c;
        c.id = id;
        c.name = QStringLiteral("Till 1");
        co_return c;
    }
    QCoro::Task<CompanyEntity> getCompany(QString) override { co_return CompanyEntity{std::nullopt, QStringLiteral("Demo"), true}; }

    QList<Search> searches;
    std::optional<OrdersResponseEntity> answerAtOnce;
    OrderEntity order;
    bool failOrder = false;
};

}  // namespace tovix::return_exchange::test
