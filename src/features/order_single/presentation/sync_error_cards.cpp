/*
 * Turns what is known about an order's failed sync into the list of error cards the sheet shows.
 * syncErrorCards is the entry: it builds one CardBuilder over the state, the order and the inputs,
 * puts the conflict offers held in the state first and then adds a card for each recorded error.
 * The error's message text picks the card, and its JSON data names the products, payments or
 * sellers, which are looked up in the order to fill the rows. Buttons carry an action value, with
 * the ids to skip packed inside it, so nothing here changes the order or calls the server.
 */
#include "features/order_single/presentation/sync_error_cards.h"

#include "core/localization/translator.h"
#include "core/utils/extensions/format_number.h"

namespace tovix::order_single {

namespace {

namespace A = card_action;


// The type check comes first because get<std::string>() throws on any other JSON type. A number or
// null therefore reads as an empty text.
QString jsonString(const Json& j) { return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString(); }

// Gives no value when the object lacks the key or holds something other than a number, so callers
// can tell an absent figure from a real 0. A figure sent as text, such as "5", counts as absent.
std::optional<double> jsonNumber(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The card is the message's whatever the data: a single entry reads as a list of one, data of
// another shape as no entries.
Json listOf(const Json& data) {
    // An array passes through unchanged, an object {"product_id": "a"} becomes [{"product_id":
    // "a"}], and null, a text or a number becomes [].
    if (data.is_array()) return data;
    if (data.is_object()) return Json::array({data});
    return Json::array();
}

// Keeps the order of the entries and any repeats, and passes over entries that are not texts. A
// lone object becomes a list of one through listOf and is then dropped here, so it yields no ids.
QStringList textsOf(const Json& data) {
    QStringList out;
    for (const auto& e : listOf(data))
        if (e.is_string()) out.push_back(jsonString(e));
    return out;
}

// The order lines named by the entries' "product_id", in entry order; unknown products dropped.
struct FoundLine {
    // A copy of the order line, so it stays valid on its own, unlike the entry pointer beside it.
    OrderItemEntity item;
    // Points into the JSON list given to foundLines and owns nothing. That list must outlive the
    // FoundLine, which is why callers keep the result of listOf in a named variable instead of
    // passing the temporary straight in.
    const Json* entry = nullptr;
};
// Entries without a text "product_id" are passed over. With entries for products a, x and b, and
// an order holding only a and b, the result is the lines of a and b, each still tied to its own
// entry. Two entries for one product give two results.
QList<FoundLine> foundLines(const OrderEntity& order, const Json& entries) {
    QList<FoundLine> out;
    for (const auto& entry : entries) {
        if (!entry.is_object()) continue;
        const auto id = entry.find("product_id");
        if (id == entry.end() || !id->is_string()) continue;
        if (auto item = orderItemOf(order, jsonString(*id))) out.push_back({*item, &entry});
    }
    return out;
}

// The ids a skip button sends along. They come from the lines found in the order, not from the raw
// entries, so a skip covers just the products the card lists as rows. foundLines matched each line
// by its product id, so the id is set here.
QStringList productIdsOf(const QList<FoundLine>& lines) {
    QStringList ids;
    for (const auto& l : lines) ids.push_back(l.item.productId.value_or(QString()));
    return ids;
}

QString joinedPhones(const std::optional<QList<QString>>& phones) { return phones ? QStringList(*phones).join(QLatin1Char(',')) : QString(); }

// The four cells stand in the order of lineColumns: name, article, barcode, sold quantity. Cards
// that show more append their cells after these, so a change here must be made to the columns as
// well. Each text falls back by itself: a product copy with a name but no barcode shows its own
// name and the line's barcode.
QStringList lineCells(const OrderItemEntity& item) {
    const ProductEntity product = item.product.value_or(ProductEntity{});
    // A line whose product copy came without a name still has the name it was sold under.
    return {product.name.value_or(item.name.value_or(QString())), product.sku.value_or(item.sku.value_or(QString())),
            product.barcode.value_or(item.barcode.value_or(QString())), formatNumber(item.measurementValue)};
}

// Header for the cells of lineCells. A card with further cells appends its columns to this list in
// the same order as the cells.
QList<CardColumn> lineColumns() {
    return {{QStringLiteral("NAME"), 172}, {QStringLiteral("ARTICULE"), 128}, {QStringLiteral("BARCODE"), 128}, {QStringLiteral("ORDER_SOLD_QUANTITY"), 154}};
}

// Builds single cards; syncErrorCards decides which ones appear and in what order. Its methods are
// const and only read, so one builder serves the whole list and the order in which cards are built
// does not matter.
class CardBuilder {
public:
    CardBuilder(const OrderState& state, const OrderEntity& order, const ErrorCardInputs& in) : state_(state), order_(order), in_(in) {}

    CardButton retry() const { return {QStringLiteral("ORDER_PRODUCT_CONFLICT_RETRY"), ButtonStyle::secondary, ButtonIcon::retry, A::Retry{}}; }
    CardButton skip(SkipFieldsEntity fields) const {
        return {QStringLiteral("ORDER_ERROR_SKIP"), ButtonStyle::primary, ButtonIcon::check, A::Skip{std::move(fields)}};
    }
    // Offered only where the page itself offers deletion.
    void addDelete(ErrorCard& card) const {
        // This appends, so it has to come after a card's other buttons are set: an assignment to
        // c.buttons later on would drop the delete button. It also makes deletion the last button
        // of the cards that use it.
        if (in_.canDelete) card.buttons.push_back({QStringLiteral("ORDER_PRODUCT_CONFLICT_DELETE_SALE"), ButtonStyle::destructive, ButtonIcon::bin, A::Delete{}});
    }

    // Serves two sources: the customer conflict held in the state, which brings its own two
    // permissions, and the "customer not found" error, which passes true for both. Retry is
    // offered in either case and stands last.
    ErrorCard customerCreated(const CustomerEntity& customer, bool canAccept, bool canUnlink) const {
        ErrorCard c{ErrorCardKind::CustomerCreated, QStringLiteral("ORDER_ERROR_CLIENT_CREATED_IN_WEB")};
        c.columns = {{QStringLiteral("ORDER_CLIENT_NAME"), 256}, {QStringLiteral("ORDER_PHONE_NUMBER"), 172}, {QStringLiteral("ORDER_PURCHASE_AMOUNT"), 256}};
        // A customer without a purchase amount keeps an unset value here instead of becoming 0.
        const std::optional<double> purchase = customer.purchaseAmount ? std::optional(customer.purchaseAmount->toDouble()) : std::nullopt;
        // The trim removes the joining space when one of the names is missing, so a customer with
        // only a last name does not start with a blank.
        c.rows = {{(customer.firstName.value_or(QString()) + QLatin1Char(' ') + customer.lastName.value_or(QString())).trimmed(),
                   joinedPhones(customer.phoneNumbers), formatWithCurrency(purchase, in_.currency)}};
        if (canAccept) c.buttons.push_back({QStringLiteral("ORDER_ERROR_APPLY_WEB_CLIENT"), ButtonStyle::secondary, ButtonIcon::check, A::AcceptServerCustomer{}});
        if (canUnlink) c.buttons.push_back({QStringLiteral("ORDER_ERROR_UNLINK_CLIENT"), ButtonStyle::secondary, ButtonIcon::cross, A::UnlinkCustomer{}});
        c.buttons.push_back(retry());
        return c;
    }

    // One card for all the product offers, one row each. The cells come from the offer first and
    // from the order's line for the same product second.
    ErrorCard productConflicts() const {
        ErrorCard c{ErrorCardKind::ProductConflict, QStringLiteral("ORDER_PRODUCT_CONFLICT_TITLE")};
        c.columns = {{QStringLiteral("NAME"), 172}, {QStringLiteral("ARTICULE"), 128}, {QStringLiteral("BARCODE"), 128}};
        for (const auto& offer : state_.productConflicts) {
            const auto item = orderItemOf(order_, offer.productId);
            // The offer's own value wins whenever it is set, even if it is an empty text.
            // Otherwise the same field is read from the product copy on the order line, and
            // without a line or a copy the cell stays empty. The member pointer lets one lambda
            // serve name, sku and barcode.
            auto pick = [&](const std::optional<QString>& own, const std::optional<QString> ProductEntity::*field) {
                if (own) return *own;
                return item && item->product ? ((*item->product).*field).value_or(QString()) : QString();
            };
            c.rows.push_back({pick(offer.name, &ProductEntity::name), pick(offer.sku, &ProductEntity::sku), pick(offer.barcode, &ProductEntity::barcode)});
            // Runs in step with c.rows: entry i belongs to row i. It is pushed even when products
            // cannot be opened, as an empty id, so the two lists keep the same length.
            c.rowProductIds.push_back(in_.canOpenProduct ? offer.productId : QString());
        }
        if (in_.canOpenCatalog) c.buttons.push_back({QStringLiteral("ORDER_PRODUCT_CONFLICT_GO_TO_PRODUCTS"), ButtonStyle::filledBlue, ButtonIcon::list, A::GoToProducts{}});
        c.buttons.push_back({QStringLiteral("ORDER_PRODUCT_CONFLICT_RETRY"), ButtonStyle::lightBlue, ButtonIcon::retry, A::Retry{}});
        // Carries DeleteThroughPage where addDelete would push Delete, and has its own style, so
        // this card does not use the helper.
        if (in_.canDelete) c.buttons.push_back({QStringLiteral("ORDER_PRODUCT_CONFLICT_DELETE_SALE"), ButtonStyle::lightRed, ButtonIcon::bin, A::DeleteThroughPage{}});
        return c;
    }

    // The fallback for a message that no card covers. The message itself goes into the title under
    // "error", and it may be empty.
    ErrorCard someError(const QString& message) const {
        ErrorCard c{ErrorCardKind::SomeError, QStringLiteral("ORDER_ERROR_TECHNICAL")};
        c.titleArgs.insert(QStringLiteral("error"), message);
        c.buttons.push_back(retry());
        return c;
    }

    // For errors that are told by their title alone: no columns or rows, just retry and, where
    // allowed, deletion.
    ErrorCard plain(ErrorCardKind kind, const QString& title) const {
        ErrorCard c{kind, title};
        c.buttons.push_back(retry());
        addDelete(c);
        return c;
    }

    // Gives exactly one card per error: the one for its message or, failing that, the technical
    // one with the message in its title.
    ErrorCard forError(const ErrorEntity& error) const {
        const QString message = error.message.value_or(QString());
        try {
            if (auto card = forMessage(message, error)) return *card;
        } catch (const Json::exception&) {
            // Data the card cannot read still gives the message's card, without its rows.
            ErrorEntity bare = error;
            // Only the data is blanked. The message is unchanged, so the second pass reaches the
            // same branch, where null data reads as an empty list.
            bare.data = nullptr;
            if (auto card = forMessage(message, bare)) return *card;
        }
        return someError(message);
    }

private:
    // Picks the card by the message text. The first comparisons are exact and case sensitive; the
    // last two look for a phrase inside a longer message. No result means the message is unknown,
    // or that it is known but lacks something its card needs, and forError then shows the
    // technical card.
    std::optional<ErrorCard> forMessage(const QString& message, const ErrorEntity& error) const {
        const Json& data = error.data;
        if (message == QStringLiteral("not enough product")) {
            // Named so that it outlives lines, whose entries point into it.
            const Json entries = listOf(data);
            const auto lines = foundLines(order_, entries);
            ErrorCard c{ErrorCardKind::NotEnoughProduct, QStringLiteral("ORDER_ERROR_NOT_ENOUGH_STOCK")};
            // clang-format off
            c.columns = {{QStringLiteral("NAME"), 172},          {QStringLiteral("ARTICULE"), 128},       {QStringLiteral("BARCODE"), 128},
                         {QStringLiteral("ORDER_SOLD_QUANTITY"), 154}, {QStringLiteral("ORDER_WEB_STOCK"), 128}, {QStringLiteral("ORDER_STOCK_DIFFERENCE"), 160}};
            // clang-format on
            for (const auto& l : lines) {
                const auto stock = jsonNumber(*l.entry, "active_measurement_value");
                QStringList row = lineCells(l.item);
                // With 3 in stock and 5 sold the row ends in 3 and -2. When the entry has no stock
                // figure, the stock cell is empty and the difference is counted from 0, so 5 sold
                // gives -5.
                row.push_back(stock ? formatNumber(stock) : QString());
                row.push_back(formatNumber(stock.value_or(0) - l.item.measurementValue.value_or(0)));
                c.rows.push_back(row);
            }
            c.buttons = {retry()};
            addDelete(c);
            return c;
        }
        if (message == QStringLiteral("product retail price does not match")) {
            const Json entries = listOf(data);
            const auto lines = foundLines(order_, entries);
            ErrorCard c{ErrorCardKind::PriceMissMatch, QStringLiteral("ORDER_ERROR_PRICES_CHANGED")};
            c.columns = lineColumns();
            // The sold price comes from the order line and the web price from the matching entry,
            // so the cashier sees both side by side. These two columns match the two cells pushed
            // after lineCells below.
            c.columns.append({{QStringLiteral("RETAIL_PRICE"), 128}, {QStringLiteral("ORDER_WEB_PRICE"), 160}});
            for (const auto& l : lines) {
                QStringList row = lineCells(l.item);
                row.push_back(formatWithCurrency(l.item.price, in_.currency));
                row.push_back(formatWithCurrency(jsonNumber(*l.entry, "actual_price"), in_.currency));
                c.rows.push_back(row);
            }
            // Each skippable error fills its own field of SkipFieldsEntity and leaves the others
            // at their defaults, so skipping a price mismatch does not also skip, say, an archived
            // product.
            SkipFieldsEntity skipping;
            skipping.price = productIdsOf(lines);
            c.buttons = {skip(skipping), retry()};
            addDelete(c);
            return c;
        }
        if (message == QStringLiteral("products archived")) {
            const Json entries = listOf(data);
            const auto lines = foundLines(order_, entries);
            ErrorCard c{ErrorCardKind::Archived, QStringLiteral("ORDER_ERROR_PRODUCTS_ARCHIVED")};
            c.columns = lineColumns();
            for (const auto& l : lines) c.rows.push_back(lineCells(l.item));
            SkipFieldsEntity skipping;
            skipping.archive = productIdsOf(lines);
            c.buttons = {skip(skipping), retry()};
            addDelete(c);
            return c;
        }
        if (message == QStringLiteral("customer deleted")) return customerDeleted();
        if (message == QStringLiteral("company payment type not found")) {
            ErrorCard c{ErrorCardKind::PaymentTypeDeleted, QStringLiteral("ORDER_ERROR_PAYMENT_TYPES_DELETED")};
            c.columns = {{QStringLiteral("APPLICATIONS_INFO_NAME"), 256}, {QStringLiteral("ORDER_PAYMENT_TYPE"), 172}};
            QStringList ids;
            for (const auto& id : textsOf(data)) {
                // An id that matches none of the order's payments adds neither a row nor an id, so
                // the skip names the same payments as the rows do.
                const auto* payment = paymentOf(id);
                if (!payment) continue;
                ids.push_back(payment->companyPaymentTypeId.value_or(QString()));
                c.rows.push_back({payment->companyPaymentType ? payment->companyPaymentType->name.value_or(QString()) : QString(), tr(QStringLiteral("ORDER_PAYMENT_TYPE_CUSTOM"))});
            }
            SkipFieldsEntity skipping;
            skipping.deletedCompanyPaymentType = ids;
            c.buttons = {skip(skipping), retry()};
            addDelete(c);
            return c;
        }
        if (message == QStringLiteral("user not found")) {
            // Here the data is the seller itself rather than a list of ids. Any other shape
            // becomes an empty object, which leads to a card with one seller and blank name and
            // phone.
            const Json fields = data.is_object() ? data : Json::object();
            SellersEntity seller;
            // Each key is tested with contains before it is read, because indexing a const JSON
            // object by a missing key is undefined behaviour and not an exception that forError
            // could catch.
            seller.sellerId = fields.contains("id") && fields["id"].is_string() ? std::optional(jsonString(fields["id"])) : std::nullopt;
            SellerEntity person;
            if (fields.contains("name")) person.name = jsonString(fields["name"]);
            if (fields.contains("phone_number")) person.phoneNumber = jsonString(fields["phone_number"]);
            QList<QString> roles;
            if (fields.contains("roles") && fields["roles"].is_array())
                for (const auto& r : fields["roles"])
                    if (r.is_string()) roles.push_back(jsonString(r));
            person.roles = roles;
            seller.seller = person;
            return sellerDeleted({seller});
        }
        if (message == kNoAccessToShop) {
            ErrorCard c{ErrorCardKind::NoAccess, QStringLiteral("ORDER_ERROR_SELLER_NO_ACCESS")};
            c.columns = {{QStringLiteral("ORDER_SELLER_NAME"), 256}, {QStringLiteral("ORDER_PHONE_NUMBER"), 172}, {QStringLiteral("SHOP"), 128}};
            // The rows come from the sellers kept in the state, while the ids for the skip come
            // from the error's data. The skip button therefore works from the full list of ids
            // even when errorSellers is empty.
            for (const auto& u : state_.errorSellers)
                c.rows.push_back({u.name.value_or(QString()), u.phoneNumber.value_or(QString()), u.shopName.value_or(QString())});
            SkipFieldsEntity skipping;
            skipping.sellerAccessToShop = textsOf(data);
            c.buttons = {skip(skipping), retry()};
            addDelete(c);
            return c;
        }
        // Needs the customer in the state to fill the row. While a customer conflict is present,
        // syncErrorCards has already shown that customer on a card with the conflict's own
        // permissions, so this branch steps aside.
        if (message == QStringLiteral("customer not found") && state_.customer && !state_.customerConflict) {
            return customerCreated(*state_.customer, true, true);
        }
        if (message == QStringLiteral("not enough products for return")) return plain(ErrorCardKind::Returned, QStringLiteral("ORDER_ERROR_RETURNED_IN_WEB"));
        if (message == QStringLiteral("seller deleted")) {
            QList<SellersEntity> sellers;
            // Sellers are looked up on the order's lines; ids found on none of them add no row and
            // are not skipped.
            for (const auto& id : textsOf(data))
                if (auto s = sellerOf(id)) sellers.push_back(*s);
            return sellerDeleted(sellers);
        }
        // Without the web order there is nothing to apply, so the message then goes on to the
        // technical card. With it the card is a choice between two versions and offers neither
        // retry nor deletion.
        if (message == QStringLiteral("order is updated in online") && error.webOrder) {
            ErrorCard c{ErrorCardKind::Edited, QStringLiteral("ORDER_ERROR_EDITED_WEB_AND_OFFLINE")};
            c.buttons = {{QStringLiteral("ORDER_ERROR_APPLY_WEB_CHANGES"), ButtonStyle::secondary, ButtonIcon::none, A::ApplyServer{error.webOrder->get()}},
                         {QStringLiteral("ORDER_ERROR_APPLY_OFFLINE_CHANGES"), ButtonStyle::secondary, ButtonIcon::none, A::ApplyOffline{}}};
            return c;
        }
        if (message == QStringLiteral("order is accepted")) {
            ErrorCard c{ErrorCardKind::PostponeFinished, QStringLiteral("ORDER_ERROR_POSTPONE_FINISHED_IN_WEB")};
            // Keeping the server's copy deletes nothing local: offered whatever the user may delete.
            c.buttons = {retry(), {QStringLiteral("ORDER_PRODUCT_CONFLICT_DELETE_SALE"), ButtonStyle::destructive, ButtonIcon::bin, A::KeepServer{}}};
            return c;
        }
        // Offers retry or giving up the offline changes; there is no skip and no deletion here,
        // whatever the user's permissions.
        if (message == QStringLiteral("order has children")) {
            ErrorCard c{ErrorCardKind::EditedAfterReturn, QStringLiteral("ORDER_ERROR_EDITED_AFTER_RETURN")};
            c.buttons = {retry(), {QStringLiteral("ORDER_ERROR_DISCARD_OFFLINE_CHANGES"), ButtonStyle::secondary, ButtonIcon::cross, A::DiscardOffline{}}};
            return c;
        }
        // Matched by phrase, so a message with more text around it still finds its card. It stands
        // after the exact comparisons, which therefore take precedence.
        if (message.contains(QStringLiteral("wrong payment amount")))
            return plain(ErrorCardKind::PaymentAmountDoesntMatch, QStringLiteral("ORDER_ERROR_PAYMENT_AMOUNT_MISMATCH"));
        if (message.contains(QStringLiteral("error while creating debt")))
            return plain(ErrorCardKind::CreateDebtFailed, QStringLiteral("ORDER_ERROR_CREATE_DEBT_FAILED"));
        return std::nullopt;
    }

    // One flag, hasDebt, decides the title, the last column, the amount and the first button, so
    // they agree. With a debt of 150 the card shows 150 under DEBT_AMOUNT and offers a replacement
    // customer. With no debt, or one of 0, it shows the customer's balance, or 0 when there is
    // none, and offers a skip.
    ErrorCard customerDeleted() const {
        const double debt = order_.debt && order_.debt->amount ? *order_.debt->amount : 0.0;
        const bool hasDebt = debt > 0;
        ErrorCard c{ErrorCardKind::CustomerDeleted, hasDebt ? QStringLiteral("ORDER_ERROR_DEBT_CLIENT_DELETED") : QStringLiteral("ORDER_ERROR_CLIENTS_DELETED")};
        c.columns = {{QStringLiteral("ORDER_CLIENT_NAME"), 256},
                     {QStringLiteral("ORDER_PHONE_NUMBER"), 172},
                     {hasDebt ? QStringLiteral("DEBT_AMOUNT") : QStringLiteral("PAYMENT_BALANCE"), 128}};
        // The order's own copy of the customer, which is still there to show after the customer
        // was deleted. It can be absent, and then the row has empty name and phone cells.
        const auto customer = order_.orderDetail ? order_.orderDetail->customer : std::nullopt;
        const double amount = hasDebt ? debt : (customer && customer->balance ? *customer->balance : 0.0);
        c.rows = {{customer ? customer->name.value_or(QString()) : QString(), customer ? joinedPhones(customer->phoneNumbers) : QString(),
                   formatWithCurrency(amount, in_.currency)}};
        if (hasDebt) {
            // A debt has to pass to another customer, so skipping is not offered in this case.
            c.buttons.push_back({QStringLiteral("ORDER_REPLACE_CLIENT"), ButtonStyle::primary, ButtonIcon::swap, A::ReplaceCustomer{}});
        } else {
            SkipFieldsEntity skipping;
            skipping.deletedCustomer = true;
            c.buttons.push_back(skip(skipping));
        }
        c.buttons.push_back(retry());
        addDelete(c);
        return c;
    }

    // Shared by "user not found", which brings one seller described in the error, and "seller
    // deleted", which brings sellers found in the order.
    ErrorCard sellerDeleted(const QList<SellersEntity>& sellers) const {
        ErrorCard c{ErrorCardKind::SellerDeleted, QStringLiteral("ORDER_ERROR_SELLER_DELETED")};
        c.columns = {{QStringLiteral("ORDER_SELLER_NAME"), 256}, {QStringLiteral("ORDER_PHONE_NUMBER"), 172}, {QStringLiteral("ORDER_ROLES"), 256}};
        QStringList roleLabels;
        QList<QString> ids;
        for (const auto& s : sellers) {
            const auto& person = s.seller.value_or(SellerEntity{});
            const QList<QString> roles = person.roles.value_or(QList<QString>{});
            // The title names one role per seller, the first, in lower case; the cell lists them
            // all as they came. A seller with roles "Admin" and "Cashier" gives "admin" in the
            // title and "Admin,Cashier" in the row. Without roles the title gets the default label
            // and the cell stays empty.
            roleLabels.push_back(roles.isEmpty() ? tr(QStringLiteral("ORDER_SELLER_ROLE_DEFAULT")) : roles.front().toLower());
            c.rows.push_back({person.name.value_or(QString()), person.phoneNumber.value_or(QString()), QStringList(roles).join(QLatin1Char(','))});
            ids.push_back(s.sellerId.value_or(QString()));
        }
        c.titleArgs.insert(QStringLiteral("role"), roleLabels.join(QStringLiteral(", ")));
        SkipFieldsEntity skipping;
        skipping.deletedUser = ids;
        c.buttons = {skip(skipping), retry()};
        addDelete(c);
        return c;
    }

    // The result points into the order's own payment list, so it is good only while the order is
    // alive and unchanged. It is null when the order has no details, no payments or no payment of
    // that type.
    const OrderPaymentEntity* paymentOf(const QString& id) const {
        if (!order_.orderDetail || !order_.orderDetail->orderPayments) return nullptr;
        for (const auto& p : *order_.orderDetail->orderPayments)
            if (p.companyPaymentTypeId == id) return &p;
        return nullptr;
    }

    // Sellers hang on the order lines, so one seller may appear on several; the first found is
    // enough. It is returned as a copy because value_or makes a temporary list that is gone after
    // the loop.
    std::optional<SellersEntity> sellerOf(const QString& id) const {
        if (!order_.orderDetail || !order_.orderDetail->orderItems) return std::nullopt;
        for (const auto& item : *order_.orderDetail->orderItems)
            for (const auto& s : item.sellers.value_or(QList<SellersEntity>{}))
                if (s.sellerId == id) return s;
        return std::nullopt;
    }

    // References, not copies: a builder must not outlive the arguments of syncErrorCards, where it
    // is a local variable.
    const OrderState& state_;
    const OrderEntity& order_;
    const ErrorCardInputs& in_;
};

}  // namespace

// Returns a copy of the first line that holds the product, so a change to the result does not
// reach the order. An order without details or lines gives none.
std::optional<OrderItemEntity> orderItemOf(const OrderEntity& order, const QString& productId) {
    if (!order.orderDetail || !order.orderDetail->orderItems) return std::nullopt;
    for (const auto& item : *order.orderDetail->orderItems)
        if (item.productId == productId) return item;
    return std::nullopt;
}

// The cards come in a fixed order: the customer conflict, the product conflicts, then the recorded
// errors as the order lists them. One customer conflict, two conflicting products and two errors
// give four cards, as the products share one.
QList<ErrorCard> syncErrorCards(const OrderState& state, const OrderEntity& order, const ErrorCardInputs& inputs) {
    const CardBuilder build(state, order, inputs);
    QList<ErrorCard> cards;
    if (const auto& offer = state.customerConflict) {
        // The state may hold the conflict without the customer itself; an empty customer then
        // still gives the card and its buttons.
        cards.push_back(build.customerCreated(state.customer.value_or(CustomerEntity{}), offer->canAcceptServerCustomer(), offer->canDetach));
    }
    if (!state.productConflicts.isEmpty()) cards.push_back(build.productConflicts());
    if (order.errors && !order.errors->isEmpty()) {
        for (const auto& error : *order.errors) cards.push_back(build.forError(error));
        return cards;
    }
    // Reached only when the order has no recorded errors. Once the product conflicts have been
    // checked and nothing turned up, a technical card with an empty message still gives the user a
    // retry button. Before that check the list is returned empty.
    if (cards.isEmpty() && state.productConflictsChecked) cards.push_back(build.someError(QString()));
    return cards;
}

}  // namespace tovix::order_single
