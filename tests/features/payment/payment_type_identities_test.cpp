// The payment types known by identity, as each screen that offers payment types tests them: the
// quick sale's quick payments, the sale screen's cash payment, the order editor's offered types
// and the payment page's cash rule all leave out the same base types and know cash by one name.

#include "features/grocery_sale/presentation/groccery_bloc/groccery_bloc.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/order_single/presentation/edit_order_page.h"
#include "features/payment/domain/payment_entities.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

PaymentTypeEntity cashOn(const QString& baseId) {
    PaymentTypeEntity t;
    t.id = QStringLiteral("company-") + baseId;
    t.paymentTypeId = baseId;
    t.name = QStringLiteral("Наличные");
    t.isCashPaymentType = true;
    t.isActive = true;
    return t;
}

TEST(PaymentTypeIdentities, EveryScreenLeavesOutTheHiddenBaseTypesAndKnowsCashByItsName) {
    struct Case {
        QString baseId;
        bool hidden;
    };
    for (const Case& c : {Case{QStringLiteral("86eb2a13-0a4e-410f-8bfd-759427b11a80"), true}, Case{QStringLiteral("5070b973-97a7-4400-8263-edf5f8b224e2"), true},
                          Case{QStringLiteral("some-cash-base"), false}}) {
        SCOPED_TRACE(c.baseId.toStdString());
        const PaymentTypeEntity type = cashOn(c.baseId);
        EXPECT_EQ(grocery::quickPaymentOptions({type}).isEmpty(), c.hidden) << "the quick sale's quick payments";
        EXPECT_EQ(!sale::SaleBloc::resolveCashPaymentType({type}).has_value(), c.hidden) << "the sale screen's cash";
        EXPECT_EQ(order_single::isHiddenFromEdit(type), c.hidden) << "the order editor's offered types";
        EXPECT_TRUE(payment::isCash(type)) << "the payment page's cash";
    }
    PaymentTypeEntity qr = cashOn(kTovixPayPaymentTypeId);
    qr.name = QStringLiteral("QR");
    EXPECT_TRUE(order_single::isHiddenFromEdit(qr)) << "the QR service's payments are never edited";
    EXPECT_TRUE(payment::isTovixPay(qr));
    EXPECT_FALSE(payment::isCash(qr));
}

}  // namespace
}  // namespace tovix::test
