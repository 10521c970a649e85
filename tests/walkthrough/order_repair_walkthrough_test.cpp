// The order page as the administrator uses it when the server refuses a sale of this till: the
// sync-error card, the repair (skipping the price check for one sale, replacing the deleted
// customer of another, whose debt moves to the new one) and the resend that the server keeps
// once; then the payments of a paid sale split in two and saved.

#include "walkthrough_fixture.h"

#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/page/page_header.h"
#include "features/all_sales/presentation/all_sales_page.h"
#include "features/create_customer/presentation/create_customer_page.h"
#include "features/order_single/presentation/edit_order_page.h"
#include "core/shared_ui/keyboard/compact_numeric_keypad.h"
#include "features/order_single/presentation/order_page.h"
#include "features/payment/presentation/payment_widgets.h"
#include "features/sync_engine/domain/outbound_status_reader.h"
#include "shared/presentation/widgets/customer_search/customer_search.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QListView>
#include <QTableView>

namespace tovix::app {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;
using walkthrough::jsonText;
using walkthrough::ShellWalkthrough;

class OrderRepairWalkthrough : public ShellWalkthrough {
protected:
    void closeOrder() {
        if (shown<order_single::OrderPage>()) press(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return shown<order_single::OrderPage>() == nullptr; }, 5s)) << "Escape closes the order; the keys are at " << keyboardFocusName();
    }

    OutboundEntityStatus statusOf(const QString& id) {
        return getIt().get<OutboundStatusSnapshots>()->read().of(id, OutboundEntityKind::order, OutboundEntityStatus::notQueued);
    }

    bool refused(const QString& id) {
        const auto s = statusOf(id);
        return s == OutboundEntityStatus::failed || s == OutboundEntityStatus::blockedByConflict;
    }

    // The server kept the order and the till has nothing of it left to send.
    bool accepted(const QString& id) {
        const auto s = statusOf(id);
        return keptOnServer(id) > 0 && (s == OutboundEntityStatus::synced || s == OutboundEntityStatus::notQueued);
    }

    // One cash payment of the whole total; no fiscal log, no debt.
    void payInCash(OrderSnapshot& order) {
        const Json* cash = nullptr;
        for (const auto& t : server_->store().paymentTypes) {
            if (jsonText(t, "name") == QStringLiteral("Наличные")) cash = &t;
        }
        ASSERT_NE(cash, nullptr);
        OrderCompanyPaymentTypeRecord type;
        type.id = jsonText(*cash, "id");
        type.name = jsonText(*cash, "name");
        type.paymentTypeId = QStringLiteral("cash");
        type.isCashPaymentType = true;
        OrderPaymentRecord pay;
        pay.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        pay.companyPaymentTypeId = type.id;
        pay.companyPaymentType = type;
        pay.paidAmount = order.orderDetail->totalPrice.value_or(0);
        pay.returnedAmount = 0;
        order.orderDetail->orderPayments = QList<OrderPaymentRecord>{pay};
        order.eposLogQty = std::nullopt;
        order.debt = std::nullopt;
    }

    // How many copies of the order the server keeps.
    int keptOnServer(const QString& id) {
        int n = 0;
        for (const auto& o : server_->store().orders) n += jsonText(o, "id") == id ? 1 : 0;
        return n;
    }

    const Json* serverOrder(const QString& id) {
        for (const auto& o : server_->store().orders) {
            if (jsonText(o, "id") == id) return &o;
        }
        return nullptr;
    }

    // `order` as sold that many days before today, in the shop's time.
    static void soldDaysAgo(OrderSnapshot& order, int days) {
        soldNow(order);
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        order.soldAt = ShopClock::now().addDays(-days).toString(format);
        order.displaySoldAt = order.soldAt;
        order.createdAt = order.soldAt;
        order.soldAtUtc = QDateTime::currentDateTimeUtc().addDays(-days).toString(format);
    }

    // Profile, "Выйти", "Да, выйти": the warning of sync errors comes, with that many refused, and
    // closing it keeps the session.
    void expectTheSignOutWarnsOfSyncErrors(const QString& tag, int refusals) {
        QTest::mouseClick(mainPage()->profileButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shown<main_page::ProfileSheet>() != nullptr; }));
        QTest::mouseClick(shown<main_page::ProfileSheet>()->logoutButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shown<main_page::LogoutConfirmSheet>() != nullptr; }));
        QTest::mouseClick(shown<main_page::LogoutConfirmSheet>()->yesButton(), Qt::LeftButton);
        const auto signingOut = [&] { return router().location() == routes::signingOut || router().location() == routes::authDomain; };
        ASSERT_TRUE(waitUntil([&] { return shown<main_page::SyncRequiredDialog>() != nullptr || signingOut(); }, 10s));
        auto* warning = shown<main_page::SyncRequiredDialog>();
        ASSERT_NE(warning, nullptr) << "a plain sign-out with refused sales warns first; at " << router().location().toStdString();
        EXPECT_EQ(warning->title()->text(), tovix::tr(QStringLiteral("SYNC_ERRORS_TITLE")));
        const QString counts = Translator::instance().tr(QStringLiteral("SYNC_ERRORS_DESCRIPTION"), {},
                                                         {{QStringLiteral("count"), QString::number(refusals)}, {QStringLiteral("failed"), QString::number(refusals)}});
        EXPECT_EQ(warning->description()->text(), counts);
        shot(tag);
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return shown<main_page::SyncRequiredDialog>() == nullptr; }, 5s)) << "Escape closes the warning";
        settle();
        EXPECT_EQ(getIt().get<SessionScopeController>()->state(), SessionState::active) << "and nobody signed out";
    }

    // The card's button by its text key, or null.
    static CustomButton* cardButton(order_single::OrderPage* page, const QString& key) {
        return page->findChild<CustomButton*>(QStringLiteral("cardButton_") + key);
    }
};

TEST_F(OrderRepairWalkthrough, TwoRefusedSalesAreRepairedAndResentOnceThenAPaidSalesPaymentsAreSplit) {
    signIn(QStringLiteral("901112233"), QStringLiteral("demo1234"), QStringLiteral("order_repair"));
    if (HasFatalFailure()) return;
    firstDownload(QStringLiteral("order_repair"));
    if (HasFatalFailure()) return;

    // The first sale: the server's retail price of its first line differs, until the till sends
    // it with that product's price check skipped.
    auto priced = copyOfASale(QStringLiteral("WALK-PRICE-1"));
    ASSERT_TRUE(priced.has_value());
    soldNow(*priced);
    // Paid in cash alone and not fiscalised yet, so that it may be edited afterwards.
    ASSERT_NO_FATAL_FAILURE(payInCash(*priced));
    const OrderItemRecord line = priced->orderDetail->orderItems->first();
    const QString productId = line.productId.value_or(QString());
    ASSERT_FALSE(productId.isEmpty());
    server_->faults().addOrderRefusal({productId, QStringLiteral("product retail price does not match"),
                                       Json::array({{{"product_id", productId.toStdString()}, {"actual_price", line.price.value_or(0) + 1000}}}), 100});
    const QString first = ringUp(*priced);
    ASSERT_TRUE(waitUntil([&] { return refused(first); }, 30s)) << "the server refuses the upload: " << int(statusOf(first));
    EXPECT_EQ(keptOnServer(first), 0);
    // A sale of yesterday with the same product, refused the same way, stays so to the end.
    auto older = copyOfASale(QStringLiteral("WALK-PRICE-0"));
    ASSERT_TRUE(older.has_value());
    soldDaysAgo(*older, 1);
    ASSERT_NO_FATAL_FAILURE(payInCash(*older));
    const QString yesterdays = ringUp(*older);
    ASSERT_TRUE(waitUntil([&] { return refused(yesterdays); }, 30s)) << int(statusOf(yesterdays));
    // A plain sign-out stops at the warning, which counts both refusals; closed, the session stays.
    ASSERT_NO_FATAL_FAILURE(expectTheSignOutWarnsOfSyncErrors(QStringLiteral("order_repair_sign_out"), 2));

    auto* page = openOrder(first, QStringLiteral("WALK-PRICE-1"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->showsErrors() && !page->cards().isEmpty(); }, 10s)) << "the refusal is shown as a card";
    EXPECT_EQ(page->cards().first().titleKey, QStringLiteral("ORDER_ERROR_PRICES_CHANGED"));
    EXPECT_EQ(page->width(), order_single::OrderPage::kErrorsWidth);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::of(page)->surface()->width() == order_single::OrderPage::kErrorsWidth; }, 3s))
        << "the sheet is as wide as the sync errors";
    shot(QStringLiteral("order_repair_price_card"));
    // Ctrl+Tab shows what was sold; again, and the card is back.
    QTest::keyClick(page, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !page->showsErrors(); }, 3s));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::of(page)->surface()->width() == order_single::OrderPage::kDetailsWidth; }, 3s))
        << "and narrows again for the details";
    shot(QStringLiteral("order_repair_price_details"));
    QTest::keyClick(page, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return page->showsErrors(); }, 3s));

    auto* skip = cardButton(page, QStringLiteral("ORDER_ERROR_SKIP"));
    ASSERT_NE(skip, nullptr) << "a price refusal may be skipped";
    QTest::mouseClick(skip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return accepted(first); }, 30s)) << "resent and accepted: " << int(statusOf(first));
    ASSERT_TRUE(waitUntil([&] { return !page->showsErrors(); }, 10s));
    shot(QStringLiteral("order_repair_price_resent"));
    EXPECT_EQ(keptOnServer(first), 1) << "the server keeps the sale once";
    EXPECT_EQ(server_->store().orderUploadCounts.value(first), 2) << "refused once, accepted once";
    closeOrder();
    server_->faults().clear();

    // The second sale is on account of a customer whom the server has deleted meanwhile: the
    // cashier gives the debt to another customer, and the sale goes again.
    const auto& customers = server_->store().customers;
    ASSERT_GE(customers.size(), 2);
    const Json& gone = customers.front();
    const Json& heir = customers.back();
    auto owed = copyOfASale(QStringLiteral("WALK-DEBT-1"));
    ASSERT_TRUE(owed.has_value());
    soldNow(*owed);
    const QString debtId = onAccountOf(*owed, gone, 15000);
    server_->faults().addOrderRefusal({QString(), QStringLiteral("customer deleted"), Json::array(), 1});
    const QString second = ringUp(*owed);
    ASSERT_TRUE(waitUntil([&] { return refused(second); }, 30s)) << int(statusOf(second));

    page = openOrder(second, QStringLiteral("WALK-DEBT-1"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->showsErrors() && !page->cards().isEmpty(); }, 10s));
    EXPECT_EQ(page->cards().first().titleKey, QStringLiteral("ORDER_ERROR_DEBT_CLIENT_DELETED"));
    shot(QStringLiteral("order_repair_customer_card"));
    auto* replace = cardButton(page, QStringLiteral("ORDER_REPLACE_CLIENT"));
    ASSERT_NE(replace, nullptr) << "a deleted customer with a debt is replaced";
    QTest::mouseClick(replace, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<order_single::ChangeClientSheet>() != nullptr; }, 5s));
    auto* sheet = shown<order_single::ChangeClientSheet>();
    // "CREATE" offers the till's customer registration over the sheet; the cashier looks and
    // goes back to find the customer instead.
    ASSERT_NE(sheet->createButton(), nullptr) << "the sheet offers to register a customer";
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<create_customer::CreateCustomerPage>() != nullptr; }, 5s)) << "the registration page opens";
    shot(QStringLiteral("order_repair_customer_register"));
    QTest::keyClick(shown<create_customer::CreateCustomerPage>(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<create_customer::CreateCustomerPage>() == nullptr; }, 5s));
    ASSERT_EQ(shown<order_single::ChangeClientSheet>(), sheet) << "the sheet stays";
    EXPECT_FALSE(sheet->customer().has_value());
    auto* search = sheet->findChild<CustomerSearch*>();
    ASSERT_NE(search, nullptr);
    QTest::mouseClick(search->field()->input(), Qt::LeftButton);
    QTest::keyClicks(search->field()->input(), jsonText(heir, "first_name").left(4));
    ASSERT_TRUE(waitUntil([&] { return search->overlay()->isOpen() && !search->overlay()->isLoading() && search->overlay()->list()->count() > 0; }, 10s));
    const QString heirName = jsonText(heir, "first_name") + QLatin1Char(' ') + jsonText(heir, "last_name");
    const int row = int(search->shownRows().indexOf(heirName));
    ASSERT_GE(row, 0) << search->shownRows().join(QStringLiteral(", ")).toStdString();
    shot(QStringLiteral("order_repair_customer_search"));
    auto* rows = search->overlay()->list();
    rows->setCurrentRow(row);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet->customer().has_value(); }, 5s));
    shot(QStringLiteral("order_repair_customer_chosen"));
    const QString heirId = sheet->customer()->id.value_or(QString());
    EXPECT_NE(heirId, jsonText(gone, "id"));
    QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<order_single::ChangingClientAlertDialog>() != nullptr; }, 5s)) << "the debt's move is confirmed first";
    shot(QStringLiteral("order_repair_customer_alert"));
    QTest::keyClick(shown<order_single::ChangingClientAlertDialog>(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return accepted(second); }, 30s)) << int(statusOf(second));
    ASSERT_TRUE(waitUntil([&] { return !page->showsErrors(); }, 10s));
    shot(QStringLiteral("order_repair_customer_resent"));
    EXPECT_EQ(keptOnServer(second), 1);
    EXPECT_EQ(server_->store().orderUploadCounts.value(second), 2);
    const Json* kept = serverOrder(second);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(jsonText((*kept)["order_detail"], "customer_id"), heirId) << "the server has the sale on the new customer";
    EXPECT_EQ(page->bloc()->state().order.debt->id.value_or(QString()) == debtId, false) << "the debt goes under a new id";
    closeOrder();

    // The first sale, paid and kept by the server, gets its payments split: the first payment
    // keeps half and another payment type takes the rest.
    page = openOrder(first, QStringLiteral("WALK-PRICE-1"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->editButton()->isVisible(); }, 5s)) << "the administrator may edit the sale";
    shot(QStringLiteral("order_repair_paid_sale"));
    QTest::keyClick(page, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<order_single::EditOrderPage>() != nullptr; }, 5s));
    auto* edit = shown<order_single::EditOrderPage>();
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    const auto seeded = edit->bloc()->state().selectedPaymentTypes.entries();
    ASSERT_TRUE(waitUntil([&] { return edit->tabIndex() == 1 && !seeded.isEmpty() && edit->selectedTypes()->tiles().size() == seeded.size(); }, 5s));
    shot(QStringLiteral("order_repair_edit_payments"));
    const double total = edit->bloc()->state().totalPrice;
    ASSERT_GT(total, 0);
    int editable = -1;
    for (int i = 0; i < seeded.size() && editable < 0; ++i)
        if (seeded[i].first.isEditable != false) editable = i;
    ASSERT_GE(editable, 0) << "a payment of the sale may be changed";
    const QString keptType = seeded[editable].first.id.value_or(QString());
    const double half = std::round(seeded[editable].second / 2);
    // The amount typed on the card's keypad, as a person at a touch screen does.
    auto* card = edit->selectedTypes()->tiles().at(editable);
    clickAsAPerson(card->field());
    ASSERT_TRUE(waitUntil([&] { return edit->keypad()->isVisible(); }, 3s)) << "the keypad opens for the amount";
    shot(QStringLiteral("order_repair_edit_keypad"));
    for (const QChar digit : QString::number(qint64(half))) {
        clickAsAPerson(edit->keypad()->keypad()->findChild<QAbstractButton*>(QStringLiteral("key_") + digit));
    }
    QTest::keyClick(card->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return edit->bloc()->state().payAmount < total; }, 5s)) << "the first payment keeps half";
    // Another payment type takes the rest.
    payment::PaymentTypeTile* other = nullptr;
    for (auto* tile : edit->offeredTypes()->tiles()) {
        if (!other && !tile->isDisabledTile()) other = tile;
    }
    ASSERT_NE(other, nullptr) << "another payment type is offered";
    other->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return edit->selectedTypes()->tiles().size() == seeded.size() + 1 && std::abs(edit->bloc()->state().payAmount - total) < 0.5; }, 5s))
        << edit->bloc()->state().payAmount << " of " << total;
    shot(QStringLiteral("order_repair_edit_split"));
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown<order_single::EditOrderPage>() == nullptr && shown<order_single::OrderPage>() == nullptr; }, 10s))
        << "saving closes the edit page and the order page with \"edited\"";
    // The edit goes out through the queue; the server's copy has both payments.
    ASSERT_TRUE(waitUntil([&] {
        const Json* o = serverOrder(first);
        return o && qsizetype((*o)["order_detail"]["order_payments"].size()) == seeded.size() + 1;
    },
                          30s))
        << "the server's sale has the new split";
    bool halfKept = false;
    for (const auto& p : (*serverOrder(first))["order_detail"]["order_payments"])
        halfKept = halfKept || (jsonText(p, "company_payment_type_id") == keptType && p["paid_amount"].is_number() && std::abs(p["paid_amount"].get<double>() - half) < 0.5);
    EXPECT_TRUE(halfKept) << (*serverOrder(first))["order_detail"]["order_payments"].dump();
    EXPECT_EQ(keptOnServer(first), 1);
    page = openOrder(first, QStringLiteral("WALK-PRICE-1"));
    ASSERT_NE(page, nullptr);
    shot(QStringLiteral("order_repair_edited_sale"));
    closeOrder();
}

}  // namespace
}  // namespace tovix::app
