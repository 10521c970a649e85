/*
 * Reads orders for display and writes edits, deletions, conflict decisions and customer changes to
 * the local database. Reading adds the contacts of customer, cashier and sellers to a snapshot on
 * its way out, without storing them. A write runs in one transaction and, except in
 * changeOrderCustomerDebt, informs the intents object through the same session, so the order and
 * its intent stand or fall together. Legacy client debts lie outside that transaction: they are
 * touched only after it has succeeded, and a failure there is logged and does not undo the order's
 * change.
 */
#include "features/order_single/data/order_db_client.h"

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/client_debt_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_stock_adjuster.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/network/error/error_model.h"
#include "core/services/logging/log.h"
#include "features/order_single/data/serial_stream.h"
#include "features/order_single/domain/order_repository.h"

#include <QSet>

#include <cmath>

namespace tovix::order_single {

namespace {

// These two ids mark entries of a payment selection that paymentRecords leaves out of the stored
// payments.
const QString kBalanceKey = QStringLiteral("balance");
const QString kDebtKey = QStringLiteral("debt");

QString errorText(std::exception_ptr error) {
    try {
        // The handlers run from the most specific type to the least, so a DbException gives its
        // own `message` and anything that is no std::exception still gives some text.
        std::rethrow_exception(error);
    } catch (const net::DbException& e) {
        return e.message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The failure as DbException with `prefix`; an order-lock refusal passes as it is.
[[noreturn]] void rethrowAsDb(const QString& prefix, std::exception_ptr error) {
    // The empty catch-all lets other errors fall through to the throw below. With the prefix "edit
    // order error: " and the text "disk full" the caller sees "edit order error: disk full".
    try {
        std::rethrow_exception(error);
    } catch (const OrderCustomerLockedException&) {
        throw;
    } catch (...) {
    }
    throw net::DbException(prefix + errorText(error));
}

std::optional<OrderSnapshot> storedOrder(sql::Session& s, const QString& id) {
    // An empty id counts as not stored and costs no query.
    if (id.isEmpty()) return std::nullopt;
    const auto found = OrderDao::hydrateIds(s, {id});
    if (found.isEmpty()) return std::nullopt;
    return found.front();
}

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

QString trimmedName(const std::optional<QString>& first, const std::optional<QString>& last) {
    // Trimming removes the blank a missing part leaves: "Ann" without a last name gives "Ann", and
    // two missing parts give an empty string.
    return (first.value_or(QString()) + QLatin1Char(' ') + last.value_or(QString())).trimmed();
}

// Every name an edit builds keeps a blank between the parts, even when one is missing.
QString editName(const std::optional<QString>& first, const std::optional<QString>& last) {
    return first.value_or(QString()) + QLatin1Char(' ') + last.value_or(QString());
}

// A payment the edit left as it was (same type, gift card and amount) keeps the certificate
// and voucher marks of the stored one; each stored payment lends its marks once.
QList<OrderPaymentRecord> withKeptMarks(QList<OrderPaymentRecord> payments, const std::optional<QList<OrderPaymentRecord>>& stored) {
    if (!stored) return payments;
    // One flag per stored payment. With two stored payments of 50 of one type, the first a
    // certificate, two unchanged payments of 50 take one set of marks each, so the certificate is
    // not doubled.
    QList<bool> lent(stored->size(), false);
    for (auto& p : payments) {
        for (qsizetype i = 0; i < stored->size(); ++i) {
            const OrderPaymentRecord& was = (*stored)[i];
            // Two absent gift cards count as equal, so ordinary payments match on type and amount
            // alone.
            if (lent[i] || was.companyPaymentTypeId != p.companyPaymentTypeId || was.giftCardId != p.giftCardId) continue;
            // An absent amount counts as 0. The tolerance absorbs rounding of doubles: 50 and
            // 50.0000000001 are the same payment, 50 and 50.01 are not.
            if (std::abs(was.paidAmount.value_or(0) - p.paidAmount.value_or(0)) > 1e-9) continue;
            lent[i] = true;
            p.isCertificate = was.isCertificate;
            p.isVoucher = was.isVoucher;
            break;
        }
    }
    return payments;
}

}  // namespace

QString displayName(const std::optional<QString>& first, const std::optional<QString>& last) {
    const QString f = first.value_or(QString());
    // The blank is added only when there is a last name: "Ann" alone stays "Ann", while editName
    // would give "Ann" with a trailing blank.
    if (!present(last)) return f;
    return f + QLatin1Char(' ') + *last;
}

OrderCustomerLockedException::OrderCustomerLockedException(QString id)
    : std::runtime_error(("OrderCustomerLockedException: the customer of " + id + " follows its sale and cannot change").toStdString()),
      orderId(std::move(id)) {}

QString OrderCustomerLockedException::toString() const {
    return QStringLiteral("OrderCustomerLockedException: the customer of ") + orderId + QStringLiteral(" follows its sale and cannot change");
}

OrderDbClient::OrderDbClient(Deps deps) : d_(std::move(deps)) {
    // Filled in once here, so the deletion methods can dereference the adjuster without a check.
    if (!d_.stock) d_.stock = std::make_shared<CatalogueTableStockAdjuster>();
}

// ---------------------------------------------------------------- reads

Stream<OrderSnapshot> OrderDbClient::watchOrder(QString orderId) {
    // The step holds a bare `this`, so the client must outlive the stream. An absent order is
    // passed on as absent, which lets the listener learn that it is gone.
    std::function<QCoro::Task<std::optional<OrderSnapshot>>(std::optional<OrderSnapshot>)> step =
        [this](std::optional<OrderSnapshot> snapshot) -> QCoro::Task<std::optional<OrderSnapshot>> {
        if (!snapshot) co_return std::nullopt;
        auto enriching = enrich(std::move(*snapshot));
        OrderSnapshot out = co_await std::move(enriching);
        co_return out;
    };
    return serialStep<std::optional<OrderSnapshot>, OrderSnapshot>(d_.orders->watchOrder(orderId), std::move(step));
}

QCoro::Task<OrderSnapshot> OrderDbClient::enrich(OrderSnapshot snapshot) {
    // Everything added below hangs on the detail, so an order without one is returned as it came.
    if (!snapshot.orderDetail) co_return snapshot;
    OrderDetailRecord detail = *snapshot.orderDetail;
    auto readingCustomer = d_.customers->get(detail.customerId.value_or(QString()));
    const std::optional<CustomerSnapshot> customer = co_await std::move(readingCustomer);
    std::optional<UserSnapshot> cashier;
    if (detail.user && detail.user->id) {
        auto readingUser = d_.db->userDao().find(*detail.user->id);
        cashier = co_await std::move(readingUser);
    }
    if (detail.customer) {
        // Overwritten even when the customer was not found: the contacts then become absent, and
        // no old copy from the order is shown as current.
        detail.customer->phoneNumbers = customer ? customer->phoneNumbers : std::nullopt;
        detail.customer->balance = customer ? customer->balance : std::nullopt;
    }
    if (detail.user) detail.user->phoneNumber = cashier ? cashier->phoneNumber : std::nullopt;
    if (detail.orderItems) {
        QList<OrderItemRecord> items;
        items.reserve(detail.orderItems->size());
        for (const auto& item : *detail.orderItems) {
            auto enriching = withSellerContacts(item);
            // Items are awaited one after another, which keeps their order the same as in the
            // stored detail.
            items.push_back(co_await std::move(enriching));
        }
        detail.orderItems = items;
    }
    snapshot.orderDetail = detail;
    co_return snapshot;
}

QCoro::Task<OrderItemRecord> OrderDbClient::withSellerContacts(OrderItemRecord item) {
    if (!item.sellers || item.sellers->isEmpty()) co_return item;
    // Only the first seller of an item is looked up; any others keep what the order holds about
    // them.
    const OrderSellersRecord first = item.sellers->front();
    std::optional<UserSnapshot> user;
    if (first.sellerId) {
        auto reading = d_.db->userDao().find(*first.sellerId);
        user = co_await std::move(reading);
    }
    // The contacts are fields of the seller record, so without one there is nothing to fill.
    if (!first.seller) co_return item;
    OrderSellersRecord changed = first;
    if (user) {
        changed.seller->phoneNumber = user->phoneNumber;
        QList<QString> roles;
        // A role without a name adds an empty string, so the list has as many entries as the user
        // has roles.
        for (const auto& r : user->roles) roles.push_back(r.role && r.role->name ? *r.role->name : QString());
        changed.seller->roles = roles;
    } else {
        changed.seller->phoneNumber.reset();
        changed.seller->roles.reset();
    }
    QList<OrderSellersRecord> sellers = *item.sellers;
    sellers[0] = changed;
    item.sellers = sellers;
    co_return item;
}

QCoro::Task<std::optional<CompanyTableData>> OrderDbClient::getCompany(QString companyId) {
    auto reading = d_.db->companyDao().get(companyId);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<CashboxSnapshot>> OrderDbClient::getCashbox(QString cashboxId) {
    auto reading = d_.db->cashboxDao().get(cashboxId);
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<CustomerEntity>> OrderDbClient::getCustomer(QString customerId) {
    auto reading = d_.customers->get(customerId);
    const std::optional<CustomerSnapshot> c = co_await std::move(reading);
    if (!c) co_return std::nullopt;
    CustomerEntity e;
    e.id = c->id;
    e.firstName = c->firstName;
    e.lastName = c->lastName;
    e.phoneNumbers = c->phoneNumbers;
    // An absent balance stays absent, so the caller can tell an unknown balance from a balance of
    // zero.
    if (c->balance) e.balance = Number(*c->balance);
    e.loyaltyProgramLevelId = c->loyaltyProgramLevelId;
    if (c->purchaseAmount) e.purchaseAmount = Number(*c->purchaseAmount);
    co_return e;
}

QCoro::Task<std::optional<UserEntity>> OrderDbClient::getUser(std::optional<QString> userId) {
    // Only a missing id gives an absent result. An id that matches no user still gives an entity,
    // with an empty name and the other fields at their defaults.
    if (!userId) co_return std::nullopt;
    auto body = [id = *userId](sql::Session& s) {
        UserEntity e;
        const auto user = UserDao::find(s, id);
        // The shop is read in the same body as the user, and only when the user has a current one;
        // otherwise the shop name is left unset.
        const auto shop = user && user->currentShopId ? ShopDao::get(s, *user->currentShopId) : std::nullopt;
        if (user) {
            e.id = user->id;
            e.firstName = user->firstName;
            e.lastName = user->lastName;
            e.phoneNumber = user->phoneNumber;
            e.currentShopId = user->currentShopId;
            e.companyId = user->companyId;
            e.imageUrl = user->imageUrl;
            e.currentCashboxId = user->currentCashboxId.value_or(QString());
        }
        e.name = trimmedName(user ? user->firstName : std::nullopt, user ? user->lastName : std::nullopt);
        if (shop) e.shopName = shop->shop.name;
        return e;
    };
    auto reading = d_.db->run(std::move(body));
    UserEntity e = co_await std::move(reading);
    co_return e;
}

// ---------------------------------------------------------------- editing

bool OrderDbClient::isCustomerLocked(sql::Session& s, const OrderSnapshot& order) {
    // The checks on the order's own fields come first and the query for children last. A sale with
    // one return is locked through its child, the return through its parent or type, and a lone
    // sale is free.
    if (present(order.parentId)) return true;
    if (order.orderType == QStringLiteral("RETURN") || order.orderType == QStringLiteral("EXCHANGE")) return true;
    if (!order.id) return false;
    return !OrderDao::childIds(s, *order.id).isEmpty();
}

QCoro::Task<bool> OrderDbClient::checkCustomerLocked(QString orderId) {
    try {
        auto body = [orderId](sql::Session& s) {
            const auto order = storedOrder(s, orderId);
            // An order that is not stored is reported as not locked.
            return order && isCustomerLocked(s, *order);
        };
        auto reading = d_.db->run(std::move(body));
        co_return co_await std::move(reading);
    } catch (...) {
        rethrowAsDb(QStringLiteral("check order customer lock error: "), std::current_exception());
    }
}

QList<OrderPaymentRecord> OrderDbClient::paymentRecords(const payment::PaymentSelection& payments, bool isReturn,
                                                        const std::function<QString()>& newId) {
    QList<OrderPaymentRecord> out;
    for (const auto& [type, amount] : payments) {
        // Such an entry gives no record: a selection of 100 in cash and 20 as debt is stored as
        // one payment of 100.
        if (type.id == kBalanceKey || type.id == kDebtKey) continue;
        OrderPaymentRecord r;
        r.id = newId();
        r.companyPaymentTypeId = type.id;
        OrderCompanyPaymentTypeRecord t;
        t.id = type.id;
        t.name = type.name;
        t.paymentTypeId = type.paymentTypeId;
        r.companyPaymentType = t;
        // A return stores money going out, so a selected 100 becomes -100. withKeptMarks compares
        // these signed amounts with the stored ones.
        r.paidAmount = isReturn ? -amount : amount;
        // Taken over with its own sign; `isReturn` does not affect it.
        if (type.returnedAmount) r.returnedAmount = type.returnedAmount->toDouble();
        r.giftCardId = type.giftCardId;
        out.push_back(r);
    }
    return out;
}

QCoro::Task<void> OrderDbClient::editOrder(OrderEditRequest request) {
    try {
        const QList<OrderPaymentRecord> payments = paymentRecords(request.payments, request.isReturn, d_.newId);
        // The people are read before the transaction because its body is a plain function that
        // cannot await. An absent cashier or seller id is looked up as an empty string, and a
        // person not found leaves that part of the order as it was.
        auto readingCustomer = d_.customers->get(request.customerId);
        const std::optional<CustomerSnapshot> customer = co_await std::move(readingCustomer);
        auto readingCashier = d_.db->userDao().find(request.cashierId.value_or(QString()));
        const std::optional<UserSnapshot> cashier = co_await std::move(readingCashier);
        auto readingSeller = d_.db->userDao().find(request.sellerId.value_or(QString()));
        const std::optional<UserSnapshot> seller = co_await std::move(readingSeller);

        auto intents = d_.intents;
        auto newId = d_.newId;
        auto body = [request, payments, customer, cashier, seller, intents, newId](sql::Session& s) {
            auto stored = storedOrder(s, request.orderId);
            // The order may have gone since the caller last saw it. The edit then ends without an
            // error, a write or an intent.
            if (!stored) return;
            OrderSnapshot order = *stored;
            if (customer) {
                const std::optional<QString> current = order.orderDetail ? order.orderDetail->customerId : std::nullopt;
                // Only a real change of customer is refused, so a locked order can still be edited
                // while its customer stays the same. The check runs inside the transaction, before
                // anything is put back, and the exception reaches the caller with its own type.
                if (customer->id != current && isCustomerLocked(s, order)) throw OrderCustomerLockedException(request.orderId);
                if (order.orderDetail) {
                    order.orderDetail->customerId = customer->id;
                    // A fresh record holding only the name replaces the old one, so no detail of
                    // the former customer stays on the order.
                    OrderCustomerRecord record;
                    record.name = editName(customer->firstName, customer->lastName);
                    order.orderDetail->customer = record;
                }
            }
            if (cashier && order.orderDetail) {
                order.orderDetail->userId = cashier->id;
                OrderUserRecord user;
                user.id = cashier->id;
                user.name = editName(cashier->firstName, cashier->lastName);
                user.firstName = cashier->firstName;
                user.lastName = cashier->lastName;
                order.orderDetail->user = user;
            }
            if (seller && order.orderDetail && order.orderDetail->orderItems) {
                // The chosen seller replaces the whole seller list of each item, also where an
                // item had several. Each entry gets an id of its own.
                for (auto& item : *order.orderDetail->orderItems) {
                    OrderSellersRecord one;
                    one.id = newId();
                    one.sellerId = seller->id;
                    OrderSellerRecord person;
                    person.name = editName(seller->firstName, seller->lastName);
                    person.firstName = seller->firstName;
                    person.lastName = seller->lastName;
                    one.seller = person;
                    item.sellers = QList<OrderSellersRecord>{one};
                }
            }
            if (order.orderDetail) {
                order.orderDetail->comment = request.comment;
                // The stored payments are passed in before the assignment replaces them. The list
                // is replaced whole, so a payment missing from the request is dropped.
                order.orderDetail->orderPayments = withKeptMarks(payments, order.orderDetail->orderPayments);
            }
            // Without a date in the request the stored one stays.
            if (request.dateTime) order.displaySoldAt = request.dateTime;
            // Counts the local change, for example from 4 to 5. acceptedServerCopy keeps this
            // local number when a server copy is taken over.
            order.localRevision += 1;
            OrderDao::putAll(s, {order});
            intents->orderChanged(s, request.orderId);
        };
        auto writing = d_.db->transaction(std::move(body));
        co_await std::move(writing);
    } catch (...) {
        rethrowAsDb(QStringLiteral("edit order error: "), std::current_exception());
    }
}

// ---------------------------------------------------------------- deletion

QCoro::Task<void> OrderDbClient::forgetLegacy(QStringList ids) {
    QStringList kept;
    // Empty ids and repeats are dropped: "a", "", "a" becomes "a". Callers may therefore pass ids
    // without checking them first.
    for (const auto& id : ids)
        if (!id.isEmpty() && !kept.contains(id)) kept.push_back(id);
    // The legacy callback is optional; without it there is nothing to do.
    if (kept.isEmpty() || !d_.legacy.forget) co_return;
    try {
        auto forgetting = d_.legacy.forget(kept);
        co_await std::move(forgetting);
    } catch (...) {
        // Logged and not thrown, because the callers have already committed their transaction and
        // could not take it back.
        Log::e(QStringLiteral("AppDB: forgetting the legacy client debts ") + kept.join(QStringLiteral(", ")) + QStringLiteral(" failed"),
               LogError(std::current_exception()));
    }
}

QCoro::Task<void> OrderDbClient::deleteOrder(QString orderId) {
    QStringList debtIds;
    try {
        auto intents = d_.intents;
        auto stock = d_.stock;
        auto body = [orderId, intents, stock](sql::Session& s) {
            // Read before the deletion, as the debt id and the confirmation mark can no longer be
            // read from the order afterwards.
            const auto stored = storedOrder(s, orderId);
            OrderDao::deleteOrder(s, orderId, *stock);
            intents->orderDeleted(s, orderId);
            QStringList ids;
            // Debts are removed only along with an order the server has not confirmed. For a
            // confirmed or unknown order the list stays empty and forgetLegacy does nothing.
            if (!stored || stored->serverConfirmedAtMs) return ids;
            ids = ClientDebtDao::deleteByOrderId(s, orderId);
            // The order's own debt may already be among the ids just deleted; forgetLegacy filters
            // out the repeat.
            if (stored->debt && present(stored->debt->id)) ids.push_back(*stored->debt->id);
            return ids;
        };
        auto writing = d_.db->transaction(std::move(body));
        debtIds = co_await std::move(writing);
    } catch (...) {
        rethrowAsDb(QStringLiteral("delete order error: "), std::current_exception());
    }
    // Runs after the transaction has succeeded, so a deletion that was rolled back leaves the
    // legacy debts alone.
    auto forgetting = forgetLegacy(debtIds);
    co_await std::move(forgetting);
}

QCoro::Task<void> OrderDbClient::safeDelete(QString orderId, bool answer) {
    auto intents = d_.intents;
    auto stock = d_.stock;
    const qint64 now = d_.nowMs();
    auto body = [orderId, answer, intents, stock, now](sql::Session& s) -> std::optional<QString> {
        auto stored = storedOrder(s, orderId);
        if (!stored) return std::nullopt;
        // Changes go to the copy while `stored` keeps the state as read. The goods check below
        // relies on this: it looks at the old deletion mark, so an order already deleted does not
        // give its goods back a second time.
        OrderSnapshot order = *stored;
        if (answer) {
            order.deleted = true;
            order.localRevision += 1;
            OrderDao::putAll(s, {order});
            // The server gives a deleted order's goods back, as a deletion here does; only an
            // order whose create it refused for good never took them.
            if (stored->deleted != true && !OrderDao::createRefusedForGood(s, orderId)) OrderDao::giveBackDeletedGoods(s, *stored, *stock);
            intents->orderDeleted(s, orderId);
        } else {
            // Must be asked before acceptServerOrder settles the pending work, and the answer is
            // used after it. The goods are then taken back only if the deletion had returned them.
            const bool takeBack = OrderDao::deletionGaveBackGoods(s, *stored);
            intents->acceptServerOrder(s, orderId);
            if (takeBack) OrderDao::takeBackDeletedGoods(s, *stored, *stock);
            order.deleted = false;
            // An earlier confirmation time is kept; only an order without one gets the current
            // time.
            if (!order.serverConfirmedAtMs) order.serverConfirmedAtMs = now;
            // The order is live and accepted again, so errors of earlier attempts must not stay on
            // it.
            order.syncError.reset();
            order.errorType.reset();
            OrderDao::putAll(s, {order});
        }
        // The debt goes in both cases, whether the order stays deleted or comes back. Its id
        // leaves the transaction so that the legacy copy can follow after the commit.
        const std::optional<QString> debtId = order.debt ? order.debt->id : std::nullopt;
        if (present(debtId)) ClientDebtDao::deleteAll(s, {*debtId});
        return debtId;
    };
    // There is no mapping around this call: a failure reaches the caller as raised, without the
    // prefix that deleteOrder adds.
    auto writing = d_.db->transaction(std::move(body));
    const std::optional<QString> debtId = co_await std::move(writing);
    if (debtId) {
        auto forgetting = forgetLegacy({*debtId});
        co_await std::move(forgetting);
    }
}

QCoro::Task<void> OrderDbClient::cancelDelete(QString orderId) {
    auto intents = d_.intents;
    auto stock = d_.stock;
    auto body = [orderId, intents, stock](sql::Session& s) {
        auto stored = storedOrder(s, orderId);
        if (!stored) return;
        // Asked before the refused deletion is settled: the order live again takes back what
        // its deletion gave.
        const bool takeBack = OrderDao::deletionGaveBackGoods(s, *stored);
        intents->cancelOrderDeletion(s, orderId);
        if (takeBack) OrderDao::takeBackDeletedGoods(s, *stored, *stock);
        OrderSnapshot order = *stored;
        // Only the deletion mark changes. The confirmation time and the sync errors stay, unlike
        // in safeDelete when the answer is false.
        order.deleted = false;
        OrderDao::putAll(s, {order});
    };
    auto writing = d_.db->transaction(std::move(body));
    co_await std::move(writing);
}

// ---------------------------------------------------------------- acceptance

bool OrderDbClient::isReceipt(const std::optional<OrderEposInfoRecord>& info) {
    if (!info) return false;
    // One filled field is enough. A record whose fields are all absent or empty is no receipt,
    // which lets acceptedServerCopy prefer a local one.
    return present(info->qrCodeUrl) || present(info->fiscalSign) || present(info->terminalId) || present(info->receiptSeq) ||
           present(info->dateTime);
}

OrderSnapshot OrderDbClient::acceptedServerCopy(const OrderSnapshot& server, const std::optional<OrderSnapshot>& local, qint64 nowMs) {
    OrderSnapshot out = server;
    // The first confirmation time wins: a local 1000 stays 1000 when `nowMs` is 5000, and an order
    // never confirmed before gets 5000.
    out.serverConfirmedAtMs = local && local->serverConfirmedAtMs ? local->serverConfirmedAtMs : std::optional<qint64>(nowMs);
    // The revision and the offline origin are facts of this device, so the server's values count
    // only when there is no local order.
    out.localRevision = local ? local->localRevision : server.localRevision;
    out.createdOffline = local ? local->createdOffline : server.createdOffline;
    // A completed order is paid whatever its flag says. Otherwise a local paid mark survives, and
    // without one the server's value stands.
    if (server.parkStatus == QStringLiteral("completed")) out.isPaid = true;
    else if (local && local->isPaid) out.isPaid = local->isPaid;
    // A server copy that carries no receipt must not wipe out the one stored here.
    if (!isReceipt(server.eposInfo) && local && local->eposInfo) out.eposInfo = local->eposInfo;
    if (!server.eposLogQty && local) out.eposLogQty = local->eposLogQty;
    // Taking the server's version ends any wish to push the local one, so the mark set by
    // acceptLocalOrder is cleared along with the sync error.
    out.forceEdit = false;
    out.syncError.reset();
    return out;
}

QCoro::Task<void> OrderDbClient::acceptLocalOrder(QString orderId) {
    auto intents = d_.intents;
    auto body = [orderId, intents](sql::Session& s) {
        auto stored = storedOrder(s, orderId);
        if (!stored) return;
        OrderSnapshot order = *stored;
        // Marks the local version as the one to keep. The change is reported with orderEdited,
        // where the other edits use orderChanged.
        order.forceEdit = true;
        order.localRevision += 1;
        OrderDao::putAll(s, {order});
        intents->orderEdited(s, orderId);
    };
    auto writing = d_.db->transaction(std::move(body));
    co_await std::move(writing);
}

QCoro::Task<void> OrderDbClient::acceptWebOrder(OrderSnapshot webOrder) {
    if (!webOrder.id) co_return;
    auto intents = d_.intents;
    const qint64 now = d_.nowMs();
    auto body = [webOrder, intents, now](sql::Session& s) {
        const QString id = *webOrder.id;
        // Read before the pending work is settled, so the merge starts from the local state as it
        // stood. It may be absent; the server copy is then stored with its own values and the
        // current time.
        const auto local = storedOrder(s, id);
        intents->acceptServerOrder(s, id);
        OrderDao::putAll(s, {acceptedServerCopy(webOrder, local, now)});
    };
    auto writing = d_.db->transaction(std::move(body));
    co_await std::move(writing);
}

QCoro::Task<void> OrderDbClient::markChanged(QString orderId, std::optional<SkipFieldsEntity> skipFields) {
    try {
        auto intents = d_.intents;
        auto body = [orderId, skipFields, intents](sql::Session& s) {
            // The DAO applies the mark itself, so no snapshot is loaded or put back here.
            OrderDao::markChanged(s, orderId, skipFields);
            intents->orderChanged(s, orderId);
        };
        auto writing = d_.db->transaction(std::move(body));
        co_await std::move(writing);
    } catch (...) {
        rethrowAsDb(QStringLiteral("mark order changed error: "), std::current_exception());
    }
}

// ---------------------------------------------------------------- customer

QCoro::Task<void> OrderDbClient::updateOrderCustomer(std::optional<QString> orderId) {
    try {
        std::optional<OrderSnapshot> order;
        if (orderId) {
            auto reading = d_.orders->get(orderId);
            order = co_await std::move(reading);
        }
        const std::optional<QString> customerId = order && order->orderDetail ? order->orderDetail->customerId : std::nullopt;
        auto readingCustomer = d_.customers->get(customerId);
        const std::optional<CustomerSnapshot> customer = co_await std::move(readingCustomer);
        const QStringList phones = customer && customer->phoneNumbers ? QStringList(*customer->phoneNumbers) : QStringList();
        // Without a phone there is no way to search. This is logged as a warning and ends
        // normally, so the caller gets no exception.
        if (phones.isEmpty()) {
            Log::w(QStringLiteral("update order customer: the customer of order ") + orderId.value_or(QString()) +
                   QStringLiteral(" has no phone number to find it by"));
            co_return;
        }
        auto searching = d_.customers->searchByPhoneNumber(phones);
        const QList<CustomerSnapshot> found = co_await std::move(searching);
        std::optional<CustomerSnapshot> candidate;
        for (const auto& c : found) {
            // A match must be a different customer that the server has confirmed. Later matches
            // replace earlier ones: with B confirmed, C unconfirmed and D confirmed, D is taken.
            if (c.id != customerId && c.serverConfirmedAtMs) candidate = c;
        }
        // Without a replacement the order stays untouched, and no intent is recorded.
        if (!orderId || !candidate) co_return;
        auto intents = d_.intents;
        auto body = [id = *orderId, candidate, intents](sql::Session& s) {
            // Loaded again because the order could have changed or gone during the awaits above;
            // the first reading served only to find the customer.
            auto stored = storedOrder(s, id);
            if (!stored) return;
            OrderSnapshot o = *stored;
            if (o.orderDetail) {
                o.orderDetail->customerId = candidate->id;
                // The name is updated only where a customer record exists; none is created here.
                if (o.orderDetail->customer) o.orderDetail->customer->name = displayName(candidate->firstName, candidate->lastName);
            }
            o.localRevision += 1;
            OrderDao::putAll(s, {o});
            intents->orderChanged(s, id);
        };
        auto writing = d_.db->transaction(std::move(body));
        co_await std::move(writing);
    } catch (...) {
        rethrowAsDb(QStringLiteral("update order customer error: "), std::current_exception());
    }
}

QCoro::Task<void> OrderDbClient::removeCustomerFromOrder(QString orderId) {
    try {
        auto intents = d_.intents;
        auto body = [orderId, intents](sql::Session& s) {
            auto stored = storedOrder(s, orderId);
            if (!stored) return;
            OrderSnapshot o = *stored;
            if (o.orderDetail) {
                // The id and the record go together. A record left behind would still show the old
                // name.
                o.orderDetail->customerId.reset();
                o.orderDetail->customer.reset();
            }
            o.localRevision += 1;
            OrderDao::putAll(s, {o});
            intents->orderChanged(s, orderId);
        };
        auto writing = d_.db->transaction(std::move(body));
        co_await std::move(writing);
    } catch (...) {
        rethrowAsDb(QStringLiteral("remove customer from order error: "), std::current_exception());
    }
}

QCoro::Task<bool> OrderDbClient::changeOrderCustomerDebt(CustomerEntity customer, QString newDebtId, QString orderId,
                                                         std::optional<QString> oldDebtId) {
    try {
        // One copy of the customer's names serves both the order and the re-keyed debt, so the two
        // agree.
        ClientDebtCustomerRecord copy;
        copy.id = customer.id;
        copy.name = displayName(customer.firstName, customer.lastName);
        copy.firstName = customer.firstName;
        copy.lastName = customer.lastName;
        // none: the order is not stored; else whether a stored debt was re-keyed (none without an old id)
        struct Outcome {
            bool written = false;
            std::optional<bool> rekeyed;
        };
        auto body = [customer, newDebtId, orderId, oldDebtId, copy](sql::Session& s) {
            Outcome out;
            auto stored = storedOrder(s, orderId);
            if (!stored) return out;
            OrderSnapshot o = *stored;
            if (o.orderDetail) {
                // A customer without an id is stored as an empty string, not as an absent value.
                o.orderDetail->customerId = customer.id.value_or(QString());
                OrderCustomerRecord record;
                record.name = copy.name;
                record.phoneNumbers = customer.phoneNumbers.value_or(QList<QString>{});
                o.orderDetail->customer = record;
            }
            // An order without a debt does not gain one here; only an existing debt takes the new
            // id.
            if (o.debt) o.debt->id = newDebtId;
            OrderDao::putAll(s, {o});
            out.written = true;
            // Without an old id `rekeyed` stays absent, which skips the legacy step below.
            if (present(oldDebtId)) out.rekeyed = ClientDebtDao::changeId(s, *oldDebtId, newDebtId, copy);
            return out;
        };
        auto writing = d_.db->transaction(std::move(body));
        const Outcome outcome = co_await std::move(writing);
        // Equal ids must be skipped: forgetting the old id would then remove the very debt that
        // was meant to stay.
        if (outcome.rekeyed && oldDebtId && *oldDebtId != newDebtId) {
            try {
                // If the table held the debt, it now lives there under the new id and the legacy
                // copy is forgotten. If not, the debt may exist only in the legacy store, so it is
                // re-keyed there, provided the callback is set.
                if (*outcome.rekeyed) {
                    auto forgetting = forgetLegacy({*oldDebtId});
                    co_await std::move(forgetting);
                } else if (d_.legacy.changeId) {
                    auto moving = d_.legacy.changeId(*oldDebtId, newDebtId, copy);
                    co_await std::move(moving);
                }
            } catch (...) {
                // Caught here so that the outer handler does not report a failed change: the order
                // is already committed, and the result below still says so.
                Log::e(QStringLiteral("AppDB: the legacy client debt ") + *oldDebtId + QStringLiteral(" stayed under its id"),
                       LogError(std::current_exception()));
            }
        }
        // False means only that the order was not stored; failures of the transaction are thrown.
        co_return outcome.written;
    } catch (...) {
        rethrowAsDb(QStringLiteral("change order customer debt error: "), std::current_exception());
    }
}

}  // namespace tovix::order_single
