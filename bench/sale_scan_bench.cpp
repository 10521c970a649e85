// Scan to cart over a catalogue of 200 000 products: from a barcode event to the published state
// with the line's new quantity (lookups, the stored write and the re-read included), side by
// side with the bare barcode lookup of the catalogue, and the marking-code dialog's check of a scan
// against the catalogue's barcodes. Median and worst of 1 000 scans are printed as counters; the
// aim for the median is one frame (16 ms).

#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "features/new_sale/presentation/blocs/sale_bloc/sale_bloc.h"
#include "features/sale/data/datasources/sale_db_client.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "features/sale/data/repositories/sale_repository_impl.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

using namespace tovix;
using namespace tovix::sale;
using bench::Clock;
using bench::millisSince;
using bench::report;
using bench::spinUntil;
using bench::wait;

// Measures three paths over one shared fixture, built on first use: a database file in a temporary
// directory, filled with generated products, and a SaleBloc wired to the real sale repositories.
// ean13 and productAt depend on the index alone, so a benchmark recomputes the barcode or id it
// needs instead of keeping a list. BM_ScanToCart goes through the bloc and changes the shared
// order, while the other two only query the catalogue. Each times its scans one by one and hands
// the list to report.
constexpr int kProducts = 200000;
// kProducts has to be a multiple of this, because the fill loop runs each chunk to its full length
// without checking the total: 200000 / 20000 gives ten imports.
constexpr int kChunk = 20000;
constexpr int kScans = 1000;
constexpr int kCartProducts = 25;  // a large receipt: scans cycle over this many products
const QString kShop = QStringLiteral("shop-1");

// Builds 12 digits from "460" and the index padded to nine places, then appends the check digit.
// Counting from 0, digits at odd positions weigh 3 and the others 1. Index 0 sums to 4 + 18 = 22,
// so the check digit is 8 and the barcode 4600000000008. Index 6 sums to 40, where the outer % 10
// turns 10 into 0; without it the last character would not be a digit.
QString ean13(int i) {
    QString digits = QStringLiteral("460%1").arg(i, 9, 10, QLatin1Char('0'));
    int sum = 0;
    for (int k = 0; k < 12; ++k) sum += (digits[k].unicode() - '0') * (k % 2 ? 3 : 1);
    return digits + QChar('0' + (10 - sum % 10) % 10);
}

// The id is padded to six places, as in "p-000042", and BM_ScanToCart builds the same form to find
// its cart line, so the two must change together. Stock and price carry kShop, the shop the order
// is created for. Prices run from 1000 to 1499: index 700 costs 1200.
ProductSnapshot productAt(int i) {
    ProductSnapshot p;
    auto& r = p.product;
    r.id = QStringLiteral("p-%1").arg(i, 6, 10, QLatin1Char('0'));
    r.companyId = QStringLiteral("company");
    r.name = QStringLiteral("Product %1").arg(i);
    r.barcode = ean13(i);
    r.productTypeId = QString::fromLatin1(kProductTypeProduct);
    ProductShopStockTableData st;
    st.productId = r.id;
    st.shopId = kShop;
    st.totalActiveMeasurementValue = 1e6;
    st.totalInactiveMeasurementValue = 0.0;
    p.shopStocks.push_back(st);
    ProductShopPriceTableData pr;
    pr.productId = r.id;
    pr.shopId = kShop;
    pr.retailPrice = 1000 + i % 500;
    p.shopPrices.push_back(pr);
    return p;
}

// Only the user is read on the scan path.
class BenchReference : public SaleReferenceRepository {
public:
    // The listeners return an empty Subscription and drop their callbacks, so the bloc receives no
    // reference data through them.
    Subscription listenCompany(QString, std::function<void(SaleCompanyEntity)>, StreamError) override { return {}; }
    Subscription listenUserPermissions(std::function<void(PermissionMap)>, StreamError) override { return {}; }
    Subscription listenCheques(std::function<void(QList<ChequeEntity>)>, StreamError) override { return {}; }
    Subscription listenLoyaltyProgram(std::function<void(LoyaltyProgramEntity)>, StreamError) override { return {}; }
    Subscription watchShops(std::function<void(QList<ShopEntity>)>, StreamError) override { return {}; }
    Subscription watchUsers(std::function<void(QList<UserEntity>)>, StreamError) override { return {}; }
    Subscription watchAllowNegativeBalance(std::function<void(bool)>, StreamError) override { return {}; }
    Subscription watchGs1Enabled(std::function<void(bool)>, StreamError) override { return {}; }
    Subscription watchMultipleBarcodesEnabled(std::function<void(bool)>, StreamError) override { return {}; }
    Subscription watchEposEnabled(std::function<void(bool)>, StreamError) override { return {}; }
    // The fixture waits until the bloc's state has a user id, so this must return one; an empty
    // entity would leave that wait without an end.
    QCoro::Task<UserEntity> getUserSelf(bool) override {
        UserEntity u;
        u.id = QStringLiteral("u1");
        u.currentShopId = kShop;
        co_return u;
    }
    QCoro::Task<QList<CashboxEntity>> getCashBoxes(QStringList, std::optional<QString>) override { co_return QList<CashboxEntity>{}; }
    QCoro::Task<CustomerDebtEntity> getClientDebt(QString) override { co_return CustomerDebtEntity{}; }
};

// Members are destroyed in reverse order: the bloc goes first and the temporary directory last,
// after the fixture has let go of the database stored in it. Keep dir declared before db.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<SaleDbClient> client;
    std::unique_ptr<SaleBloc> bloc;

    Fixture() {
        bench::app();
        db = wait(TovixSqliteDatabase::openFile(dir.filePath("tovix.sqlite"), false));
        for (int start = 0; start < kProducts; start += kChunk) {
            QList<ProductSnapshot> chunk;
            chunk.reserve(kChunk);
            for (int i = start; i < start + kChunk; ++i) chunk.push_back(productAt(i));
            // A failed chunk is reported but does not stop the run, so look at stderr before
            // trusting the figures.
            if (!wait(productDaoOf(*db).importAll(chunk))) std::fprintf(stderr, "import failed\n");
        }
        // These ids match the rest of the fixture: the company and shop of productAt, and the user
        // that BenchReference returns.
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{
            {QStringLiteral("companyId"), QStringLiteral("company")},
            {QStringLiteral("userId"), QStringLiteral("u1")},
            {QStringLiteral("currentShopId"), kShop},
            {QStringLiteral("allowNegativeBalance"), QStringLiteral("true")},  // the stock check is not what is measured
        });
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        storage = wait(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        // The client, the lookup repository and the bloc share one database and one storage, so a
        // write made through one is what the others read.
        client = std::make_shared<SaleDbClient>(db, storage, std::make_shared<OrderSequence>(storage), std::make_shared<SystemSaleClock>());
        SaleBlocDeps deps;
        deps.sales = std::make_shared<SaleRepositoryImpl>(client);
        deps.lookup = std::make_shared<SaleLookupRepositoryImpl>(db, storage, client);
        deps.reference = std::make_shared<BenchReference>();
        deps.storage = storage;
        bloc = std::make_unique<SaleBloc>(std::move(deps));
        bloc->add(GetUserSelfEvent{false});
        bloc->add(CreateOrderEvent{QStringLiteral("cb1"), kShop, QStringLiteral("h1")});
        // Any order status but inProgress ends the wait, a failure included; the line printed next
        // shows which it was and whether there is an order id.
        spinUntil([&] { return bloc->state().createOrderStatus != SubmissionStatus::inProgress && bloc->state().user.id.has_value(); });
        std::printf("order %s, status %d %s\n", qPrintable(bloc->state().order.orderId.value_or(QStringLiteral("none"))),
                    int(bloc->state().createOrderStatus), qPrintable(bloc->state().errorMessage));
    }
};

// The static is built inside the first benchmark that asks for it, before its scan loop, so
// filling the catalogue is in none of the scan times. Later benchmarks get the same database and
// the same cart.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Each scan works out the quantity its line should reach, sends the barcode event and runs the
// event loop until the published state shows that quantity. Scans go strictly one after another,
// so a sample never includes the work of an earlier scan still in progress.
void BM_ScanToCart(benchmark::State& state) {
    auto& f = fixture();
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < kScans; ++i) {
            const int product = (i * 7919) % kCartProducts * (kProducts / kCartProducts);
            const QString id = QStringLiteral("p-%1").arg(product, 6, 10, QLatin1Char('0'));
            const auto* line = f.bloc->state().order.items.find(id);
            // A product not yet in the cart has no line and counts as 0, so its first scan waits
            // for 1.
            const double target = (line ? line->measurementValue.value_or(0).toDouble() : 0.0) + 1;
            // A failure left by the previous scan has to be cleared before the clock starts, since
            // the wait below also ends on that status and would stop at once.
            if (f.bloc->state().orderActionStatus == SubmissionStatus::failure) {
                std::fprintf(stderr, "scan failed: %s\n", qPrintable(f.bloc->state().errorMessage));
                ChangeStatusEvent reset;
                reset.orderActionStatus = SubmissionStatus::initial;
                f.bloc->add(reset);
            }
            const auto t = Clock::now();
            f.bloc->add(AddByBarcode{ean13(product)});
            // The line is looked up again on every pass, because each published state may hold a
            // different one. A failure ends the wait too, and its time is still recorded.
            spinUntil([&] {
                const auto* now = f.bloc->state().order.items.find(id);
                return (now && now->measurementValue.value_or(0).toDouble() >= target) ||
                       f.bloc->state().orderActionStatus == SubmissionStatus::failure;
            });
            ms.push_back(millisSince(t));
        }
    }
    report(state, ms);
}
// One iteration already holds kScans samples, so the library is kept from repeating it; the
// figures to read are the counters from report, not the time per iteration.
BENCHMARK(BM_ScanToCart)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareBarcodeLookup(benchmark::State& state) {
    auto& f = fixture();
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < kScans; ++i) {
            // 7919 shares no factor with 200000, so the 1000 scans hit 1000 different products
            // spread over the catalogue: scan 26 wraps around to product 5894.
            const int product = (i * 7919) % kProducts;
            const auto t = Clock::now();
            auto found = wait(productDaoOf(*f.db).barcodeSearch(ean13(product)));
            benchmark::DoNotOptimize(found);
            ms.push_back(millisSince(t));
        }
    }
    report(state, ms);
}
BENCHMARK(BM_BareBarcodeLookup)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the marking-code dialog asks of each scan: whether it is a catalogue product's barcode.
// Every other scan is a product's barcode, the others marking codes that no product holds.
void BM_ProductBarcodeCheck(benchmark::State& state) {
    auto& f = fixture();
    // Built straight on the fixture's parts, so the bloc and its events stay out of this
    // measurement.
    SaleLookupRepositoryImpl lookup(f.db, f.storage, f.client);
    std::vector<double> ms;
    int wrong = 0;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < kScans; ++i) {
            const int product = (i * 7919) % kProducts;
            const bool barcode = i % 2 == 0;
            // The marking code embeds a real barcode, padded to 14 digits: product 7919 gives 01,
            // 04600000079196, then the 21 tail. An answer based on a partial match would therefore
            // show up as wrong. The string is made before the clock starts.
            const QString code = barcode ? ean13(product) : QStringLiteral("01") + ean13(product).rightJustified(14, QLatin1Char('0')) + QStringLiteral("21ABCDEFGHIJKLM");
            const auto t = Clock::now();
            // A missed barcode and an accepted marking code both count as wrong.
            if (wait(lookup.isProductBarcode(code)) != barcode) ++wrong;
            ms.push_back(millisSince(t));
        }
    }
    if (wrong) std::fprintf(stderr, "%d wrong answers\n", wrong);
    report(state, ms);
}
BENCHMARK(BM_ProductBarcodeCheck)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
