/*
 * Turns a payment request into a stored paid order in the local SQLite database, and serves the
 * debt, customer and fiscal reads and writes around that payment. makePayment gathers times,
 * company and rounding into a context and runs writePaidOrder in one transaction, so the order,
 * its debt, stock, holds and the parent order's returns change together or not at all. A fiscal
 * call is noted with recordFiscalCall, comes back as a request through recordedFiscalCalls, and
 * its note is settled by writePaidOrder or dropped by forgetFiscalCall. keepFiscalData puts a
 * fiscal answer on the order before it is paid, and keptFiscalData tells whether the order still
 * needs one. Database bodies capture their values by copy, because they run while the calling
 * coroutine is suspended.
 */
#include "features/payment/data/make_payment_db_client.h"

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/fiscal_refund_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_stock_adjuster.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_stock_holds.h"
#include "core/database_sqlite/daos/shop_stock.h"
#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/sale/data/datasources/sale_db_client.h"
#include "features/sale/domain/rules/sale_order_rules.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <QUuid>

namespace tovix::payment {

namespace {

QString uuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Rethrows the exception to recover its type. The specific handlers stand before std::exception
// because the first match wins. The pointer must not be null; the callers here pass
// std::current_exception() from inside a catch block, where it holds the exception being handled.
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const net::DbException& e) {
        return e.toString();
    } catch (const net::ServerException& e) {
        return e.message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// Builds the exception without throwing it, so callers write the throw themselves. writePaidOrder
// uses it for a deleted order too, so the text does not tell deleted from absent.
std::runtime_error missingOrder(const QString& orderId) {
    return std::runtime_error(("order " + orderId + " could not be read").toStdString());
}

// The fiscal record of an order or the fiscal service's answer.
template <class Info>
bool hasFiscalData(const std::optional<Info>& info) {
    // One non-empty field out of sign, QR address and terminal is enough. A record that holds just
    // a receipt number or a date counts as having no fiscal data, as does an unset or empty one.
    // The template lets the stored record and the service's answer share this test.
    if (!info) return false;
    auto set = [](const OptText& t) { return t && !t->isEmpty(); };
    return set(info->fiscalSign) || set(info->qrCodeUrl) || set(info->terminalId);
}

// A sold kit takes its components' quantities out of the shop's stock, each component once.
void writeOffSetProducts(sql::Session& s, OrderStockAdjuster& catalogue, const OrderItemRecord& line, const QString& kitId, const QString& shopId,
                         const QString& orderId, qint64 nowMs) {
    // What counts is the quantity that stays sold. With 3 kits sold, 1 returned and 2 pieces of a
    // component in a kit, net is 2 and q is 4, so the component's stock moves by -4. With more
    // returned than sold, net is negative and the same arithmetic puts components back.
    const double net = line.measurementValue.value_or(0) - line.returnedMeasurementValue.value_or(0);
    if (net == 0) return;
    QSet<QString> handled;
    for (const auto& row : catalogue.kitComponents(s, kitId)) {
        // The first row of a component decides its quantity; further rows with the same product id
        // are skipped, not added up.
        if (!row.productId || row.productId->isEmpty() || handled.contains(*row.productId)) continue;
        handled.insert(*row.productId);
        const auto component = catalogue.product(s, *row.productId);
        // A component of any other type moves no stock, so a kit inside a kit is not broken down
        // further.
        if (!component || component->productTypeId != QString::fromLatin1(kProductTypeProduct)) continue;
        const double q = row.measurementValue.value_or(0) * net;
        if (q == 0) continue;
        shop_stock::move(s, *row.productId, shopId, {-q, 0});
        stock_holds::hold(s, orderId, *row.productId, shopId, -q, nowMs);
    }
}

// The local write of an order as the record of its fiscal receipt keeps it.
struct StoredPayment {
    PaymentTypeEntity type;
    double amount = 0;
};
TOVIX_VALUE(StoredPayment, type, amount)

struct StoredFiscalCall {
    // The order id and the sending time are absent because they live in the row's own columns,
    // from which callOf takes them. The fiscal answer is absent too: the record is made for a
    // call, not for its result.
    std::optional<QString> chequeId;
    std::optional<QString> comment;
    QString customerId;
    bool isReturn = false;
    std::optional<CreatedDebtEntity> createdDebt;
    QString orderType;
    QList<StoredPayment> payments;
    bool withoutCashback = false;
};
TOVIX_VALUE(StoredFiscalCall, chequeId, comment, customerId, isReturn, createdDebt, orderType, payments, withoutCashback)

QString callText(const MakePaymentRequest& r) {
    // Filled by position, so these values must follow the field order of StoredFiscalCall. Several
    // neighbours share a type, and swapping chequeId and comment would still compile. Payments
    // start empty and are copied on the next line, since the request holds them as type and amount
    // pairs.
    StoredFiscalCall stored{r.chequeId, r.comment, r.customerId, r.isReturn, r.createdDebt, r.orderType, {}, r.withoutCashback};
    for (const auto& [type, amount] : r.payments) stored.payments.push_back(StoredPayment{type, amount});
    return QString::fromStdString(toJson(stored).dump());
}

// The reverse of callText. Text that does not parse throws, and recordedFiscalCalls catches that
// row by row. The rebuilt request gets no eposInfo from the record.
MakePaymentRequest callOf(const FiscalRefundTableData& row) {
    const StoredFiscalCall stored = fromJson<StoredFiscalCall>(Json::parse(row.requestJson.toStdString()));
    MakePaymentRequest r;
    r.chequeId = stored.chequeId;
    r.comment = stored.comment;
    r.customerId = stored.customerId;
    r.isReturn = stored.isReturn;
    r.createdDebt = stored.createdDebt;
    r.orderId = row.orderId;
    r.orderType = stored.orderType;
    for (const auto& p : stored.payments) r.payments.put(p.type, p.amount);
    r.withoutCashback = stored.withoutCashback;
    // The sale is dated to the moment the fiscal call was sent. makePayment uses this time instead
    // of the clock, so an order finished later does not get the later time as its time of sale.
    r.paidAtMs = row.sentAtMs;
    return r;
}

}  // namespace

MakePaymentDbClient::MakePaymentDbClient(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> settings,
                                         std::shared_ptr<PaymentIntentGateway> intents, std::shared_ptr<sale::SaleClock> clock)
    : db_(std::move(db)), settings_(std::move(settings)), intents_(std::move(intents)), clock_(std::move(clock)) {}

// Returns true when this call made the order paid and false when it was paid already; throws when
// the order is missing or deleted. It must run inside a transaction, as it writes in several steps
// and a failure halfway would otherwise leave stock moved for an unpaid order.
bool MakePaymentDbClient::writePaidOrder(sql::Session& s, const MakePaymentRequest& request, const PaidOrderContext& context,
                                         PaymentIntentGateway& intents) {
    // 1. The order as stored; a second payment of a paid order changes nothing.
    auto stored = OrderDao::get(s, request.orderId);
    if (!stored) throw missingOrder(request.orderId);
    // The receipt's record goes with the write that makes the order paid, unless that write has
    // no fiscal answer: then it stays to say the order's fiscal data never came.
    const auto call = FiscalRefundDao::find(s, request.orderId);
    // isPaid is optional, and an unset value counts as unpaid. This exit comes before any stock
    // move, so repeating a payment cannot take the goods twice.
    if (stored->isPaid == true) {
        // A record with writtenAtMs set is the note that the payment was written without a fiscal
        // answer, so a repeated payment leaves it in place.
        if (call && !call->writtenAtMs) FiscalRefundDao::forget(s, request.orderId);
        return false;
    }
    // A deleted order (a draft deleted while it was open) is not paid into.
    if (stored->deleted == true) throw missingOrder(request.orderId);
    if (call && hasFiscalData(request.eposInfo)) FiscalRefundDao::forget(s, request.orderId);
    else if (call) FiscalRefundDao::markWrittenWithoutAnswer(s, request.orderId, context.nowMs);
    OrderSnapshot order = *stored;

    // 2. Payments: one record a company type; the balance part and the credit part are none.
    const double sign = request.isReturn ? -1 : 1;
    // Set from the balance entry, with the sign of the order: 30 paid from the balance gives 30 on
    // a sale and -30 on a return. Without such an entry it stays 0, and that 0 is written to the
    // body below.
    double balancePart = 0;
    bool hasDebtEntry = false;
    QList<OrderPaymentRecord> payments;
    for (const auto& [type, amount] : request.payments) {
        if (isBalance(type)) {
            balancePart = amount * sign;
            continue;
        }
        // A credit entry makes no payment record; it sets the flag that lets the order's debt
        // survive further down.
        if (isDebt(type)) {
            hasDebtEntry = true;
            continue;
        }
        OrderPaymentRecord record;
        record.id = context.newId();
        record.companyPaymentTypeId = type.id;
        OrderCompanyPaymentTypeRecord company;
        company.id = type.id;
        company.name = type.name;
        company.paymentTypeId = type.paymentTypeId;
        record.companyPaymentType = company;
        // The sign goes on before rounding, so a return's amount reaches roundUp as a negative
        // number.
        record.paidAmount = roundUp(amount * sign, context.retailPrecision);
        if (type.returnedAmount) record.returnedAmount = type.returnedAmount->toDouble();
        record.giftCardId = type.giftCardId;
        payments.push_back(std::move(record));
    }

    // 4. The order's debt stays only when the payment still takes a part on credit.
    if (order.debt && hasDebtEntry) {
        // The debt may have got another id when it was created, and the order must point to that
        // one; an empty id leaves the stored one alone. If the debt was put on the order earlier
        // but the final payment has no credit entry, the other branch removes it.
        if (request.createdDebt && !request.createdDebt->id.isEmpty()) order.debt->id = request.createdDebt->id;
    } else {
        order.debt.reset();
    }

    // 5. The body.
    if (order.orderDetail) {
        auto& body = *order.orderDetail;
        // Read before the next line replaces the total with its rounded value; notLoyaltyPayment
        // below is taken from this unrounded figure. With a total of 100 and 30 from the balance
        // it becomes 70.
        const double storedTotal = body.totalPrice.value_or(0);
        body.totalPrice = roundUp(body.totalPrice, context.retailPrecision);
        // Comment and cheque id replace the stored values only when the request carries them,
        // while the customer id is written in every case, even when empty.
        if (request.comment) body.comment = request.comment;
        if (request.chequeId) body.chequeId = request.chequeId;
        body.customerId = request.customerId;
        body.withoutCashback = request.withoutCashback;
        body.withCashback = balancePart;
        body.loyaltyPayment = balancePart;
        body.loyaltyBalanceIncome = 0;
        body.notLoyaltyPayment = storedTotal - balancePart;
        body.orderPayments = payments;
    }

    // 6. and 7. Header, fiscal data, paid, park status.
    order.companyId = context.companyId;
    order.soldAt = context.shopTime;
    order.displaySoldAt = context.shopTime;
    order.soldAtUtc = context.utcTime;
    // The request is the only source of fiscal data here. Without it the else branch puts an empty
    // record over whatever the order held, so data saved earlier by keepFiscalData has to be
    // passed in through the request to survive.
    if (request.eposInfo) {
        OrderEposInfoRecord info;
        info.qrCodeUrl = request.eposInfo->qrCodeUrl;
        info.fiscalSign = request.eposInfo->fiscalSign;
        info.terminalId = request.eposInfo->terminalId;
        info.receiptSeq = request.eposInfo->receiptSeq;
        info.dateTime = request.eposInfo->dateTime;
        order.eposInfo = info;
        order.eposLogQty = 1;
    } else {
        order.eposInfo = OrderEposInfoRecord{};
        order.eposLogQty = 0;
    }
    // All changes to the order have to be made before completeOrder below: this method does not
    // store the paid order by any other route, so a field set afterwards would not be written.
    order.isPaid = true;
    // A non-empty futureTime marks a parked order. The flag decides three things: the park status,
    // which side of the stock the goods leave, and whether a kit's components are written off.
    const bool parked = order.futureTime && !order.futureTime->isEmpty();
    if (parked) order.parkStatus = QStringLiteral("completed");

    // 8. The paid order and its queued operations.
    intents.completeOrder(s, context.companyId, order);

    // 9. and 10. Stock in the order's shop.
    const QString shopId = order.orderDetail ? order.orderDetail->shopId.value_or(QString()) : QString();
    // Collected by product for the parent order below. Two lines returning 1 and 2 of the same
    // product add up to 3, which is then shared out over the parent's lines.
    QHash<QString, double> returnedOfProduct;
    QHash<QString, QStringList> codesOfProduct;
    const QList<OrderItemRecord> lines = order.orderDetail ? order.orderDetail->orderItems.value_or(QList<OrderItemRecord>()) : QList<OrderItemRecord>();
    CatalogueTableStockAdjuster catalogue;
    const QString paidId = order.id.value_or(QString());
    const qint64 nowMs = context.nowMs;
    for (const auto& line : lines) {
        const QString productId = line.productId.value_or(QString());
        returnedOfProduct[productId] += line.returnedMeasurementValue.value_or(0);
        codesOfProduct.insert(productId, line.markingCodes.value_or(QList<QString>()));
        // The stock row alone: a rewrite of the whole product cost a sale several times the rest.
        const auto product = catalogue.product(s, productId);
        // A product absent from the catalogue moves no stock and gets no hold. Its returned
        // quantity was counted above this check, so it still reaches the parent order.
        if (!product) continue;
        const double sold = line.measurementValue.value_or(0);
        // With 5 sold and 2 returned, an order that was not parked moves the active stock by -3,
        // and a parked one moves the held side by -5. A line with 0 sold and 2 returned gives +2,
        // which puts the goods back.
        const double returned = line.returnedMeasurementValue.value_or(0);
        // A parked order's goods are taken from what its park held, the others' from what is on hand.
        shop_stock::move(s, productId, shopId, parked ? shop_stock::Move{0, -sold} : shop_stock::Move{returned - sold, 0});
        // What the server takes off when it counts the order; a parked order's goods left the
        // active stock when it was parked.
        stock_holds::hold(s, paidId, productId, shopId, returned - sold, nowMs);
        // The moves above touch the kit's own stock row; the components follow here, and only for
        // an order that was not parked.
        if (!parked && product->productTypeId == QString::fromLatin1(kProductTypeKit)) {
            writeOffSetProducts(s, catalogue, line, productId, shopId, paidId, nowMs);
        }
    }

    // 11. The order this one returns goods to.
    const QString parentId = order.parentId.value_or(QString());
    if (!parentId.isEmpty()) {
        // A parent that is not in the local database is passed over without an error, so the
        // return itself can still be paid.
        if (auto parent = OrderDao::get(s, parentId)) {
            // A product sold on several lines has its returned quantity spread over them in line
            // order, each taking at most what is left on it; what is still over goes to its last
            // line, so nothing returned is lost and no line counts the same goods twice.
            QHash<QString, int> lastLineOfProduct;
            const auto parentLines = parent->orderDetail ? parent->orderDetail->orderItems.value_or(QList<OrderItemRecord>())
                                                         : QList<OrderItemRecord>();
            for (int i = 0; i < parentLines.size(); ++i) {
                if (parentLines[i].measurementValue.value_or(0) > 0) lastLineOfProduct.insert(parentLines[i].productId.value_or(QString()), i);
            }
            // Has to match the index i of the loop above, so it is raised before the early return:
            // a line skipped for having no quantity still counts. It relies on mapItems visiting
            // the lines in stored order.
            int lineIndex = -1;
            OrderSnapshot updated = parent->mapItems([&](const OrderItemRecord& item) {
                ++lineIndex;
                if (!(item.measurementValue.value_or(0) > 0)) return item;
                OrderItemRecord next = item;
                const QString productId = item.productId.value_or(QString());
                const double already = item.returnedMeasurementValue.value_or(0);
                // A reference, so what one line takes is gone for the next line of the same
                // product. A product without returns gets an entry of 0. The lambda must not touch
                // this hash again while the reference is in use, since an insertion could move the
                // value.
                double& left = returnedOfProduct[productId];
                // With 5 returned and lines of 3 (1 already returned) and 4, the first takes
                // min(5, 2) = 2 and the last takes the remaining 3. With 7 returned over two fresh
                // lines of 3, the first takes 3 and the last takes 4, above its own quantity. The
                // 0.0 floor keeps a line that is already over-returned from taking a negative
                // share.
                const double take = lastLineOfProduct.value(productId) == lineIndex
                                        ? left
                                        : std::min(left, std::max(0.0, item.measurementValue.value_or(0) - already));
                left -= take;
                next.returnedMeasurementValue = already + take;
                QList<OrderMarkingCodeInfoRecord> infos;
                for (const auto& info : item.markingCodeInfos.value_or(QList<OrderMarkingCodeInfoRecord>())) {
                    // Codes marked by an earlier return keep their mark, and entries without a
                    // returning order are dropped. The codes of this return are then added under
                    // this order's id.
                    if (info.returnedByOrderId && !info.returnedByOrderId->isEmpty()) infos << info;
                }
                for (const auto& code : codesOfProduct.value(productId)) {
                    OrderMarkingCodeInfoRecord info;
                    info.markingCode = code;
                    info.returnedByOrderId = paidId;
                    infos << info;
                }
                next.markingCodeInfos = infos;
                return next;
            });
            OrderDao::putAll(s, {updated});
        }
    }
    return true;
}

QCoro::Task<bool> MakePaymentDbClient::makePayment(MakePaymentRequest request) {
    PaidOrderContext context;
    context.companyId = settings_->companyId();
    context.retailPrecision = int(settings_->retailPrecision());
    // paidAtMs is set for a payment rebuilt from a fiscal record; otherwise the sale is dated now.
    // Both are UTC, and creationTimes derives the shop's time and the server's time from it.
    const QDateTime paidAt = request.paidAtMs ? QDateTime::fromMSecsSinceEpoch(*request.paidAtMs, QTimeZone::utc()) : clock_->nowUtc();
    const auto times = sale::creationTimes(paidAt, clock_->utcOffsetSeconds(), settings_->timeZone(), settings_->serverUtcTimeDifference());
    context.shopTime = times.shopTime;
    context.utcTime = times.utcTime;
    context.newId = &uuid;
    // The present time even when paidAt lies in the past: it stamps the stock holds and the fiscal
    // record, not the sale.
    context.nowMs = clock_->nowUtc().toMSecsSinceEpoch();
    auto intents = intents_;
    try {
        // The lambda holds its own share of the gateway and copies of the request and context, so
        // none of them can go away while the transaction is pending.
        auto body = [request, context, intents](sql::Session& s) { return writePaidOrder(s, request, context, *intents); };
        auto writing = db_->transaction(std::move(body));
        const bool paid = co_await std::move(writing);
        co_return paid;
    } catch (...) {
        // Whatever failed inside the transaction leaves here as a DbException with its text kept,
        // so the caller has one type to handle.
        throw net::DbException(QStringLiteral("make payment error: ") + failureText(std::current_exception()));
    }
}

QCoro::Task<OrderDebtRecord> MakePaymentDbClient::addDebt(double amount, QString comment, QDateTime createdAt, CustomerEntity customer,
                                                          QString debtId, QString orderId, QString repaymentDate) {
    OrderDebtRecord debt;
    debt.id = debtId;
    debt.orderId = orderId;
    debt.amount = amount;
    debt.comment = comment;
    debt.repaymentDate = repaymentDate;
    OrderCreatedByRecord createdBy;
    createdBy.id = settings_->userId();
    debt.createdBy = createdBy;
    // addClientDebt parses a debt's time with this same format and takes it as UTC, so the
    // conversion to UTC must come before formatting.
    debt.createdAt = createdAt.toUTC().toString(kDebtTimeFormat);
    try {
        auto body = [debt, customer, orderId](sql::Session& s) {
            auto order = OrderDao::get(s, orderId);
            if (!order) throw missingOrder(orderId);
            order->debt = debt;
            // The order's customer is replaced only when the given one has an id; otherwise the
            // debt is added and the customer already on the order stays.
            if (customer.id && !customer.id->isEmpty() && order->orderDetail) {
                order->orderDetail->customerId = customer.id;
                OrderCustomerRecord record;
                record.firstName = customer.firstName.value_or(QString());
                record.lastName = customer.lastName.value_or(QString());
                record.name = customer.firstName.value_or(QString()) + QLatin1Char(' ') + customer.lastName.value_or(QString());
                record.phoneNumbers = customer.phoneNumbers;
                order->orderDetail->customer = record;
            }
            OrderDao::putAll(s, {*order});
        };
        auto writing = db_->transaction(std::move(body));
        co_await std::move(writing);
    } catch (...) {
        throw net::DbException(QStringLiteral("add debt error: ") + failureText(std::current_exception()));
    }
    co_return debt;
}

// Writes an empty debt record instead of unsetting the field. A missing order is no error here,
// unlike in addDebt, because there is no debt left to remove.
QCoro::Task<void> MakePaymentDbClient::deleteDebt(QString orderId) {
    try {
        auto body = [orderId](sql::Session& s) {
            auto order = OrderDao::get(s, orderId);
            if (!order) return;
            order->debt = OrderDebtRecord{};
            OrderDao::putAll(s, {*order});
        };
        auto writing = db_->transaction(std::move(body));
        co_await std::move(writing);
    } catch (...) {
        throw net::DbException(QStringLiteral("delete debt error: ") + failureText(std::current_exception()));
    }
}

QCoro::Task<sale::CustomerDebtEntity> MakePaymentDbClient::getCustomerDebtDetails(QString customerId) {
    // Read before the body is built, so the lambda carries both ids by value and does not reach
    // into settings_ when it runs.
    const QString companyId = settings_->companyId();
    auto body = [customerId, companyId](sql::Session& s) { return ClientDebtDao::getCustomerSummary(s, customerId, companyId); };
    auto reading = db_->transaction(std::move(body));
    const ClientDebtCustomerSummaryRecord summary = co_await std::move(reading);
    sale::CustomerDebtEntity entity;
    entity.totalUnpaidDebtsCount = 0;
    entity.totalActiveDebtAmount = summary.totalActiveDebtAmount;
    entity.lastDebtAmount = summary.lastDebtAmount;
    entity.lastRepaymentDate = summary.lastRepaymentDate;
    co_return entity;
}

QCoro::Task<CustomerEntity> MakePaymentDbClient::getCustomer(QString customerId) {
    CustomerEntity entity;
    // An empty id and an unknown customer both give an entity whose fields keep their defaults,
    // not an exception; callers tell a found customer by its id.
    if (customerId.isEmpty()) co_return entity;
    auto body = [customerId](sql::Session& s) { return CustomerDao::find(s, customerId); };
    auto reading = db_->run(std::move(body));
    const std::optional<CustomerSnapshot> stored = co_await std::move(reading);
    if (!stored) co_return entity;
    entity.id = stored->id;
    entity.firstName = stored->firstName;
    entity.lastName = stored->lastName;
    entity.phoneNumbers = stored->phoneNumbers;
    // A customer stored without a balance leaves the entity's default balance in place.
    if (stored->balance) entity.balance = *stored->balance;
    entity.loyaltyProgramLevelId = stored->loyaltyProgramLevelId;
    co_return entity;
}

QCoro::Task<double> MakePaymentDbClient::getTotalOrderPrice(QString orderId) {
    // The return type is spelled out because the body returns both an int 0 and a double, which
    // deduction would reject. A result of 0 can mean a missing order, one without a body, or one
    // without a total.
    auto body = [orderId](sql::Session& s) -> double {
        auto order = OrderDao::get(s, orderId);
        if (!order || !order->orderDetail) return 0;
        return order->orderDetail->totalPrice.value_or(0);
    };
    auto reading = db_->run(std::move(body));
    const double total = co_await std::move(reading);
    co_return total;
}

QCoro::Task<std::optional<OrderSnapshot>> MakePaymentDbClient::getOrder(QString orderId) {
    auto body = [orderId](sql::Session& s) { return OrderDao::get(s, orderId); };
    auto reading = db_->run(std::move(body));
    const std::optional<OrderSnapshot> order = co_await std::move(reading);
    co_return order;
}

QCoro::Task<void> MakePaymentDbClient::serverCopyRegistered(OrderSnapshot copy) {
    // The time is taken before the transaction starts. The copy goes to stock_holds, where
    // writePaidOrder places the holds for the goods of paid orders.
    const qint64 nowMs = clock_->nowUtc().toMSecsSinceEpoch();
    auto writing = db_->transaction([copy, nowMs](sql::Session& s) { stock_holds::serverCopyRegistered(s, copy, nowMs); });
    co_await std::move(writing);
}

// There are three answers. No value means the order is missing, or unpaid without fiscal data; an
// empty record means it is paid but has no receipt data; a filled one returns the stored data.
// Callers must therefore tell an empty record from no value.
QCoro::Task<std::optional<EposInfoEntity>> MakePaymentDbClient::keptFiscalData(QString orderId) {
    auto body = [orderId](sql::Session& s) -> std::optional<EposInfoEntity> {
        auto order = OrderDao::get(s, orderId);
        if (!order) return std::nullopt;
        // A paid order is never fiscalised again, with or without a receipt of its own.
        if (order->isPaid != true && !hasFiscalData(order->eposInfo)) return std::nullopt;
        EposInfoEntity info;
        if (!order->eposInfo) return info;
        info.qrCodeUrl = order->eposInfo->qrCodeUrl;
        info.fiscalSign = order->eposInfo->fiscalSign;
        info.terminalId = order->eposInfo->terminalId;
        info.receiptSeq = order->eposInfo->receiptSeq;
        info.dateTime = order->eposInfo->dateTime;
        return info;
    };
    auto reading = db_->run(std::move(body));
    const std::optional<EposInfoEntity> kept = co_await std::move(reading);
    co_return kept;
}

// Stores the fiscal answer without marking the order paid, so that if the payment write then
// fails, keptFiscalData still finds the answer and the order need not be fiscalised again. It
// replaces any earlier record. Its exceptions reach the caller as they are, not wrapped as in
// makePayment.
QCoro::Task<void> MakePaymentDbClient::keepFiscalData(QString orderId, EposInfoEntity info) {
    auto body = [orderId, info](sql::Session& s) {
        auto order = OrderDao::get(s, orderId);
        if (!order) throw missingOrder(orderId);
        OrderEposInfoRecord record;
        record.qrCodeUrl = info.qrCodeUrl;
        record.fiscalSign = info.fiscalSign;
        record.terminalId = info.terminalId;
        record.receiptSeq = info.receiptSeq;
        record.dateTime = info.dateTime;
        order->eposInfo = record;
        OrderDao::putAll(s, {*order});
    };
    auto writing = db_->transaction(std::move(body));
    co_await std::move(writing);
}

QCoro::Task<void> MakePaymentDbClient::recordFiscalCall(MakePaymentRequest request) {
    // The time taken here comes back through callOf as paidAtMs, so it should be recorded when the
    // call is sent. The row is filled by position, in the order of the table's fields.
    FiscalRefundTableData row{request.orderId, settings_->companyId(), callText(request), clock_->nowUtc().toMSecsSinceEpoch()};
    auto writing = db_->transaction([row](sql::Session& s) { FiscalRefundDao::record(s, row); });
    co_await std::move(writing);
}

// Drops the record without writing a payment. After a successful payment with fiscal data this is
// not needed, as writePaidOrder has already removed it in its own transaction.
QCoro::Task<void> MakePaymentDbClient::forgetFiscalCall(QString orderId) {
    auto writing = db_->transaction([orderId](sql::Session& s) { FiscalRefundDao::forget(s, orderId); });
    co_await std::move(writing);
}

// True for any record of the order, including one that writePaidOrder kept because the payment was
// written without a fiscal answer.
QCoro::Task<bool> MakePaymentDbClient::fiscalCallRecorded(QString orderId) {
    auto reading = db_->run([orderId](sql::Session& s) { return FiscalRefundDao::find(s, orderId).has_value(); });
    const bool recorded = co_await std::move(reading);
    co_return recorded;
}

QCoro::Task<QList<MakePaymentRequest>> MakePaymentDbClient::recordedFiscalCalls() {
    auto reading = db_->run([companyId = settings_->companyId()](sql::Session& s) { return FiscalRefundDao::ofCompany(s, companyId); });
    const QList<FiscalRefundTableData> rows = co_await std::move(reading);
    QList<MakePaymentRequest> out;
    for (const auto& row : rows) {
        // Each row is parsed on its own, so one unreadable record is logged and left out while the
        // others are still returned. The unreadable row stays in the database.
        try {
            out.push_back(callOf(row));
        } catch (const std::exception& e) {
            Log::e(QStringLiteral("the fiscal receipt record of order ") + row.orderId + QStringLiteral(" could not be read"), e);
        }
    }
    co_return out;
}

QCoro::Task<bool> MakePaymentDbClient::addClientDebt(CreatedDebtEntity debt) {
    ClientDebtSnapshot row;
    row.id = debt.id;
    row.companyId = settings_->companyId();
    row.orderId = debt.orderId;
    row.orderNumber = debt.orderNumber;
    row.amount = debt.amount;
    row.comment = debt.comment;
    row.repaymentDate = debt.repaymentDate;
    // The debt's time is UTC; kept with its zone, so the debt lists show it on the shop's clock
    // as they do the server's copy.
    QDateTime at = QDateTime::fromString(debt.createdAt, kDebtTimeFormat);
    // Sets the zone without shifting the clock reading: a parsed 10:00 stays 10:00 and becomes
    // 10:00 UTC. Converting with toUTC instead would move it by the machine's offset.
    at.setTimeZone(QTimeZone::utc());
    // Text that does not match the format is stored as it came, so the debt is not lost over its
    // date.
    row.createdAt = at.isValid() ? DateFormat(kUtcDateTimePattern).format(at) : debt.createdAt;
    row.status = QStringLiteral("unpaid");
    ClientDebtCustomerRecord customer;
    customer.id = debt.customerId;
    customer.firstName = debt.customerFirstName;
    customer.lastName = debt.customerLastName;
    customer.name = debtPersonName(std::nullopt, debt.customerFirstName, debt.customerLastName);
    row.customer = customer;
    ClientDebtShopRecord shop;
    shop.id = debt.shopId;
    shop.name = debt.shopName;
    row.shop = shop;
    ClientDebtCreatedByRecord createdBy;
    createdBy.id = debt.createdById;
    createdBy.name = debt.createdByName;
    row.createdBy = createdBy;
    try {
        auto body = [row](sql::Session& s) { ClientDebtDao::putAll(s, {row}); };
        auto writing = db_->transaction(std::move(body));
        co_await std::move(writing);
        co_return true;
    } catch (...) {
        // Unlike addDebt, a failure is logged and reported as false instead of thrown, so the
        // caller has to check the result.
        Log::e(QStringLiteral("add client debt error"), LogError(std::current_exception()));
        co_return false;
    }
}

}  // namespace tovix::payment
