// A model of the till: seeded random sequences of a cashier's actions run through the real stores
// and controllers against the demo server in this process. After every step the figures the
// screens show (each product's stock row in the shop, the sale's tile, the catalogue's tabs from
// their kept totals and from the tables) are compared with what the test's own model says; after
// the queue has been sent, the server's stock too. A failing seed prints its seed and its
// shortest failing sequence. TOVIX_TILL_MODEL_SEEDS=n runs n more seeds after the fixed ones.

#include "main_road_fixture.h"

#include "app/di/sale_bloc_factory.h"
#include "core/local_source/local_storage.h"
#include "features/all_sales/data/all_sales_db_client.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/models/product_type_ids.h"
#include "core/database_sqlite/session.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "features/draft_postpone/domain/repositories/draft_postpone_repository.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/payment/domain/parent_payments.h"
#include "features/payment/domain/payment_entities.h"
#include "features/payment/domain/payment_repositories.h"
#include "features/order_single/data/order_entity_mapping.h"
#include "features/payment/presentation/make_payment_bloc.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sync_engine/domain/outbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/domain/inbound_sync_engine.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cmath>
#include <functional>

namespace tovix::e2e {
namespace {

using test::runTask;
using test::waitUntil;

QString text(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return QString::fromStdString(j[key].get<std::string>());
}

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

Sequence generate(quint32 seed, int length) {
    QRandomGenerator random(seed);
    const Act acts[] = {Act::cashSale, Act::splitSale, Act::qrSale, Act::qrUndecidedThenCash, Act::invoiceOnly,
                        Act::park, Act::outageSale, Act::upload, Act::serverPage, Act::takeOver, Act::deleteDraft, Act::returnSale};
    Sequence seq;
    for (int i = 0; i < length; ++i) {
        Action a;
        a.act = acts[random.bounded(int(std::size(acts)))];
        // A sign-out and the next sign-in take a first download: seldom.
        if (random.bounded(16) == 0) a.act = Act::signOutUnsent;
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
        MainRoadTest::TearDown();
    }

    void SetUp() override {
        MainRoadTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_NO_FATAL_FAILURE(firstDownload());
        ASSERT_NO_FATAL_FAILURE(openShift());
        // The counted products of the shop dear enough for the QR payment's lower limit, with stock
        // to sell from: each run takes the next few, so no run meets what another left.
        for (const auto& p : server->store().products) {
            if (text(p, "product_type_id") != QLatin1String(kProductTypeProduct) || p.value("is_marked", false) || p.value("is_scalable", false)) continue;
            if (text(p, "barcode").isEmpty() || !p.contains("retail_price") || !p["retail_price"].is_number()) continue;
            if (p["retail_price"].get<double>() < 1000) continue;
            pool.push_back(Product{text(p, "id"), text(p, "barcode")});
        }
        ASSERT_GE(pool.size(), kProductsPerRun * 4);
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
        if (faults.isEmpty()) return {};
        return when + QStringLiteral(": ") + faults.join(QStringLiteral("; "));
    }

    OrdersStatsEntity historyTiles(bool fromRows) {
        // As the history page holds its client: for as long as the session lasts.
        if (!history || historyOf != db()) {
            historyOf = db();
            history = std::make_shared<all_sales::AllSalesDbClient>(historyOf, c.get<OrderDao>(), nullptr, c.get<LocalStorage>());
        }
        all_sales::AllSalesQuery q;
        const QDate today = QDate::currentDate();
        q.startDate = today.addDays(-1).toString(Qt::ISODate);
        q.endDate = today.addDays(1).toString(Qt::ISODate);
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
        if (faults.isEmpty()) return {};
        return when + QStringLiteral(": ") + faults.join(QStringLiteral("; "));
    }

    std::shared_ptr<sale::SaleBloc> newSale(const Action& a, QString* fault) {
        auto bloc = app::makeSaleBloc(c);
        const Product& p = run[a.product];
        const QString orderId = sell(*bloc, {Scan{p.id, p.code, 1}});
        if (orderId.isEmpty()) *fault = QStringLiteral("no sale opened");
        for (int k = 2; k <= a.pieces && fault->isEmpty(); ++k) {
            bloc->add(sale::AddByBarcode{p.code});
            const bool added = waitUntil(
                [&] {
                    for (const auto& [key, line] : bloc->state().order.items) {
                        if (line.productId == p.id && line.measurementValue && std::abs(line.measurementValue->toDouble() - k) < 1e-9) return true;
                    }
                    return false;
                },
                15s);
            if (!added) *fault = QStringLiteral("scan %1 of %2 not added").arg(k).arg(p.code);
        }
        return bloc;
    }

    // Shared, as the page holds it: a late answer then meets a closed form, not freed memory.
    std::shared_ptr<payment::MakePaymentBloc> paymentPage(const sale::SaleState& sale) {
        payment::MakePaymentSetup setup;
        setup.financesEnabled = sale.financesEnabled;
        setup.shopId = shopId;
        setup.totalPrice = std::abs(sale.order.totalPrice.value_or(0).toDouble());
        setup.permissions = sale.permissions;
        if (!sale.returnItems.isEmpty()) {
            setup.isReturn = true;
            setup.saleType = payment::SaleKind::returnSale;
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

    static bool selected(const payment::MakePaymentBloc& bloc, double total) {
        return std::abs(bloc.state().payAmount - total) < 1e-6;
    }

    // Pay pressed: the page's QR gate, then the payment; the fault, empty when it was paid. After
    // the invoice dialog reported the QR payment collected the page pays at once.
    QString press(payment::MakePaymentBloc& bloc, const sale::SaleState& sale, bool collected = false) {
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
        paying.isReturn = !returned.isEmpty();
        paying.returnItems = returned;
        paying.sendEpos = false;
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
        auto page = paymentPage(s);
        ClosedAtEnd<payment::MakePaymentBloc> pageClosed{page.get()};
        const auto cash = typeOf(*page, QStringLiteral("cash"));
        if (!cash) return QStringLiteral("no cash payment type");
        page->add(payment::SelectPaymentEvent{*cash});
        if (!waitUntil([&] { return selected(*page, std::abs(s.order.totalPrice.value_or(0).toDouble())); }, 10s)) {
            return QStringLiteral("cash does not take the total");
        }
        return press(*page, s);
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
            const auto qr = typeOf(*page, payment::kTovixPayTypeId);
            if (!cash || !card) return QStringLiteral("no cash or card payment type");
            if (a.act == Act::qrSale || a.act == Act::qrUndecidedThenCash || a.act == Act::invoiceOnly) {
                if (!qr) return QStringLiteral("no QR payment type");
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
            model[i].onHand -= a.pieces;
            model[i].server -= a.pieces;
            goodsSold += a.pieces;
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
                gone.sale->close();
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
            Sold& from = sold[a.product % sold.size()];
            const int pieces = std::min(a.pieces, from.left);
            const auto parent = runTask(db()->run([id = from.orderId](sql::Session& s) { return OrderDao::get(s, id); }));
            if (!parent) return QStringLiteral("the sale ") + from.orderId + QStringLiteral(" to return from is not stored");
            const OrderEntity order = order_single::dbOrderToEntity(*parent, Json::object());
            QList<OrderItemEntity> back;
            for (auto line : order.orderDetail->orderItems.value_or(QList<OrderItemEntity>())) {
                if (line.productId != run[from.product].id) continue;
                const double unit = line.totalPrice.value_or(0) / line.measurementValue.value_or(1);
                line.measurementValue = pieces;
                line.totalPrice = unit * pieces;
                back.push_back(line);
            }
            if (back.isEmpty()) return QStringLiteral("the sale ") + from.orderId + QStringLiteral(" has no line of its product");
            auto sale = app::makeSaleBloc(c);
            ClosedAtEnd<sale::SaleBloc> saleClosed{sale.get()};
            sale->watchLocalData();
            sale->add(sale::GetUserSelfEvent{true});
            if (!waitUntil([&] { return sale->state().getUserSelfStatus == SubmissionStatus::success; }, 30s)) return QStringLiteral("no user for the return");
            sale->add(sale::ReturnOrderEvent{cashboxId, shopId, back, order, {}});
            if (!waitUntil([&] { return !sale->state().returnItems.isEmpty() && sale->state().order.totalPrice.value_or(0).toDouble() < 0; }, 15s)) {
                return QStringLiteral("the return did not open: ") + sale->state().errorMessage;
            }
            if (QString f = payInCash(*sale); !f.isEmpty()) return QStringLiteral("return: ") + f;
            sale->close();
            model[from.product].onHand += pieces;
            model[from.product].server += pieces;
            goodsReturned += pieces;
            from.left -= pieces;
            if (from.left == 0) sold.removeAt(a.product % sold.size());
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

    // The other demo user signs in on this till after a sign-out and joins the shift still open.
    QString signInAgain() {
        cashier = !cashier;
        if (cashier) signInOn(c, QStringLiteral("998902223344"), QStringLiteral("kassa1234"));
        else signInOn(c);
        if (::testing::Test::HasFatalFailure()) return QStringLiteral("the sign-in failed");
        firstDownload();
        if (::testing::Test::HasFatalFailure()) return QStringLiteral("the first download failed");
        runTask(c.get<LocalStorage>()->setHistoryId(historyId));
        return {};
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
        tilesAtStart = historyTiles(false);
        goodsSold = goodsReturned = 0;
        for (int k = 0; k < kProductsPerRun; ++k) run.push_back(pool[(nextProduct + k) % pool.size()]);
        nextProduct += kProductsPerRun;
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
        for (auto& left : invoiced) left.sale->close();
        invoiced.clear();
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
    std::shared_ptr<all_sales::AllSalesDbClient> history;
    std::shared_ptr<TovixSqliteDatabase> historyOf;
    OrdersStatsEntity tilesAtStart;
    double goodsSold = 0, goodsReturned = 0;  // by the run's paid sales and returns
    bool outage = false;
    bool cashier = false;  // signed in as the demo cashier rather than the administrator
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
    QList<quint32> seeds{1, 2, 3};
    const int more = qEnvironmentVariableIntValue("TOVIX_TILL_MODEL_SEEDS");
    for (int k = 0; k < more; ++k) seeds << quint32(1000 + k);
    for (const quint32 seed : seeds) {
        SCOPED_TRACE(seed);
        check(seed, generate(seed, 12));
    }
}

}  // namespace
}  // namespace tovix::e2e
