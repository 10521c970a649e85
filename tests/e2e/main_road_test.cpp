// A shop's main road end to end: sign-in, first download, shift, a sale of three scans (one weighed),
// a split payment and the upload; then the same sale while the server is away.

#include "main_road_fixture.h"
#include "json_text.h"
#include "ui_status_probe.h"
#include "ui_settle.h"

#include "app/di/sale_bloc_factory.h"
#include "app/route/app_router.h"
#include "app/tovix_app.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "tovix_client/users/users_api_client.h"
#include "shared/domain/entities/order_entity.h"
#include "shared/presentation/receipt/app_files.h"
#include "features/shared/first_load_progress.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QApplication>
#include "core/services/session_scope_controller.h"
#include "features/main_page/main_page.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"

namespace tovix::e2e {
namespace {

using test::runTask;
using test::waitUntil;
namespace Keys = OutboundDeduplicationKeys;

double number(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_number()) return -1;
    return j[key].get<double>();
}

class MainRoad : public MainRoadTest {
protected:
    std::optional<OrderSnapshot> localOrder(const QString& id) {
        auto body = [id](sql::Session& s) { return OrderDao::get(s, id); };
        return runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
    }
    std::optional<OutboundOperationRecord> queued(const QString& key) {
        auto body = [key](sql::Session& s) { return OutboundOperationDao::getByDeduplicationKey(s, key); };
        return runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
    }

    // Every queued order operation has its order, and every paid order has its lines.
    void expectLocalStoreConsistent() {
        auto body = [](sql::Session& s) {
            QStringList faults;
            const auto ids = OutboundOperationDao::getEntityIds(
                s, {OutboundOperationKind::orderCreate, OutboundOperationKind::eposLogUpload, OutboundOperationKind::orderEdit});
            for (const auto& id : ids) {
                const auto order = OrderDao::get(s, id);
                if (!order) faults << QStringLiteral("queued without its order: ") + id;
                else if (!order->orderDetail || order->orderDetail->orderItems.value_or(QList<OrderItemRecord>()).isEmpty())
                    faults << QStringLiteral("order without lines: ") + id;
            }
            return faults;
        };
        const QStringList faults = runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
    }

    // The server's copy of the order matches the local paid order: lines, quantities, payments.
    void expectServerHolds(const Json& uploaded, const OrderSnapshot& local, const QList<Scan>& scans, double cash) {
        const auto& lines = uploaded.value("order_items", Json::array());
        ASSERT_EQ(lines.size(), std::size_t(scans.size())) << uploaded.dump();
        for (const auto& scan : scans) {
            bool found = false;
            for (const auto& l : lines) {
                if (text(l, "product_id") != scan.productId) continue;
                found = true;
                EXPECT_NEAR(number(l, "measurement_value"), scan.quantity, 1e-9) << scan.code.toStdString();
            }
            EXPECT_TRUE(found) << "line of " << scan.productId.toStdString();
        }
        const auto& payments = uploaded.value("order_payments", Json::array());
        ASSERT_EQ(payments.size(), 2u) << uploaded.dump();
        double paid = 0;
        bool cashSeen = false;
        for (const auto& p : payments) {
            paid += number(p, "paid_amount");
            if (std::abs(number(p, "paid_amount") - cash) < 1e-6) cashSeen = true;
        }
        EXPECT_TRUE(cashSeen) << payments.dump();
        EXPECT_NEAR(paid, local.orderDetail->totalPrice.value_or(0), 1e-6);
    }
};

TEST_F(MainRoad, APaidSaleReachesTheServerOnceWithItsLinesPaymentsAndFiscalSign) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());

    const QList<Scan> scans = chooseScans(0);
    ASSERT_EQ(scans.size(), 3);
    QHash<QString, double> stockBefore;
    for (const auto& s : scans) stockBefore.insert(s.productId, serverStock(s.productId));

    auto bloc = app::makeSaleBloc(c);
    const QString orderId = sell(*bloc, scans);
    ASSERT_FALSE(orderId.isEmpty());
    const double undiscounted = bloc->state().order.totalPrice.value_or(0).toDouble();
    // A 5 % discount on the first line and a customer of the shop on the sale.
    bloc->add(sale::SetDiscountEvent{QStringLiteral("PERCENTAGE"), 5, scans.first().productId});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().order.totalPrice.value_or(0).toDouble() < undiscounted; }, 10s))
        << bloc->state().errorMessage.toStdString();
    const Json& someone = server->store().customers.first();
    CustomerEntity customer;
    customer.id = text(someone, "id");
    customer.firstName = text(someone, "first_name");
    bloc->add(sale::SetCustomerEvent{customer});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().customer.id == customer.id; }, 10s)) << bloc->state().errorMessage.toStdString();
    const double total = bloc->state().order.totalPrice.value_or(0).toDouble();
    ASSERT_GT(total, 0);
    const double cash = std::floor(total / 2);
    ASSERT_NO_FATAL_FAILURE(pay(*bloc, cash, true));
    bloc->close();

    // Stored paid, fiscalised, and queued with its fiscal log.
    const auto local = localOrder(orderId);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->isPaid, true);
    ASSERT_TRUE(local->eposInfo && local->eposInfo->fiscalSign);
    EXPECT_FALSE(local->eposInfo->fiscalSign->isEmpty());
    EXPECT_TRUE(queued(Keys::orderCreate(orderId)));
    EXPECT_TRUE(queued(Keys::eposLogUpload(orderId)));

    // The receipt reads the stored order with its lines, payments and fiscal sign.
    const std::optional<OrderEntity> forReceipt = runTask(c.get<ReceiptDataSource>()->order(orderId));
    ASSERT_TRUE(forReceipt && forReceipt->orderDetail);
    EXPECT_EQ(forReceipt->orderDetail->orderItems.value_or(QList<OrderItemEntity>()).size(), scans.size());
    EXPECT_EQ(forReceipt->orderDetail->orderPayments.value_or(QList<OrderPaymentEntity>()).size(), 2);
    ASSERT_TRUE(forReceipt->eposInfo);
    EXPECT_EQ(forReceipt->eposInfo->fiscalSign, local->eposInfo->fiscalSign);
    // The receipt of the stored order lays out as a PDF, kept beside the screenshots.
    const std::optional<GeneratedPdfFile> receipt = runTask(c.get<AppFiles>()->orderReceiptFile(nullptr, orderId, 80), 20s);
    ASSERT_TRUE(receipt.has_value()) << "the stored order is read for its receipt: " << log.all().filter(QStringLiteral("ERROR")).join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(receipt->bytes.startsWith("%PDF"));
    {
        QDir().mkpath(QStringLiteral(TOVIX_E2E_SCREENSHOTS));
        QFile file(QDir(QStringLiteral(TOVIX_E2E_SCREENSHOTS)).filePath(QStringLiteral("receipt.pdf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(receipt->bytes);
        file.close();
        // And as a picture of its page, as the on-screen preview shows it.
        QPdfDocument document;
        ASSERT_EQ(document.load(file.fileName()), QPdfDocument::Error::None);
        ASSERT_EQ(document.pageCount(), 1);
        const QSizeF points = document.pagePointSize(0);
        const QImage page = document.render(0, (points * 2).toSize());
        EXPECT_TRUE(page.save(QDir(QStringLiteral(TOVIX_E2E_SCREENSHOTS)).filePath(QStringLiteral("receipt.png"))));
    }

    ASSERT_TRUE(awaitUpload(orderId)) << "the outbound engine uploads the paid order";
    const QList<Json> held = uploadedOrders(orderId);
    ASSERT_EQ(held.size(), 1);
    ASSERT_NO_FATAL_FAILURE(expectServerHolds(held.first(), *local, scans, cash));
    EXPECT_EQ(text(held.first(), "customer_id"), *customer.id) << held.first().dump();
    const Json state = demoState();
    EXPECT_EQ(state.value("uploaded_orders", Json::array()).size(), 1u) << "exactly that order";
    EXPECT_EQ(state.value("fiscal_transactions", Json::array()).size(), 1u);
    // The fiscal log follows the order, carrying the sign the fiscal service gave.
    EXPECT_TRUE(waitUntil([&] { return !server->store().eposLogs.isEmpty(); }, 30s));
    const Json logs = demoState().value("epos_logs", Json::array());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(text(logs[0], "order_id"), orderId);
    EXPECT_EQ(text(logs[0], "fiscal_sign"), local->eposInfo->fiscalSign.value_or(QString()));
    for (const auto& s : scans) EXPECT_NEAR(serverStock(s.productId), stockBefore.value(s.productId) - s.quantity, 1e-9) << s.code.toStdString();
    EXPECT_TRUE(waitUntil([&] { return queued(Keys::orderCreate(orderId))->status == OutboundOperationStatus::succeeded; }, 30s));
    expectLocalStoreConsistent();
}

// One user sells and the sale reaches the server; that user signs out and another signs in on the
// same till. The second user's first download reads every order the server answers, the uploaded
// sale among them; when the server keeps that sale in a shape the till cannot read, the download
// still completes, the other orders are stored and the one record is counted as unread.
class SecondUser : public MainRoad {
protected:
    void sellUploadAndSignOut(bool serverBreaksTheSale) {
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_NO_FATAL_FAILURE(firstDownload());
        ASSERT_NO_FATAL_FAILURE(openShift());
        if (serverBreaksTheSale) server->faults().addMalformedOrders(1);
        auto bloc = app::makeSaleBloc(c);
        soldId = sell(*bloc, chooseScans(0));
        ASSERT_FALSE(soldId.isEmpty());
        const double total = bloc->state().order.totalPrice.value_or(0).toDouble();
        ASSERT_NO_FATAL_FAILURE(pay(*bloc, std::floor(total / 2), false));
        bloc->close();
        ASSERT_TRUE(awaitUpload(soldId)) << "the outbound engine uploads the paid order";
        ASSERT_TRUE(waitUntil([&] { return queued(Keys::orderCreate(soldId))->status == OutboundOperationStatus::succeeded; }, 30s));
        ASSERT_NO_FATAL_FAILURE(signOut());
        ASSERT_NO_FATAL_FAILURE(signInOn(c, QStringLiteral("998902223344"), QStringLiteral("kassa1234")));
    }
    qint64 skippedBy(const QString& resource) {
        for (const auto& row : runTask(c.get<SyncMetadataDao>()->readAll())) {
            if (SyncMetadataDao::resourceOfKey(row.resource) == resource) return row.lastSkippedRecords;
        }
        return -1;
    }
    QString soldId;
};

TEST_F(SecondUser, SignsInAfterAnUploadedSaleAndTheFirstDownloadCompletesWithTheSale) {
    ASSERT_NO_FATAL_FAILURE(sellUploadAndSignOut(false));
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    const auto stored = localOrder(soldId);
    ASSERT_TRUE(stored.has_value()) << "the sale comes down with the second user's orders";
    EXPECT_EQ(skippedBy(QStringLiteral("ordersBootstrap")), 0);
}

TEST_F(SecondUser, AnOrderTheServerAnswersMalformedIsSkippedAndCountedWhileTheFirstDownloadCompletes) {
    ASSERT_NO_FATAL_FAILURE(sellUploadAndSignOut(true));
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    EXPECT_EQ(skippedBy(QStringLiteral("ordersBootstrap")), 1);
    const qint64 readable = qint64(server->store().orders.size()) - 1;
    auto countOrders = [](sql::Session& s) { return std::get<qint64>(*s.scalar("select count(*) from orders")); };
    EXPECT_EQ(runTask(c.get<TovixSqliteDatabase>()->run(countOrders)), readable) << "every other order is stored";
    EXPECT_TRUE(log.all().filter(soldId).join(QString()).contains(QStringLiteral("shift_id"))) << "the skipped record is logged by id and field";
}

TEST_F(MainRoad, ASaleMadeWhileTheServerIsAwayIsKeptQueuedAndUploadedOnceItIsBack) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QList<Scan> scans = chooseScans(0);
    ASSERT_EQ(scans.size(), 3);

    auto bloc = app::makeSaleBloc(c);
    bloc->add(sale::GetUserSelfEvent{true});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getUserSelfStatus == SubmissionStatus::success; }, 30s));
    server->suspend();

    const QString orderId = sell(*bloc, scans);
    ASSERT_FALSE(orderId.isEmpty());
    const double total = bloc->state().order.totalPrice.value_or(0).toDouble();
    const double cash = std::floor(total / 3);
    ASSERT_NO_FATAL_FAILURE(pay(*bloc, cash, false));
    bloc->close();

    const auto local = localOrder(orderId);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->isPaid, true);
    ASSERT_TRUE(queued(Keys::orderCreate(orderId)));
    EXPECT_TRUE(runTask(c.get<AppFiles>()->orderReceiptFile(nullptr, orderId, 80), 20s).has_value()) << "the receipt prints without the server";
    // The engine tries while the server is away; nothing reaches it.
    runOutboundPass();
    EXPECT_NE(queued(Keys::orderCreate(orderId))->status, OutboundOperationStatus::succeeded);
    // The screens show the sale as on its way.
    EXPECT_TRUE(waitUntil([&] { return shownOrderStatus(orderId) == QStringLiteral("sending"); }, 5s)) << shownOrderStatus(orderId).toStdString();

    ASSERT_TRUE(server->resume());
    ASSERT_TRUE(awaitUpload(orderId, 60s));
    EXPECT_TRUE(waitUntil([&] { return queued(Keys::orderCreate(orderId))->status == OutboundOperationStatus::succeeded; }, 20s));
    // Later passes send nothing again.
    runOutboundPass();
    const QList<Json> held = uploadedOrders(orderId);
    ASSERT_EQ(held.size(), 1);
    ASSERT_NO_FATAL_FAILURE(expectServerHolds(held.first(), *local, scans, cash));
    // Settled work leaves the live statuses; the order itself now says the server confirmed it.
    EXPECT_TRUE(waitUntil([&] { return shownOrderStatus(orderId) == QStringLiteral("notQueued"); }, 5s)) << shownOrderStatus(orderId).toStdString();
    EXPECT_TRUE(localOrder(orderId)->serverConfirmedAtMs.has_value());
    expectLocalStoreConsistent();
}

// The server fails everything while a sale is paid and fiscalised and another is left in the
// cart; the cashier signs out anyway. The paid sale stays queued on the till and the unpaid one
// goes; another user of the company signs in once the server is back, and the paid sale reaches
// the server once, as the first cashier's sale.
TEST_F(MainRoad, ASaleUnsentAtSignOutIsSentAtTheNextSignInAsItsCashiersSale) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QString cashier = c.get<LocalStorage>()->userId();
    auto bloc = app::makeSaleBloc(c);
    bloc->add(sale::GetUserSelfEvent{true});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getUserSelfStatus == SubmissionStatus::success; }, 30s));
    server->faults().addFailure({QStringLiteral("*"), QString(), 503, 1000000, {}});
    const QString paidId = sell(*bloc, chooseScans(0));
    ASSERT_FALSE(paidId.isEmpty());
    ASSERT_NO_FATAL_FAILURE(pay(*bloc, std::floor(bloc->state().order.totalPrice.value_or(0).toDouble() / 2), true));
    bloc->close();
    // The next customer's cart, left unpaid.
    auto next = app::makeSaleBloc(c);
    const QString draftId = sell(*next, chooseScans(0).mid(0, 1));
    ASSERT_FALSE(draftId.isEmpty());
    ASSERT_NE(draftId, paidId);
    next->close();
    runOutboundPass();
    ASSERT_NE(queued(Keys::orderCreate(paidId))->status, OutboundOperationStatus::succeeded);

    ASSERT_NO_FATAL_FAILURE(signOut());
    const auto kept = localOrder(paidId);
    ASSERT_TRUE(kept.has_value()) << "a sign-out never deletes a paid sale";
    EXPECT_EQ(kept->isPaid, true);
    EXPECT_FALSE(kept->eposInfo.value_or(OrderEposInfoRecord{}).fiscalSign.value_or(QString()).isEmpty());
    EXPECT_TRUE(queued(Keys::orderCreate(paidId)).has_value()) << "still queued";
    EXPECT_FALSE(localOrder(draftId).has_value()) << "the unpaid draft goes";
    EXPECT_EQ(server->store().orderUploadCounts.value(paidId), 0);

    server->faults().clear();
    ASSERT_NO_FATAL_FAILURE(signInOn(c, QStringLiteral("998902223344"), QStringLiteral("kassa1234")));
    ASSERT_NE(c.get<LocalStorage>()->userId(), cashier);
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_TRUE(awaitUpload(paidId, 60s)) << "sent at the next sign-in";
    EXPECT_TRUE(waitUntil([&] { return queued(Keys::orderCreate(paidId))->status == OutboundOperationStatus::succeeded; }, 30s));
    const QList<Json> held = uploadedOrders(paidId);
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(text(held.first(), "user_id"), cashier) << "the sale of the cashier who made it";
    EXPECT_TRUE(waitUntil([&] { return !server->store().eposLogs.isEmpty(); }, 30s)) << "its fiscal log follows";
    expectLocalStoreConsistent();
}

TEST_F(MainRoad, AnUploadCutOffAfterTheServerTookItIsSentAgainAndKeptOnce) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QList<Scan> scans = chooseScans(0);
    ASSERT_EQ(scans.size(), 3);

    // The server stores the order but its answer is held back, and then the connection goes.
    server->faults().addDelay({QStringLiteral("/api/v2/order-offline"), 4000ms, 1});
    auto bloc = app::makeSaleBloc(c);
    const QString orderId = sell(*bloc, scans);
    ASSERT_FALSE(orderId.isEmpty());
    const double total = bloc->state().order.totalPrice.value_or(0).toDouble();
    ASSERT_NO_FATAL_FAILURE(pay(*bloc, std::floor(total / 4), false));
    bloc->close();
    const auto local = localOrder(orderId);
    ASSERT_TRUE(local);

    ASSERT_TRUE(awaitUpload(orderId)) << "the server took the order";
    server->suspend();
    // The send under way ends on the cut line.
    EXPECT_TRUE(waitUntil([&] { return queued(Keys::orderCreate(orderId))->status != OutboundOperationStatus::running; }, 10s));
    EXPECT_NE(queued(Keys::orderCreate(orderId))->status, OutboundOperationStatus::succeeded) << "no answer reached the till";

    ASSERT_TRUE(server->resume());
    c.get<OutboundSyncEngine>()->wake(QStringLiteral("e2e"));
    EXPECT_TRUE(waitUntil(
        [&] {
            c.get<OutboundSyncEngine>()->wake(QStringLiteral("e2e"));
            return queued(Keys::orderCreate(orderId))->status == OutboundOperationStatus::succeeded;
        },
        60s))
        << "the resend is accepted as already uploaded";
    const QList<Json> held = uploadedOrders(orderId);
    ASSERT_EQ(held.size(), 1) << "the server keeps the order once";
    ASSERT_NO_FATAL_FAILURE(expectServerHolds(held.first(), *local, scans, std::floor(total / 4)));
    expectLocalStoreConsistent();
}

TEST_F(MainRoad, ExpiredTokensMidSessionAreRefreshedOnceForConcurrentCallsAndTheSaleStillUploads) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(firstDownload());
    ASSERT_NO_FATAL_FAILURE(openShift());
    const QList<Scan> scans = chooseScans(0);
    ASSERT_EQ(scans.size(), 3);
    auto storage = c.get<LocalStorage>();
    const QString accessBefore = storage->tovixAccessToken();

    server->tokens().expireAccessTokens();
    // Four calls at once all meet the 401; one refresh serves them, since a second one with the
    // spent refresh token would be refused and end the session.
    auto users = c.get<api::users::UsersApiClient>();
    std::vector<QCoro::Task<api::users::UserDto>> calls;
    for (int i = 0; i < 4; ++i) calls.push_back(users->getUserSelf());
    for (auto& call : calls) EXPECT_EQ(runTask(std::move(call), 20s).id, storage->userId());
    EXPECT_EQ(c.get<SessionScopeController>()->state(), SessionState::active);
    EXPECT_NE(storage->tovixAccessToken(), accessBefore) << "the new token is kept";

    auto bloc = app::makeSaleBloc(c);
    const QString orderId = sell(*bloc, scans);
    ASSERT_FALSE(orderId.isEmpty());
    server->tokens().expireAccessTokens();
    ASSERT_NO_FATAL_FAILURE(pay(*bloc, 1000, false));
    bloc->close();
    ASSERT_TRUE(awaitUpload(orderId)) << "the upload refreshes the token and goes through";
    EXPECT_EQ(uploadedOrders(orderId).size(), 1);
    EXPECT_EQ(c.get<SessionScopeController>()->state(), SessionState::active);
}

// The cashier types the sign-in into the pages, starts the first download in its dialog and reaches
// the dashboard; each step is saved as a picture in the build folder.
TEST_F(MainRoad, TheCashierSignsInOnThePagesAndReachesTheDashboard) {
    app::TovixApp window(c.get<SessionScopeController>());
    window.resize(1390, 860);
    window.show();
    EXPECT_TRUE(waitUntil([&] { return window.router().location() == app::routes::authDomain; }, 10s)) << window.router().location().toStdString();
    test::settleWidgets();
    saveScreenshot(&window, QStringLiteral("01_sign_in"));

    ASSERT_NO_FATAL_FAILURE(signInThroughPages());
    // The session's begin leads the router into the shell, where the dashboard offers the first download.
    ASSERT_TRUE(waitUntil([&] { return window.router().isShellShown(); }, 10s));
    EXPECT_NE(qobject_cast<main_page::MainPage*>(window.router().shell()), nullptr);
    QAbstractButton* start = nullptr;
    const auto offered = [&] {
        for (QWidget* w : QApplication::allWidgets()) {
            if (w->objectName() == QStringLiteral("downloadStart") && w->isVisible()) start = qobject_cast<QAbstractButton*>(w);
        }
        return start != nullptr;
    };
    waitUntil(offered, 10s);
    test::settleWidgets();
    saveScreenshot(&window, QStringLiteral("02_first_download_offered"));

    // The cashier starts the download in the dialog and waits for it to close.
    ASSERT_NE(start, nullptr) << "the dashboard offers the first download";
    start->click();
    auto progress = c.get<FirstLoadProgress>();
    ASSERT_TRUE(waitUntil([&] { return progress->status().isCompleted; }, 120s));
    auto named = [](const QString& name) -> QAbstractButton* {
        for (QWidget* w : QApplication::allWidgets()) {
            if (w->objectName() == name && w->isVisible()) return qobject_cast<QAbstractButton*>(w);
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("downloadStartWork")) != nullptr; }, 10s)) << "the dialog reports the data in";
    test::settleWidgets();
    saveScreenshot(&window, QStringLiteral("03_first_download_done"));
    named(QStringLiteral("downloadStartWork"))->click();
    ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("downloadStartWork")) == nullptr; }, 10s)) << "the dialog closes";

    ASSERT_NO_FATAL_FAILURE(openShift());
    runTask(window.router().reload(app::routes::dashboardPage), 10s);
    test::settleWidgets();
    saveScreenshot(&window, QStringLiteral("04_dashboard"));
}

}  // namespace
}  // namespace tovix::e2e
