// A model of the till: seeded random sequences of a cashier's actions run through the real stores
// and controllers against the demo server in this process. After every step the figures the
// screens show (each product's stock row in the shop, the sale's tile, the catalogue's tabs from
// their kept totals and from the tables, the sales history's tiles and its period report, what the
// customer of the run owes on the payment's customer tile and on the debts page) are compared with
// what the test's own model says; after the queue has been sent, the server's stock and the
// shift's balances on the cash box page too, and the server's copy of every order the run paid:
// its type, its shift, whether it says it went to the fiscal service and its fiscal log, the
// receipts the fiscal service registered and its payments. A failing seed prints its seed and its
// shortest failing sequence. TOVIX_TILL_MODEL_SEEDS=n runs n more seeds after the fixed ones.

#include "main_road_fixture.h"
#include "json_text.h"

#include "app/di/sale_bloc_factory.h"
#include "app/route/debt_pages.h"
#include "app/startup.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/fiscal_refund_dao.h"
#include "core/network/epos/epos_clients.h"
#include "features/clients_debt_module/domain/client_debt_repository.h"
#include "features/clients_debt_module/domain/pending_debt_payments.h"
#include "features/clients_debt_module/presentation/payment_for_client_debt_bloc.h"
#include "features/open_cashbox/open_cashbox_repository.h"
#include "tovix_client/bookmarks/bookmarks_api_client.h"
#include "tovix_client/cashbox/cashbox_api_client.h"
#include "core/local_source/local_storage.h"
#include "core/utils/functions/shop_clock.h"
#include "features/all_sales/data/all_sales_db_client.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/models/user_snapshot.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/draft_postpone/domain/repositories/draft_postpone_repository.h"
#include "features/grocery_sale/data/company_bookmark_repository_impl.h"
#include "features/grocery_sale/data/grocery_repository_impl.h"
#include "features/grocery_sale/domain/grocery_cheque_rules.h"
#include "features/grocery_sale/presentation/groccery_bloc/groccery_bloc.h"
#include "features/sale/data/repositories/discount_limit_repository.h"
#include "features/sale/domain/repositories/sale_data_sources.h"
#include "features/sale/domain/repositories/sale_repository.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/payment/domain/epos_transaction_builder.h"
#include "features/payment/domain/parent_payments.h"
#include "features/payment/domain/payment_entities.h"
#include "features/payment/domain/payment_repositories.h"
#include "features/order_single/data/order_entity_mapping.h"
#include "features/payment/data/make_payment_db_client.h"
#include "features/payment/presentation/make_payment_bloc.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cmath>
#include <functional>
#include <iostream>

namespace tovix::e2e {
namespace {

using test::runTask;
using test::waitUntil;

// What a cashier does. Every sale is of one product of the run, in a number of pieces.
enum class Act {
    cashSale,             // F1: the whole sale in cash
    splitSale,            // part cash, the rest by card
    qrSale,               // the QR payment, paid by the customer's wallet
    qrUndecidedThenCash,  // the QR payment left undecided, its tile removed, paid in cash
    invoiceOnly,          // a QR invoice shown and never paid, the sale left open
    park,                 // the sale parked until tomorrow
    outageSale,           // a cash sale while the server is down
    upload,               // the queue sent to its end
    serverPage,           // a page of the catalogue read from the server
    takeOver,             // a parked sale taken over and paid in cash
    deleteDraft,          // a parked sale's or an invoiced sale's draft deleted from the drafts
    signOutUnsent,        // a cash sale while the server fails, a sign-out, the other user signs in
    returnSale,           // pieces of an earlier cash sale of the run returned for cash
    debtSale,             // a sale on the run's customer's account: whole (odd count) or half, the rest in cash
    debtPayment,          // a part of a debt of the run paid from the debts page, in cash or by card
    exchange,             // pieces of an earlier cash sale returned and another product sold in their place
    restart,              // the power cut and the program started again on its files: with an odd count
                          // a sale was open then, and is finished after the restart; with an even one a
                          // cash return of an earlier sale awaited its fiscal answer, and the start
                          // completes it
    deleteOpenDraft,      // the open sale's own draft deleted from the drafts, the next sale paid in cash
    fiscalCut,            // F1 fiscalised (with an even count a cash refund of an earlier sale): the fiscal
                          // service registers the receipt and its answer never reaches the till; for the
                          // run's second product the cashier presses pay again, else the power goes and
                          // the start completes it
    fiscalSale,           // a fiscalised sale whose receipt comes back: in cash (odd count) or by card
    quickReturn,          // pieces of an earlier sale returned from the quick sale's menu, fiscalised: in cash
                          // (odd count) or by card; for the run's second product the fiscal answer is lost
                          // and pay pressed again, for the first the power goes and the start completes it
    quickExchange,        // the same for the product without the classifier, another product sold in its place
};

const char* nameOf(Act a) {
    switch (a) {
    case Act::cashSale:
        return "cashSale";
    case Act::splitSale:
        return "splitSale";
    case Act::qrSale:
        return "qrSale";
    case Act::qrUndecidedThenCash:
        return "qrUndecidedThenCash";
    case Act::invoiceOnly:
        return "invoiceOnly";
    case Act::park:
        return "park";
    case Act::outageSale:
        return "outageSale";
    case Act::upload:
        return "upload";
    case Act::serverPage:
        return "serverPage";
    case Act::takeOver:
        return "takeOver";
    case Act::deleteDraft:
        return "deleteDraft";
    case Act::signOutUnsent:
        return "signOutUnsent";
    case Act::returnSale:
        return "returnSale";
    case Act::debtSale:
        return "debtSale";
    case Act::debtPayment:
        return "debtPayment";
    case Act::exchange:
        return "exchange";
    case Act::restart:
        return "restart";
    case Act::deleteOpenDraft:
        return "deleteOpenDraft";
    case Act::fiscalCut:
        return "fiscalCut";
    case Act::fiscalSale:
        return "fiscalSale";
    case Act::quickReturn:
        return "quickReturn";
    case Act::quickExchange:
        return "quickExchange";
    }
    return "?";
}

struct Action {
    Act act = Act::cashSale;
    int product = 0;  // of the run's products
    int pieces = 1;
};

using Sequence = QList<Action>;

QString describe(const Sequence& seq) {
    QStringList out;
    for (const auto& a : seq) out << QStringLiteral("%1(p%2 x%3)").arg(QLatin1String(nameOf(a.act))).arg(a.product).arg(a.pieces);
    return out.join(QStringLiteral(", "));
}

constexpr int kProductsPerRun = 3;
// The run's product without the fiscal classifier: goods may be sold against its return.
constexpr int kExchangeable = 2;

Sequence generate(quint32 seed, int length) {
    QRandomGenerator random(seed);
    const Act acts[] = {Act::cashSale, Act::splitSale, Act::qrSale, Act::qrUndecidedThenCash, Act::invoiceOnly,
                        Act::park, Act::outageSale, Act::upload, Act::serverPage, Act::takeOver, Act::deleteDraft, Act::returnSale,
                        Act::debtSale, Act::debtPayment, Act::exchange, Act::deleteOpenDraft, Act::fiscalCut};
    Sequence seq;
    for (int i = 0; i < length; ++i) {
        Action a;
        a.act = acts[random.bounded(int(std::size(acts)))];
        // A sign-out and the next sign-in take a first download: seldom.
        if (random.bounded(16) == 0) a.act = Act::signOutUnsent;
        // So does a restart's new sign-in, a little less.
        else if (random.bounded(12) == 0) a.act = Act::restart;
        a.product = random.bounded(kProductsPerRun);
        a.pieces = 1 + random.bounded(3);
        seq << a;
    }
    return seq;
}

// Closes a controller on every way out of a step, as its page does when it goes.
template <class Bloc>
struct ClosedAtEnd {
    Bloc* bloc = nullptr;
    ~ClosedAtEnd() {
        if (bloc) bloc->close();
    }
};

// A product of a run with the code the scanner sends.
struct Product {
    QString id;
    QString code;
    double price = 0;  // the retail price a piece
};

class TillModel : public MainRoadTest {
protected:
    // What the model says of one product in the shop.
    struct Figures {
        double onHand = 0;
        double held = 0;
        double server = 0;  // the server's stock once every upload has gone
    };

    void TearDown() override {
        history.reset();
        historyOf.reset();
        favorites.reset();
        MainRoadTest::TearDown();
    }

    void SetUp() override {
        MainRoadTest::SetUp();
        if (HasFatalFailure()) return;
        // The counted products of the shop dear enough for the QR payment's lower limit, with stock
        // to sell from: each run takes the next few, so no run meets what another left. The last of
        // a run's products carries no fiscal classifier: on a fiscal cash box goods may be sold
        // against its return alone.
        for (auto& p : server->store().products) {
            if (text(p, "product_type_id") != QLatin1String(kProductTypeProduct) || p.value("is_marked", false) || p.value("is_scalable", false)) continue;
            if (text(p, "barcode").isEmpty() || !p.contains("retail_price") || !p["retail_price"].is_number()) continue;
            if (p["retail_price"].get<double>() < 1000) continue;
            if (pool.size() % kProductsPerRun == kExchangeable) {
                for (auto& field : p["custom_fields"]) field["custom_field_value"] = "";
            }
            pool.push_back(Product{text(p, "id"), text(p, "barcode"), p["retail_price"].get<double>()});
        }
        ++server->store().revision;
        // Whole runs only, so that each run's last product is one without the classifier.
        pool.resize(pool.size() - pool.size() % kProductsPerRun);
        ASSERT_GE(pool.size(), kProductsPerRun * 4);
        // The customers a run's sales on account are put on, one a run.
        for (const auto& customer : server->store().customers) {
            if (!text(customer, "id").isEmpty()) customers.push_back(text(customer, "id"));
        }
        ASSERT_FALSE(customers.isEmpty());
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_NO_FATAL_FAILURE(firstDownload());
        ASSERT_NO_FATAL_FAILURE(openShift());
        // The debts come after the first download: read now, not in the middle of a run.
        ASSERT_FALSE(runTask(c.get<sync::InboundSyncEngine>()->runResource(sync::SyncResource::clientDebts, false), 60s).isFailure());
    }

    std::shared_ptr<TovixSqliteDatabase> db() { return c.get<TovixSqliteDatabase>(); }

    std::optional<ProductSnapshot> stored(const QString& productId) {
        const auto found = runTask(db()->run([productId](sql::Session& s) { return ProductDao::hydrateIds(s, {productId}); }));
        if (found.isEmpty()) return std::nullopt;
        return found.front();
    }

    std::optional<ProductShopStockTableData> stockRow(const QString& productId) {
        const auto p = stored(productId);
        if (!p) return std::nullopt;
        for (const auto& row : p->shopStocks) {
            if (row.shopId == shopId) return row;
        }
        return std::nullopt;
    }

    // Every figure the screens show of the run's products against the model; empty when they agree.
    QString compare(const QString& when) {
        QStringList faults;
        for (int i = 0; i < run.size(); ++i) {
            const auto row = stockRow(run[i].id);
            const Figures& m = model[i];
            const double onHand = row ? row->totalActiveMeasurementValue.value_or(0) : 0;
            const double held = row ? row->totalInactiveMeasurementValue.value_or(0) : 0;
            const double whole = row ? row->totalMeasurementValue.value_or(0) : 0;
            if (std::abs(onHand - m.onHand) > 1e-9) faults << QStringLiteral("p%1 on hand %2, model %3").arg(i).arg(onHand).arg(m.onHand);
            if (std::abs(held - m.held) > 1e-9) faults << QStringLiteral("p%1 held %2, model %3").arg(i).arg(held).arg(m.held);
            if (std::abs(whole - (m.onHand + m.held)) > 1e-9) faults << QStringLiteral("p%1 whole %2, model %3").arg(i).arg(whole).arg(m.onHand + m.held);
            // The sale's tile and search read the product's row in the shop.
            if (const auto p = stored(run[i].id)) {
                const double tile = sale::SaleHelpers::parseFromProduct(*p, shopId).totalActiveMeasurementValue.value_or(0);
                if (std::abs(tile - m.onHand) > 1e-9) faults << QStringLiteral("p%1 tile %2, model %3").arg(i).arg(tile).arg(m.onHand);
            }
        }
        // The grocery sale's favourite tiles of the run's products.
        const auto favoriteTiles = runTask(favoritesOf()->getFavorites(grocery::FavoritesSource::cache), 30s);
        for (int i = 0; i < run.size(); ++i) {
            const auto it =
                std::find_if(favoriteTiles.begin(), favoriteTiles.end(), [&](const grocery::GroceryFavorite& f) { return f.entityId == run[i].id; });
            if (it == favoriteTiles.end() || !it->product) {
                faults << QStringLiteral("p%1 has no favourite tile").arg(i);
                continue;
            }
            const double shown = it->product->totalActiveMeasurementValue.value_or(0);
            if (std::abs(shown - model[i].onHand) > 1e-9) faults << QStringLiteral("p%1 favourite tile %2, model %3").arg(i).arg(shown).arg(model[i].onHand);
        }
        // The catalogue's tabs from their kept totals read what the tables say.
        ProductCatalogStatisticsQuery q;
        q.stockShopIds = {shopId};
        q.tabShopIds = {shopId};
        q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
        const auto [kept, fresh] = runTask(db()->run([q](sql::Session& s) {
            return std::pair{ProductSearchDao::statistics(s, q), ProductSearchDao::statistics(s, q, SearchPath::tables)};
        }));
        if (!(kept == fresh)) faults << QStringLiteral("catalogue tabs kept apart from their rows");
        // The sales history's tiles over the days about now: from the kept sales days as from the
        // rows, and the goods sold and returned as the model counts them.
        // The kept days follow a paid sale a moment later (the page reads again on the change).
        OrdersStatsEntity tiles;
        const bool together = waitUntil([&] { return (tiles = historyTiles(false)) == historyTiles(true); }, 5s);
        if (!together) faults << QStringLiteral("the history's tiles kept apart from their rows");
        const double soldGoods = tiles.totalProductsMeasurementValue.value_or(0) - tilesAtStart.totalProductsMeasurementValue.value_or(0);
        const double returnedGoods = tiles.totalReturnedMeasurementValue.value_or(0) - tilesAtStart.totalReturnedMeasurementValue.value_or(0);
        if (std::abs(soldGoods - goodsSold) > 1e-9) faults << QStringLiteral("the history's tile sold %1, model %2").arg(soldGoods).arg(goodsSold);
        if (std::abs(returnedGoods - goodsReturned) > 1e-9) {
            faults << QStringLiteral("the history's tile returned %1, model %2").arg(returnedGoods).arg(goodsReturned);
        }
        if (together) faults << compareReport(reportOf(tiles));
        faults << compareDebt();
        faults.removeAll(QString());
        if (faults.isEmpty()) return {};
        return when + QStringLiteral(": ") + faults.join(QStringLiteral("; "));
    }

    // The period report of the days about now as the history page opens it: its figures with the
    // goods per unit read for it.
    OrdersStatsEntity reportOf(OrdersStatsEntity tiles) { return runTask(history->withReportGoods(historyQuery(), std::move(tiles)), 30s); }

    static double sumOf(const QList<UnitQuantityEntity>& units) {
        double sum = 0;
        for (const auto& u : units) sum += u.quantity;
        return sum;
    }
    static QHash<QString, double> takingsOf(const OrdersStatsEntity& report) {
        QHash<QString, double> out;
        for (const auto& p : report.paymentTypesStats) out[p.name.value_or(QString())] += p.amount.value_or(0);
        return out;
    }

    // The report's goods sold, returned and left, its takings by payment type and its return and
    // exchange receipts, by the run's sales since its start.
    QString compareReport(const OrdersStatsEntity& report) {
        QStringList faults;
        const double sold = sumOf(report.reportSoldUnits) - sumOf(reportAtStart.reportSoldUnits);
        const double returned = sumOf(report.reportReturnedUnits) - sumOf(reportAtStart.reportReturnedUnits);
        if (std::abs(sold - goodsSold) > 1e-9) faults << QStringLiteral("the report sold %1, model %2").arg(sold).arg(goodsSold);
        if (std::abs(returned - goodsReturned) > 1e-9) faults << QStringLiteral("the report returned %1, model %2").arg(returned).arg(goodsReturned);
        const QHash<QString, double> now = takingsOf(report), before = takingsOf(reportAtStart);
        QSet<QString> names(takings.keyBegin(), takings.keyEnd());
        for (auto it = now.cbegin(); it != now.cend(); ++it) names.insert(it.key());
        for (const QString& name : names) {
            const double took = now.value(name) - before.value(name);
            if (std::abs(took - takings.value(name)) > 1e-6) faults << QStringLiteral("the report's %1 %2, model %3").arg(name).arg(took).arg(takings.value(name));
        }
        const auto count = [](const std::optional<double>& n) { return n.value_or(0); };
        const double returns = count(report.returnOrderCount) - count(reportAtStart.returnOrderCount);
        const double exchanges = count(report.exchangeOrderCount) - count(reportAtStart.exchangeOrderCount);
        const double returnSum = count(report.returnOrderSum) - count(reportAtStart.returnOrderSum);
        const double exchangeSum = count(report.exchangeOrderSum) - count(reportAtStart.exchangeOrderSum);
        if (returns != receipts.returns || std::abs(returnSum - receipts.returnSum) > 1e-6) {
            faults << QStringLiteral("the report's returns %1 for %2, model %3 for %4").arg(returns).arg(returnSum).arg(receipts.returns).arg(receipts.returnSum);
        }
        if (exchanges != receipts.exchanges || std::abs(exchangeSum - receipts.exchangeSum) > 1e-6) {
            faults << QStringLiteral("the report's exchanges %1 for %2, model %3 for %4")
                          .arg(exchanges)
                          .arg(exchangeSum)
                          .arg(receipts.exchanges)
                          .arg(receipts.exchangeSum);
        }
        return faults.join(QStringLiteral("; "));
    }

    // What the run's customer owes as the payment's customer tile reads it, and as the debts page
    // sums the customer's debts.
    struct Owed {
        double tile = 0;
        double page = 0;
    };
    Owed owedByCustomer() {
        Owed out;
        const auto summary = runTask(c.get<payment::MakePaymentRepository>()->getClientDebt(customerId), 30s);
        out.tile = summary.totalActiveDebtAmount.value_or(0).toDouble();
        clients_debt::ClientDebtsFilterEntity filter;
        filter.selectedClient = Option{customerId, std::nullopt, std::nullopt};
        const auto stats = runTask(app::clientDebtRepositoryOf(c)->getClientDebtStats(std::nullopt, filter, std::nullopt), 30s);
        out.page = stats.totalDebtAmount - stats.totalPaidAmount;
        return out;
    }
    QString compareDebt() {
        const Owed now = owedByCustomer();
        QStringList faults;
        if (std::abs(now.tile - owedAtStart.tile - owed) > 1e-6) faults << QStringLiteral("the customer's tile owes %1, model %2").arg(now.tile - owedAtStart.tile).arg(owed);
        if (std::abs(now.page - owedAtStart.page - owed) > 1e-6) faults << QStringLiteral("the debts page owes %1, model %2").arg(now.page - owedAtStart.page).arg(owed);
        return faults.join(QStringLiteral("; "));
    }

    // The cash box's cash and cashless balances of the open shift, as its page reads them.
    std::pair<double, double> shiftBalances() {
        open_cashbox::OpenCashboxRepositoryImpl repository(c.get<api::cashbox::CashboxApiClient>(), c.get<net::EposCashboxApiClient>(), c.get<CashboxDao>(),
                                                           net::eposAccessToken());
        const CashBoxStatusEntity status = runTask(repository.getCashBoxStatus(cashboxId), 30s);
        if (status.balances.isEmpty()) return {0, 0};
        const BalanceEntity& b = status.balances.first();
        return {b.cashAmount.value_or(0).toDouble(), b.cashlessAmount.value_or(0).toDouble()};
    }

    // The grocery sale's favourites as its page holds them, over the files open now.
    std::shared_ptr<grocery::CompanyBookmarkRepositoryImpl> favoritesOf() {
        if (!favorites || favoritesDb != db()) {
            favoritesDb = db();
            auto storage = c.get<LocalStorage>();
            favorites = std::make_shared<grocery::CompanyBookmarkRepositoryImpl>(
                c.get<api::bookmarks::BookmarksApiClient>(), std::make_shared<grocery::BookmarkLocalDataSource>(favoritesDb, storage), storage);
        }
        return favorites;
    }

    all_sales::AllSalesQuery historyQuery() const {
        all_sales::AllSalesQuery q;
        const QDate today = ShopClock::today();
        q.startDate = today.addDays(-1).toString(Qt::ISODate);
        q.endDate = today.addDays(1).toString(Qt::ISODate);
        return q;
    }

    OrdersStatsEntity historyTiles(bool fromRows) {
        // As the history page holds its client: for as long as the session lasts.
        if (!history || historyOf != db()) {
            historyOf = db();
            history = std::make_shared<all_sales::AllSalesDbClient>(historyOf, c.get<OrderDao>(), nullptr, c.get<LocalStorage>());
        }
        const all_sales::AllSalesQuery q = historyQuery();
        const QString company = c.get<LocalStorage>()->companyId();
        return fromRows ? runTask(history->statsOfRows(company, q), 30s) : runTask(history->statsOf(company, q), 30s);
    }

    // The server's stock of the run's products once the queue is empty.
    QString compareServer(const QString& when) {
        QStringList faults;
        for (int i = 0; i < run.size(); ++i) {
            const double held = serverStock(run[i].id);
            if (std::abs(held - model[i].server) > 1e-9) faults << QStringLiteral("p%1 server %2, model %3").arg(i).arg(held).arg(model[i].server);
        }
        const auto [cash, cashless] = shiftBalances();
        if (std::abs(cash - balancesAtStart.first - shift.cash) > 1e-6) {
            faults << QStringLiteral("the shift's cash %1, model %2").arg(cash - balancesAtStart.first).arg(shift.cash);
        }
        if (std::abs(cashless - balancesAtStart.second - shift.cashless) > 1e-6) {
            faults << QStringLiteral("the shift's cashless %1, model %2").arg(cashless - balancesAtStart.second).arg(shift.cashless);
        }
        if (faults.isEmpty()) return {};
        return when + QStringLiteral(": ") + faults.join(QStringLiteral("; "));
    }

    std::shared_ptr<sale::SaleBloc> newSale(const Action& a, QString* fault) {
        auto bloc = app::makeSaleBloc(c);
        const Product& p = run[a.product];
        const QString orderId = sell(*bloc, {Scan{p.id, p.code, 1}});
        if (orderId.isEmpty()) *fault = QStringLiteral("no sale opened");
        if (fault->isEmpty()) *fault = scanMore(*bloc, p, 2, a.pieces);
        const double total = bloc->state().order.totalPrice.value_or(0).toDouble();
        if (fault->isEmpty() && std::abs(total - a.pieces * p.price) > 1e-6) *fault = QStringLiteral("the sale's total %1, model %2").arg(total).arg(a.pieces * p.price);
        return bloc;
    }

    // The product scanned again until its line holds `pieces`, its line holding `from` - 1 now.
    QString scanMore(sale::SaleBloc& bloc, const Product& p, int from, int pieces) {
        for (int k = from; k <= pieces; ++k) {
            bloc.add(sale::AddByBarcode{p.code});
            const bool added = waitUntil(
                [&] {
                    for (const auto& [key, line] : bloc.state().order.items) {
                        if (line.productId == p.id && line.measurementValue && std::abs(line.measurementValue->toDouble() - k) < 1e-9) return true;
                    }
                    return false;
                },
                15s);
            if (!added) return QStringLiteral("scan %1 of %2 not added: %3").arg(k).arg(p.code, bloc.state().errorMessage);
        }
        return {};
    }

    // A sale's controller as the sale page holds it, with the signed-in user loaded.
    std::shared_ptr<sale::SaleBloc> saleScreen(QString* fault) {
        auto sale = app::makeSaleBloc(c);
        sale->watchLocalData();
        sale->add(sale::GetUserSelfEvent{true});
        if (!waitUntil([&] { return sale->state().getUserSelfStatus == SubmissionStatus::success; }, 30s)) *fault = QStringLiteral("no user for the sale");
        return sale;
    }

    // The model's side of a payment: the takings of its payment type (signed, a refund below 0)
    // in the report and, cash or cashless, in the shift's balances.
    void took(const PaymentTypeEntity& type, double amount) {
        if (amount == 0) return;
        takings[type.name.value_or(QString())] += amount;
        if (type.isCashPaymentType.value_or(type.paymentTypeId == QLatin1String("cash"))) shift.cash += amount;
        else shift.cashless += amount;
    }

    // How a paid order went to the fiscal service, as its upload is to say.
    enum class Fiscal {
        none,        // not sent there: the server is told to skip the fiscal service, and no fiscal log
        answerLost,  // sent, its answer never came: marked here, and a fiscal log without fiscal data
        sent,        // sent and answered: a fiscal log with its fiscal data
    };
    // What the server is to hold of an order the run paid.
    struct Upload {
        QString type;
        Fiscal fiscal = Fiscal::none;
        int receipts = 0;             // the fiscal service registered for it
        QHash<QString, double> paid;  // signed, by company payment type
    };

    // The model's side of a paid order: its takings, and what its upload is to carry.
    void paidOrder(const QString& orderId, const QString& type, const QList<std::pair<PaymentTypeEntity, double>>& payments,
                   Fiscal fiscal = Fiscal::none, int receipts = 0) {
        Upload& u = uploads[orderId];
        u.type = type;
        u.fiscal = fiscal;
        u.receipts = receipts;
        for (const auto& [type, amount] : payments) {
            took(type, amount);
            if (amount != 0) u.paid[type.id.value_or(QString())] += amount;
        }
    }

    static double numberOf(const Json& j, const char* key) {
        const auto it = j.find(key);
        return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
    }

    // The server's copy of every order the run paid against what happened to it.
    QString compareUploads(const QString& when) {
        QStringList faults;
        const QStringList ids = uploads.keys();
        const QSet<QString> withoutAnswer = runTask(db()->run([ids](sql::Session& s) { return FiscalRefundDao::withoutFiscalAnswer(s, ids); }));
        for (auto it = uploads.cbegin(); it != uploads.cend(); ++it) {
            const QString& id = it.key();
            const Upload& want = it.value();
            const QString what = want.type + QLatin1Char(' ') + id;
            const Json* got = nullptr;
            for (const auto& o : server->store().uploadedOrders) {
                if (text(o, "order_id") == id) got = &o;
            }
            if (!got) {
                faults << QStringLiteral("the server holds no upload of ") + what;
                continue;
            }
            if (text(*got, "order_type") != want.type) faults << what + QStringLiteral(" uploaded as ") + text(*got, "order_type");
            if (text(*got, "cashbox_history_id") != historyId) {
                faults << what + QStringLiteral(" in the shift \"%1\", model \"%2\"").arg(text(*got, "cashbox_history_id"), historyId);
            }
            const bool skipsFiscal = got->value("skip_ofd", Json(false)) == Json(true);
            if (skipsFiscal != (want.fiscal == Fiscal::none)) faults << what + (skipsFiscal ? QStringLiteral(" says it never went to the fiscal service") : QStringLiteral(" says it went to the fiscal service"));
            QStringList signs;
            for (const auto& l : server->store().eposLogs) {
                if (text(l, "order_id") == id) signs << text(l, "fiscal_sign");
            }
            if (want.fiscal == Fiscal::none && !signs.isEmpty()) faults << what + QStringLiteral(" has %1 fiscal logs, model none").arg(signs.size());
            if (want.fiscal == Fiscal::answerLost && (signs.isEmpty() || signs.count(QString()) != signs.size())) {
                faults << what + QStringLiteral(" has the fiscal logs [%1], model one without fiscal data").arg(signs.join(QLatin1Char(',')));
            }
            if (want.fiscal == Fiscal::sent && (signs.isEmpty() || signs.contains(QString()))) {
                faults << what + QStringLiteral(" has the fiscal logs [%1], model one with fiscal data").arg(signs.join(QLatin1Char(',')));
            }
            if (withoutAnswer.contains(id) != (want.fiscal == Fiscal::answerLost)) {
                faults << what + (withoutAnswer.contains(id) ? QStringLiteral(" is marked without its fiscal data") : QStringLiteral(" is not marked without its fiscal data"));
            }
            const int receipts = int(std::count_if(server->store().fiscalTransactions.begin(), server->store().fiscalTransactions.end(),
                                                   [&](const Json& t) { return text(t, "externalID") == id; }));
            if (receipts != want.receipts) faults << what + QStringLiteral(" has %1 fiscal receipts, model %2").arg(receipts).arg(want.receipts);
            QHash<QString, double> paid;
            for (const auto& p : got->value("order_payments", Json::array())) paid[text(p, "company_payment_type_id")] += numberOf(p, "paid_amount");
            QSet<QString> types(paid.keyBegin(), paid.keyEnd());
            for (auto t = want.paid.cbegin(); t != want.paid.cend(); ++t) types.insert(t.key());
            for (const QString& type : types) {
                if (std::abs(paid.value(type) - want.paid.value(type)) > 1e-6) {
                    faults << what + QStringLiteral(" paid %1 by %2, model %3").arg(paid.value(type)).arg(type).arg(want.paid.value(type));
                }
            }
        }
        if (faults.isEmpty()) return {};
        return when + QStringLiteral(": ") + faults.join(QStringLiteral("; "));
    }

    // Shared, as the page holds it: a late answer then meets a closed form, not freed memory.
    std::shared_ptr<payment::MakePaymentBloc> paymentPage(const sale::SaleState& sale) {
        payment::MakePaymentSetup setup;
        setup.financesEnabled = sale.financesEnabled;
        setup.shopId = shopId;
        setup.totalPrice = std::abs(sale.order.totalPrice.value_or(0).toDouble());
        setup.permissions = sale.permissions;
        if (!sale.returnItems.isEmpty()) {
            // As the payment page: an exchange whose new goods cost less than those returned refunds.
            setup.isReturn = sale.order.totalPrice.value_or(0).toDouble() < 0;
            setup.saleType = sale.order.items.isEmpty() ? payment::SaleKind::returnSale : payment::SaleKind::exchange;
            if (sale.returnOrder.orderDetail && sale.returnOrder.orderDetail->orderPayments) {
                setup.parentPayments = payment::toParentPayments(*sale.returnOrder.orderDetail->orderPayments);
            }
        }
        auto bloc = std::make_shared<payment::MakePaymentBloc>(setup, app::makePaymentServices(c));
        bloc->add(payment::GetPaymentTypes{cashboxId});
        waitUntil([&] { return bloc->state().paymentTypes.size() >= 2; }, 30s);
        return bloc;
    }

    static std::optional<PaymentTypeEntity> typeOf(const payment::MakePaymentBloc& bloc, const QString& paymentTypeId) {
        for (const auto& t : bloc.state().paymentTypes) {
            if (t.paymentTypeId == paymentTypeId) return t;
        }
        return std::nullopt;
    }

    // Cash chosen on the page for the order's whole total (a refund's as well): its type, or none
    // with what went wrong in `fault`.
    std::optional<PaymentTypeEntity> chooseCash(payment::MakePaymentBloc& page, double total, QString& fault,
                                                const QString& notTaken = QStringLiteral("cash does not take the total")) {
        const auto cash = typeOf(page, QStringLiteral("cash"));
        if (!cash) {
            fault = QStringLiteral("no cash payment type");
            return std::nullopt;
        }
        page.add(payment::SelectPaymentEvent{*cash});
        if (!waitUntil([&] { return selected(page, std::abs(total)); }, 10s)) {
            fault = notTaken;
            return std::nullopt;
        }
        return cash;
    }

    static bool selected(const payment::MakePaymentBloc& bloc, double total) {
        return std::abs(bloc.state().payAmount - total) < 1e-6;
    }

    // Pay pressed: the page's QR gate, then the payment; the fault, empty when it was paid. After
    // the invoice dialog reported the QR payment collected the page pays at once.
    QString press(payment::MakePaymentBloc& bloc, const sale::SaleState& sale, bool collected = false, bool fiscal = false) {
        QList<sale::SaleOrderItemEntity> returned;
        for (const auto& [key, line] : sale.returnItems) returned.push_back(line);
        std::optional<QString> pendingOrder;
        if (collected) {
            pendingOrder = sale.order.orderId;
        } else {
            const auto gate = runTask(bloc.resolveTovixPayPayment(sale.order, returned, false, false), 60s);
            if (const auto* rejected = std::get_if<payment::TovixPayPaymentRejected>(&gate)) return QStringLiteral("refused: ") + rejected->message;
            if (!std::holds_alternative<payment::TovixPayPaymentAllowed>(gate)) return QStringLiteral("the QR gate did not let the payment go on");
            pendingOrder = std::get<payment::TovixPayPaymentAllowed>(gate).orderId;
        }
        payment::DoMakePaymentEvent paying;
        paying.order = sale.order;
        paying.orderType = sale.order.orderType.value_or(QStringLiteral("SALE"));
        paying.isReturn = sale.order.totalPrice.value_or(0).toDouble() < 0;
        paying.returnItems = returned;
        paying.sendEpos = fiscal;
        paying.eposInfo = sale.eposInfo;
        paying.staffName = QStringLiteral("Demo Admin");
        bloc.add(paying);
        waitUntil(
            [&] {
                const auto s = bloc.state().makePaymentStatus;
                return s == SubmissionStatus::success || s == SubmissionStatus::failure;
            },
            30s);
        if (bloc.state().makePaymentStatus != SubmissionStatus::success) return QStringLiteral("not paid: ") + bloc.state().errorMessage;
        if (pendingOrder) runTask(bloc.clearTovixPayPending(*pendingOrder));
        return {};
    }

    // The QR invoice of the order shown and the customer's wallet code scanned, as the invoice
    // dialog does; whether the scan paid it.
    QString collect(payment::MakePaymentBloc& bloc, const sale::SaleState& sale, const QString& walletCode, bool* paid) {
        *paid = false;
        const auto gate = runTask(bloc.resolveTovixPayPayment(sale.order, {}, false, false), 60s);
        const auto* need = std::get_if<payment::TovixPayPaymentNeedsCollection>(&gate);
        if (!need) {
            if (const auto* rejected = std::get_if<payment::TovixPayPaymentRejected>(&gate)) return QStringLiteral("QR refused: ") + rejected->message;
            return QStringLiteral("the QR gate asked for no invoice");
        }
        auto pay = c.get<payment::TovixPayRepository>();
        runTask(pay->registerPending(need->orderId));
        const auto invoice = runTask(pay->createInvoice(need->amount, need->orderId, need->shopId, need->withOfd), 30s);
        runTask(pay->attachInvoice(invoice.uuid, need->orderId));
        runTask(pay->startSync(invoice.uuid), 30s);
        if (walletCode.isEmpty()) return {};
        try {
            runTask(pay->scanPay(walletCode, invoice.uuid), 30s);
            *paid = true;
        } catch (const std::exception&) {
        }
        return {};
    }

    // A cash payment of the sale open in `sale`, as F1 does; the fault, empty when it was paid.
    QString payInCash(sale::SaleBloc& sale) {
        const sale::SaleState s = sale.state();
        // What the order is, by its lines; the payment is told the type the sale screen holds.
        const QString type = s.returnItems.isEmpty()   ? QStringLiteral("SALE")
                             : s.order.items.isEmpty() ? QStringLiteral("RETURN")
                                                       : QStringLiteral("EXCHANGE");
        if (s.order.orderType != type) return QStringLiteral("the sale screen holds the %1 as %2").arg(type, s.order.orderType.value_or(QString()));
        auto page = paymentPage(s);
        ClosedAtEnd<payment::MakePaymentBloc> pageClosed{page.get()};
        const double total = s.order.totalPrice.value_or(0).toDouble();
        QString fault;
        const auto cash = chooseCash(*page, total, fault);
        if (!cash) return fault;
        if (QString f = press(*page, s); !f.isEmpty()) return f;
        paidOrder(s.order.orderId.value_or(QString()), type, {{*cash, total}});
        return {};
    }

    // The return of `pieces` of an earlier sale opened on a sale screen, as the return page hands
    // its lines over.
    std::shared_ptr<sale::SaleBloc> openReturn(const QString& orderId, int product, int pieces, QString* fault) {
        const auto parent = runTask(db()->run([orderId](sql::Session& s) { return OrderDao::get(s, orderId); }));
        if (!parent) {
            *fault = QStringLiteral("the sale ") + orderId + QStringLiteral(" to return from is not stored");
            return nullptr;
        }
        const OrderEntity order = order_single::dbOrderToEntity(*parent, Json::object());
        QList<OrderItemEntity> back;
        for (auto line : order.orderDetail->orderItems.value_or(QList<OrderItemEntity>())) {
            if (line.productId != run[product].id) continue;
            const double unit = line.totalPrice.value_or(0) / line.measurementValue.value_or(1);
            line.measurementValue = pieces;
            line.totalPrice = unit * pieces;
            back.push_back(line);
        }
        if (back.isEmpty()) {
            *fault = QStringLiteral("the sale ") + orderId + QStringLiteral(" has no line of its product");
            return nullptr;
        }
        auto sale = saleScreen(fault);
        if (!fault->isEmpty()) return sale;
        sale->add(sale::ReturnOrderEvent{cashboxId, shopId, back, order, {}});
        if (!waitUntil([&] { return !sale->state().returnItems.isEmpty() && sale->state().order.totalPrice.value_or(0).toDouble() < 0; }, 15s)) {
            *fault = QStringLiteral("the return did not open: ") + sale->state().errorMessage;
        }
        return sale;
    }

    // The model after `pieces` of the product went out, paid.
    void soldOf(int product, int pieces) {
        model[product].onHand -= pieces;
        model[product].server -= pieces;
        goodsSold += pieces;
    }

    // The model after `pieces` of the sale sold[at] came back.
    void returned(int at, int pieces) {
        Sold& from = sold[at];
        model[from.product].onHand += pieces;
        model[from.product].server += pieces;
        goodsReturned += pieces;
        from.left -= pieces;
        if (from.left == 0) sold.removeAt(at);
    }

    // A sale put on the customer's account from the payment page: the customer chosen and the
    // debt given on its sheet, the rest in cash. A user without the right to sell on account pays
    // it all in cash.
    QString sellOnAccount(const Action& a) {
        const int i = a.product;
        QString fault;
        auto sale = newSale(a, &fault);
        ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
        if (!fault.isEmpty()) return fault;
        const sale::SaleState s = sale->state();
        const double total = s.order.totalPrice.value_or(0).toDouble();
        const QString orderId = s.order.orderId.value_or(QString());
        auto page = paymentPage(s);
        ClosedAtEnd<payment::MakePaymentBloc> pageClosed{page.get()};
        const auto cash = typeOf(*page, QStringLiteral("cash"));
        const auto onCredit = typeOf(*page, payment::kDebtId);
        if (!cash) return QStringLiteral("no cash payment type");
        double onAccount = 0;
        if (onCredit) {
            const CustomerEntity customer = runTask(c.get<payment::MakePaymentRepository>()->getCustomer(customerId), 30s);
            if (customer.id != customerId) return QStringLiteral("the customer ") + customerId + QStringLiteral(" is not stored");
            page->add(payment::SelectCustomerOnMakePaymentEvent{customer});
            page->add(payment::GetCustomerDebtDetailsEvent{customer});
            if (!waitUntil([&] { return page->state().customer && page->state().customer->id == customerId; }, 10s)) return QStringLiteral("the customer was not chosen");
            onAccount = a.pieces % 2 == 1 ? total : std::floor(total / 2);
            payment::CreatedDebtEntity debt;
            debt.orderId = orderId;
            debt.amount = onAccount;
            debt.comment = QStringLiteral("до пятницы");
            debt.repaymentDate = ShopClock::today().addDays(7).toString(QStringLiteral("yyyy-MM-dd"));
            debt.createdById = c.get<LocalStorage>()->userId();
            debt.createdAt = ShopClock::today().toString(QStringLiteral("yyyy-MM-dd"));
            debt.customerId = customerId;
            debt.customerFirstName = customer.firstName.value_or(QString());
            debt.customerLastName = customer.lastName.value_or(QString());
            debt.shopId = shopId;
            debt.orderNumber = s.order.orderNumber.value_or(QString());
            page->add(payment::AddDebtEvent{onAccount, debt.comment, orderId, debt.repaymentDate, debt});
            waitUntil([&] { return page->state().debtActionStatus == SubmissionStatus::success || page->state().debtActionStatus == SubmissionStatus::failure; }, 15s);
            if (page->state().debtActionStatus != SubmissionStatus::success || !page->state().createdDebt) {
                return QStringLiteral("the debt was not given: ") + page->state().errorMessage;
            }
            PaymentTypeEntity chosen = *onCredit;
            chosen.initialAmount = onAccount;
            page->add(payment::SelectPaymentEvent{chosen});
        }
        if (onAccount < total) page->add(payment::SelectPaymentEvent{*cash});
        if (!waitUntil([&] { return selected(*page, total); }, 10s)) return QStringLiteral("the payment on account does not cover the total");
        const QString debtId = onCredit ? page->state().createdDebt->id : QString();
        if (QString f = press(*page, s); !f.isEmpty()) return QStringLiteral("on account: ") + f;
        paidOrder(orderId, QStringLiteral("SALE"), {{*cash, total - onAccount}});
        soldOf(i, a.pieces);
        if (onAccount > 0) {
            owed += onAccount;
            debts.push_back(Debt{debtId, onAccount});
        }
        return {};
    }

    bool serverHoldsDebt(const QString& debtId) const {
        return std::any_of(server->store().debts.begin(), server->store().debts.end(), [&](const Json& d) { return text(d, "id") == debtId; });
    }

    // A part of a debt of the run paid on the debts page's payment sheet, in cash for an odd count,
    // else by card. The debt must have reached the server first.
    QString payDebt(const Action& a) {
        QList<int> open;
        for (int k = 0; k < debts.size(); ++k) {
            if (debts[k].left > 0) open << k;
        }
        if (open.isEmpty()) return {};
        Debt& debt = debts[open[a.product % open.size()]];
        if (!serverHoldsDebt(debt.id) && !outage) runOutboundPass();
        if (!serverHoldsDebt(debt.id)) return {};
        auto storage = c.get<LocalStorage>();
        clients_debt::PaymentForClientDebtBloc::Services services;
        services.paymentTypes = c.get<payment::CompanyPaymentTypesRepository>();
        services.debts = app::clientDebtRepositoryOf(c);
        services.userId = [storage] { return storage->userId(); };
        services.mayRepay = [] { return true; };
        clients_debt::PaymentForClientDebtBloc sheet(services, 0);
        ClosedAtEnd<clients_debt::PaymentForClientDebtBloc> sheetClosed{&sheet};
        sheet.add(clients_debt::FetchCurrentUserDetailsEvent{});
        sheet.add(clients_debt::FetchPaymentTypesEvent{});
        sheet.add(clients_debt::FetchDebtDetailsEvent{debt.id});
        if (!waitUntil([&] { return sheet.state().paymentTypes.size() >= 2 && sheet.state().currentUser && sheet.state().debt && !sheet.state().checkingPayment; }, 30s)) {
            return QStringLiteral("the debt's payment sheet did not open on ") + debt.id;
        }
        const QString wanted = a.pieces % 2 == 1 ? QStringLiteral("cash") : QStringLiteral("card");
        std::optional<PaymentTypeEntity> type;
        for (const auto& t : sheet.state().paymentTypes) {
            if (t.paymentTypeId == wanted) type = t;
        }
        if (!type) return QStringLiteral("the debt's payment sheet offers no ") + wanted;
        const double amount = std::min(debt.left, 1000.0 * a.pieces);
        sheet.add(clients_debt::SelectPaymentTypeForDebtEvent{*type, amount});
        if (!waitUntil([&] { return std::abs(sheet.state().payAmount - amount) < 1e-6; }, 10s)) return QStringLiteral("the debt's payment does not take its amount");
        sheet.add(clients_debt::MakePaymentForDebtEvent{});
        waitUntil([&] { return sheet.state().status == SubmissionStatus::success || sheet.state().status == SubmissionStatus::failure; }, 30s);
        if (sheet.state().successMessage != clients_debt::kPaymentMadeSuccessfully) {
            return QStringLiteral("the debt was not paid: ") + sheet.state().errorMessage + QLatin1Char(' ') + sheet.state().errorReason;
        }
        debt.left -= amount;
        owed -= amount;
        // A repayment at the till is cash box money, outside the period report's orders.
        if (type->isCashPaymentType.value_or(wanted == QLatin1String("cash"))) shift.cash += amount;
        else shift.cashless += amount;
        return {};
    }

    // A cash return whose receipt went to the fiscal service when the power went: what the payment
    // left on the files is its record, which the program's start completes.
    QString cutReturn(const Action& a) {
        const int at = a.product % sold.size();
        const int pieces = std::min(a.pieces, sold[at].left);
        QString fault;
        auto sale = openReturn(sold[at].orderId, sold[at].product, pieces, &fault);
        ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
        if (!fault.isEmpty()) return fault;
        const sale::SaleState s = sale->state();
        const double total = s.order.totalPrice.value_or(0).toDouble();
        auto page = paymentPage(s);
        ClosedAtEnd<payment::MakePaymentBloc> pageClosed{page.get()};
        const auto cash = chooseCash(*page, total, fault, QStringLiteral("cash does not take the return's total"));
        if (!cash) return fault;
        payment::MakePaymentRequest request;
        request.orderId = s.order.orderId.value_or(QString());
        request.orderType = s.order.orderType.value_or(QStringLiteral("RETURN"));
        request.isReturn = true;
        request.payments = page->state().selectedPaymentTypes;
        runTask(c.get<payment::MakePaymentDbClient>()->recordFiscalCall(request), 30s);
        page->close();
        sale->close();
        if (QString f = restartProgram(); !f.isEmpty()) return f;
        const auto written = runTask(db()->run([id = request.orderId](sql::Session& s) { return OrderDao::get(s, id); }));
        if (!written || written->isPaid != true) return QStringLiteral("the return cut at its fiscal answer was not completed at the start");
        // Its receipt never left the till: the fiscal service holds none, the till cannot know that.
        paidOrder(request.orderId, QStringLiteral("RETURN"), {{*cash, total}}, Fiscal::answerLost);
        returned(at, pieces);
        ++receipts.returns;
        receipts.returnSum += total;
        return {};
    }

    // How many receipts the fiscal service has registered for the order.
    int receiptsOf(const QString& orderId) const {
        return int(std::count_if(server->store().fiscalTransactions.begin(), server->store().fiscalTransactions.end(),
                                 [&](const Json& t) { return text(t, "externalID") == orderId; }));
    }

    // A fiscalised sale or cash refund whose receipt the fiscal service registers and whose answer
    // never reaches the till. Pressed again, the payment writes it without sending the receipt a
    // second time; cut by the power, what the payment left on the files is its record and the
    // fiscal service holds its receipt, and the program's start completes it.
    QString fiscalCut(const Action& a) {
        QList<int> refundable;
        for (int k = 0; k < sold.size(); ++k) {
            // The product without the fiscal classifier is never on a fiscal receipt.
            if (sold[k].product != kExchangeable) refundable << k;
        }
        const bool refund = a.pieces % 2 == 0 && !refundable.isEmpty();
        const bool pressedAgain = a.product == 1;
        int at = -1;
        int product = a.product == kExchangeable ? 0 : a.product;
        int pieces = a.pieces;
        QString fault;
        std::shared_ptr<sale::SaleBloc> sale;
        if (refund) {
            at = refundable[a.product % refundable.size()];
            product = sold[at].product;
            pieces = std::min(a.pieces, sold[at].left);
            sale = openReturn(sold[at].orderId, product, pieces, &fault);
        } else {
            sale = newSale(Action{a.act, product, pieces}, &fault);
        }
        ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
        if (!fault.isEmpty()) return fault;
        const sale::SaleState s = sale->state();
        const QString orderId = s.order.orderId.value_or(QString());
        const QString type = refund ? QStringLiteral("RETURN") : QStringLiteral("SALE");
        const double total = s.order.totalPrice.value_or(0).toDouble();
        auto page = paymentPage(s);
        ClosedAtEnd<payment::MakePaymentBloc> pageClosed{page.get()};
        const auto cash = chooseCash(*page, total, fault);
        if (!cash) return fault;
        // The fiscal service takes the receipt in and its answer is lost on the way.
        demo::FaultBook::AnswerFault lost;
        lost.path = QStringLiteral("/epos/uzpos");
        lost.mode = demo::FaultBook::AnswerFault::Mode::dropAfterReading;
        server->faults().addAnswerFault(lost);
        if (pressedAgain) {
            if (press(*page, s, false, true).isEmpty()) return QStringLiteral("paid although the fiscal answer was lost");
            if (receiptsOf(orderId) != 1) return QStringLiteral("the fiscal service registered %1 receipts of the first press").arg(receiptsOf(orderId));
            page->add(payment::ChangeStatusEvent{SubmissionStatus::initial, {}, {}});
            if (!waitUntil([&] { return page->state().makePaymentStatus == SubmissionStatus::initial; }, 10s)) return QStringLiteral("the payment page stays failed");
            if (QString f = press(*page, s, false, true); !f.isEmpty()) return QStringLiteral("pressed again: ") + f;
        } else {
            // What the payment does before the receipt leaves, and the receipt sent: then the cut.
            payment::MakePaymentRequest request;
            request.orderId = orderId;
            request.orderType = type;
            request.isReturn = refund;
            request.payments = page->state().selectedPaymentTypes;
            runTask(c.get<payment::MakePaymentDbClient>()->recordFiscalCall(request), 30s);
            auto storage = c.get<LocalStorage>();
            payment::EposTransactionInput input;
            input.orderId = orderId;
            input.orderNumber = s.order.orderNumber.value_or(QString());
            input.method = refund ? QStringLiteral("refund") : QStringLiteral("sale");
            input.companyName = storage->companyName();
            input.staffName = QStringLiteral("Demo Admin");
            if (refund) {
                for (const auto& [key, line] : s.returnItems) input.lines.push_back(line);
            } else {
                for (const auto& [key, line] : s.order.items) input.lines.push_back(line);
            }
            input.payments = request.payments;
            input.retailPrecision = storage->retailPrecision();
            input.soldReceipt = s.eposInfo;
            try {
                runTask(c.get<payment::MakePaymentRepository>()->sendTransaction(payment::buildEposTransaction(input)), 30s);
                return QStringLiteral("the fiscal answer came");
            } catch (const payment::FiscalAnswerLost&) {
            }
            if (receiptsOf(orderId) != 1) return QStringLiteral("the fiscal service registered %1 receipts").arg(receiptsOf(orderId));
            page->close();
            sale->close();
            if (QString f = restartProgram(); !f.isEmpty()) return f;
        }
        const auto written = runTask(db()->run([orderId](sql::Session& s) { return OrderDao::get(s, orderId); }));
        if (!written || written->isPaid != true) return QStringLiteral("the order whose fiscal answer was lost is not paid");
        if (refund) {
            if (QString f = refundNames(orderId, sold[at].orderId); !f.isEmpty()) return f;
        }
        paidOrder(orderId, type, {{*cash, total}}, Fiscal::answerLost, 1);
        if (refund) {
            returned(at, pieces);
            ++receipts.returns;
            receipts.returnSum += total;
        } else {
            soldOf(product, pieces);
            sold.push_back(Sold{orderId, product, pieces});
        }
        return {};
    }

    // The fiscal service's copy of the order's receipt of that method.
    const Json* fiscalReceiptOf(const QString& orderId, const char* method) const {
        for (const auto& t : server->store().fiscalTransactions) {
            if (text(t, "externalID") == orderId && text(t, "method") == QLatin1String(method)) return &t;
        }
        return nullptr;
    }

    // The refund the fiscal service registered for the return names the receipt of the sale it
    // returns (terminal, sequence, time, fiscal sign), or nothing when that sale had none.
    QString refundNames(const QString& returnId, const QString& soldId) const {
        const Json* refund = fiscalReceiptOf(returnId, "refund");
        if (!refund) return QStringLiteral("the fiscal service holds no refund of ") + returnId;
        const Json named = refund->value("refundInfo", Json::object());
        const Json want = soldReceipts.value(soldId, Json::object());
        QStringList faults;
        for (const char* key : {"terminalId", "receiptSeq", "dateTime", "fiscalSign"}) {
            if (text(named, key) != text(want, key)) {
                faults << QStringLiteral("%1 \"%2\", the sale's \"%3\"").arg(QLatin1String(key), text(named, key), text(want, key));
            }
        }
        if (faults.isEmpty()) return {};
        return QStringLiteral("the refund of ") + soldId + QStringLiteral(" names ") + faults.join(QStringLiteral(", "));
    }

    // The whole total in cash or by card on the payment page: the type, or none with the fault.
    std::optional<PaymentTypeEntity> chooseWhole(payment::MakePaymentBloc& page, double total, bool cash, QString& fault) {
        if (cash) return chooseCash(page, total, fault);
        const auto card = typeOf(page, QStringLiteral("card"));
        if (!card) {
            fault = QStringLiteral("no card payment type");
            return std::nullopt;
        }
        page.add(payment::SelectPaymentEvent{*card});
        if (!waitUntil([&] { return selected(page, std::abs(total)); }, 10s)) {
            fault = QStringLiteral("the card does not take the total");
            return std::nullopt;
        }
        return card;
    }

    // A fiscalised sale whose receipt comes back, in cash or by card; its return names that receipt.
    QString fiscalSale(const Action& a) {
        // Goods without the fiscal classifier are never on a fiscal receipt.
        const int product = a.product == kExchangeable ? 0 : a.product;
        QString fault;
        auto sale = newSale(Action{a.act, product, a.pieces}, &fault);
        ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
        if (!fault.isEmpty()) return fault;
        const sale::SaleState s = sale->state();
        const QString orderId = s.order.orderId.value_or(QString());
        const double total = s.order.totalPrice.value_or(0).toDouble();
        auto page = paymentPage(s);
        ClosedAtEnd<payment::MakePaymentBloc> pageClosed{page.get()};
        const auto type = chooseWhole(*page, total, a.pieces % 2 == 1, fault);
        if (!type) return fault;
        if (QString f = press(*page, s, false, true); !f.isEmpty()) return QStringLiteral("fiscalised: ") + f;
        const Json* receipt = fiscalReceiptOf(orderId, "sale");
        if (!receipt || !receipt->contains("info")) return QStringLiteral("the fiscal service holds no receipt of the sale");
        soldReceipts.insert(orderId, (*receipt)["info"]);
        paidOrder(orderId, QStringLiteral("SALE"), {{*type, total}}, Fiscal::sent, 1);
        soldOf(product, a.pieces);
        sold.push_back(Sold{orderId, product, a.pieces});
        return {};
    }

    // The quick sale's controller as its screen makes it, over the files open now.
    std::shared_ptr<grocery::GrocceryBloc> quickSale() {
        auto storage = c.get<LocalStorage>();
        grocery::GrocceryBlocDeps deps;
        deps.sales = c.get<sale::SaleRepository>();
        deps.lookup = c.get<sale::SaleLookupRepository>();
        deps.reference = c.get<sale::SaleReferenceRepository>();
        deps.discountLimits = c.get<sale::DiscountLimitRepositoryImpl>();
        deps.search = c.get<sale::SaleSearchRepository>();
        deps.paymentTypes = c.get<payment::CompanyPaymentTypesRepository>();
        deps.storage = storage;
        deps.grocery = std::make_shared<grocery::GroceryRepositoryImpl>(std::make_shared<grocery::GroceryDataSource>(db()), storage);
        grocery::GrocerySession session;
        UserEntity u;
        u.id = storage->userId();
        u.currentCashboxId = cashboxId;
        u.currentShopId = shopId;
        session.user = u;
        session.shop.id = shopId;
        return std::make_shared<grocery::GrocceryBloc>(std::move(deps), std::move(session));
    }

    // Pieces of an earlier sale returned from the quick sale's menu (for the product without the
    // classifier, another product sold in their place), paid in cash or by card through the fiscal
    // service. For the run's second product the fiscal answer is lost and pay is pressed again; for
    // the first the power goes after the lost answer and the start completes the payment.
    QString quickReturn(const Action& a) {
        const bool exchange = a.act == Act::quickExchange;
        QList<int> from, fiscalised;
        for (int k = 0; k < sold.size(); ++k) {
            if ((sold[k].product == kExchangeable) != exchange) continue;
            from << k;
            if (soldReceipts.contains(sold[k].orderId)) fiscalised << k;
        }
        if (!fiscalised.isEmpty()) from = fiscalised;
        if (from.isEmpty()) return {};
        const int at = from[a.pieces % from.size()];
        const Sold was = sold[at];
        const int pieces = std::min(a.pieces, was.left);
        const bool cash = a.pieces % 2 == 1;
        const bool pressedAgain = a.product == 1, cut = a.product == 0;
        const int other = (kExchangeable + 1 + a.pieces % 2) % kProductsPerRun;
        const int given = 1 + a.pieces % 2;

        const auto parent = runTask(db()->run([id = was.orderId](sql::Session& s) { return OrderDao::get(s, id); }));
        if (!parent) return QStringLiteral("the sale ") + was.orderId + QStringLiteral(" to return from is not stored");
        const OrderEntity order = order_single::dbOrderToEntity(*parent, Json::object());
        QList<OrderItemEntity> back;
        for (auto line : order.orderDetail->orderItems.value_or(QList<OrderItemEntity>())) {
            if (line.productId != run[was.product].id) continue;
            const double unit = line.totalPrice.value_or(0) / line.measurementValue.value_or(1);
            line.measurementValue = pieces;
            line.totalPrice = unit * pieces;
            back.push_back(line);
        }
        // The quick sale keeps its cheques on the files, as in the program.
        runTask(app::openPersistedState(c), 30s);
        const auto unkept = qScopeGuard([] { bloc::HydratedStorage::install(nullptr); });
        auto quick = quickSale();
        ClosedAtEnd<grocery::GrocceryBloc> quickClosed{quick.get()};
        QSet<QString> kept;
        for (const auto& open : quick->state().cheques) kept.insert(open.chequeId);
        quick->add(grocery::CreateReturnSaleEvent{back, order, {}, true});
        const auto opened = [&] {
            const auto* active = quick->state().activeCheque();
            return active && !kept.contains(active->chequeId) && active->saleType == grocery::SaleType::returnSale &&
                   active->chequeNumber == order.orderNumber.value_or(QString()) && !active->returnItems.isEmpty();
        };
        if (!waitUntil(opened, 15s)) return QStringLiteral("the quick sale opened no return of ") + was.orderId;
        if (exchange) {
            if (!quick->state().activeCheque()->canExchange) return QStringLiteral("the quick sale sells nothing against the return of ") + was.orderId;
            for (int k = 1; k <= given; ++k) {
                quick->add(grocery::AddProductByBarcodeEvent{run[other].code});
                const bool added = waitUntil(
                    [&] {
                        for (const auto& line : quick->state().activeCheque()->items) {
                            if (grocery::productIdOf(line) == run[other].id && line.measurementValue && std::abs(double(*line.measurementValue) - k) < 1e-9) return true;
                        }
                        return false;
                    },
                    15s);
                if (!added) {
                    const auto& now = quick->state();
                    const std::string_view why = enumName(now.error);
                    return QStringLiteral("the quick sale's exchange did not take scan %1 of %2: %3, %4 lines")
                        .arg(k)
                        .arg(run[other].code, QString::fromUtf8(why.data(), qsizetype(why.size())))
                        .arg(now.activeCheque() ? now.activeCheque()->items.size() : -1);
                }
            }
        }
        const grocery::GroceryChequeEntity cheque = *quick->state().activeCheque();
        const auto written = runTask(quick->currentOrder(cashboxId, QString()), 30s);
        if (!written) return QStringLiteral("the quick sale did not write its cheque");
        const QString returnId = written->orderId.value_or(QString());
        const QString type = exchange ? QStringLiteral("EXCHANGE") : QStringLiteral("RETURN");
        if (written->orderType != type) return QStringLiteral("the quick sale writes the %1 as %2").arg(type, written->orderType.value_or(QString()));
        const double total = written->totalPrice.value_or(0).toDouble();
        const double expected = (exchange ? given * run[other].price : 0) - pieces * run[was.product].price;
        if (std::abs(total - expected) > 1e-6) return QStringLiteral("the quick sale's total %1, model %2").arg(total).arg(expected);

        // The payment page as the sale screen opens it for the cheque.
        payment::MakePaymentSetup setup;
        setup.financesEnabled = true;
        setup.shopId = shopId;
        setup.totalPrice = std::abs(total);
        setup.isReturn = total < 0;
        setup.saleType = exchange ? payment::SaleKind::exchange : payment::SaleKind::returnSale;
        setup.parentPayments = cheque.parentPayments;
        auto page = std::make_shared<payment::MakePaymentBloc>(setup, app::makePaymentServices(c));
        ClosedAtEnd<payment::MakePaymentBloc> pageClosed{page.get()};
        page->add(payment::GetPaymentTypes{cashboxId});
        waitUntil([&] { return page->state().paymentTypes.size() >= 2; }, 30s);
        QString fault;
        const auto payType = chooseWhole(*page, total, cash, fault);
        if (!payType) return fault;
        // Goods without the fiscal classifier are never on a fiscal receipt: an exchange of them
        // is paid without one, and no fiscal answer can be lost.
        const bool fiscal = !exchange;
        payment::DoMakePaymentEvent paying;
        paying.order = *written;
        paying.orderType = type;
        paying.isReturn = total < 0;
        paying.returnItems = cheque.returnItems;
        paying.sendEpos = fiscal;
        paying.eposInfo = cheque.soldReceipt;
        paying.staffName = QStringLiteral("Demo Admin");
        const auto pressPay = [&]() -> QString {
            page->add(paying);
            waitUntil([&] { return page->state().makePaymentStatus == SubmissionStatus::success || page->state().makePaymentStatus == SubmissionStatus::failure; },
                      30s);
            if (page->state().makePaymentStatus != SubmissionStatus::success) return QStringLiteral("not paid: ") + page->state().errorMessage;
            return {};
        };
        if (fiscal && (pressedAgain || cut)) {
            demo::FaultBook::AnswerFault lost;
            lost.path = QStringLiteral("/epos/uzpos");
            lost.mode = demo::FaultBook::AnswerFault::Mode::dropAfterReading;
            server->faults().addAnswerFault(lost);
        }
        if (fiscal && pressedAgain) {
            const QString first = pressPay();
            if (first.isEmpty()) return QStringLiteral("the quick sale's payment went through although the fiscal answer was lost");
            if (receiptsOf(returnId) != 1) {
                return QStringLiteral("the fiscal service registered %1 receipts of the first press (%2)").arg(receiptsOf(returnId)).arg(first);
            }
        }
        if (fiscal && cut) {
            // What the payment does before the receipt leaves, and the receipt sent as the payment
            // builds it from the cheque: then the power goes.
            payment::MakePaymentRequest request;
            request.orderId = returnId;
            request.orderType = type;
            request.isReturn = total < 0;
            request.payments = page->state().selectedPaymentTypes;
            runTask(c.get<payment::MakePaymentDbClient>()->recordFiscalCall(request), 30s);
            auto storage = c.get<LocalStorage>();
            payment::EposTransactionInput input;
            input.orderId = returnId;
            input.orderNumber = written->orderNumber.value_or(QString());
            input.method = exchange ? QStringLiteral("sale") : QStringLiteral("refund");
            input.companyName = storage->companyName();
            input.staffName = QStringLiteral("Demo Admin");
            input.lines = exchange ? cheque.items : cheque.returnItems;
            input.payments = request.payments;
            input.retailPrecision = storage->retailPrecision();
            input.soldReceipt = cheque.soldReceipt;
            try {
                runTask(c.get<payment::MakePaymentRepository>()->sendTransaction(payment::buildEposTransaction(input)), 30s);
                return QStringLiteral("the fiscal answer came");
            } catch (const payment::FiscalAnswerLost&) {
            }
            if (receiptsOf(returnId) != 1) return QStringLiteral("the fiscal service registered %1 receipts").arg(receiptsOf(returnId));
            page->close();
            quick->close();
            if (QString f = restartProgram(); !f.isEmpty()) return f;
            const auto done = runTask(db()->run([returnId](sql::Session& s) { return OrderDao::get(s, returnId); }));
            if (!done || done->isPaid != true) return QStringLiteral("the quick sale's payment cut at its fiscal answer was not completed at the start");
            // The quick sale opened again on its kept cheques holds none of the paid order.
            runTask(app::openPersistedState(c), 30s);
            auto again = quickSale();
            ClosedAtEnd<grocery::GrocceryBloc> againClosed{again.get()};
            again->add(grocery::GroceryInitialEvent{false});
            const bool dropped = waitUntil([&] { return !again->state().cheques.isEmpty() && again->state().chequeIndexOf(returnId) < 0; }, 10s);
            if (!dropped) return QStringLiteral("the quick sale opens the paid return ") + returnId + QStringLiteral(" again after the start");
        } else {
            if (fiscal && pressedAgain) {
                page->add(payment::ChangeStatusEvent{SubmissionStatus::initial, {}, {}});
                if (!waitUntil([&] { return page->state().makePaymentStatus == SubmissionStatus::initial; }, 10s)) return QStringLiteral("the payment page stays failed");
            }
            if (QString f = pressPay(); !f.isEmpty()) return QStringLiteral("quick sale: ") + f;
            // The paid cheque's tab closes, as after the screen's payment.
            quick->add(grocery::DeleteChequeEvent{true, cheque.chequeId});
            if (!waitUntil([&] { return quick->state().chequeIndexOf(cheque.chequeId) < 0; }, 15s)) return QStringLiteral("the paid cheque stays open");
        }
        if (!exchange) {
            if (QString f = refundNames(returnId, was.orderId); !f.isEmpty()) return f;
        }
        const Fiscal sent = !fiscal ? Fiscal::none : pressedAgain || cut ? Fiscal::answerLost
                                                                         : Fiscal::sent;
        paidOrder(returnId, type, {{*payType, total}}, sent, fiscal ? 1 : 0);
        returned(at, pieces);
        if (exchange) {
            soldOf(other, given);
            ++receipts.exchanges;
            receipts.exchangeSum += total;
        } else {
            ++receipts.returns;
            receipts.returnSum += total;
        }
        return {};
    }

    // The power cut: the program goes without closing anything and is started on the same files;
    // the signed-in user signs in again, and the main page settles what the cut left.
    QString restartProgram() {
        for (auto& left : invoiced) {
            if (left.sale) left.sale->close();
            left.sale.reset();
        }
        history.reset();
        historyOf.reset();
        favorites.reset();
        favoritesDb.reset();
        while (c.scopeCount() > 0) runTask(c.dropScope(c.topScopeName()), 30s);
        openRoot(c);
        if (::testing::Test::HasFatalFailure()) return QStringLiteral("the program did not start again");
        if (cashier) signInOn(c, QStringLiteral("998902223344"), QStringLiteral("kassa1234"));
        else signInOn(c);
        if (::testing::Test::HasFatalFailure()) return QStringLiteral("the sign-in after the restart failed");
        if (!runTask(c.get<sync::InboundSyncEngine>()->readInitialSyncCompleted(), 30s)) {
            firstDownload();
            if (::testing::Test::HasFatalFailure()) return QStringLiteral("the first download after the restart failed");
        }
        runTask(c.get<LocalStorage>()->setHistoryId(historyId));
        if (QString f = keepUsersShop(); !f.isEmpty()) return f;
        runTask(c.get<payment::MakePaymentRepository>()->completeInterruptedPayments(), 60s);
        clients_debt::PendingDebtPayments writes(app::clientDebtRepositoryOf(c));
        runTask(writes.settleAll(), 60s);
        runTask(c.get<payment::TovixPayRepository>()->reconcile(), 60s);
        return {};
    }

    QString step(const Action& a) {
        const int i = a.product;
        switch (a.act) {
        case Act::cashSale:
        case Act::splitSale:
        case Act::outageSale:
        case Act::signOutUnsent:
        case Act::qrSale:
        case Act::qrUndecidedThenCash:
        case Act::invoiceOnly: {
            if (a.act == Act::signOutUnsent) {
                // The sign-out clears the drafts: the invoiced ones are withdrawn first.
                if (QString f = deleteInvoiced(); !f.isEmpty()) return f;
            }
            QString fault;
            auto sale = newSale(a, &fault);
            ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
            if (!fault.isEmpty()) return fault;
            if (a.act == Act::outageSale) {
                server->suspend();
                outage = true;
            }
            if (a.act == Act::signOutUnsent) server->faults().addFailure({QStringLiteral("*"), QString(), 503, 1000000, {}});
            const sale::SaleState s = sale->state();
            const double total = s.order.totalPrice.value_or(0).toDouble();
            auto page = paymentPage(s);
            ClosedAtEnd<payment::MakePaymentBloc> pageClosed{page.get()};
            const auto cash = typeOf(*page, QStringLiteral("cash"));
            const auto card = typeOf(*page, QStringLiteral("card"));
            const auto qr = typeOf(*page, kTovixPayPaymentTypeId);
            if (!cash || !card) return QStringLiteral("no cash or card payment type");
            if (a.act == Act::qrSale || a.act == Act::qrUndecidedThenCash || a.act == Act::invoiceOnly) {
                if (!qr) return QStringLiteral("no QR payment type");
                // Its tile takes a tap once the payment service is known to serve the shop; just
                // after an outage the page asks again a few seconds later.
                if (!waitUntil([&] { return page->state().tovixPayAvailability == payment::TovixPayAvailability::available; }, 30s)) {
                    const std::string_view why = enumName(page->state().tovixPayAvailability);
                    return QStringLiteral("the QR payment is not offered: ") + QString::fromUtf8(why.data(), qsizetype(why.size()));
                }
                page->add(payment::SelectPaymentEvent{*qr});
                if (!waitUntil([&] { return selected(*page, total); }, 10s)) return QStringLiteral("the QR tile does not take the total");
                bool paid = false;
                const QString wallet = a.act == Act::qrSale                ? QStringLiteral("880055353512")
                                       : a.act == Act::qrUndecidedThenCash ? QStringLiteral("980055353512")
                                                                           : QString();
                if (QString f = collect(*page, s, wallet, &paid); !f.isEmpty()) return f;
                if (a.act == Act::qrSale && !paid) return QStringLiteral("the wallet code did not pay the invoice");
                if (a.act == Act::qrUndecidedThenCash && paid) return QStringLiteral("the undecided wallet code paid");
                if (a.act == Act::invoiceOnly) {
                    // A mere invoice: the server holds the unpaid order, the sale stays open.
                    saleClosed.bloc = nullptr;
                    invoiced.push_back(Invoiced{std::move(sale), s.order.orderId.value_or(QString())});
                    page->close();
                    return {};
                }
                if (a.act == Act::qrUndecidedThenCash) {
                    // The QR tile removed, F1.
                    page->add(payment::DeletePaymentEvent{*qr, total});
                    if (!waitUntil([&] { return page->state().selectedPaymentTypes.size() == 0; }, 10s)) return QStringLiteral("the QR tile stays");
                    page->add(payment::SelectPaymentEvent{*cash});
                    if (!waitUntil([&] { return selected(*page, total); }, 10s)) return QStringLiteral("cash does not take the total");
                }
            } else {
                page->add(payment::SelectPaymentEvent{*cash});
                if (a.act == Act::splitSale) {
                    page->add(payment::UpdatePaymentEvent{*cash, std::floor(total / 2)});
                    page->add(payment::SelectPaymentEvent{*card});
                }
                if (!waitUntil([&] { return selected(*page, total); }, 10s)) return QStringLiteral("the payment does not cover the total");
            }
            if (QString f = press(*page, s, a.act == Act::qrSale); !f.isEmpty()) return f;
            page->close();
            sale->close();
            const QString orderId = s.order.orderId.value_or(QString());
            if (a.act == Act::qrSale) {
                paidOrder(orderId, QStringLiteral("SALE"), {{*qr, total}});
            } else if (a.act == Act::splitSale) {
                paidOrder(orderId, QStringLiteral("SALE"), {{*cash, std::floor(total / 2)}, {*card, total - std::floor(total / 2)}});
            } else {
                paidOrder(orderId, QStringLiteral("SALE"), {{*cash, total}});
            }
            soldOf(i, a.pieces);
            if (a.act == Act::cashSale || a.act == Act::splitSale) sold.push_back(Sold{s.order.orderId.value_or(QString()), i, a.pieces});
            if (a.act == Act::outageSale) {
                // The till tries while the server is down, then the server is back.
                runOutboundPass();
                if (!server->resume()) return QStringLiteral("the server did not come back");
                outage = false;
            }
            if (a.act == Act::signOutUnsent) {
                // The sale stays queued over the sign-out and goes at the next sign-in.
                runOutboundPass();
                signOut();
                server->faults().clear();
                if (::testing::Test::HasFatalFailure()) return QStringLiteral("the sign-out failed");
                if (QString f = signInAgain(); !f.isEmpty()) return f;
                // The sign-out took the stored debts with it; the new user's come with the debts'
                // read that follows the first download (a sale on account still queued brings its
                // debt only once sent and read again). What the customer owes is read afresh, and
                // the run's debts are left to that user.
                const auto debtsRead = runTask(c.get<sync::InboundSyncEngine>()->runResource(sync::SyncResource::clientDebts, false), 60s);
                if (debtsRead.isFailure()) return QStringLiteral("the debts were not read after the sign-in");
                owedAtStart = owedByCustomer();
                owed = 0;
                debts.clear();
            }
            return {};
        }
        case Act::park: {
            QString fault;
            auto sale = newSale(a, &fault);
            ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
            if (!fault.isEmpty()) return fault;
            sale->add(sale::CreatePostponeEvent{QStringLiteral("до завтра"), QDateTime::currentDateTime().addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
            const QString orderId = sale->state().order.orderId.value_or(QString());
            const bool parked = waitUntil(
                [&] {
                    const auto row = stockRow(run[i].id);
                    return row && std::abs(row->totalInactiveMeasurementValue.value_or(0) - (model[i].held + a.pieces)) < 1e-9;
                },
                15s);
            sale->close();
            if (!parked) return QStringLiteral("the park held nothing of order ") + orderId;
            model[i].onHand -= a.pieces;
            model[i].held += a.pieces;
            parks.push_back(Parked{orderId, i, a.pieces});
            return {};
        }
        case Act::takeOver: {
            if (parks.isEmpty()) return {};
            const Parked p = parks.takeAt(a.pieces % parks.size());
            const OrderEntity order = runTask(c.get<draft_postpone::DraftPostponeRepository>()->getOrder(p.orderId), 30s);
            if (order.id != p.orderId) return QStringLiteral("the parked order ") + p.orderId + QStringLiteral(" is not there to take over");
            auto sale = app::makeSaleBloc(c);
            ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
            sale->watchLocalData();
            sale->add(sale::GetUserSelfEvent{true});
            if (!waitUntil([&] { return sale->state().getUserSelfStatus == SubmissionStatus::success; }, 30s)) return QStringLiteral("no user for the sale");
            sale->add(sale::SetPostponeOrder{order, std::nullopt, true});
            if (!waitUntil([&] { return sale->state().isOrderPostpone && sale->state().order.orderId == p.orderId && !sale->state().order.items.isEmpty(); },
                           15s)) {
                return QStringLiteral("the parked order was not taken over");
            }
            if (QString f = payInCash(*sale); !f.isEmpty()) return f;
            sale->close();
            model[p.product].held -= p.pieces;
            model[p.product].server -= p.pieces;
            goodsSold += p.pieces;
            return {};
        }
        case Act::deleteDraft: {
            // An invoiced sale's draft when the count is odd and there is one, else a park's.
            if (!invoiced.empty() && (a.pieces % 2 == 1 || parks.isEmpty())) {
                Invoiced gone = std::move(invoiced.front());
                invoiced.erase(invoiced.begin());
                if (gone.sale) gone.sale->close();
                runTask(c.get<draft_postpone::DraftPostponeRepository>()->deleteOrder(gone.orderId), 30s);
                return {};
            }
            if (parks.isEmpty()) return {};
            const Parked p = parks.takeAt(a.pieces % parks.size());
            runTask(c.get<draft_postpone::DraftPostponeRepository>()->deleteOrder(p.orderId), 30s);
            model[p.product].held -= p.pieces;
            model[p.product].onHand += p.pieces;
            return {};
        }
        case Act::returnSale: {
            if (sold.isEmpty()) return {};
            const int at = a.product % sold.size();
            const int pieces = std::min(a.pieces, sold[at].left);
            QString fault;
            auto sale = openReturn(sold[at].orderId, sold[at].product, pieces, &fault);
            ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
            if (!fault.isEmpty()) return fault;
            const double total = sale->state().order.totalPrice.value_or(0).toDouble();
            if (std::abs(total + pieces * run[sold[at].product].price) > 1e-6) {
                return QStringLiteral("the return's total %1, model %2").arg(total).arg(-pieces * run[sold[at].product].price);
            }
            if (QString f = payInCash(*sale); !f.isEmpty()) return QStringLiteral("return: ") + f;
            sale->close();
            returned(at, pieces);
            ++receipts.returns;
            receipts.returnSum += total;
            return {};
        }
        case Act::exchange: {
            QList<int> exchangeable;
            for (int k = 0; k < sold.size(); ++k) {
                if (sold[k].product == kExchangeable) exchangeable << k;
            }
            if (exchangeable.isEmpty()) return {};
            const int at = exchangeable[a.product % exchangeable.size()];
            const int pieces = std::min(a.pieces, sold[at].left);
            // Another product of the run in their place, one piece or two.
            const int other = (kExchangeable + 1 + a.pieces % 2) % kProductsPerRun;
            const int given = 1 + a.pieces % 2;
            QString fault;
            auto sale = openReturn(sold[at].orderId, sold[at].product, pieces, &fault);
            ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
            if (!fault.isEmpty()) return fault;
            if (!sale->state().canExchange) return QStringLiteral("no goods may be sold against the return of ") + sold[at].orderId;
            if (QString f = scanMore(*sale, run[other], 1, given); !f.isEmpty()) return QStringLiteral("exchange: ") + f;
            const double total = sale->state().order.totalPrice.value_or(0).toDouble();
            // The new goods less those taken back.
            const double expected = given * run[other].price - pieces * run[kExchangeable].price;
            if (std::abs(total - expected) > 1e-6) return QStringLiteral("the exchange's total %1, model %2").arg(total).arg(expected);
            if (QString f = payInCash(*sale); !f.isEmpty()) return QStringLiteral("exchange: ") + f;
            sale->close();
            returned(at, pieces);
            soldOf(other, given);
            ++receipts.exchanges;
            receipts.exchangeSum += total;
            return {};
        }
        case Act::fiscalCut:
            return fiscalCut(a);
        case Act::fiscalSale:
            return fiscalSale(a);
        case Act::quickReturn:
        case Act::quickExchange:
            return quickReturn(a);
        case Act::debtSale:
            return sellOnAccount(a);
        case Act::debtPayment:
            return payDebt(a);
        case Act::restart: {
            if (a.pieces % 2 == 0 && !sold.isEmpty()) return cutReturn(a);
            // The sale open at the cut is a draft the program finds again.
            QString openOrder;
            if (a.pieces % 2 == 1) {
                QString fault;
                auto sale = newSale(a, &fault);
                openOrder = sale->state().order.orderId.value_or(QString());
                sale->close();
                if (!fault.isEmpty()) return fault;
            }
            if (QString f = restartProgram(); !f.isEmpty()) return f;
            if (openOrder.isEmpty()) return {};
            const OrderEntity order = runTask(c.get<draft_postpone::DraftPostponeRepository>()->getOrder(openOrder), 30s);
            if (order.id != openOrder) return QStringLiteral("the sale open at the cut is no draft after the restart: ") + openOrder;
            QString fault;
            auto sale = saleScreen(&fault);
            ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
            if (!fault.isEmpty()) return fault;
            sale->add(sale::SetPostponeOrder{order, std::nullopt, false});
            if (!waitUntil([&] { return sale->state().order.orderId == openOrder && !sale->state().order.items.isEmpty(); }, 15s)) {
                return QStringLiteral("the draft of the sale open at the cut was not taken over");
            }
            if (QString f = payInCash(*sale); !f.isEmpty()) return f;
            sale->close();
            soldOf(i, a.pieces);
            sold.push_back(Sold{openOrder, i, a.pieces});
            return {};
        }
        case Act::deleteOpenDraft: {
            QString fault;
            auto sale = newSale(a, &fault);
            ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
            if (!fault.isEmpty()) return fault;
            const QString gone = sale->state().order.orderId.value_or(QString());
            runTask(c.get<draft_postpone::DraftPostponeRepository>()->deleteOrder(gone), 30s);
            // The drafts sheet closed on the open sale's own draft deleted: the screen starts a new
            // sale, and the next scan opens it.
            sale->add(sale::ClearStateEvent{});
            sale->add(sale::GetUserSelfEvent{false});
            if (!waitUntil([&] { return !sale->state().order.orderId.has_value(); }, 15s)) return QStringLiteral("the sale screen keeps its deleted order");
            waitUntil([&] { return sale->state().getUserSelfStatus == SubmissionStatus::success; }, 30s);
            sale->add(sale::CreateOrderEvent{cashboxId, shopId, historyId});
            if (!waitUntil([&] { return sale->state().order.orderId.has_value(); }, 30s)) return QStringLiteral("no new sale after the deleted draft");
            const QString next = sale->state().order.orderId.value_or(QString());
            if (next == gone) return QStringLiteral("the new sale opened in the deleted order");
            if (QString f = scanMore(*sale, run[i], 1, a.pieces); !f.isEmpty()) return f;
            if (QString f = payInCash(*sale); !f.isEmpty()) return f;
            sale->close();
            soldOf(i, a.pieces);
            sold.push_back(Sold{next, i, a.pieces});
            // Nothing went into the deleted order.
            const auto left = runTask(db()->run([gone](sql::Session& s) { return OrderDao::get(s, gone); }));
            if (left && (left->deleted != true || left->isPaid == true)) return QStringLiteral("the deleted order ") + gone + QStringLiteral(" was written into");
            return {};
        }
        case Act::upload:
            runOutboundPass();
            return {};
        case Act::serverPage: {
            const auto result = runTask(c.get<sync::InboundSyncEngine>()->runResource(sync::SyncResource::productsDelta, false), 60s);
            if (result.isFailure()) return QStringLiteral("the catalogue page failed");
            return {};
        }
        }
        return {};
    }

    // The invoiced sales closed and their drafts deleted, their invoices withdrawn with them.
    QString deleteInvoiced() {
        while (!invoiced.empty()) {
            if (QString f = step(Action{Act::deleteDraft, 0, 1}); !f.isEmpty()) return f;
        }
        return {};
    }

    // What the main page does once signed in: the user's own shop is the current one.
    QString keepUsersShop() {
        auto storage = c.get<LocalStorage>();
        const std::optional<UserSnapshot> user = runTask(c.get<UserDao>()->find(storage->userId()));
        const QString shop = user ? user->currentShopId.value_or(QString()) : QString();
        if (shop != shopId) return QStringLiteral("the signed-in user's shop is ") + shop;
        runTask(storage->setCurrentShopId(shop));
        return {};
    }

    // The other demo user signs in on this till after a sign-out and joins the shift still open.
    QString signInAgain() {
        cashier = !cashier;
        if (cashier) signInOn(c, QStringLiteral("998902223344"), QStringLiteral("kassa1234"));
        else signInOn(c);
        if (::testing::Test::HasFatalFailure()) return QStringLiteral("the sign-in failed");
        firstDownload();
        if (::testing::Test::HasFatalFailure()) return QStringLiteral("the first download failed");
        runTask(c.get<LocalStorage>()->setHistoryId(historyId));
        return keepUsersShop();
    }

    // How many operations of the queue wait to be sent.
    qint64 waiting() {
        return runTask(db()->run([](sql::Session& s) {
            const auto open = OutboundOperationDao::getByStatusesInEveryCompany(s);
            return qint64(std::count_if(open.begin(), open.end(), [](const OutboundOperationRecord& op) {
                return op.status == OutboundOperationStatus::pending || op.status == OutboundOperationStatus::running ||
                       op.status == OutboundOperationStatus::retryWait;
            }));
        }));
    }
    // The queue sent to its end, an upload the server failed after its retry delay: at most a minute.
    void sendQueue() {
        QElapsedTimer waited;
        waited.start();
        do {
            runOutboundPass();
        } while (waiting() > 0 && waited.elapsed() < 60000 && (test::pumpEvents(500ms), true));
    }

    // Sends what is queued and reads the server: its stock is what the model says.
    QString settle() {
        // An upload the server failed waits out its retry delay: passes until the server agrees, or
        // a minute has gone.
        QString fault;
        QElapsedTimer waited;
        waited.start();
        do {
            runOutboundPass();
            fault = compareServer(QStringLiteral("after the queue was sent"));
            if (fault.isEmpty()) fault = compareUploads(QStringLiteral("after the queue was sent"));
        } while (!fault.isEmpty() && waited.elapsed() < 60000 && (test::pumpEvents(500ms), true));
        return fault;
    }

    // One run of the sequence on fresh products; the first fault met, empty when none.
    QString runSequence(const Sequence& seq) {
        run.clear();
        model.clear();
        invoiced.clear();
        parks.clear();
        sold.clear();
        // What an earlier run left queued goes first: the shift's balances are the cash box's.
        sendQueue();
        tilesAtStart = historyTiles(false);
        reportAtStart = reportOf(tilesAtStart);
        goodsSold = goodsReturned = 0;
        customerId = customers[nextCustomer++ % customers.size()];
        debts.clear();
        owed = 0;
        owedAtStart = owedByCustomer();
        takings.clear();
        uploads.clear();
        shift = {};
        receipts = {};
        balancesAtStart = shiftBalances();
        for (int k = 0; k < kProductsPerRun; ++k) run.push_back(pool[(nextProduct + k) % pool.size()]);
        nextProduct += kProductsPerRun;
        // The run's products are favourites of the grocery sale for as long as it runs.
        for (const auto& p : run) runTask(favoritesOf()->addFavorite(p.id, std::nullopt, std::nullopt), 30s);
        for (const auto& p : run) {
            const auto row = stockRow(p.id);
            Figures f;
            f.onHand = row ? row->totalActiveMeasurementValue.value_or(0) : 0;
            f.held = row ? row->totalInactiveMeasurementValue.value_or(0) : 0;
            f.server = serverStock(p.id);
            model.push_back(f);
        }
        QString fault = compare(QStringLiteral("at the start"));
        for (int n = 0; n < seq.size() && fault.isEmpty(); ++n) {
            fault = step(seq[n]);
            if (!fault.isEmpty()) fault = QStringLiteral("at step %1 %2: ").arg(n + 1).arg(QLatin1String(nameOf(seq[n].act))) + fault;
            if (fault.isEmpty()) fault = compare(QStringLiteral("after step %1 %2").arg(n + 1).arg(QLatin1String(nameOf(seq[n].act))));
        }
        if (outage) {
            server->resume();
            outage = false;
        }
        server->faults().clear();
        // The invoices left open are withdrawn with their drafts, as the drafts sheet does: after a
        // fault too, so that no server copy of this run counts in a later one.
        const QString withdrawn = deleteInvoiced();
        if (fault.isEmpty()) fault = withdrawn;
        if (fault.isEmpty()) fault = settle();
        if (fault.isEmpty()) {
            // A page read once the server counts everything shows the same figures.
            step(Action{Act::serverPage, 0, 1});
            fault = compare(QStringLiteral("after the last page"));
        }
        for (auto& left : invoiced) {
            if (left.sale) left.sale->close();
        }
        invoiced.clear();
        QList<grocery::GroceryFavorite> kept;
        QSet<QString> gone;
        for (const auto& f : runTask(favoritesOf()->getFavorites(grocery::FavoritesSource::cache), 30s)) {
            const bool ofRun = std::any_of(run.begin(), run.end(), [&](const Product& p) { return p.id == f.entityId; });
            if (ofRun) gone.insert(f.key());
            else kept.push_back(f);
        }
        runTask(favoritesOf()->replaceFavorites(kept, gone), 30s);
        // A run that failed leaves nothing queued for the next one.
        if (!fault.isEmpty()) sendQueue();
        return fault;
    }

    // The shortest sequence found that still fails: whole actions taken out one at a time.
    Sequence shrink(Sequence seq) {
        bool smaller = true;
        while (smaller) {
            smaller = false;
            for (int n = 0; n < seq.size(); ++n) {
                Sequence shorter = seq;
                shorter.removeAt(n);
                if (!runSequence(shorter).isEmpty()) {
                    seq = shorter;
                    smaller = true;
                    break;
                }
            }
        }
        return seq;
    }

    void check(quint32 seed, const Sequence& seq) {
        const QString fault = runSequence(seq);
        if (fault.isEmpty()) return;
        const Sequence least = shrink(seq);
        ADD_FAILURE() << "seed " << seed << ": " << fault.toStdString() << "\n  shortest failing sequence: " << describe(least).toStdString()
                      << "\n  its fault: " << runSequence(least).toStdString();
    }

    QList<Product> pool;
    int nextProduct = 0;
    // Whether a run still finds products no earlier run touched (past them a run meets parks and
    // stock that earlier runs left, which the model does not know of).
    bool productsLeft() const { return nextProduct + kProductsPerRun <= int(pool.size()); }
    QList<Product> run;
    QList<Figures> model;
    // The sales left open on a QR invoice, and the parked orders of the run.
    struct Invoiced {
        std::shared_ptr<sale::SaleBloc> sale;
        QString orderId;
    };
    std::vector<Invoiced> invoiced;
    struct Parked {
        QString orderId;
        int product = 0;
        int pieces = 0;
    };
    QList<Parked> parks;
    // The run's sales paid in cash or split, with the pieces still to be returned.
    struct Sold {
        QString orderId;
        int product = 0;
        int left = 0;
    };
    QList<Sold> sold;
    // The customers, and the one whose account the run's sales on account go on.
    QStringList customers;
    int nextCustomer = 0;
    QString customerId;
    // The run's debts, with what is left of each.
    struct Debt {
        QString id;
        double left = 0;
    };
    QList<Debt> debts;
    double owed = 0;  // what the run put on the customer's account less what it repaid
    Owed owedAtStart;
    // The run's takings by payment type name, and in the shift's balances.
    QHash<QString, double> takings;
    // The run's paid orders, with what the server is to hold of each.
    QHash<QString, Upload> uploads;
    struct ShiftMoney {
        double cash = 0;
        double cashless = 0;
    } shift;
    std::pair<double, double> balancesAtStart;
    // The run's return and exchange receipts, with their signed totals.
    struct Receipts {
        double returns = 0;
        double returnSum = 0;
        double exchanges = 0;
        double exchangeSum = 0;
    } receipts;
    OrdersStatsEntity reportAtStart;
    std::shared_ptr<all_sales::AllSalesDbClient> history;
    std::shared_ptr<TovixSqliteDatabase> historyOf;
    std::shared_ptr<grocery::CompanyBookmarkRepositoryImpl> favorites;
    std::shared_ptr<TovixSqliteDatabase> favoritesDb;
    OrdersStatsEntity tilesAtStart;
    double goodsSold = 0, goodsReturned = 0;  // by the run's paid sales and returns
    bool outage = false;
    bool cashier = false;  // signed in as the demo cashier rather than the administrator
    // The fiscal service's receipt of each fiscalised sale whose answer came, by order id.
    QHash<QString, Json> soldReceipts;
};

// Sequences that failed once, kept as they were found.
TEST_F(TillModel, KeptCases) {
    const struct {
        const char* name;
        Sequence seq;
    } cases[] = {
        {"one cash sale, then a page", {{Act::cashSale, 0, 2}, {Act::serverPage, 0, 1}}},
        {"one QR sale, then a page", {{Act::qrSale, 0, 1}, {Act::serverPage, 0, 1}}},
        {"an undecided invoice, then cash", {{Act::qrUndecidedThenCash, 0, 1}, {Act::upload, 0, 1}, {Act::serverPage, 0, 1}}},
        {"a mere invoice, then a page", {{Act::invoiceOnly, 1, 2}, {Act::serverPage, 1, 1}}},
        {"a park and an invoice deleted", {{Act::park, 0, 1}, {Act::invoiceOnly, 1, 1}, {Act::deleteDraft, 0, 2}, {Act::deleteDraft, 0, 1}}},
        {"a sale unsent at a sign-out", {{Act::signOutUnsent, 0, 1}, {Act::upload, 0, 1}, {Act::serverPage, 0, 1}}},
        {"a park taken over", {{Act::park, 0, 2}, {Act::serverPage, 0, 1}, {Act::takeOver, 0, 1}, {Act::serverPage, 0, 1}}},
        {"a park deleted", {{Act::park, 0, 1}, {Act::serverPage, 0, 1}, {Act::deleteDraft, 0, 2}, {Act::serverPage, 0, 1}}},
        {"a sale returned", {{Act::cashSale, 0, 3}, {Act::returnSale, 0, 2}, {Act::upload, 0, 1}, {Act::serverPage, 0, 1}}},
        {"a debt over a sign-out", {{Act::debtSale, 0, 1}, {Act::upload, 0, 1}, {Act::signOutUnsent, 1, 1}}},
        {"returns, an exchange and lost fiscal answers",
         {{Act::cashSale, 2, 3},
          {Act::cashSale, 0, 2},
          {Act::exchange, 0, 1},
          {Act::returnSale, 1, 1},
          {Act::fiscalCut, 0, 1},
          {Act::fiscalCut, 1, 2},
          {Act::fiscalCut, 1, 1},
          {Act::fiscalCut, 0, 2},
          {Act::upload, 0, 1}}},
        {"the quick sale's returns and exchanges, in cash and by card, with lost fiscal answers",
         {{Act::fiscalSale, 0, 3},
          {Act::fiscalSale, 1, 2},
          {Act::cashSale, 2, 3},
          {Act::quickReturn, 2, 1},
          {Act::quickReturn, 1, 2},
          {Act::quickReturn, 0, 1},
          {Act::quickExchange, 2, 1},
          {Act::quickExchange, 1, 2},
          {Act::returnSale, 0, 1},
          {Act::upload, 0, 1}}},
    };
    // TOVIX_TILL_MODEL_CASE=text runs the cases whose name holds it, alone.
    const QString only = qEnvironmentVariable("TOVIX_TILL_MODEL_CASE");
    for (const auto& k : cases) {
        if (!QString::fromUtf8(k.name).contains(only)) continue;
        SCOPED_TRACE(k.name);
        check(0, k.seq);
    }
}

TEST_F(TillModel, SeededSequences) {
    // Between them the fixed seeds take every action; 2471 sells against a return and cuts a
    // fiscalised refund's answer.
    QList<quint32> seeds{1, 2, 3, 1003, 1005, 2471};
    const int more = qEnvironmentVariableIntValue("TOVIX_TILL_MODEL_SEEDS");
    for (int k = 0; k < more; ++k) seeds << quint32(2000 + k);
    for (const quint32 seed : seeds) {
        if (!productsLeft()) {
            std::cout << "[ TILL MODEL ] the demo shop's products are used up before seed " << seed << ": the seeds after would meet what earlier runs left"
                      << std::endl;
            break;
        }
        SCOPED_TRACE(seed);
        check(seed, generate(seed, 12));
    }
}

// Marked goods as the model sells them, with the fiscal module on: a marked product's scan asks
// its codes and adds nothing; a marking code the scanner sends to the sale screen (its letters
// among the digits) is no product and adds nothing; the line is added with its codes, one piece a
// code; paid in cash and fiscalised, the shop's stock falls by the codes and the upload and the
// fiscal receipt carry each code as it was scanned; a return by some of the codes brings back as
// many pieces and names those codes.
struct MarkedRun {
    QString productId;
    QString barcode;
    QStringList codes;
};

// A marking code of the barcode's product: "01", its GTIN, "21" and a serial of letters, digits
// and the punctuation a code may hold.
QString markingCodeOf(const QString& barcode, QRandomGenerator& random) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!%&*+-./_,:;=<>?");
    QString serial;
    for (int i = 0; i < 13; ++i) serial += alphabet.at(random.bounded(int(alphabet.size())));
    return QStringLiteral("01") + barcode.rightJustified(14, QLatin1Char('0')) + QStringLiteral("21") + serial;
}

// The codes of every "marking_codes" list and every receipt line's "label" under `j`, in order.
void collectMarkingCodes(const Json& j, QStringList& codes, QStringList& labels) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "marking_codes" && it->is_array()) {
                for (const auto& c : *it) {
                    if (c.is_string()) codes << QString::fromStdString(c.get<std::string>());
                }
            } else if (it.key() == "label" && it->is_string()) {
                labels << QString::fromStdString(it->get<std::string>());
            } else {
                collectMarkingCodes(*it, codes, labels);
            }
        }
    } else if (j.is_array()) {
        for (const auto& e : j) collectMarkingCodes(e, codes, labels);
    }
}

QStringList sortedCodes(QStringList codes) {
    codes.sort();
    return codes;
}

class TillModelMarked : public TillModel {
protected:
    // The shop's marked piece products with stock to sell from, by id and barcode.
    QList<std::pair<QString, QString>> markedProducts(int count) {
        QList<std::pair<QString, QString>> out;
        for (const auto& p : server->store().products) {
            if (out.size() == count) break;
            if (!p.value("is_marked", false) || p.value("is_scalable", false) || text(p, "barcode").isEmpty()) continue;
            const auto row = stockRow(text(p, "id"));
            if (row && row->totalActiveMeasurementValue.value_or(0) >= 8) out.push_back({text(p, "id"), text(p, "barcode")});
        }
        return out;
    }

    // One seeded marked sale and its return; empty when the figures agree.
    QString sellMarked(const QString& productId, const QString& barcode, quint32 seed) {
        QRandomGenerator random(seed);
        const int pieces = 1 + random.bounded(3);
        MarkedRun sold{productId, barcode, {}};
        for (int i = 0; i < pieces; ++i) sold.codes << markingCodeOf(barcode, random);
        const double before = stockRow(productId)->totalActiveMeasurementValue.value_or(0);

        auto bloc = app::makeSaleBloc(c);
        ClosedAtEnd<sale::SaleBloc> closed{bloc.get()};
        const QString orderId = sell(*bloc, {});
        if (orderId.isEmpty()) return QStringLiteral("no sale opened");
        if (!bloc->state().eposEnabled && !waitUntil([&] { return bloc->state().eposEnabled; }, 10s)) return QStringLiteral("the fiscal module is off");
        // A marking code sent to the sale screen as a scan: no product of the catalogue.
        bloc->add(sale::AddByBarcode{sold.codes.front()});
        if (!waitUntil([&] { return bloc->state().orderActionStatus == SubmissionStatus::failure; }, 10s)) return QStringLiteral("the code's scan went unanswered");
        if (!bloc->state().order.items.isEmpty()) return QStringLiteral("a marking code scanned as a barcode added a line");
        sale::ChangeStatusEvent reset;
        reset.orderActionStatus = SubmissionStatus::initial;
        reset.errorMessage = QString();
        bloc->add(reset);
        // The product's scan asks its codes and adds nothing.
        bloc->add(sale::AddByBarcode{barcode});
        if (!waitUntil([&] { return bloc->state().markedProduct && bloc->state().markedProduct->id == productId; }, 10s)) {
            return QStringLiteral("the marked product's scan asked no codes: ") + bloc->state().errorMessage;
        }
        if (!bloc->state().order.items.isEmpty()) return QStringLiteral("the marked product was added before its codes");
        sale::AddItemEvent add;
        add.productId = productId;
        add.measurementValue = pieces;
        add.availableAmount = before;
        add.isMarked = true;
        add.sortByLastAdd = true;
        add.codes = sold.codes;
        bloc->add(add);
        const auto lineCodes = [&] {
            const auto* line = bloc->state().order.items.find(productId);
            return line && line->markingCodes ? QStringList(*line->markingCodes) : QStringList();
        };
        if (!waitUntil([&] { return lineCodes() == sold.codes; }, 10s)) return QStringLiteral("the line did not take its codes");
        const auto* line = bloc->state().order.items.find(productId);
        if (!line || !line->measurementValue || line->measurementValue->toDouble() != pieces) return QStringLiteral("not one piece a code");
        if (QString f = payFiscalised(*bloc); !f.isEmpty()) return f;
        bloc->close();
        const auto onHand = [&] { return stockRow(productId)->totalActiveMeasurementValue.value_or(0); };
        if (!waitUntil([&] { return std::abs(onHand() - (before - pieces)) < 1e-9; }, 10s)) {
            return QStringLiteral("stock %1 after the sale, model %2").arg(onHand()).arg(before - pieces);
        }
        if (!awaitUpload(orderId, 60s)) return QStringLiteral("the sale was not uploaded");
        QStringList codes, labels;
        for (const auto& o : uploadedOrders(orderId)) collectMarkingCodes(o, codes, labels);
        if (sortedCodes(codes) != sortedCodes(sold.codes)) return QStringLiteral("the upload's codes ") + codes.join(QLatin1Char(' '));
        if (QString f = receiptLabels(orderId, QStringLiteral("sale"), sold.codes); !f.isEmpty()) return f;

        // Back by its last code alone: one piece, and the refund names that code.
        const QString back = sold.codes.back();
        const auto parent = runTask(db()->run([orderId](sql::Session& s) { return OrderDao::get(s, orderId); }));
        if (!parent) return QStringLiteral("the sale is not stored");
        const OrderEntity order = order_single::dbOrderToEntity(*parent, Json::object());
        QList<OrderItemEntity> lines;
        for (const auto& l : order.orderDetail->orderItems.value_or(QList<OrderItemEntity>())) {
            if (l.productId == productId) lines.push_back(l);
        }
        if (lines.isEmpty() || lines.front().markingCodes.value_or(QList<QString>{}) != QList<QString>(sold.codes)) {
            return QStringLiteral("the stored sale lost its codes");
        }
        QString fault;
        auto returning = saleScreen(&fault);
        ClosedAtEnd<sale::SaleBloc> returnClosed{returning.get()};
        if (!fault.isEmpty()) return fault;
        returning->add(sale::ReturnOrderEvent{cashboxId, shopId, lines, order, {{productId, {back}}}});
        if (!waitUntil([&] { return !returning->state().returnItems.isEmpty(); }, 15s)) return QStringLiteral("the return did not open");
        const auto& returned = returning->state().returnItems.begin()->second;
        if (!returned.returnedMeasurementValue || returned.returnedMeasurementValue->toDouble() != 1) return QStringLiteral("not one piece back for one code");
        const QString returnId = returning->state().order.orderId.value_or(QString());
        if (QString f = payFiscalised(*returning); !f.isEmpty()) return QStringLiteral("return: ") + f;
        if (!waitUntil([&] { return std::abs(onHand() - (before - pieces + 1)) < 1e-9; }, 10s)) return QStringLiteral("stock %1 after the return").arg(onHand());
        if (!awaitUpload(returnId, 60s)) return QStringLiteral("the return was not uploaded");
        codes.clear();
        labels.clear();
        for (const auto& o : uploadedOrders(returnId)) collectMarkingCodes(o, codes, labels);
        if (codes != QStringList{back}) return QStringLiteral("the return's upload's codes ") + codes.join(QLatin1Char(' '));
        return receiptLabels(returnId, QStringLiteral("refund"), {back});
    }

    // Paid in cash for its whole total and fiscalised, as F1 and pay on a fiscal cash box do.
    QString payFiscalised(sale::SaleBloc& sale) {
        const sale::SaleState s = sale.state();
        auto page = paymentPage(s);
        ClosedAtEnd<payment::MakePaymentBloc> pageClosed{page.get()};
        QString fault;
        if (!chooseCash(*page, s.order.totalPrice.value_or(0).toDouble(), fault)) return fault;
        return press(*page, s, false, true);
    }

    // The fiscal receipt of the order (by its external id) names these codes, one line each.
    QString receiptLabels(const QString& orderId, const QString& method, const QStringList& expected) {
        QStringList labels;
        const bool found = waitUntil(
            [&] {
                labels.clear();
                QStringList ignored;
                for (const auto& t : demoState().value("fiscal_transactions", Json::array())) {
                    if (text(t, "method") == method && text(t, "externalID") == orderId) collectMarkingCodes(t, ignored, labels);
                }
                return !labels.isEmpty();
            },
            30s);
        if (!found) return QStringLiteral("no %1 receipt of %2").arg(method, orderId);
        if (sortedCodes(labels) != sortedCodes(expected)) return QStringLiteral("the %1 receipt names %2").arg(method, labels.join(QLatin1Char(' ')));
        return {};
    }
};

TEST_F(TillModelMarked, MarkedGoodsAreSoldAndReturnedByTheirCodes) {
    const auto products = markedProducts(2);
    ASSERT_EQ(products.size(), 2) << "the demo shop has marked products in stock";
    for (const quint32 seed : {7u, 8u, 9u}) {
        SCOPED_TRACE(seed);
        const auto& [id, barcode] = products[seed % products.size()];
        EXPECT_EQ(sellMarked(id, barcode, seed), QString());
    }
}

}  // namespace
}  // namespace tovix::e2e
