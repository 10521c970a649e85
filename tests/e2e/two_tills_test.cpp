// Two tills of one shop, each on its own files: what the first fiscalised reaches the second with
// the orders' download, its history files it under the fiscal filter and a return there names the
// first till's receipt.

#include "main_road_fixture.h"
#include "json_text.h"

#include "app/di/sale_bloc_factory.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "core/utils/functions/shop_clock.h"
#include "features/all_sales/data/all_sales_db_client.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/order_single/data/order_entity_mapping.h"
#include "features/payment/presentation/make_payment_bloc.h"
#include "scoped_env.h"

namespace tovix::e2e {
namespace {

using test::runTask;
using test::waitUntil;

// The server lives on while the container c is emptied and opened again, so apart from the shift
// and shop ids set by hand, what the second till knows of the sale has come through the server.
// startSecondTill makes the switch. After it, listed asks the second till's own database, while
// receiptOf reads the server's store whichever till is running.
class TwoTills : public MainRoadTest {
protected:
    // The first till goes; the second starts on files of its own and signs in.
    void startSecondTill() {
        while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()), 30s);
        // The first till's scopes are dropped before the paths change below, so its objects end
        // while the environment still points at their own files. mkpath also makes missing
        // parents, so till2 exists once till2/data does.
        QDir().mkpath(tempPath(QStringLiteral("till2/data")));
        QDir().mkpath(tempPath(QStringLiteral("till2/config")));
        // All four variables move together: the home directory is HOME on Unix and USERPROFILE on
        // Windows, and the XDG pair overrides the places derived from it. They must be set before
        // openRoot, or the second till would open the first one's files and find the sale without
        // any download.
        home2.emplace("HOME", tempPath(QStringLiteral("till2")).toUtf8());
        profile2.emplace("USERPROFILE", tempPath(QStringLiteral("till2")).toUtf8());
        data2.emplace("XDG_DATA_HOME", tempPath(QStringLiteral("till2/data")).toUtf8());
        config2.emplace("XDG_CONFIG_HOME", tempPath(QStringLiteral("till2/config")).toUtf8());
        openRoot(c);
        // A fatal assertion inside a helper returns only from that helper; the wrapper makes this
        // method stop as well.
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_NO_FATAL_FAILURE(firstDownload());
        // It works in the shift the first till opened.
        runTask(c.get<LocalStorage>()->setHistoryId(historyId));
        runTask(c.get<LocalStorage>()->setCurrentShopId(shopId));
    }

    // The ids of the history's orders about today under the fiscal filter.
    QStringList listed(all_sales::TransactionType type) {
        all_sales::AllSalesDbClient history(c.get<TovixSqliteDatabase>(), c.get<OrderDao>(), nullptr, c.get<LocalStorage>());
        all_sales::AllSalesQuery q;
        const QDate today = ShopClock::today();
        // A day is added on each side, so on the 10th the range runs from the 9th to the 11th and
        // a sale made around midnight still falls inside it.
        q.startDate = today.addDays(-1).toString(Qt::ISODate);
        q.endDate = today.addDays(1).toString(Qt::ISODate);
        q.transactionType = type;
        q.limit = 1000;
        // A missing result becomes an empty list, so the check that the fiscal list contains the
        // sale also proves that the query answered.
        return runTask(history.everyOrderId(q), 30s).value_or(QStringList{});
    }

    // The fiscal service's copy of the order's receipt of that method.
    const Json* receiptOf(const QString& orderId, const char* method) {
        // The first match wins, and the pointer leads into the server's own list. It is good only
        // until that list changes, so a caller copies what it needs before more receipts are
        // registered.
        for (const auto& t : server->store().fiscalTransactions) {
            if (text(t, "externalID") == orderId && text(t, "method") == QLatin1String(method)) return &t;
        }
        return nullptr;
    }

    // Optional, because the overrides must begin in the middle of the test, and members, because
    // locals of startSecondTill would end before the second till has done its work.
    std::optional<test::ScopedEnv> home2, profile2, data2, config2;
};

// The receipt's info is taken at the first till and kept to the end, where the refund made at the
// second till must repeat it field by field.
TEST_F(TwoTills, AFiscalisedSaleOfOneTillIsFiscalOnTheOtherAndItsReturnThereNamesItsReceipt) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QList<Scan> scans = chooseScans(0);
    ASSERT_FALSE(scans.isEmpty());
    QString sold;
    {
        // The inner block destroys the bloc before startSecondTill drops the scopes it was made
        // from.
        auto bloc = app::makeSaleBloc(c);
        sold = sell(*bloc, {scans.front()});
        ASSERT_FALSE(sold.isEmpty());
        const double total = bloc->state().order.totalPrice.value_or(0).toDouble();
        // The amount is half the total rounded down to a whole number: a total of 12501 gives
        // 6250.
        ASSERT_NO_FATAL_FAILURE(pay(*bloc, std::floor(total / 2), true));
        bloc->close();
    }
    const Json* receipt = receiptOf(sold, "sale");
    ASSERT_TRUE(receipt && receipt->contains("info")) << "the fiscal service registered the sale";
    // A copy, not a reference: the refund later adds to the same store and could move the entry
    // that receipt points to.
    const Json info = (*receipt)["info"];
    ASSERT_TRUE(awaitUpload(sold));
    // The order's upload does not prove that its fiscal log went too, so each poll runs another
    // outbound pass and looks for the log by order id. This has to finish before the switch, since
    // the first till is not there afterwards to send anything.
    ASSERT_TRUE(waitUntil(
        [&] {
            runOutboundPass();
            return std::any_of(server->store().eposLogs.begin(), server->store().eposLogs.end(), [&](const Json& l) { return text(l, "order_id") == sold; });
        },
        30s))
        << "the sale's fiscal log reached the server";

    ASSERT_NO_FATAL_FAILURE(startSecondTill());
    EXPECT_TRUE(listed(all_sales::TransactionType::epos).contains(sold)) << "the other till's fiscalised sale is listed under the fiscal filter";
    // Asking for both types catches a filter that is ignored: such a query would list the sale
    // twice, once under each type.
    EXPECT_FALSE(listed(all_sales::TransactionType::nonEpos).contains(sold)) << "and not among the sales without a fiscal receipt";

    // Its return on this till, refunded in cash through the fiscal service.
    const auto parent = runTask(c.get<TovixSqliteDatabase>()->run([sold](sql::Session& s) { return OrderDao::get(s, sold); }));
    ASSERT_TRUE(parent) << "the download stored the sale";
    const OrderEntity order = order_single::dbOrderToEntity(*parent, Json::object());
    ASSERT_TRUE(order.orderDetail && order.orderDetail->orderItems && !order.orderDetail->orderItems->isEmpty());
    // One line is enough, as the sale was made from a single scan.
    QList<OrderItemEntity> back{order.orderDetail->orderItems->front()};
    auto sale = app::makeSaleBloc(c);
    sale->watchLocalData();
    sale->add(sale::GetUserSelfEvent{true});
    // The user's data must be in before the return starts, because the payment setup below takes
    // its permissions from this same state.
    ASSERT_TRUE(waitUntil([&] { return sale->state().getUserSelfStatus == SubmissionStatus::success; }, 30s));
    sale->add(sale::ReturnOrderEvent{cashboxId, shopId, back, order, {}});
    // A return is ready once it has lines and its total is below zero; waiting for the lines alone
    // could catch a state whose total is not yet worked out.
    ASSERT_TRUE(waitUntil([&] { return !sale->state().returnItems.isEmpty() && sale->state().order.totalPrice.value_or(0).toDouble() < 0; }, 15s))
        << sale->state().errorMessage.toStdString();
    // One copied state feeds the setup and the payment event, so order, lines, permissions and
    // fiscal info belong together even if the bloc moves on.
    const sale::SaleState s = sale->state();
    const double total = s.order.totalPrice.value_or(0).toDouble();
    payment::MakePaymentSetup setup;
    setup.financesEnabled = s.financesEnabled;
    setup.shopId = shopId;
    // The sale state counts a return as negative while the payment page takes a positive amount:
    // -5000 goes in as 5000 with isReturn set.
    setup.totalPrice = std::abs(total);
    setup.permissions = s.permissions;
    setup.isReturn = true;
    setup.saleType = payment::SaleKind::returnSale;
    auto page = std::make_shared<payment::MakePaymentBloc>(setup, app::makePaymentServices(c));
    page->add(payment::GetPaymentTypes{cashboxId});
    ASSERT_TRUE(waitUntil([&] { return page->state().paymentTypes.size() >= 2; }, 30s));
    std::optional<PaymentTypeEntity> cash;
    for (const auto& t : page->state().paymentTypes) {
        if (t.paymentTypeId == QLatin1String("cash")) cash = t;
    }
    ASSERT_TRUE(cash);
    page->add(payment::SelectPaymentEvent{*cash});
    // Choosing cash must fill in the whole amount by itself; paying earlier would send an amount
    // that is not set yet. The sums are doubles, hence the tolerance.
    ASSERT_TRUE(waitUntil([&] { return std::abs(page->state().payAmount - std::abs(total)) < 1e-6; }, 10s));
    payment::DoMakePaymentEvent paying;
    paying.order = s.order;
    paying.orderType = QStringLiteral("RETURN");
    paying.isReturn = true;
    for (const auto& [key, line] : s.returnItems) paying.returnItems.push_back(line);
    paying.sendEpos = true;
    paying.eposInfo = s.eposInfo;
    paying.staffName = QStringLiteral("Demo Admin");
    page->add(paying);
    // Either outcome ends the wait, so a failed payment reports its own message at once and not a
    // timeout.
    ASSERT_TRUE(waitUntil([&] { return page->state().makePaymentStatus == SubmissionStatus::success || page->state().makePaymentStatus == SubmissionStatus::failure; }, 30s));
    ASSERT_EQ(page->state().makePaymentStatus, SubmissionStatus::success) << page->state().errorMessage.toStdString();
    page->close();
    sale->close();

    const Json* refund = receiptOf(s.order.orderId.value_or(QString()), "refund");
    ASSERT_TRUE(refund && refund->contains("refundInfo")) << "the fiscal service registered the refund";
    const Json named = (*refund)["refundInfo"];
    for (const char* key : {"terminalId", "receiptSeq", "fiscalSign", "dateTime"}) {
        EXPECT_EQ(text(named, key).toStdString(), text(info, key).toStdString()) << "the refund names the first till's receipt: " << key;
        // Two empty texts would compare equal above, so each field must also hold something.
        EXPECT_FALSE(text(named, key).isEmpty()) << key;
    }
}

}  // namespace
}  // namespace tovix::e2e
