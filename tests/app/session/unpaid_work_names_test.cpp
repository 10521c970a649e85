#include "app/session/unpaid_work_names.h"
#include "features/grocery_sale/domain/grocery_entities.h"

#include <gtest/gtest.h>

namespace tovix::app {
namespace {

grocery::GroceryChequeEntity cheque(const QString& number, grocery::SaleType type, QList<double> prices, QList<double> returned = {}) {
    grocery::GroceryChequeEntity c;
    c.chequeId = QStringLiteral("order-") + number;
    c.chequeNumber = number;
    c.saleType = type;
    const auto line = [](double price) {
        sale::SaleOrderItemEntity l;
        l.id = QStringLiteral("p-%1").arg(price);
        l.price = price;
        l.measurementValue = 1;
        return l;
    };
    for (double p : prices) c.items.push_back(line(p));
    for (double p : returned) {
        c.returnItems.push_back(line(p));
        c.returnItems.back().returnedMeasurementValue = 1;
    }
    return c;
}

// The quick sale keeps its open cheques' lines in its saved state only: the warning reads them
// from there, as the wipe would find them, and names each one with lines beside the drafts.
TEST(UnpaidWorkNames, TheWarningNamesTheQuickSalesOpenChequesBesideTheDrafts) {
    using grocery::SaleType;
    grocery::GrocceryState state;
    state.cheques = {
        cheque(QStringLiteral("24"), SaleType::sale, {30000, 21000}),
        cheque(QStringLiteral("25"), SaleType::sale, {}),                 // an empty tab: nothing to lose
        cheque(QStringLiteral("26"), SaleType::postponeSale, {9000}),     // parked: its order stays
        cheque(QStringLiteral("27"), SaleType::returnSale, {}, {12000}),  // a return not yet made
        cheque(QStringLiteral("D478-1"), SaleType::sale, {291000}),       // its order is a draft too
    };
    const Json saved = grocery::grocceryStateToJson(state, false);
    const QList<legacy::UnpaidDraft> drafts{{QStringLiteral("D478-1"), 291000}};

    const QStringList names = unpaidWorkNames(drafts, saved, false, QStringLiteral("UZS"));
    ASSERT_EQ(names.size(), 3) << names.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(names[0], QStringLiteral("D478-1 (291 000 UZS)"));
    EXPECT_EQ(names[1], QStringLiteral("#24 (51 000 UZS)"));
    EXPECT_EQ(names[2], QStringLiteral("#27 (12 000 UZS)"));

    // Nothing kept, or a kept state the screen could not read back: the drafts alone.
    EXPECT_EQ(unpaidWorkNames(drafts, std::nullopt, false, QStringLiteral("UZS")), QStringList{names[0]});
    EXPECT_EQ(unpaidWorkNames(drafts, Json::array(), false, QStringLiteral("UZS")), QStringList{names[0]});
}

}  // namespace
}  // namespace tovix::app
