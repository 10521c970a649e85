// One till's run, for the kill tests: starts the application's composition on the home it is
// given, does one write (a paid sale of the given codes by default, or a back-office write, see
// back_office_writes.h) unless told to only resume, and syncs until no operation of any kind
// waits for the server and no debt write's outcome is open. Exits 0 then; any failure exits
// non-zero with the reason. Says each step it reaches ("step <what> <ms>") as it goes.
//
//   e2e_sale_driver --port N --cashbox ID --shop ID [--resume] [--write KIND] [--tag N]
//                   [--receipt ID,ID,ID] [--phone P --password W] CODE...
//
// KIND: sale (default), fiscal-sale (a fiscalised sale: in cash by an even tag, as the one-key
// cash payment pays, else by card), return (a fiscalised return of part of a sale), customer, debt, receipt,
// product, edit; or download: the signed-in user's
// first download, then "downloaded <userId>" and an idle till until it is killed. The sign-in is
// the demo administrator's unless --phone and --password name another user.

#include "back_office_writes.h"
#include "desktop_session.h"
#include "driver_support.h"

#include "app/di/injection.h"
#include "app/di/sale_bloc_factory.h"
#include "app/session/local_data_wiper.h"
#include "core/config/server_environment.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/di/container.h"
#include "core/local_source/local_storage.h"
#include "core/localization/translator.h"
#include "core/network/api_urls.h"
#include "core/services/logging/documents_folder.h"
#include "core/services/logging/log.h"
#include "core/services/instance_identity.h"
#include "core/services/session_scope_controller.h"
#include "core/network/clients/api_dio_factory.h"
#include "core/network/http/http_client.h"
#include "core/services/device_info_service.h"
#include "features/auth/auth_domain_bloc.h"
#include "features/auth/auth_password_bloc.h"
#include "features/auth/auth_repositories.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/payment/domain/payment_repositories.h"
#include "features/return_exchange/domain/repositories/return_exchange_repository.h"
#include "features/return_exchange/domain/returnable_items.h"
#include "features/shared/first_load_progress.h"
#include "features/sync_engine/domain/outbound_deduplication_keys.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"
#include "network_debugger/features/capture/data/network_log_service.h"
#include "tovix_client/shared/isolate_compute.h"

#include "coro_test.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace tovix::e2e {
namespace {

using namespace std::chrono_literals;
using test::runTask;

struct Options {
    int port = 0;
    QString cashboxId;
    QString shopId;
    bool resume = false;
    QString write = QStringLiteral("sale");
    QString phone = QStringLiteral("998901112233");
    QString password = QStringLiteral("demo1234");
    BackOfficeWrite backOffice;
    QStringList codes;
};

// A demo user signs in, through the step the password page runs: no credential store on the test
// machine keeps the tokens of an earlier run.
void signIn(di::Container& c, const Options& o) {
    auto storage = c.get<LocalStorage>();
    std::shared_ptr<const net::ApiUrls> urls = c.get<net::ApiUrls>();
    auto publicHttp = c.get<net::HttpClient>(QString::fromLatin1(net::client_names::publicDio));
    const auth::CompanyEntry entry = auth::parseCompanyEntry(QStringLiteral("dev:demo"));
    runTask(storage->setServerType(entry.serverType));
    auth::AuthDomainBloc domain(std::make_shared<auth::AuthDomainRepositoryImpl>(publicHttp, urls), storage);
    domain.add(auth::CheckCompanyEvent{entry.companyName});
    require(await([&] { return domain.state().checkCompanyStatus == SubmissionStatus::success; }, 30s), "the company check");
    const QString guid = c.get<SecureStorageService>()->deviceGuid();
    auth_password::AuthPasswordBloc password(std::make_shared<auth::AuthPasswordRepositoryImpl>(publicHttp, urls), guid, QStringLiteral("E2E-DESK"),
                                             storage, app::forgetStoredUserStep(c));
    password.add(auth_password::RequestSignInEvent{domain.state().companyId, entry.companyName, o.phone, o.password, domain.state().subdomen});
    require(await([&] { return password.state().signInStatus == SubmissionStatus::success; }, 30s), "the sign-in");
    domain.close();
    password.close();
}

// The first download of the signed-in user, then an idle till that the test kills.
void downloadAndStay(di::Container& c) {
    auto progress = c.get<FirstLoadProgress>();
    progress->start();
    int done = -1;
    require(await(
                [&] {
                    const FirstLoadStatus status = progress->status();
                    if (status.completedRequests != done) step(QStringLiteral("downloading %1 of %2").arg(status.completedRequests).arg(status.totalRequests));
                    done = status.completedRequests;
                    return status.isCompleted || status.failed;
                },
                180s),
            "the first download ended");
    require(progress->status().isCompleted, "the first download completed");
    report("downloaded", c.get<LocalStorage>()->userId());
    await([] { return false; }, std::chrono::minutes(10));
    throw std::runtime_error("the download run was not killed");
}

// Pays what the sale screen holds in one payment type ("cash" or "card"), through the controller
// the payment page runs; a return (a negative total) pays its refund, fiscalised when asked.
void pay(di::Container& c, const Options& o, const sale::SaleState& sale, const QString& typeId, bool fiscalise) {
    const double total = sale.order.totalPrice.value_or(0).toDouble();
    const bool refund = total < 0;
    payment::MakePaymentSetup setup;
    setup.financesEnabled = sale.financesEnabled;
    setup.shopId = o.shopId;
    setup.isReturn = refund;
    setup.saleType = refund ? payment::SaleKind::returnSale : payment::SaleKind::sale;
    setup.totalPrice = std::abs(total);
    setup.permissions = sale.permissions;
    // Shared, as the payment page holds it: a late answer then meets a closed form, not freed memory.
    auto form = std::make_shared<payment::MakePaymentBloc>(setup, app::makePaymentServices(c));
    auto& payments = *form;
    payments.add(payment::GetPaymentTypes{o.cashboxId});
    require(await([&] { return !payments.state().paymentTypes.isEmpty(); }, 30s), "payment types");
    std::optional<PaymentTypeEntity> type;
    for (const auto& t : payments.state().paymentTypes) {
        if (t.paymentTypeId == typeId) type = t;
    }
    require(type.has_value(), "the payment type");
    payments.add(payment::SelectPaymentEvent{*type});
    payments.add(payment::UpdatePaymentEvent{*type, setup.totalPrice});
    require(await([&] { return std::abs(payments.state().payAmount - setup.totalPrice) < 1e-6; }, 10s), "the amount paid");

    payment::DoMakePaymentEvent paying;
    paying.order = sale.order;
    paying.orderType = sale.order.orderType.value_or(QStringLiteral("SALE"));
    paying.isReturn = refund;
    paying.sendEpos = fiscalise;
    paying.staffName = QStringLiteral("Demo Admin");
    paying.companyInn = QStringLiteral("301234567");
    paying.eposInfo = sale.eposInfo;
    for (const auto& [key, line] : sale.returnItems) paying.returnItems.append(line);
    if (const auto box = runTask(c.get<CashboxDao>()->get(o.cashboxId))) paying.chequeId = box->cashbox.chequeId;
    payments.add(paying);
    require(await(
                [&] {
                    const auto s = payments.state().makePaymentStatus;
                    return s == SubmissionStatus::success || s == SubmissionStatus::failure;
                },
                30s),
            "the payment");
    if (payments.state().makePaymentStatus != SubmissionStatus::success) std::fprintf(stderr, "%s\n", qPrintable(payments.state().errorMessage));
    require(payments.state().makePaymentStatus == SubmissionStatus::success, "the payment succeeded");
    payments.close();
}

std::shared_ptr<sale::SaleBloc> saleScreen(di::Container& c) {
    auto bloc = app::makeSaleBloc(c);
    bloc->watchLocalData();
    bloc->add(sale::GetUserSelfEvent{true});
    require(await([&] { return bloc->state().getUserSelfStatus == SubmissionStatus::success; }, 30s), "the user's own data");
    return bloc;
}

// A sale of the given codes paid in full in one payment type (cash, as the one-key cash payment
// pays, unless another is given); answers its id. Reports "paying <id>" before the payment.
QString sellAndPay(di::Container& c, const Options& o, bool fiscalise, const QString& typeId = QStringLiteral("cash")) {
    auto bloc = saleScreen(c);
    const QString historyId = c.get<LocalStorage>()->historyId().value_or(QString());
    bloc->add(sale::CreateOrderEvent{o.cashboxId, o.shopId, historyId});
    require(await([&] { return bloc->state().order.orderId.has_value(); }, 30s), "a new order");
    for (int i = 0; i < o.codes.size(); ++i) {
        bloc->add(sale::AddByBarcode{o.codes[i]});
        require(await([&] { return int(bloc->state().order.items.size()) == i + 1; }, 15s), "a scanned line");
    }
    const sale::SaleState sale = bloc->state();
    const QString id = sale.order.orderId.value_or(QString());
    report("paying", id);
    pay(c, o, sale, typeId, fiscalise);
    bloc->close();
    report("paid", id);
    return id;
}

// The newest fiscalised sale of this till with something left to return, as the return page
// shows it; none when every one was returned whole.
std::optional<OrderEntity> returnableSale(di::Container& c) {
    auto body = [](sql::Session& s) {
        QStringList ids;
        auto stmt = s.prepare("SELECT id FROM orders WHERE order_type = 'SALE' AND is_paid = 1 AND COALESCE(epos_fiscal_sign, '') <> '' "
                              "ORDER BY created_at DESC, id LIMIT 5");
        while (stmt->step()) ids << stmt->text(0);
        return ids;
    };
    auto orders = c.get<return_exchange::ReturnExchangeRepository>();
    for (const QString& id : runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)))) {
        const OrderEntity order = runTask(orders->getOrder(id));
        if (return_exchange::returnableItemCount(order) > 0) return order;
    }
    return std::nullopt;
}

// A fiscalised return of part of a sale (a new sale first when none is left to return): by the
// tag, the first line left in cash, the last one by card, or everything left in cash. Reports
// "returning <return id>:<sale id>" before the payment and "returned <return id>" after it.
void returnPart(di::Container& c, const Options& o) {
    std::optional<OrderEntity> sold = returnableSale(c);
    if (!sold) {
        sellAndPay(c, o, true);
        sold = returnableSale(c);
    }
    require(sold.has_value(), "a sale to return");
    const int kind = o.backOffice.tag % 3;
    return_exchange::ItemSelection left = return_exchange::returnableSelection(*sold);
    QList<OrderItemEntity> chosen = return_exchange::chosenInLineOrder(*sold, left);
    if (kind == 0) chosen = chosen.mid(0, 1);
    if (kind == 1) chosen = chosen.mid(chosen.size() - 1);
    auto bloc = saleScreen(c);
    bloc->add(sale::ClearStateEvent{});
    sale::ReturnOrderEvent back;
    back.cashBoxId = o.cashboxId;
    back.shopId = o.shopId;
    back.returnItems = chosen;
    back.order = *sold;
    bloc->add(back);
    require(await([&] { return bloc->state().order.orderType == QStringLiteral("RETURN") && !bloc->state().returnItems.isEmpty(); }, 30s),
            "the return's lines");
    const sale::SaleState state = bloc->state();
    const QString returnId = state.order.orderId.value_or(QString());
    report("returning", returnId + QLatin1Char(':') + sold->id.value_or(QString()));
    pay(c, o, state, kind == 1 ? QStringLiteral("card") : QStringLiteral("cash"), true);
    bloc->close();
    report("returned", returnId);
}

bool settled(const OutboundOperationRecord& op) {
    return op.status == OutboundOperationStatus::succeeded || op.status == OutboundOperationStatus::cancelled;
}

// Queued operations of any kind not yet settled with the server.
int unsettledOperations(di::Container& c) {
    auto body = [](sql::Session& s) {
        const auto keys = OutboundOperationDao::getKeys(s);
        int open = 0;
        for (const auto& op : OutboundOperationDao::getByDeduplicationKeys(s, QStringList(keys.begin(), keys.end()))) {
            if (!settled(op)) ++open;
        }
        return open;
    };
    return runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
}

// What keeps each unsettled operation from the server, for the test's failure message.
void describeUnsettled(di::Container& c) {
    auto body = [](sql::Session& s) {
        QStringList lines;
        const auto keys = OutboundOperationDao::getKeys(s);
        for (const auto& op : OutboundOperationDao::getByDeduplicationKeys(s, QStringList(keys.begin(), keys.end()))) {
            if (settled(op)) continue;
            lines << QStringLiteral("%1: status %2 attempts %3 next %4 lease %5 until %6 error %7 %8")
                         .arg(op.deduplicationKey)
                         .arg(op.status ? int(*op.status) : -1)
                         .arg(op.attemptCount)
                         .arg(op.nextAttemptAtMs.value_or(0))
                         .arg(op.leaseOwner.value_or(QString()))
                         .arg(op.leaseUntilMs.value_or(0))
                         .arg(op.lastErrorCode.value_or(QString()), op.lastErrorMessage.value_or(QString()));
        }
        return lines;
    };
    const QStringList lines = runTask(c.get<TovixSqliteDatabase>()->run(std::move(body)));
    // Whose lease it is (this run's instance or a killed one's) and what the sending said.
    std::fprintf(stderr, "now %lld, this run's instance %s\n%s\n", QDateTime::currentMSecsSinceEpoch(), qPrintable(c.get<InstanceIdentity>()->id()),
                 qPrintable(lines.join(QLatin1Char('\n'))));
    const QStringList logs = QDir(documentsFolder() + QStringLiteral("/tovix_logs")).entryList(QDir::Files, QDir::Name);
    QStringList sending;
    for (const QString& name : logs) {
        QFile file(documentsFolder() + QStringLiteral("/tovix_logs/") + name);
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.contains("Outbound") || line.contains("ProductImport") || line.contains("lease")) sending << QString::fromUtf8(line);
        }
    }
    std::fprintf(stderr, "the sending's last log lines:\n%s\n", qPrintable(sending.mid(std::max<qsizetype>(0, sending.size() - 40)).join(QLatin1Char('\n'))));
}

int run(const Options& o) {
    step(QStringLiteral("started"));
    Translator::instance().load(Translator::defaultFolder());
    api::setComputeHook(api::backgroundWorkerHook());
    if (!Log::network()) Log::setNetwork(std::make_shared<network_debugger::NetworkDebugger>(nullptr));
    di::Container& c = app::getIt();
    runTask(app::configureDependencies(c), 30s);
    step(QStringLiteral("composed"));
    ServerHosts hosts = ServerHosts::build();
    hosts.developmentApiUrl = QStringLiteral("http://127.0.0.1:%1/api").arg(o.port);
    hosts.developmentWebSocketUrl = QStringLiteral("ws://127.0.0.1:%1/ws").arg(o.port);
    hosts.developmentEposUrl = QStringLiteral("http://127.0.0.1:%1/epos/uzpos").arg(o.port);
    auto pushing = c.pushScope(QStringLiteral("servers"), [hosts](di::Container& s) {
        s.lazy<net::ApiUrls>([hosts](di::Container& s) { return std::make_shared<net::ApiUrls>(s.get<ServerConfig>(), hosts); });
    });
    runTask(std::move(pushing));
    if (c.get<LocalStorage>()->tovixAccessToken().isEmpty()) {
        signIn(c, o);
        step(QStringLiteral("signed-in"));
    }
    auto session = c.get<SessionScopeController>();
    runTask(session->begin(), 30s);
    require(session->state() == SessionState::active, "the session began");
    step(QStringLiteral("session-began"));
    // What the main page does when it is made: a sale or a return whose receipt went to the fiscal
    // service before a killed run could write it is written now.
    const int completed = int(runTask(c.get<payment::MakePaymentRepository>()->completeInterruptedPayments(), 30s).size());
    if (completed > 0) report("completed-payments", QString::number(completed));
    step(QStringLiteral("payments-checked"));

    if (!o.resume) {
        const QString& w = o.write;
        if (w == QLatin1String("download")) downloadAndStay(c);
        else if (w == QLatin1String("sale")) sellAndPay(c, o, false);
        else if (w == QLatin1String("fiscal-sale")) sellAndPay(c, o, true, o.backOffice.tag % 2 == 0 ? QStringLiteral("cash") : QStringLiteral("card"));
        else if (w == QLatin1String("return")) returnPart(c, o);
        else if (w == QLatin1String("customer")) registerCustomer(c, o.backOffice);
        else if (w == QLatin1String("debt")) payDebtPart(c, o.backOffice);
        else if (w == QLatin1String("receipt")) acceptGoodsReceipt(c, o.backOffice);
        else if (w == QLatin1String("product")) createProductOffline(c, o.backOffice);
        else if (w == QLatin1String("edit")) editPaidOrderCustomer(c, o.backOffice);
        else throw std::runtime_error("an unknown write");
    }
    auto engine = c.get<OutboundSyncEngine>();
    // Each change of the count is progress.
    int unsettled = -1;
    const bool allSettled = await(
        [&] {
            engine->wake(QStringLiteral("driver"));
            test::pumpEvents(100ms);
            const int now = unsettledOperations(c);
            if (now != unsettled) step(QStringLiteral("unsettled ") + QString::number(now));
            unsettled = now;
            return now == 0;
        },
        90s);
    if (!allSettled) describeUnsettled(c);
    // Debt writes go out at once, not queued: any a killed run left without its answer is
    // checked against the server, as the application does at its start.
    if (allSettled) step(QStringLiteral("settling-debt-writes"));
    const int openDebtWrites = allSettled ? settleDebtWrites(c, 60s) : 0;
    if (openDebtWrites > 0) std::fprintf(stderr, "%d debt writes stayed open\n", openDebtWrites);
    step(QStringLiteral("closing"));
    while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()), 30s);
    step(QStringLiteral("closed"));
    require(allSettled, "every queued operation reached the server");
    require(openDebtWrites == 0, "every debt write settled with the server");
    return 0;
}

}  // namespace
}  // namespace tovix::e2e

int main(int argc, char** argv) {
    tovix::e2e::runClock();
    // Started by the tests, which set this already; started by hand it must not reach the desktop either.
    tovix::test::leaveDesktopSession();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir documents;
    tovix::setDocumentsFolderOverride(documents.path());

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("port"), QString(), QStringLiteral("n")});
    parser.addOption({QStringLiteral("cashbox"), QString(), QStringLiteral("id")});
    parser.addOption({QStringLiteral("shop"), QString(), QStringLiteral("id")});
    parser.addOption({QStringLiteral("resume"), QString()});
    parser.addOption({QStringLiteral("write"), QString(), QStringLiteral("kind")});
    parser.addOption({QStringLiteral("tag"), QString(), QStringLiteral("n")});
    parser.addOption({QStringLiteral("receipt"), QString(), QStringLiteral("ids")});
    parser.addOption({QStringLiteral("phone"), QString(), QStringLiteral("number")});
    parser.addOption({QStringLiteral("password"), QString(), QStringLiteral("text")});
    parser.process(app);
    tovix::e2e::Options o;
    o.port = parser.value(QStringLiteral("port")).toInt();
    o.cashboxId = parser.value(QStringLiteral("cashbox"));
    o.shopId = parser.value(QStringLiteral("shop"));
    o.resume = parser.isSet(QStringLiteral("resume"));
    if (parser.isSet(QStringLiteral("write"))) o.write = parser.value(QStringLiteral("write"));
    if (parser.isSet(QStringLiteral("phone"))) o.phone = parser.value(QStringLiteral("phone"));
    if (parser.isSet(QStringLiteral("password"))) o.password = parser.value(QStringLiteral("password"));
    o.backOffice.shopId = o.shopId;
    o.backOffice.tag = parser.value(QStringLiteral("tag")).toInt();
    o.backOffice.receiptProducts = parser.value(QStringLiteral("receipt")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    o.codes = parser.positionalArguments();
    try {
        return tovix::e2e::run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "driver (%s): %s\n", qPrintable(o.write), e.what());
        return 2;
    }
}
