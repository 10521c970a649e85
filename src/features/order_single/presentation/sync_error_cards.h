#pragma once

// The sync-error list of the order page as plain data: one card per problem (the customer
// conflict, the product conflicts, then one per server refusal), each with its title, a small
// table and the buttons that fix it. The page draws the cards and turns a button into its
// controller event; nothing here touches a widget.

#include "features/order_single/presentation/order_bloc.h"

#include <variant>

namespace tovix::order_single {

enum class ErrorCardKind {
    Archived,
    CreateDebtFailed,
    CustomerCreated,
    CustomerDeleted,
    EditedAfterReturn,
    Edited,
    NoAccess,
    NotEnoughProduct,
    PaymentAmountDoesntMatch,
    PaymentTypeDeleted,
    PostponeFinished,
    PriceMissMatch,
    ProductConflict,
    Returned,
    SellerDeleted,
    SomeError,
};

enum class ButtonStyle { primary,
                         secondary,
                         destructive,
                         filledBlue,
                         lightBlue,
                         lightRed };
enum class ButtonIcon { none,
                        check,
                        retry,
                        bin,
                        cross,
                        swap,
                        list };

namespace card_action {
struct Retry {};
struct Delete {};      // SafeDelete true
struct KeepServer {};  // SafeDelete false
struct Skip {
    SkipFieldsEntity fields;
};
struct ApplyServer {
    OrderEntity webOrder;
};
struct ApplyOffline {};
struct DiscardOffline {};
struct AcceptServerCustomer {};
struct UnlinkCustomer {};
struct ReplaceCustomer {};
struct GoToProducts {};
struct DeleteThroughPage {};  // the page's own deletion flow
}  // namespace card_action

using CardAction = std::variant<card_action::Retry, card_action::Delete, card_action::KeepServer, card_action::Skip, card_action::ApplyServer,
                                card_action::ApplyOffline, card_action::DiscardOffline, card_action::AcceptServerCustomer,
                                card_action::UnlinkCustomer, card_action::ReplaceCustomer, card_action::GoToProducts,
                                card_action::DeleteThroughPage>;

struct CardButton {
    QString labelKey;
    ButtonStyle style = ButtonStyle::secondary;
    ButtonIcon icon = ButtonIcon::none;
    CardAction action;
};

struct CardColumn {
    QString captionKey;
    int width = 128;
};

struct ErrorCard {
    ErrorCardKind kind = ErrorCardKind::SomeError;
    QString titleKey;
    QHash<QString, QString> titleArgs;  // named arguments of the title
    QList<CardColumn> columns;
    QList<QStringList> rows;
    // Per row of a product conflict card: the product to open from its name.
    QStringList rowProductIds;
    QList<CardButton> buttons;
};

struct ErrorCardInputs {
    QString currency = QStringLiteral("UZS");
    bool canOpenProduct = false;  // "catalog-operations"
    bool canOpenCatalog = false;  // "catalog-operations"
    bool canDelete = false;       // "order-delete" and the order not action-locked
    // Translates "ORDER_SELLER_ROLE_DEFAULT" for a seller without roles.
    QString defaultRole = QStringLiteral("ORDER_SELLER_ROLE_DEFAULT");
};

QList<ErrorCard> syncErrorCards(const OrderState& state, const OrderEntity& order, const ErrorCardInputs& inputs);

// The first line of the order selling the product; none when the order has none.
std::optional<OrderItemEntity> orderItemOf(const OrderEntity& order, const QString& productId);

}  // namespace tovix::order_single
