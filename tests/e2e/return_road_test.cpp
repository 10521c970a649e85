// The return page over the demo seed's partly returned sale, as the first download stores it:
// the sale's own line, the server's copy of its return and a return paid on this till that the
// server's copy of the sale does not count yet all keep what is still returnable.

#include "main_road_fixture.h"

#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "features/return_exchange/domain/repositories/return_exchange_repository.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "features/return_exchange/presentation/widgets/order_list_view.h"

#include <QLabel>
#include <QTest>

namespace tovix::e2e {
namespace {

using test::runTask;
using test::waitUntil;

class ReturnRoad : public MainRoadTest {
protected:
    // The quantities the page lists, returnable rows first, then the returned ones negative.
    static QList<double> listed(return_exchange::ReturnOrderPage& page) {
        QList<double> out;
        const auto* model = static_cast<const return_exchange::LineRowsModel*>(page.lines()->model());
        for (int i = 0; i < model->rowCount(); ++i) out.push_back(model->rowAt(i)->quantity);
        return out;
    }
    std::unique_ptr<return_exchange::ReturnOrderPage> open(const QString& orderId) {
        return_exchange::ReturnOrderPageInputs in;
        in.repository = c.get<return_exchange::ReturnExchangeRepository>();
        in.orderId = orderId;
        in.companyId = c.get<LocalStorage>()->companyId();
        auto page = std::make_unique<return_exchange::ReturnOrderPage>(in);
        page->resize(768, 900);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return page->bloc()->state().getOrderStatus == SubmissionStatus::success; }, 10s));
        return page;
    }
};

TEST_F(ReturnRoad, TheSeededPartlyReturnedSaleOffersOnlyWhatNoReturnHereOrOnTheServerTookBack) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    const Json* sale = nullptr;
    for (const auto& o : server->store().orders) {
        if (o.value("order_number", std::string()) == "DEMO-1") sale = &o;
    }
    ASSERT_NE(sale, nullptr);
    const QString saleId = QString::fromStdString(sale->value("id", std::string()));
    const Json& first = (*sale)["order_detail"]["order_items"][0];
    const QString productId = QString::fromStdString(first.value("product_id", std::string()));
    const double unit = first["price"].get<double>();

    // Three sold, one taken back by the seeded return: two left, one shown returned.
    auto page = open(saleId);
    EXPECT_EQ(listed(*page).mid(0, 1), QList<double>{2});
    EXPECT_TRUE(listed(*page).contains(-1));
    EXPECT_TRUE(page->cashierLabel()->text().endsWith(QStringLiteral("Dilnoza Rahimova"))) << page->cashierLabel()->text().toStdString();
    page.reset();

    // One more piece returned and paid here; the server's copy of the sale still counts one.
    OrderSnapshot back;
    back.id = QStringLiteral("return-here");
    back.parentId = saleId;
    back.companyId = c.get<LocalStorage>()->companyId();
    back.orderType = QStringLiteral("RETURN");
    back.isPaid = true;
    OrderDetailRecord detail;
    detail.orderId = back.id;
    OrderItemRecord line;
    line.id = QStringLiteral("return-here-1");
    line.productId = productId;
    line.measurementValue = 0.0;
    line.returnedMeasurementValue = 1.0;
    line.totalPrice = -unit;
    detail.orderItems = QList<OrderItemRecord>{line};
    back.orderDetail = detail;
    runTask(c.get<TovixSqliteDatabase>()->run([back](sql::Session& s) { OrderDao::putAll(s, {back}); }));

    page = open(saleId);
    EXPECT_EQ(listed(*page).mid(0, 1), QList<double>{1}) << "one piece is left of three";
    EXPECT_TRUE(listed(*page).contains(-2));
    std::optional<return_exchange::ReturnOrderArguments> answer;
    QObject::connect(page.get(), &return_exchange::ReturnOrderPage::finished, [&](std::optional<return_exchange::ReturnOrderArguments> a) { answer = a; });
    page->lines()->setFocus();
    page->lines()->setCurrentIndex(page->lines()->model()->index(0, 0));
    QTest::keyClick(page->lines(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().canReturn(); }, 5s));
    QTest::keyClick(page.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->items.size(), 1);
    EXPECT_EQ(answer->items[0].productId, productId);
    EXPECT_DOUBLE_EQ(answer->items[0].measurementValue.value_or(0), 1);
    EXPECT_DOUBLE_EQ(answer->items[0].totalPrice.value_or(0), unit);
}

}  // namespace
}  // namespace tovix::e2e
