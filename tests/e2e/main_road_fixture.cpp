/*
 * Drives the program's own services and blocs against a demo server living in the same process, so
 * that a test can walk from sign-in to an uploaded sale. SetUp starts the server and then builds
 * the container pointed at it; TearDown takes them down in the reverse order. The steps build on
 * each other: sign-in, the first download, openShift, then chooseScans, sell and pay. openShift
 * leaves the shop, cash box and shift ids in the fixture, and the later steps read them from
 * there. Results are checked from both sides, through bloc states and through the server's own
 * store.
 */
#include "main_road_fixture.h"
#include "json_text.h"

#include "app/di/sale_bloc_factory.h"
#include "app/session/local_data_wiper.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/network/api_urls.h"
#include "core/network/clients/api_dio_factory.h"
#include "core/network/contracts/network_contracts.h"
#include "core/network/epos/epos_clients.h"
#include "core/network/http/http_client.h"
#include "core/network/websocket/web_socket_service.h"
#include "core/services/device_info_service.h"
#include "core/services/logging/log.h"
#include "core/services/session_scope_controller.h"
#include "features/auth/auth_domain_bloc.h"
#include "features/auth/auth_password_bloc.h"
#include "features/auth/auth_repositories.h"
#include "features/main_page/main_repository.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/open_cashbox/open_cashbox_bloc.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "features/shared/confirmation_waiter.h"
#include "features/shared/first_load_progress.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "tovix_client/shared/isolate_compute.h"
#include "tovix_client/users/users_api_client.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QNetworkReply>
#include <QPixmap>

namespace tovix::e2e {

using test::runTask;
using test::waitUntil;

namespace {

// One name serves sign-in, opening the shift and joining it, so these three requests all present
// themselves as the same device.
const QString kDevice = QStringLiteral("E2E-DESK");
// SetUp looks for these two ids among the server's applications and changes the status of the
// matching records only.
const char* const kScalesApplication = "b1ab72a1-1327-449f-b669-3ac34cfcadd2";
const char* const kEposApplication = "dd2462f2-099d-49be-be54-830bd06212ba";

// Takes the first entry of the shop whose total is a number; an entry with a missing or
// non-numeric total is passed over. A product without such an entry gives 0, the same as one that
// is sold out.
double shopStock(const Json& product, const QString& shopId) {
    for (const auto& s : product.value("shop_measurement_values", Json::array())) {
        if (text(s, "shop_id") == shopId && s.contains("total_active_measurement_value") && s["total_active_measurement_value"].is_number()) {
            return s["total_active_measurement_value"].get<double>();
        }
    }
    return 0;
}

// The pointer leads into the state that was passed in, so it may be used only while that state
// lives unchanged. Null means the product has no line yet, which a polling caller takes as "not
// there so far".
const sale::SaleOrderItemEntity* lineOf(const sale::SaleState& s, const QString& productId) {
    for (const auto& [key, line] : s.order.items) {
        if (line.productId == productId) return &line;
    }
    return nullptr;
}

}  // namespace

// The home and data folders are set to temporary paths in the initializer list, ahead of SetUp,
// where the container is configured. The network log is process-wide, so it is created only if an
// earlier fixture has not done so already.
MainRoadTest::MainRoadTest()
    : home_("HOME", tempPath().toUtf8()),
      profile_("USERPROFILE", tempPath().toUtf8()),
      data_("XDG_DATA_HOME", tempPath(QStringLiteral("data")).toUtf8()),
      config_("XDG_CONFIG_HOME", tempPath(QStringLiteral("config")).toUtf8()),
      c(app::getIt()) {
    // The HTTP clients and the websocket record into the process-wide traffic log.
    if (!Log::network()) Log::setNetwork(std::make_shared<network_debugger::NetworkDebugger>(nullptr));
}

MainRoadTest::~MainRoadTest() = default;

void MainRoadTest::SetUp() {
    // The shipped texts, as the program loads them beside itself.
    Translator::instance().load(Translator::defaultFolder());
    // A fixed language keeps the texts the same whatever the locale of the machine.
    Translator::instance().setLanguage(QStringLiteral("ru"));
    api::setComputeHook(api::backgroundWorkerHook());
    demo::ServerOptions options;
    options.seed.products = seedProducts;
    options.fiscalPort = -1;
    // The caches' chunk lists without the service's pause: the roads wait for them in every start.
    options.cacheAnswerDelay = std::chrono::milliseconds(10);
    server = std::make_unique<demo::DemoServer>(options);
    // A failed start ends SetUp here, before a container is configured for a server that is not
    // there.
    ASSERT_TRUE(server->start());
    // The shop owner switched on the label scales and the fiscal module.
    for (auto& a : server->store().applications) {
        const QString id = text(a, "id");
        if (id == QLatin1String(kScalesApplication) || id == QLatin1String(kEposApplication)) a["app_company_status"] = 1;
    }

    // Comes last because openRoot reads the running server's address and port, and because the
    // application statuses above are then in place before the first request.
    openRoot(c);
}

// Configures the whole graph first and then lays a scope named "servers" over it, in which ApiUrls
// is registered anew. The container is a parameter, so the same wiring can be given to a container
// other than the fixture's own.
void MainRoadTest::openRoot(di::Container& in) {
    runTask(app::configureDependencies(in), 30s);
    // The development addresses of the build point at this test's server.
    ServerHosts hosts = ServerHosts::build();
    // Only the three development addresses are replaced; the remaining hosts stay as build()
    // returned them. The port is asked from the running server, so the server must be started
    // before this point.
    hosts.developmentApiUrl = server->baseUrl() + QStringLiteral("/api");
    hosts.developmentWebSocketUrl = QStringLiteral("ws://127.0.0.1:%1/ws").arg(server->port());
    hosts.developmentEposUrl = server->baseUrl() + QStringLiteral("/epos/uzpos");
    // The hosts are captured by value in both lambdas: the lazy factory runs when ApiUrls is first
    // asked for, which can be after this function has returned and its locals are gone.
    auto pushing = in.pushScope(QStringLiteral("servers"), [hosts](di::Container& s) {
        s.lazy<net::ApiUrls>([hosts](di::Container& s) { return std::make_shared<net::ApiUrls>(s.get<ServerConfig>(), hosts); });
    });
    runTask(std::move(pushing));
}

void MainRoadTest::TearDown() {
    while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()), 30s);
    // The server goes last, so services that are closed with their scopes still find it running.
    server.reset();
}

void MainRoadTest::signIn() { signInOn(c); }

void MainRoadTest::signOut() {
    auto session = c.get<SessionScopeController>();
    // The session is ended by its current generation number, read at the moment of the call.
    runTask(session->end(session->generation(), true), 30s);
    ASSERT_NE(session->state(), SessionState::active);
}

// Signs in without any widgets by feeding the two auth blocs directly: company first, then
// password, then the session. An ASSERT leaves only this function, so a test that depends on the
// sign-in has to look at HasFatalFailure() or at the session state afterwards.
void MainRoadTest::signInOn(di::Container& in, const QString& phone, const QString& secret) {
    auto storage = in.get<LocalStorage>();
    std::shared_ptr<const net::ApiUrls> urls = in.get<net::ApiUrls>();
    auto publicHttp = in.get<net::HttpClient>(QString::fromLatin1(net::client_names::publicDio));

    // The typed entry carries two things: the server type, which is stored, and the company name,
    // which both blocs are given.
    const auth::CompanyEntry entry = auth::parseCompanyEntry(QStringLiteral("dev:demo"));
    runTask(storage->setServerType(entry.serverType));
    auth::AuthDomainBloc domain(std::make_shared<auth::AuthDomainRepositoryImpl>(publicHttp, urls), storage);
    domain.add(auth::CheckCompanyEvent{entry.companyName});
    // Only success ends this wait, so a refused company shows up after the full 30 seconds, with
    // the bloc's error text in the message.
    ASSERT_TRUE(waitUntil([&] { return domain.state().checkCompanyStatus == SubmissionStatus::success; }, 30s))
        << domain.state().errorMessage.toStdString();

    const QString guid = in.get<SecureStorageService>()->deviceGuid();
    auth_password::AuthPasswordBloc password(std::make_shared<auth::AuthPasswordRepositoryImpl>(publicHttp, urls), guid, kDevice, storage,
                                             app::forgetStoredUserStep(in));
    // The company id and subdomen come out of the domain bloc's state, which is why that step must
    // have succeeded and why the bloc is closed only further down.
    password.add(auth_password::RequestSignInEvent{domain.state().companyId, entry.companyName, phone, secret, domain.state().subdomen});
    ASSERT_TRUE(waitUntil([&] { return password.state().signInStatus == SubmissionStatus::success; }, 30s))
        << password.state().errorMessage.toStdString();
    domain.close();
    password.close();
    EXPECT_FALSE(storage->tovixAccessToken().isEmpty());
    EXPECT_EQ(storage->companyId(), server->store().companyId);

    auto session = in.get<SessionScopeController>();
    // The session begins after the password step has reported success and the stored token and
    // company id have been checked.
    runTask(session->begin(), 30s);
    ASSERT_EQ(session->state(), SessionState::active);
}

namespace {

// Searches the widgets of all windows and skips hidden ones, so it can serve as a wait condition
// for a page to appear. The order of allWidgets() is not defined, so a name should belong to one
// visible widget at a time.
QWidget* shown(const QString& objectName) {
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == objectName && w->isVisible()) return w;
    }
    return nullptr;
}

}  // namespace

// Signs in as a user would, with key strokes, and expects the auth page to be open or about to
// open. Unlike signInOn it never begins the session itself; it waits for the pages to do that.
void MainRoadTest::signInThroughPages() {
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("authDomainField")) != nullptr; }, 10s));
    // The object name belongs to a surrounding widget, and the keys must go to the line edit
    // inside it.
    auto* company = shown(QStringLiteral("authDomainField"))->findChild<QLineEdit*>();
    ASSERT_NE(company, nullptr);
    QTest::keyClicks(company, QStringLiteral("dev:demo"));
    QTest::keyClick(company, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return shown(QStringLiteral("authPhoneField")) != nullptr; }, 30s)) << "the company step leads to the password step";

    auto* phone = shown(QStringLiteral("authPhoneField"))->findChild<QLineEdit*>();
    auto* password = shown(QStringLiteral("authPasswordField"))->findChild<QLineEdit*>();
    ASSERT_TRUE(phone && password);
    QTest::keyClicks(phone, QStringLiteral("901112233"));
    QTest::keyClicks(password, QStringLiteral("demo1234"));
    QTest::keyClick(password, Qt::Key_Return);
    auto session = c.get<SessionScopeController>();
    ASSERT_TRUE(waitUntil([&] { return session->state() == SessionState::active; }, 30s)) << "the password step signs in and begins the session";
    EXPECT_EQ(c.get<LocalStorage>()->companyId(), server->store().companyId);
}

// True means the download came to an end, whether completed or failed; false means it was still
// going after 180 seconds. The caller has to read the status to tell the first two apart.
bool MainRoadTest::startFirstDownloadToItsEnd() {
    auto progress = c.get<FirstLoadProgress>();
    progress->start();
    return waitUntil(
        [&] {
            const auto s = progress->status();
            return s.isCompleted || s.failed;
        },
        180s);
}

void MainRoadTest::firstDownload() {
    ASSERT_TRUE(startFirstDownloadToItsEnd());
    const auto status = c.get<FirstLoadProgress>()->status();
    ASSERT_TRUE(status.isCompleted) << status.errorMessage.value_or(QString()).toStdString() << " "
                                    << status.failureText.value_or(QString()).toStdString();
    EXPECT_EQ(status.completedRequests, status.totalRequests);
    // The size is cast to qint64 so that both sides of the comparison have the same signed type.
    EXPECT_EQ(runTask(c.get<ProductDao>()->count()), qint64(server->store().products.size())) << "every product of the catalogue is stored";
}

// Needs a signed-in user and a finished first download, since the user's shop is read from the
// local database. It fills shopId, cashboxId and historyId, without which chooseScans, sell and
// pay have nothing to work on.
void MainRoadTest::openShift() {
    auto storage = c.get<LocalStorage>();
    main_page::MainDbClient::Daos daos{c.get<ShopDao>(), c.get<CompanyDao>(), c.get<UserDao>(), c.get<UserPermissionsDao>(),
                                       c.get<CompanyCurrencyDao>()};
    main_page::MainRepositoryImpl main(std::make_shared<main_page::MainDbClient>(daos, storage), storage, c.get<api::users::UsersApiClient>(),
                                       c.get<api::cashbox::CashboxApiClient>());
    // The main shell keeps the signed-in user's shop as the current one.
    const std::optional<UserSnapshot> user = runTask(c.get<UserDao>()->find(storage->userId()));
    ASSERT_TRUE(user.has_value()) << "the first download stored the signed-in user";
    shopId = user->currentShopId.value_or(QString());
    ASSERT_FALSE(shopId.isEmpty());
    runTask(main.saveCurrentShop(shopId, QString()));

    auto repository = std::make_shared<open_cashbox::OpenCashboxRepositoryImpl>(
        c.get<api::cashbox::CashboxApiClient>(), c.get<net::EposCashboxApiClient>(), c.get<CashboxDao>(), net::eposAccessToken());
    WebSocketConfirmationSource confirmations(c.get<net::WebSocketService>());
    // The bloc receives a plain pointer to the confirmation source. The source is declared first,
    // so it is destroyed after the bloc that uses it.
    open_cashbox::OpenCashboxBloc bloc(repository, storage, &confirmations);
    bloc.add(open_cashbox::GetCashBoxesEvent{shopId});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().getCashBoxesStatus == SubmissionStatus::success; }, 30s));
    for (const auto& box : bloc.state().cashBoxes) {
        // If several boxes carry the value 1, the last one in the list is taken; a box without the
        // value is skipped.
        if (box.ePos && box.ePos->toDouble() == 1) cashboxId = box.id.value_or(QString());
    }
    ASSERT_FALSE(cashboxId.isEmpty()) << "the shop has a fiscal cash box";

    open_cashbox::DoOpenCashBoxEvent open;
    open.cashBoxId = cashboxId;
    open.deviceName = kDevice;
    open.shopId = shopId;
    bloc.add(open);
    ASSERT_TRUE(waitUntil(
        [&] {
            // Failure ends the wait too, so a refused opening is reported at once with its error
            // text and not as a timeout.
            const auto s = bloc.state().openCashBoxStatus;
            return s == SubmissionStatus::success || s == SubmissionStatus::failure;
        },
        30s));
    ASSERT_EQ(bloc.state().openCashBoxStatus, SubmissionStatus::success) << bloc.state().errorMessage.value_or(QString()).toStdString();
    // The shift id is fetched while the bloc is still open and kept in a local until the join has
    // succeeded.
    const std::optional<QString> opened = runTask(bloc.openedShiftHistoryId(cashboxId), 15s);
    ASSERT_TRUE(opened.has_value());
    bloc.add(open_cashbox::ChangeStatusEvent{SubmissionStatus::initial, std::nullopt});
    bloc.add(open_cashbox::JoinCashboxShift{kDevice, cashboxId});
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto s = bloc.state().joinCashboxShiftStatus;
            return s == SubmissionStatus::success || s == SubmissionStatus::failure;
        },
        30s));
    ASSERT_EQ(bloc.state().joinCashboxShiftStatus, SubmissionStatus::success);
    bloc.close();
    // Set only after a successful join, so a step that fails earlier leaves the former value in
    // place.
    historyId = *opened;

    // What the sale page does once the device joined: the shift is remembered and the user's
    // current cash box is bound.
    runTask(storage->setHistoryId(historyId));
    runTask(main.bindCurrentCashbox(cashboxId), 15s);
}

// Picks two counted products and one weighed product from the server's catalogue, passing over
// marked ones. The offset gives separate sets: 0 takes the first two counted and the first
// weighed, while 1 skips those and takes the third and fourth counted and the second weighed.
// Stock is looked up by shopId, so openShift has to come first.
QList<Scan> MainRoadTest::chooseScans(int offset) {
    QList<Scan> counted;
    std::optional<Scan> weighed;
    int skippedCounted = 0;
    int skippedWeighed = 0;
    for (const auto& p : server->store().products) {
        if (text(p, "product_type_id") != QLatin1String(kProductTypeProduct) || p.value("is_marked", false)) continue;
        const double stock = shopStock(p, shopId);
        // A product with a scale code never falls through to the counted ones, even once the
        // weighed one is found. A scalable product without a code can still be chosen by its
        // barcode.
        if (p.value("is_scalable", false) && p.contains("scale_code") && p["scale_code"].is_number_integer()) {
            if (weighed || stock < 2) continue;
            if (skippedWeighed++ < offset) continue;
            // "20", the product's code on the scales, the weight in grams, a check digit.
            const int code = p["scale_code"].get<int>();
            // For code 42 this gives "20" + "00042" + "00750" + "0", that is "2000042007500", and
            // the expected quantity is 750 g = 0.75. The width of 5 only pads, so a code above
            // 99999 would make the text longer than 13 characters.
            weighed = Scan{text(p, "id"), QStringLiteral("20%1%2%3").arg(code, 5, 10, QLatin1Char('0')).arg(750, 5, 10, QLatin1Char('0')).arg(0), 0.75};
        } else if (counted.size() < 2 && stock >= 3 && !text(p, "barcode").isEmpty()) {
            if (skippedCounted++ < 2 * offset) continue;
            counted.push_back(Scan{text(p, "id"), text(p, "barcode"), 1});
        }
    }
    // These checks do not stop the function, so after a failure the caller may get fewer than
    // three scans.
    EXPECT_EQ(counted.size(), 2);
    EXPECT_TRUE(weighed.has_value());
    QList<Scan> scans = counted;
    if (weighed) scans.push_back(*weighed);
    return scans;
}

// Creates an order for the open shift, scans the goods one after another and returns the order id,
// or an empty string if no order came about. The order is left unpaid for pay to finish from the
// same bloc.
QString MainRoadTest::sell(sale::SaleBloc& bloc, const QList<Scan>& scans) {
    bloc.watchLocalData();
    // The user is loaded once per bloc; a further sale on the same bloc skips this request.
    if (bloc.state().getUserSelfStatus != SubmissionStatus::success) {
        bloc.add(sale::GetUserSelfEvent{true});
        EXPECT_TRUE(waitUntil([&] { return bloc.state().getUserSelfStatus == SubmissionStatus::success; }, 30s));
    }
    bloc.add(sale::CreateOrderEvent{cashboxId, shopId, historyId});
    EXPECT_TRUE(waitUntil([&] { return bloc.state().order.orderId.has_value(); }, 30s)) << bloc.state().errorMessage.toStdString();
    for (const auto& scan : scans) {
        bloc.add(sale::AddByBarcode{scan.code});
        const bool added = waitUntil(
            [&] {
                const auto* line = lineOf(bloc.state(), scan.productId);
                // The line must hold exactly the quantity of this one scan, so each scan in the
                // list should name a different product. The small tolerance absorbs rounding in
                // values such as 0.75.
                return line && line->measurementValue && std::abs(line->measurementValue->toDouble() - scan.quantity) < 1e-9;
            },
            15s);
        EXPECT_TRUE(added) << "scan " << scan.code.toStdString() << ": " << bloc.state().errorMessage.toStdString();
    }
    return bloc.state().order.orderId.value_or(QString());
}

// Pays the bloc's current order partly in cash and partly by card through a payment form of its
// own. The sale bloc itself is only read here.
void MainRoadTest::pay(sale::SaleBloc& bloc, double cash, bool fiscalise) {
    // A copy is taken so that the setup and the payment event below work with the same order and
    // total, even if the bloc's state moves on meanwhile.
    const sale::SaleState sale = bloc.state();
    payment::MakePaymentSetup setup;
    setup.financesEnabled = sale.financesEnabled;
    setup.shopId = shopId;
    setup.totalPrice = sale.order.totalPrice.value_or(0).toDouble();
    setup.permissions = sale.permissions;
    if (sale.customer.id) setup.customer = sale.customer;
    // Shared, as the payment page holds it: a late answer then meets a closed form, not freed memory.
    auto form = std::make_shared<payment::MakePaymentBloc>(setup, app::makePaymentServices(c));
    auto& payments = *form;
    payments.add(payment::GetPaymentTypes{cashboxId});
    // Waits for two types at least, because both cash and card are needed below; the exact ids are
    // checked after the loop.
    ASSERT_TRUE(waitUntil([&] { return payments.state().paymentTypes.size() >= 2; }, 30s));
    std::optional<PaymentTypeEntity> cashType;
    std::optional<PaymentTypeEntity> cardType;
    for (const auto& t : payments.state().paymentTypes) {
        if (t.paymentTypeId == QStringLiteral("cash")) cashType = t;
        if (t.paymentTypeId == QStringLiteral("card")) cardType = t;
    }
    ASSERT_TRUE(cashType && cardType);
    payments.add(payment::SelectPaymentEvent{*cashType});
    payments.add(payment::UpdatePaymentEvent{*cashType, cash});
    // No amount is entered for the card. The wait below passes only when both types are selected
    // and payAmount matches the total: with a total of 50000 and 20000 in cash, the card has to
    // account for 30000.
    payments.add(payment::SelectPaymentEvent{*cardType});
    ASSERT_TRUE(waitUntil(
        [&] { return payments.state().selectedPaymentTypes.size() == 2 && std::abs(payments.state().payAmount - setup.totalPrice) < 1e-6; },
        10s));

    payment::DoMakePaymentEvent paying;
    // The order comes from the copy made at the start, the same one the total was taken from.
    paying.order = sale.order;
    paying.orderType = QStringLiteral("SALE");
    paying.sendEpos = fiscalise;
    paying.staffName = QStringLiteral("Demo Admin");
    paying.companyInn = QStringLiteral("301234567");
    // The receipt template of the cash box, as the sale page passes it.
    if (const auto box = runTask(c.get<CashboxDao>()->get(cashboxId))) paying.chequeId = box->cashbox.chequeId;
    payments.add(paying);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto s = payments.state().makePaymentStatus;
            return s == SubmissionStatus::success || s == SubmissionStatus::failure;
        },
        30s));
    ASSERT_EQ(payments.state().makePaymentStatus, SubmissionStatus::success) << payments.state().errorMessage.toStdString();
    payments.close();
}

// Registers another ApiDioFactory in a scope on top, with only the receive timeout changed. Call
// it before the clients under test are first asked for, so that they are built through this
// factory. TearDown removes the scope with the others.
void MainRoadTest::shortenApiTimeouts(std::chrono::milliseconds receive) {
    net::ApiTimeouts timeouts;
    timeouts.receive = receive;
    auto pushing = c.pushScope(QStringLiteral("test-timeouts"), [timeouts](di::Container& s) {
        s.lazy<net::ApiDioFactory>([timeouts](di::Container& c) {
            return std::make_shared<net::ApiDioFactory>(c.get<net::DeviceIdentity>(), c.get<net::RequestLanguage>(), c.get<net::ApiUrls>(), nullptr,
                                                        timeouts);
        });
    });
    runTask(std::move(pushing));
}

// Reads the server's state over HTTP, as an outside observer would. An answer that is not valid
// JSON, such as an empty body, becomes a null value, because parsing is told not to throw.
Json MainRoadTest::demoState() {
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(server->baseUrl() + QStringLiteral("/demo/state"))));
    waitUntil([reply] { return reply->isFinished(); }, 10s);
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    return j.is_discarded() ? Json(nullptr) : j;
}

// Returns every matching record and not just the first, so a test can see whether an order was
// uploaded twice. The id is accepted in either of the two fields.
QList<Json> MainRoadTest::uploadedOrders(const QString& orderId) {
    QList<Json> out;
    const Json state = demoState();
    for (const auto& o : state.value("uploaded_orders", Json::array())) {
        if (text(o, "order_id") == orderId || text(o, "id") == orderId) out.push_back(o);
    }
    return out;
}

// Wakes the sync engine and then watches the server's store directly, without a request for each
// poll. True says that the order arrived at least once within the limit; use uploadedOrders to
// count the copies.
bool MainRoadTest::awaitUpload(const QString& orderId, std::chrono::milliseconds limit) {
    c.get<OutboundSyncEngine>()->wake(QStringLiteral("e2e"));
    auto held = [this, orderId] {
        for (const auto& o : server->store().uploadedOrders) {
            if (text(o, "order_id") == orderId || text(o, "id") == orderId) return true;
        }
        return false;
    };
    return waitUntil(held, limit);
}

// Runs one pass and waits for its end, whereas awaitUpload only wakes the engine and watches for
// the result.
void MainRoadTest::runOutboundPass() { runTask(c.get<OutboundSyncEngine>()->runPass(QStringLiteral("e2e")), 60s); }

void MainRoadTest::saveScreenshot(QWidget* widget, const QString& name) {
    // The folder is a string literal supplied by a macro, as QStringLiteral requires one at
    // compile time.
    const QString folder = QStringLiteral(TOVIX_E2E_SCREENSHOTS);
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    // A picture of the same name is overwritten. The widget is rendered by grab(), so other
    // windows covering it do not get into the picture.
    EXPECT_TRUE(widget->grab().save(file)) << file.toStdString();
}

double MainRoadTest::serverStock(const QString& productId) {
    for (const auto& p : server->store().products) {
        if (text(p, "id") == productId) return shopStock(p, shopId);
    }
    // A product the server does not know gives -1, which keeps it apart from the 0 of a product
    // without stock in this shop.
    return -1;
}

}  // namespace tovix::e2e
