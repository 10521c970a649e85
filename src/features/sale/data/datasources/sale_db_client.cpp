/*
 * Carries out the work of the sale screen on stored orders. Operations that change an order gather
 * settings, clock and caller values first, then run a body in one transaction that loads the
 * order, applies the change and stores the result. Creation takes more steps: it draws a number
 * from the shared sequence, tests it against the stored orders and runs in a chain, one creation
 * after another. Failures of the changing operations leave through rethrowWith, which puts the
 * operation's prefix before the text and keeps a missing order recognisable as OrderGone.
 */
#include "features/sale/data/datasources/sale_db_client.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/shop_stock.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/debugging/log.h"
#include "core/local_source/local_storage.h"
#include "features/sale/domain/rules/sale_cart_rules.h"
#include "features/sale/domain/rules/sale_order_rules.h"

#include <QUuid>

namespace tovix::sale {

using net::DbException;

namespace {

// The id source used when the constructor gets no generator: a random UUID as 36 characters, with
// its hyphens and without braces.
QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The text of a caught failure, appended to an operation's prefix.
QString causeText(std::exception_ptr error) {
    // An exception_ptr can't be inspected directly, so the error is thrown again and sorted by
    // type. Handlers are tried from top to bottom, so a DbException answers with its own toString
    // text, and a thrown value of a foreign type still gives a readable message.
    try {
        std::rethrow_exception(error);
    } catch (const DbException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A missing order keeps its kind under the prefix: the screen starts a new sale rather than
// keep a dead cart.
[[noreturn]] void rethrowWith(const QString& prefix, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const OrderGone& e) {
        // This handler must stand before the catch-all. OrderGone is also a DbException, and the
        // branch below turns whatever it catches into a plain DbException, which loses the type. A
        // caller that needs another subtype to survive has to catch it before calling rethrowWith,
        // as addItem does.
        throw OrderGone(prefix + e.toString());
    } catch (...) {
        throw DbException(prefix + causeText(error));
    }
}

// Throws with OrderGone's default text; the prefix is added later by rethrowWith, outside the
// transaction body.
[[noreturn]] void orderNotFound() { throw OrderGone(); }

// The order the sale screen may write into: a deleted one (its draft deleted from the drafts,
// its goods given back) is none, so no line, price or park goes into it.
std::optional<OrderSnapshot> liveOrder(sql::Session& s, const QString& id) {
    auto order = OrderDao::get(s, id);
    // Hidden orders look exactly like missing ones to the callers, so they need a single check for
    // both.
    if (order && order->deleted == true) return std::nullopt;
    return order;
}

// Turns absence into an exception. The bodies call it before they write, so a missing order leaves
// them with nothing stored by that body.
OrderSnapshot readOrder(sql::Session& s, const QString& id) {
    auto order = liveOrder(s, id);
    if (!order) orderNotFound();
    return *order;
}

// Writes the order and reads it back.
OrderSnapshot writeAndReread(sql::Session& s, const OrderSnapshot& order) {
    // The second read uses the same session and the same live check as the first. The caller
    // therefore gets the order as the store returns it, and an order that the change itself marked
    // as deleted would end in OrderGone. An order without an id is looked up under the empty text.
    OrderDao::putAll(s, {order});
    return readOrder(s, order.id.value_or(QString()));
}

}  // namespace

// ---------------------------------------------------------------- clock, sequence, failure

QDateTime SystemSaleClock::nowUtc() const { return QDateTime::currentDateTimeUtc(); }

// Worked out at each call, so it follows a daylight saving change while the program runs. Places
// east of Greenwich give positive values: UTC+2 is 7200.
int SystemSaleClock::utcOffsetSeconds() const { return QDateTime::currentDateTime().offsetFromUtc(); }

OrderSequence::OrderSequence(std::shared_ptr<LocalStorage> storage) : storage_(std::move(storage)) {}

// Reads past the chain, so the value may be one that a waiting advance is about to replace. Code
// that needs a number of its own should use the result of advance instead.
qint64 OrderSequence::current() const { return storage_->orderSequence(); }

QCoro::Task<qint64> OrderSequence::advance() {
    auto storage = storage_;
    // The step captures the storage pointer and not this object. A coroutine lambda reads its
    // captures from the lambda object, so the function has to stay alive until the step has ended;
    // that is why it is moved into the chain and not left as a local.
    std::function<QCoro::Task<qint64>()> step = [storage]() -> QCoro::Task<qint64> {
        // The read belongs inside the chained step. Done outside, two callers could both read 7
        // and both store 8; in the chain the second reads 8 and stores 9.
        const qint64 next = storage->orderSequence() + 1;
        co_await storage->setOrderSequence(next);
        co_return storage->orderSequence();
    };
    auto stepping = chain_.enqueue<qint64>(std::move(step));
    co_return co_await std::move(stepping);
}

NotEnoughProduct::NotEnoughProduct(std::optional<QString> value)
    : DbException(QStringLiteral("not enough product")), available(std::move(value)) {}

// ---------------------------------------------------------------- the client

SaleDbClient::SaleDbClient(std::shared_ptr<TovixSqliteDatabase> db, std::shared_ptr<LocalStorage> storage,
                           std::shared_ptr<OrderSequence> sequence, std::shared_ptr<SaleClock> clock, NewId newId)
    : db_(std::move(db)),
      storage_(std::move(storage)),
      sequence_(std::move(sequence)),
      clock_(std::move(clock)),
      newId_(newId ? std::move(newId) : NewId(&uuid)),
      orders_(std::make_unique<OrderDao>(*db_)),
      customers_(std::make_unique<CustomerDao>(*db_)) {}

// Defined here because the header only forward-declares OrderDao and CustomerDao, and unique_ptr
// needs the complete types to delete them.
SaleDbClient::~SaleDbClient() = default;

// Reads no stored draft: it only moves the sequence up by one, so that claimNumber starts from a
// fresh value.
QCoro::Task<void> SaleDbClient::checkForDrafts() {
    auto advancing = sequence_->advance();
    co_await std::move(advancing);
}

// Tells whether the new order may take the number, and may delete stored orders on the way. It
// reads the holders of the number, finds out which have outbound operations, then sorts them into
// removable ones and ones that keep it. Holders are deleted only when firstNumber is true; for
// later candidates a holder simply makes the number taken, apart from the sharing case below.
QCoro::Task<bool> SaleDbClient::numberIsFree(QString number, bool firstNumber) {
    auto reading = orders_->getByNumber(number);
    const QList<OrderSnapshot> holders = co_await std::move(reading);
    if (holders.isEmpty()) co_return true;
    QStringList ids;
    for (const auto& o : holders) ids.push_back(o.id.value_or(QString()));
    auto withOperations = [ids](sql::Session& s) {
        QSet<QString> out;
        for (const auto& id : ids) {
            // A holder without an id can't be looked up and counts as having no operation.
            if (!id.isEmpty() && !OutboundOperationDao::getByEntityId(s, id).isEmpty()) out.insert(id);
        }
        return out;
    };
    QSet<QString> queued;
    try {
        auto checking = db_->run(std::move(withOperations));
        queued = co_await std::move(checking);
    } catch (...) {
        // Unknown: treat every holder as queued, so that nothing is deleted.
        Log::e(QStringLiteral("order number check error"), std::current_exception());
        queued = QSet<QString>(ids.begin(), ids.end());
    }
    QStringList removable;
    bool othersKeepIt = false;
    for (const auto& o : holders) {
        const QString id = o.id.value_or(QString());
        // Example for a first number with two holders: one passes isRemovableNumberHolder, the
        // other is paid and does not. The first is deleted, the second sets othersKeepIt, and the
        // answer is false.
        if (firstNumber && isRemovableNumberHolder(o, queued.contains(id))) {
            removable.push_back(id);
        } else if (!(o.errorType == kUserNotFoundError && o.isPaid != true)) {
            // Only an unpaid order set aside for a missing user goes on sharing a number.
            othersKeepIt = true;
        }
    }
    if (!removable.isEmpty()) {
        // Awaited before the answer is given, so a number reported as free no longer has its
        // removable holders in the store when the new order is written.
        auto deleting = orders_->deleteBulk(removable);
        co_await std::move(deleting);
    }
    co_return !othersKeepIt;
}

// Finds a number by trial. With the sequence at 41, the step to 42 comes first and the number for
// 42 is tried; if it is taken, 43 follows, and so on with no upper limit. The sequence is left at
// or above the value claimed, so the next creation starts beyond it.
QCoro::Task<QString> SaleDbClient::claimNumber() {
    auto drafting = checkForDrafts();
    co_await std::move(drafting);
    const QString prefix = storage_->orderPrefix();
    // checkForDrafts returns no value, so the sequence is read again here. This has to come after
    // the step has finished, or the number of an earlier order would be tried first.
    QString number = orderNumberFor(prefix, sequence_->current());
    bool first = true;
    for (;;) {
        auto checking = numberIsFree(number, first);
        if (co_await std::move(checking)) co_return number;
        first = false;
        auto advancing = sequence_->advance();
        const qint64 next = co_await std::move(advancing);
        number = orderNumberFor(prefix, next);
    }
}

// The whole creation is queued, from claiming the number to writing the order. If only the write
// were queued, two creations could step the sequence to 42 and 43, then both read 43 in
// claimNumber, with no stored order yet to show that it is taken.
QCoro::Task<CreatedOrder> SaleDbClient::createOrder(QString cashboxId, QString cashboxHistoryId, QString shopId) {
    std::function<QCoro::Task<CreatedOrder>()> create = [this, cashboxId, cashboxHistoryId, shopId]() -> QCoro::Task<CreatedOrder> {
        try {
            auto claiming = claimNumber();
            const QString number = co_await std::move(claiming);
            NewSaleOrder o;
            o.id = newId_();
            o.number = number;
            o.companyId = storage_->companyId();
            o.userId = storage_->userId();
            o.cashboxId = cashboxId;
            o.cashboxHistoryId = cashboxHistoryId;
            o.shopId = shopId;
            o.times = creationTimes(clock_->nowUtc(), clock_->utcOffsetSeconds(), storage_->timeZone(), storage_->serverUtcTimeDifference());
            // The body fills in its own copy of the request, hence mutable. A shop or user that
            // isn't stored is no error: the names keep their defaults and the order is written all
            // the same.
            auto body = [o](sql::Session& s) mutable {
                if (auto shop = ShopDao::get(s, o.shopId)) o.shopName = shop->name();
                if (auto user = UserDao::find(s, o.userId)) {
                    o.userFirstName = user->firstName;
                    o.userLastName = user->lastName;
                }
                OrderDao::putAll(s, {newSaleOrder(o)});
            };
            auto writing = db_->transaction(std::move(body));
            co_await std::move(writing);
            // The id and number were fixed before the body took its copy, so they match the stored
            // order. The names found in the transaction are not in this object.
            co_return CreatedOrder{o.id, number, kOrderTypeSale};
        } catch (...) {
            // Caught inside the queued function, so a failure while claiming the number gets the
            // same prefix as one while writing.
            rethrowWith(QStringLiteral("error while creating order: "), std::current_exception());
        }
    };
    auto queued = creation_.enqueue<CreatedOrder>(std::move(create));
    co_return co_await std::move(queued);
}

// Adds no check of the deleted flag, unlike the operations that go through liveOrder.
QCoro::Task<std::optional<OrderSnapshot>> SaleDbClient::getOrder(QString orderId) {
    auto reading = orders_->get(orderId);
    co_return co_await std::move(reading);
}

QCoro::Task<OrderSnapshot> SaleDbClient::updateOrder(SaleOrderEntity entity, QString cashboxHistoryId, QString cashboxId,
                                                     std::optional<QString> cashboxName, QList<SaleOrderItemEntity> lines, QString shopId,
                                                     std::optional<QString> shopName) {
    OrderRewrite rw;
    rw.cashboxHistoryId = cashboxHistoryId;
    rw.cashboxId = cashboxId;
    rw.cashboxName = cashboxName;
    rw.lines = lines;
    rw.shopId = shopId;
    rw.shopName = shopName;
    // The user, the clock and the time zone are read once, before the transaction, so the body
    // works from one fixed set of values.
    rw.settingsUserId = storage_->userId();
    rw.times = rewriteTimes(clock_->nowUtc(), clock_->utcOffsetSeconds(), storage_->timeZone());
    auto newId = newId_;
    auto body = [entity, rw, newId](sql::Session& s) {
        auto stored = liveOrder(s, entity.orderId.value_or(QString()));
        if (!stored) throw DbException(QStringLiteral("error while updating order: order not found"));
        // The rule combines the stored order with the screen's entity and lines, so the stored one
        // has to be read in the same transaction as the write; otherwise a change made in between
        // would be overwritten. The computed order is returned without a second read.
        const OrderSnapshot out = rewriteOrder(*stored, entity, rw, newId);
        OrderDao::putAll(s, {out});
        return out;
    };
    try {
        auto writing = db_->transaction(std::move(body));
        co_return co_await std::move(writing);
    } catch (...) {
        rethrowWith(QStringLiteral("error while updating order: "), std::current_exception());
    }
}

// ---------------------------------------------------------------- cart lines

QCoro::Task<OrderSnapshot> SaleDbClient::addItem(bool allowNegativeBalance, QStringList markingCodes, std::optional<double> price,
                                                 QString orderId, QString productId, QStringList sellerIds, double quantity, bool freePrice,
                                                 bool wholesale) {
    // The request is filled in two stages: the caller's values here, and the shop and seller
    // inside the transaction, where the staff table can be read.
    CartLineRequest request;
    request.allowNegativeBalance = allowNegativeBalance;
    request.markingCodes = markingCodes;
    request.price = price;
    request.quantity = quantity;
    request.freePrice = freePrice;
    request.wholesale = wholesale;
    const QString userId = storage_->userId();
    // A line takes one seller, the first in the list; further ids are ignored.
    const QString sellerId = sellerIds.isEmpty() ? QString() : sellerIds.front();
    auto newId = newId_;
    auto body = [request, userId, sellerId, orderId, productId, newId](sql::Session& s) mutable {
        const auto user = UserDao::find(s, userId);
        // The shop comes from the stored user, not from the settings. An unknown user, or one
        // without a shop, gives the empty text.
        request.shopId = user && user->currentShopId ? *user->currentShopId : QString();
        // An unknown seller doesn't stop the sale: the seller fields of the request keep their
        // defaults.
        if (const auto seller = UserDao::find(s, sellerId)) {
            request.sellerId = seller->id.value_or(QString());
            request.sellerFirstName = seller->firstName;
            request.sellerLastName = seller->lastName;
        }
        const auto product = ProductDao::find(s, productId);
        // The stock is checked before the order is read, so when there is a shortage and the order
        // is missing too, the caller hears of the shortage.
        if (auto shortage = stockShortage(product, request)) throw NotEnoughProduct(shortage->available);
        const OrderSnapshot order = readOrder(s, orderId);
        return writeAndReread(s, putProductLine(order, product, request, newId));
    };
    try {
        auto writing = db_->transaction(std::move(body));
        co_return co_await std::move(writing);
    } catch (const NotEnoughProduct&) {
        // Passed on untouched so that the caller still gets the type and the available quantity.
        // The handler below would turn it into a plain DbException.
        throw;
    } catch (...) {
        rethrowWith(QStringLiteral("error while adding product to cart: "), std::current_exception());
    }
}

QCoro::Task<OrderSnapshot> SaleDbClient::clearItems(QString orderId) {
    auto body = [orderId](sql::Session& s) {
        return writeAndReread(s, clearCartLines(readOrder(s, orderId)));
    };
    try {
        auto writing = db_->transaction(std::move(body));
        co_return co_await std::move(writing);
    } catch (...) {
        rethrowWith(QStringLiteral("error while clearing cart: "), std::current_exception());
    }
}

QCoro::Task<OrderSnapshot> SaleDbClient::putOrderItem(QString orderId, QString productId, std::optional<double> returnedQuantity) {
    auto body = [orderId, productId, returnedQuantity](sql::Session& s) {
        // The quantity is handed over as an optional, so the rule can tell none from 0.
        return writeAndReread(s, setReturnedQuantity(readOrder(s, orderId), productId, returnedQuantity));
    };
    try {
        auto writing = db_->transaction(std::move(body));
        co_return co_await std::move(writing);
    } catch (...) {
        rethrowWith(QStringLiteral("update return item error: "), std::current_exception());
    }
}

// ---------------------------------------------------------------- parking

QCoro::Task<void> SaleDbClient::createPostpone(QString orderId, QString futureTime, std::optional<QString> comment) {
    try {
        // The goods go from on hand to held in the write that parks the order, one line at a
        // time, so that two lines of one product both count.
        auto park = [orderId, futureTime, comment](sql::Session& s) {
            auto stored = liveOrder(s, orderId);
            // A missing or deleted order is not an error here: false skips the goods and the
            // sequence step, and the operation ends quietly.
            if (!stored) return false;
            OrderDao::putAll(s, {parkOrder(*stored, futureTime, comment)});
            // The shop and lines come from the order as it was before parking. An order without
            // detail is still parked, with no goods to move.
            const QString shopId = stored->orderDetail ? stored->orderDetail->shopId.value_or(QString()) : QString();
            const auto lines = stored->orderDetail ? stored->orderDetail->orderItems.value_or(QList<OrderItemRecord>{}) : QList<OrderItemRecord>{};
            for (const auto& line : lines) {
                const double quantity = line.measurementValue.value_or(0.0);
                // The pair holds the change to on hand and the change to held. With 10 on hand and
                // none held, a line of 3 gives 7 and 3, and a second line of 2 for the same
                // product gives 5 and 5. A line without a quantity moves 0.
                shop_stock::move(s, line.productId.value_or(QString()), shopId, {-quantity, quantity});
            }
            return true;
        };
        auto parking = db_->transaction(std::move(park));
        if (!co_await std::move(parking)) co_return;
        // Runs after the transaction and outside it, so a failure of this step leaves the order
        // parked.
        auto advancing = sequence_->advance();
        co_await std::move(advancing);
    } catch (...) {
        rethrowWith(QStringLiteral("error create postpone: "), std::current_exception());
    }
}

// ---------------------------------------------------------------- discounts

namespace {
// Builds the price lookup that the discount rules call for a line, so the rules need no database
// access of their own. It holds the session by reference and must not outlive the transaction body
// that created it, while the shop id is copied.
BasePriceOf basePriceIn(sql::Session& s, const QString& shopId) {
    return [&s, shopId](const OrderItemRecord& line) {
        return baseUnitPrice(ProductDao::find(s, line.productId.value_or(QString())), shopId, line.usedWholesalePrice == true);
    };
}
}  // namespace

QCoro::Task<OrderSnapshot> SaleDbClient::setDiscount(QString discountUnit, double discountValue, QString orderId, QString productId) {
    // Read from the settings before the transaction; without a current shop the lookup gets the
    // empty text.
    const QString shopId = storage_->currentShopId().value_or(QString());
    auto body = [=](sql::Session& s) {
        return writeAndReread(s, applyLineDiscount(readOrder(s, orderId), discountUnit, discountValue, productId, basePriceIn(s, shopId)));
    };
    try {
        auto writing = db_->transaction(std::move(body));
        co_return co_await std::move(writing);
    } catch (...) {
        rethrowWith(QStringLiteral("set discount error: "), std::current_exception());
    }
}

QCoro::Task<OrderSnapshot> SaleDbClient::setTotalDiscount(QString discountUnit, bool isDiscountApplied, QString orderId, bool isUserEntered,
                                                          double discountValue) {
    const QString shopId = storage_->currentShopId().value_or(QString());
    auto body = [=](sql::Session& s) {
        // The rule takes its arguments in another order than this method. The two flags stand side
        // by side as plain bools, so swapping them would still compile.
        return writeAndReread(s, applyReceiptDiscount(readOrder(s, orderId), discountUnit, discountValue, isDiscountApplied, isUserEntered,
                                                      basePriceIn(s, shopId)));
    };
    try {
        auto writing = db_->transaction(std::move(body));
        co_return co_await std::move(writing);
    } catch (...) {
        rethrowWith(QStringLiteral("set total discount error: "), std::current_exception());
    }
}

QCoro::Task<OrderSnapshot> SaleDbClient::clearOrderTotalDiscount(QString orderId) {
    // Clearing takes no price lookup, unlike the two operations that set a discount.
    auto body = [orderId](sql::Session& s) { return writeAndReread(s, clearReceiptDiscount(readOrder(s, orderId))); };
    try {
        auto writing = db_->transaction(std::move(body));
        co_return co_await std::move(writing);
    } catch (...) {
        rethrowWith(QStringLiteral("clear order total discount error: "), std::current_exception());
    }
}

// ---------------------------------------------------------------- customer and sellers

QCoro::Task<OrderSnapshot> SaleDbClient::setCustomer(QString orderId, QString customerId) {
    auto body = [orderId, customerId](sql::Session& s) {
        OrderSnapshot order = readOrder(s, orderId);
        // An empty id skips the lookup. An id that isn't stored is accepted too: the order keeps
        // the id, and the customer record has no names.
        const auto customer = customerId.isEmpty() ? std::nullopt : CustomerDao::find(s, customerId);
        if (order.orderDetail) {
            order.orderDetail->customerId = customerId;
            OrderCustomerRecord record;
            record.firstName = customer ? customer->firstName : std::nullopt;
            record.lastName = customer ? customer->lastName : std::nullopt;
            // The space is always added, so without either name the text is a single space.
            record.name = record.firstName.value_or(QString()) + QLatin1Char(' ') + record.lastName.value_or(QString());
            order.orderDetail->customer = record;
        }
        return writeAndReread(s, order);
    };
    try {
        auto writing = db_->transaction(std::move(body));
        co_return co_await std::move(writing);
    } catch (...) {
        rethrowWith(QStringLiteral("set customer error: "), std::current_exception());
    }
}

QCoro::Task<OrderSnapshot> SaleDbClient::removeCustomer(QString orderId) {
    auto body = [orderId](sql::Session& s) {
        OrderSnapshot order = readOrder(s, orderId);
        if (order.orderDetail) {
            // Removal is stored as the empty text rather than as none, the same value setCustomer
            // writes for an empty id.
            order.orderDetail->customerId = QString();
            OrderCustomerRecord record;
            record.name = QString();
            order.orderDetail->customer = record;
        }
        // Stands outside the detail check, so the debt is replaced by an empty record even on an
        // order without detail.
        order.debt = OrderDebtRecord{};
        return writeAndReread(s, order);
    };
    try {
        auto writing = db_->transaction(std::move(body));
        co_return co_await std::move(writing);
    } catch (...) {
        rethrowWith(QStringLiteral("remove customer error: "), std::current_exception());
    }
}

QCoro::Task<OrderSnapshot> SaleDbClient::changeSeller(QString orderId, QHash<QString, QString> sellers) {
    // A key missing from the map gives the empty text and is treated like an empty id: no seller
    // on that side.
    const QString oldSellerId = sellers.value(QStringLiteral("old_seller_id"));
    const QString newSellerId = sellers.value(QStringLiteral("seller_id"));
    auto body = [orderId, oldSellerId, newSellerId](sql::Session& s) {
        const auto oldSeller = oldSellerId.isEmpty() ? std::nullopt : UserDao::find(s, oldSellerId);
        const auto newSeller = newSellerId.isEmpty() ? std::nullopt : UserDao::find(s, newSellerId);
        // The id is taken from the stored user, so an old seller who isn't found counts as none.
        const std::optional<QString> oldId = oldSeller ? oldSeller->id : std::nullopt;
        OrderSnapshot order = readOrder(s, orderId).mapItems([&](const OrderItemRecord& line) {
            // Only the first entry decides who holds the line. An empty list, no list, and a first
            // entry without an id all count as no seller.
            const std::optional<QString> current = line.sellers && !line.sellers->isEmpty() ? line.sellers->front().sellerId : std::nullopt;
            // Without a known old seller, exactly the lines without a seller change hands.
            const bool matches = oldId ? current == oldId : !current;
            if (!matches) return line;
            OrderItemRecord out = line;
            OrderSellersRecord entry;
            entry.sellerId = newSeller ? newSeller->id : std::nullopt;
            OrderSellerRecord person;
            const auto first = newSeller ? newSeller->firstName : std::nullopt;
            const auto last = newSeller ? newSeller->lastName : std::nullopt;
            // Trimming drops the stray space when only one name is known, and leaves the empty
            // text when neither is.
            person.name = (first.value_or(QString()) + QLatin1Char(' ') + last.value_or(QString())).trimmed();
            person.firstName = first;
            person.lastName = last;
            entry.seller = person;
            // The list is replaced, not extended, so a changed line ends with one entry. If the
            // new seller is unknown, that entry has no id, and a later call without an old seller
            // will match the line again.
            out.sellers = QList<OrderSellersRecord>{entry};
            return out;
        });
        if (order.orderDetail) {
            // Summed afresh from the lines, even if none changed hands. Lines of 100 and 50 and
            // one without a total give 150.
            double total = 0;
            for (const auto& line : order.orderDetail->orderItems.value_or(QList<OrderItemRecord>{})) total += line.totalPrice.value_or(0.0);
            order.orderDetail->totalPrice = total;
        }
        return writeAndReread(s, order);
    };
    try {
        auto writing = db_->transaction(std::move(body));
        co_return co_await std::move(writing);
    } catch (...) {
        rethrowWith(QStringLiteral("error change seller: "), std::current_exception());
    }
}

QCoro::Task<std::optional<CustomerSnapshot>> SaleDbClient::getCustomer(QString customerId) {
    auto reading = customers_->get(customerId);
    co_return co_await std::move(reading);
}

QCoro::Task<void> SaleDbClient::addPromoCode() {
    throw DbException(QStringLiteral("unimplemented"));
    // Never reached, but needed: it makes the function a coroutine, so the error is kept in the
    // task and thrown when the caller awaits it, not by the call itself.
    co_return;
}

QCoro::Task<void> SaleDbClient::searchGiftCard() {
    throw DbException(QStringLiteral("unimplemented"));
    co_return;
}

QCoro::Task<void> SaleDbClient::removeGiftCard() {
    throw DbException(QStringLiteral("unimplemented"));
    co_return;
}

// ---------------------------------------------------------------- returns

QCoro::Task<OrderSnapshot> SaleDbClient::returnOrder(QString cashboxId, QHash<QString, QStringList> labels, QString parentOrderId,
                                                     QList<OrderItemEntity> returnItems, QString shopId) {
    // Filled in two stages like the request in addItem: settings, clock and arguments here, names
    // and parent data from the store inside the transaction.
    ReturnOrderRequest r;
    r.id = newId_();
    r.parentId = parentOrderId;
    r.cashboxId = cashboxId;
    // The refund belongs to the shift open on this till, as a sale does; none known is the
    // empty text a sale takes then, so that joining a shift later moves both alike.
    r.cashboxHistoryId = storage_->historyId().value_or(QString());
    r.shopId = shopId;
    r.soldLines = returnItems;
    r.labels = labels;
    r.times = rewriteTimes(clock_->nowUtc(), clock_->utcOffsetSeconds(), storage_->timeZone());
    const QString userId = storage_->userId();
    auto newId = newId_;
    auto body = [r, userId, newId](sql::Session& s) mutable {
        // Read without the live check, so a parent marked as deleted still gives its number and
        // customer. If the parent isn't stored, the return is written without them.
        if (const auto parent = OrderDao::get(s, r.parentId)) {
            r.parentNumber = parent->orderNumber;
            if (parent->orderDetail) {
                r.customerId = parent->orderDetail->customerId;
                r.customer = parent->orderDetail->customer;
            }
        }
        if (const auto shop = ShopDao::get(s, r.shopId)) r.shopName = shop->name();
        if (const auto user = UserDao::find(s, userId)) {
            // The id comes from the stored user, so the id and the names are either all taken from
            // one row or all left at their defaults.
            r.userId = user->id;
            r.userFirstName = user->firstName;
            r.userLastName = user->lastName;
        }
        const OrderSnapshot out = buildReturnOrder(r, newId);
        // Only the return order is written; the parent has been read and stays as it is.
        OrderDao::putAll(s, {out});
        return out;
    };
    try {
        auto writing = db_->transaction(std::move(body));
        co_return co_await std::move(writing);
    } catch (...) {
        rethrowWith(QStringLiteral("error return order: "), std::current_exception());
    }
}

QCoro::Task<double> SaleDbClient::getReturnedDebtAmount(QString parentOrderId) {
    try {
        auto reading = orders_->getReturnsByParentId(parentOrderId);
        const QList<OrderSnapshot> returns = co_await std::move(reading);
        // An order without returns gives 0; returns that count for 30 and 20 give 50.
        double sum = 0;
        for (const auto& o : returns) sum += returnedDebtAmountOfOrder(o);
        co_return sum;
    } catch (...) {
        rethrowWith(QStringLiteral("get returned debt amount error: "), std::current_exception());
    }
}

}  // namespace tovix::sale
