/*
 * Entities are built in code, turned into text with toText and compared with the exact wording
 * expected. The text names the type, then its members with their values, prints null for what is
 * unset and descends into nested entities and lists. Most types use parentheses and a few use
 * braces, so the bracket style is part of what is checked. Short forms are compared whole, while
 * long ones are checked by their beginning, a part in the middle and their end.
 */
#include "shared/domain/entities/cash_box_status_entity.h"
#include "shared/domain/entities/customer_entity.h"
#include "shared/domain/entities/option.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/domain/models/orders_response_entity.h"
#include "shared/domain/receipt_vat/receipt_vat.h"
#include "shared/domain/entity_test_helpers.h"

#include <gtest/gtest.h>

namespace tovix {
namespace {

using entity_test::q;

// One order gathers the different ways a member can be held: directly, in a list, as raw JSON and
// behind a shared pointer. The whole text is compared, so adding, renaming or moving a printed
// member means updating the literal.
TEST(EntityText, OrderWithNestedDebtErrorsIdentityMembersAndFiscalData) {
    OrderEntity order;
    order.id = q("o1");
    order.orderNumber = q("DEMO-001");
    order.orderType = q("SALE");
    DebtEntity debt;
    debt.amount = 2500.5;
    order.debt = debt;
    // Given as a whole number but printed as 1.0. The debt payment of 100 likewise prints as
    // 100.0, whereas localRevision stays 3.
    order.eposLogQty = 1;
    // Beyond the 32-bit range, which ends at 2147483647, so a narrower field would not print this
    // value intact.
    order.serverConfirmedAtMs = 1700000000000;
    order.createdOffline = true;
    order.localRevision = 3;
    order.errors = QList<ErrorEntity>{ErrorEntity{Json::parse(R"({"code": 7})"), q("boom"), std::nullopt}};
    SkipFieldsEntity skip;
    skip.measurementValue = QList<QString>{q("p1")};
    skip.deletedCustomer = true;
    // The pointer receives its own constant copy of skip; changing skip after this line would not
    // reach the order. The expected text shows the members of the object pointed to, not an
    // address.
    order.skipFields = std::make_shared<const SkipFieldsEntity>(skip);
    order.debtPayments = QList<Identity<DebtPayment>>{std::make_shared<const DebtPayment>(DebtPayment{q("r1"), 100})};
    order.eposInfo = EposInfoEntity{q("https://q"), std::nullopt, std::nullopt, std::nullopt, std::nullopt};

    EXPECT_EQ(toText(order),
              q("OrderEntity(id: o1, parentId: null, companyId: null, orderNumber: DEMO-001, orderStatus: null, "
                "orderDetail: null, orderType: SALE, createdAt: null, createdAtUtc: null, futureTime: null, "
                "debt: DebtEntity(id: null, orderId: null, orderNumber: null, externalId: null, amount: 2500.5, "
                "comment: null, repaymentDate: null, createdBy: null, createdAt: null, status: null, paidAmount: null, "
                "updatedAt: null, createdAtTz: null, repaymentAtTz: null), parentOrderDebt: null, deleted: null, "
                "webkassaLogQty: null, eposLogQty: 1.0, finishedAt: null, displayFinishedAt: null, soldAt: null, "
                "soldAtUtc: null, displaySoldAt: null, parkStatus: null, exchangeDisabled: null, isPaid: null, "
                "serverConfirmedAtMs: 1700000000000, createdOffline: true, localRevision: 3, errorType: null, "
                "forceEdit: null, errors: [ErrorEntity(data: {code: 7}, message: boom, webOrder: null)], "
                "skipFields: SkipFieldsEntity{measurementValue: [p1], price: null, archive: null, "
                "sellerAccessToShop: null, deletedUser: null, deletedCustomer: true, deletedCompanyPaymentType: null, "
                "finishedDraft: null}, debtPayments: [DebtPayment(id: r1, amount: 100.0)], "
                "eposInfo: EposInfoEntity{qrCodeUrl: https://q, fiscalSign: null, terminalId: null, "
                "receiptSeq: null, dateTime: null})"));
}

// An order lists errors and an error may carry an order, so printing recurses between the two
// types. Only selected parts are compared because the nested order and its detail make the full
// text long.
TEST(EntityText, ErrorRecursesIntoTheWebOrderAndDetailBeginsWithItsId) {
    OrderDetailEntity detail;
    detail.totalPrice = 15000;
    OrderEntity web;
    web.orderDetail = detail;
    // The default Json value prints as null, the same word as for an unset member.
    const ErrorEntity error{Json(), q("order is updated in online"), Boxed<OrderEntity>(web)};
    const QString text = toText(error);
    EXPECT_TRUE(text.startsWith(q("ErrorEntity(data: null, message: order is updated in online, "
                                  "webOrder: OrderEntity(id: null, ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(q("orderDetail: OrderDetailEntity(id: null, orderId: null, ")));
    EXPECT_TRUE(text.contains(q("totalPrice: 15000.0, ")));
    // The first closing parenthesis ends the order and the second the error, which shows that the
    // web order is the last member printed.
    EXPECT_TRUE(text.endsWith(q("eposInfo: null))")));
}

// A payment type with only a name still prints all its members, the others as null. For the
// seller, roles is given as an empty list and prints as [], unlike the unset phone number, which
// prints as null.
TEST(EntityText, PaymentLineWithThinPaymentTypeAndSellers) {
    OrderPaymentEntity payment;
    payment.companyPaymentTypeId = q("debt");
    payment.companyPaymentType = CompanyPaymentTypeEntity{std::nullopt, q("Debt"), std::nullopt};
    payment.paidAmount = 2500;
    EXPECT_EQ(toText(payment),
              q("OrderPaymentEntity(id: null, companyPaymentTypeId: debt, companyPaymentType: "
                "CompanyPaymentTypeEntity(id: null, name: Debt, paymentTypeId: null), paidAmount: 2500.0, "
                "returnedAmount: null, giftCardId: null, isCertificate: null, isVoucher: null)"));

    SellersEntity sellers{q("e1"), q("s1"), SellerEntity{q("Ann Lee"), q("Ann"), q("Lee"), std::nullopt, QList<QString>{}}};
    EXPECT_EQ(toText(sellers), q("SellersEntity(id: e1, sellerId: s1, seller: SellerEntity(name: Ann Lee, firstName: Ann, "
                                 "lastName: Lee, phoneNumber: null, roles: []))"));
}

TEST(EntityText, BraceFormsStatusesAndPages) {
    EXPECT_EQ(toText(EposInfoEntity{}), q("EposInfoEntity{qrCodeUrl: null, fiscalSign: null, terminalId: null, "
                                          "receiptSeq: null, dateTime: null}"));
    EXPECT_EQ(toText(Option{q("a"), q("A"), std::nullopt}), q("Option{key: a, name: A, subtitle: null}"));

    // webKassa is left alone on purpose: it prints Status.inactive, not null, so a fresh box has
    // inactive channels. Enum values appear as type name, dot, value name.
    ShopCashBoxEntity box;
    box.id = q("c1");
    box.ePos = Status::active;
    EXPECT_EQ(toText(box), q("ShopCashBoxEntity(id: c1, name: null, isActive: null, ePos: Status.active, "
                             "webKassa: Status.inactive)"));
    HistoryEntity history;
    history.actionType = ActionType::open;
    // The empty braces stand for the list of balances. The amount of the history was never set
    // either and still prints as [], while its unset id and comment print as null.
    EXPECT_EQ(toText(CashBoxStatusEntity{{}, history}),
              q("CashBoxStatusEntity(balances: [], history: HistoryEntity(id: null, actionType: ActionType.open, "
                "comment: null, amount: []))"));
    EXPECT_EQ(toText(ReceiptEpos::nonFiscal), q("ReceiptEpos.nonFiscal"));
    EXPECT_EQ(toText(OrdersResponseEntity{}), q("OrdersResponseEntity(count: 0, orders: [])"));
}

// Here the number's type decides the text: the int 5 prints as 5 and the double 12.0 as 12.0.
// Writing 5.0 for the balance would therefore change the expected text, unlike eposLogQty in the
// order test, which turns 1 into 1.0.
TEST(EntityText, NumbersPrintInTheFormTheirSourceGave) {
    CustomerEntity customer;
    customer.id = q("c1");
    customer.phoneNumbers = QList<QString>{q("+998"), q("+1")};
    customer.balance = 5;
    customer.purchaseAmount = 12.0;
    EXPECT_EQ(toText(customer), q("CustomerEntity(id: c1, firstName: null, lastName: null, phoneNumbers: [+998, +1], "
                                  "balance: 5, loyaltyProgramLevelId: null, dateOfBirth: null, gender: null, "
                                  "middleName: null, purchaseAmount: 12.0, registeredShop: null)"));
}

// Both endings are checked because the last members are lists of entities: the closing run is a
// parenthesis for the element, a bracket for the list and a parenthesis for the outer entity.
TEST(EntityText, LineListsMarkingCodesLastAndProductEndsWithCustomFields) {
    OrderItemEntity line;
    line.id = q("l1");
    line.markingCodes = QList<QString>{q("m1")};
    // The outer braces are the list and the inner ones its single element, filled by position. The
    // second member, the returning order's id, stays unset.
    line.markingCodeInfos = QList<MarkingCodeInfoEntity>{{q("m1"), std::nullopt}};
    ProductEntity product;
    product.id = q("p1");
    product.customFields = QList<CustomFieldEntity>{{q("Colour"), std::nullopt, std::nullopt, q("red")}};
    line.product = product;
    const QString text = toText(line);
    EXPECT_TRUE(text.startsWith(q("OrderItemEntity(id: l1, sellers: null, product: ProductEntity(id: p1, ")));
    EXPECT_TRUE(text.endsWith(q("freePrice: null, markingCodes: [m1], "
                                "markingCodeInfos: [MarkingCodeInfoEntity(markingCode: m1, returnedByOrderId: null)])")))
        << text.toStdString();
    EXPECT_TRUE(toText(product).endsWith(
        q(", customFields: [CustomFieldEntity(customFieldName: Colour, customFieldSystemName: null, "
          "customFieldId: null, customFieldValue: red)])")));
}

}  // namespace
}  // namespace tovix
