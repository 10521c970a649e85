// The product editor's offline save and offline PLU over 200 000 stored products: validation,
// the duplicate check, the product write and the queue append in one transaction, against the
// same writes as raw prepared statements. Then the screens of the unknown-barcode flow: the link
// sheet's search per keystroke beside the bare sale search, the create sheet's first filled frame
// with 3 000 brands, 1 000 suppliers and 5 000 categories, and the category filter per keystroke.
// Medians and worst cases are printed as counters.
//
//   QT_QPA_PLATFORM=offscreen build/ci/bin/product_editor_bench

#include "core/database_sqlite/daos/catalogue_daos.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/tovix_sqlite_database.h"
#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"
#include "features/create_product/data/repositories/product_repository_impl.h"
#include "features/create_product/domain/rules/product_form_rules.h"
#include "features/create_product/presentation/blocs/link_barcode/link_barcode_bloc.h"
#include "features/create_product/presentation/sheets/create_product_sheet.h"
#include "features/sale/data/repositories/sale_lookup_repository_impl.h"
#include "product_card_fakes.h"
#include "features/sync_engine/data/outbound_intent_service.h"
#include "features/sync_engine/domain/outbound_intent_factory.h"

#include "bench_task_wait.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace tovix;
using Clock = std::chrono::steady_clock;

constexpr int kProducts = 200000;
constexpr int kSaves = 200;

double millisSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// A widgets application without a screen: the sheet benchmarks draw offscreen. main() destroys
// it before the statics go: Qt's own statics made after it (styles, fonts) are destroyed first,
// and an application destroyed after them reads freed memory.
std::unique_ptr<QApplication>& appSlot() {
    static std::unique_ptr<QApplication> app;
    return app;
}

QApplication& benchApp() {
    static int argc = 1;
    static char name[] = "product_editor_bench";
    static char* argv[] = {name, nullptr};
    auto& app = appSlot();
    if (!app) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    }
    return *app;
}

template <class T>
T benchWait(QCoro::Task<T> task) {
    benchApp();
    return bench::waitFor(std::move(task));
}

ProductSnapshot storedAt(int i) {
    ProductSnapshot p;
    p.product.id = QStringLiteral("p-%1").arg(i);
    p.product.companyId = QStringLiteral("company");
    p.product.name = QStringLiteral("Product %1").arg(i);
    p.product.sku = QStringLiteral("SKU-%1").arg(i);
    p.product.barcode = QStringLiteral("460%1").arg(i, 10, 10, QLatin1Char('0'));
    p.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
    if (i % 10 == 0) p.product.scalePlu = i / 10;
    ProductShopStockTableData st;
    st.productId = p.product.id;
    st.shopId = QStringLiteral("shop-1");
    st.totalMeasurementValue = 5;
    st.totalActiveMeasurementValue = 5;
    p.shopStocks = {st};
    return p;
}

create_product::CreateProductEntity formAt(int i) {
    create_product::CreateProductEntity v;
    v.name = QStringLiteral("New %1").arg(i);
    v.sku = QStringLiteral("NEW-%1").arg(i);
    v.barcode = QStringLiteral("478%1").arg(i, 10, 10, QLatin1Char('0'));
    v.supplyPrice = 10;
    v.retailPrice = 15;
    v.quantity = 3;
    v.measurementUnitId = QStringLiteral("u1");
    return v;
}

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<TovixSqliteDatabase> db;
    std::unique_ptr<OrderDao> orders;
    std::shared_ptr<OutboundIntentService> service;
    std::shared_ptr<LocalStorage> storage;
    std::unique_ptr<create_product::ProductRepositoryImpl> repo;

    Fixture() {
        benchApp();
        db = benchWait(TovixSqliteDatabase::openFile(dir.filePath(QStringLiteral("bench.db")), true));
        for (int from = 0; from < kProducts; from += 20000) {
            QList<ProductSnapshot> chunk;
            for (int i = from; i < from + 20000; ++i) chunk.push_back(storedAt(i));
            auto body = [chunk](sql::Session& s) { ProductDao::putAll(s, chunk); };
            benchWait(db->transaction(std::move(body)));
        }
        orders = std::make_unique<OrderDao>(*db);
        auto factory = std::make_shared<OutboundIntentFactory>([] { return QDateTime::currentDateTimeUtc(); },
                                                               [n = std::make_shared<int>(0)] { return QStringLiteral("op-%1").arg(++*n); });
        OutboundSessionValues session;
        session.companyId = [] { return QStringLiteral("company"); };
        session.deviceId = [] { return QStringLiteral("dev"); };
        session.userId = [] { return QStringLiteral("user"); };
        session.lastDateTimeOnline = [] { return QString(); };
        service = std::make_shared<OutboundIntentService>(*db, *orders, factory, session);
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{{QStringLiteral("companyId"), QStringLiteral("company")}});
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        storage = benchWait(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        create_product::ProductRepositoryDeps deps;
        deps.db = db;
        deps.intents = std::make_shared<create_product::OutboundProductIntentGateway>(service);
        deps.storage = storage;
        repo = std::make_unique<create_product::ProductRepositoryImpl>(deps);
    }
};

// Built by the first benchmark that needs it and released by main() before the application
// goes: the database's last tasks and its temporary folder must not outlive the event loop.
std::unique_ptr<Fixture>& fixtureSlot() {
    static std::unique_ptr<Fixture> f;
    return f;
}

Fixture& fixture() {
    auto& f = fixtureSlot();
    if (!f) f = std::make_unique<Fixture>();
    return *f;
}

void report(benchmark::State& state, std::vector<double> times, const char* prefix) {
    std::sort(times.begin(), times.end());
    state.counters[std::string(prefix) + "_median_ms"] = times[times.size() / 2];
    state.counters[std::string(prefix) + "_worst_ms"] = times.back();
}

void BM_OfflineSave(benchmark::State& state) {
    auto& f = fixture();
    static int next = 0;
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < kSaves; ++i) {
            const auto start = Clock::now();
            benchWait(f.repo->createProduct(formAt(next++), QStringLiteral("shop-1"), true, {}, false));
            times.push_back(millisSince(start));
        }
        report(state, times, "save");
    }
}
BENCHMARK(BM_OfflineSave)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same work by hand: the pair check, the products row, one price and one stock row and the
// queue row, in one transaction of prepared statements.
void BM_OfflineSaveRaw(benchmark::State& state) {
    auto& f = fixture();
    sqlite3* raw = nullptr;
    sqlite3_open(f.dir.filePath(QStringLiteral("bench.db")).toUtf8().constData(), &raw);
    sqlite3_busy_timeout(raw, 5000);
    auto prepare = [raw](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
        return st;
    };
    sqlite3_stmt* pair = prepare("SELECT id FROM products WHERE company_id = ? AND sku = ? AND barcode = ? ORDER BY id");
    sqlite3_stmt* product = prepare(
        "INSERT INTO products (id, company_id, name, name_lower, sku, sku_lower, barcode, barcode_lower, retail_price, supply_price, "
        "measurement_unit_id, product_type_id, created_offline, outbound_shop_id, is_visible) VALUES (?, 'company', ?, ?, ?, ?, ?, ?, 15, 10, "
        "'u1', ?, 1, 'shop-1', 1)");
    sqlite3_stmt* price = prepare("INSERT INTO product_shop_prices (product_id, shop_id, retail_price, supply_price) VALUES (?, 'shop-1', 15, 10)");
    sqlite3_stmt* stock = prepare(
        "INSERT INTO product_shop_stocks (product_id, shop_id, total_measurement_value, total_active_measurement_value) VALUES (?, 'shop-1', 3, 3)");
    sqlite3_stmt* queue = prepare(
        "INSERT INTO outbound_operations (deduplication_key, operation_id, company_id, kind, entity_id, status) VALUES (?, ?, 'company', "
        "'productCreate', ?, 'pending')");
    auto text = [](sqlite3_stmt* st, int i, const QString& v) { sqlite3_bind_text16(st, i, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT); };
    auto step = [](sqlite3_stmt* st) {
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    };
    static int next = 1000000;
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < kSaves; ++i) {
            const auto v = formAt(next++);
            const QString id = QStringLiteral("raw-%1").arg(next);
            const auto start = Clock::now();
            sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            text(pair, 1, QStringLiteral("company"));
            text(pair, 2, v.sku);
            text(pair, 3, v.barcode);
            step(pair);
            text(product, 1, id);
            text(product, 2, v.name);
            text(product, 3, v.name.toLower());
            text(product, 4, v.sku);
            text(product, 5, v.sku.toLower());
            text(product, 6, v.barcode);
            text(product, 7, v.barcode.toLower());
            text(product, 8, QString::fromLatin1(kProductTypeProduct));
            step(product);
            text(price, 1, id);
            step(price);
            text(stock, 1, id);
            step(stock);
            text(queue, 1, QStringLiteral("product:create:") + id);
            text(queue, 2, QStringLiteral("raw-op-") + id);
            text(queue, 3, id);
            step(queue);
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            times.push_back(millisSince(start));
        }
        report(state, times, "raw_save");
    }
    for (auto* st : {pair, product, price, stock, queue}) sqlite3_finalize(st);
    sqlite3_close(raw);
}
BENCHMARK(BM_OfflineSaveRaw)->Iterations(1)->Unit(benchmark::kMillisecond);

// The next PLU with the till offline: the repository's whole lane (connectivity check, the
// database task, highest stored PLU + 1), which the PLU index answers without reading the
// 200 000 rows; beside the bare max() over the same index in the same run.
void BM_OfflinePlu(benchmark::State& state) {
    auto& f = fixture();
    benchWait(f.storage->setInternetConnection(false));
    sqlite3* raw = nullptr;
    sqlite3_open(f.dir.filePath(QStringLiteral("bench.db")).toUtf8().constData(), &raw);
    sqlite3_stmt* highest = nullptr;
    sqlite3_prepare_v2(raw, "SELECT max(\"scale_plu\") FROM \"products\"", -1, &highest, nullptr);
    std::vector<double> times, bare;
    for (auto _ : state) {
        auto start = Clock::now();
        const auto plu = benchWait(f.repo->generatePlu());
        times.push_back(millisSince(start));
        benchmark::DoNotOptimize(plu);
        start = Clock::now();
        sqlite3_step(highest);
        benchmark::DoNotOptimize(sqlite3_column_int64(highest, 0));
        sqlite3_reset(highest);
        bare.push_back(millisSince(start));
    }
    sqlite3_finalize(highest);
    sqlite3_close(raw);
    report(state, times, "plu");
    report(state, bare, "raw_plu");
}
BENCHMARK(BM_OfflinePlu)->Iterations(50)->Unit(benchmark::kMillisecond);

// What a person types into the link sheet, one keystroke a search.
const QStringList kTypedQuery{QStringLiteral("P"), QStringLiteral("Pr"), QStringLiteral("Pro"), QStringLiteral("Prod"),
                              QStringLiteral("Produ"), QStringLiteral("Product"), QStringLiteral("Product 1"), QStringLiteral("Product 12"),
                              QStringLiteral("Product 123"), QStringLiteral("Product 1234")};
// One and two letters no product holds: shorter than the index's trigrams, and no page met early.
const QStringList kRareShortQuery{QStringLiteral("Q"), QStringLiteral("Qz"), QStringLiteral("x"), QStringLiteral("xy")};

// The sheet's page (30, out-of-stock goods included, services cut after paging) beside the
// sale screen's own list of the same text (the page a keystroke shows, the count left to
// follow once typing pauses), and that count, the whole search with its total. The worst of
// each key is printed too, and apart from the typed keys, texts of one or two rare letters.
void BM_LinkSearchPerKeystroke(benchmark::State& state) {
    auto& f = fixture();
    auto search = std::make_shared<sale::SaleSearchRepositoryImpl>(f.db, f.storage);
    const QSet<QString> excluded{QString::fromLatin1(kProductTypeService)};
    std::vector<double> linked, bare, counted, rareLinked, rareBare;
    std::map<QString, std::pair<double, double>> worstOf;  // per key: link, sale list
    for (auto _ : state) {
        for (const QStringList* keys : {&kTypedQuery, &kRareShortQuery}) {
            const bool typed = keys == &kTypedQuery;
            for (const QString& query : *keys) {
                auto start = Clock::now();
                benchmark::DoNotOptimize(benchWait(create_product::linkSearchPage(search, excluded, query, QStringLiteral("shop-1"),
                                                                                  create_product::LinkBarcodeBloc::kPageSize)));
                const double link = millisSince(start);
                start = Clock::now();
                benchmark::DoNotOptimize(benchWait(search->listPage(create_product::LinkBarcodeBloc::kPageSize, 1, query, QStringLiteral("shop-1"))));
                const double list = millisSince(start);
                (typed ? linked : rareLinked).push_back(link);
                (typed ? bare : rareBare).push_back(list);
                auto& worst = worstOf[query];
                worst = {std::max(worst.first, link), std::max(worst.second, list)};
                if (!typed) continue;
                start = Clock::now();
                benchmark::DoNotOptimize(benchWait(search->search(create_product::LinkBarcodeBloc::kPageSize, 1, query, QStringLiteral("shop-1"))));
                counted.push_back(millisSince(start));
            }
        }
    }
    report(state, linked, "link");
    report(state, bare, "sale_search");
    report(state, counted, "counted_search");
    report(state, rareLinked, "rare_short_link");
    const auto at = [](std::vector<double> v, std::size_t i) {
        std::sort(v.begin(), v.end());
        return v[std::min(i, v.size() - 1)];
    };
    for (const QStringList* keys : {&kTypedQuery, &kRareShortQuery}) {
        for (const QString& query : *keys) {
            std::printf("  worst of \"%s\": link sheet %.1f ms, sale search list %.1f ms\n", qPrintable(query), worstOf[query].first,
                        worstOf[query].second);
        }
    }
    std::printf("per keystroke, \"P\" to \"Product 1234\": link sheet median %.1f, worst %.1f ms; sale search list median %.1f, worst %.1f ms "
                "(aims: median under 16, worst under 50 ms); the count after it median %.1f, worst %.1f ms\n",
                at(linked, linked.size() / 2), at(linked, linked.size()), at(bare, bare.size() / 2), at(bare, bare.size()),
                at(counted, counted.size() / 2), at(counted, counted.size()));
    std::printf("rare one and two letters: link sheet median %.1f, worst %.1f ms; sale search list median %.1f, worst %.1f ms\n",
                at(rareLinked, rareLinked.size() / 2), at(rareLinked, rareLinked.size()), at(rareBare, rareBare.size() / 2),
                at(rareBare, rareBare.size()));
    std::fflush(stdout);
}
BENCHMARK(BM_LinkSearchPerKeystroke)->Iterations(5)->Unit(benchmark::kMillisecond);

// Three levels of categories, 5 000 in all: 50 roots, 10 children each, 9 grandchildren each.
QList<create_product::CategoryNodeEntity> benchCategories() {
    QList<create_product::CategoryNodeEntity> out;
    for (int r = 0; r < 50; ++r) {
        const QString root = QStringLiteral("r%1").arg(r);
        out.push_back({root, QStringLiteral("Category %1").arg(r), std::nullopt, 0});
        for (int c = 0; c < 10 && out.size() < 5000; ++c) {
            const QString child = root + QStringLiteral("-%1").arg(c);
            out.push_back({child, QStringLiteral("Category %1.%2").arg(r).arg(c), root, 1});
            for (int g = 0; g < 9 && out.size() < 5000; ++g)
                out.push_back({child + QStringLiteral("-%1").arg(g), QStringLiteral("Category %1.%2.%3").arg(r).arg(c).arg(g), child, 2});
        }
    }
    return out;
}

std::shared_ptr<test::FakeProductRepository> bigReferences() {
    auto repo = std::make_shared<test::FakeProductRepository>();
    for (int i = 0; i < 3000; ++i) repo->brands.push_back(Option{QStringLiteral("b%1").arg(i), QStringLiteral("Brand %1").arg(i), std::nullopt});
    for (int i = 0; i < 1000; ++i)
        repo->suppliers.push_back(Option{QStringLiteral("s%1").arg(i), QStringLiteral("Supplier %1").arg(i), std::nullopt});
    repo->tree = benchCategories();
    repo->shops = {{QStringLiteral("shop-1"), QStringLiteral("Main")}, {QStringLiteral("shop-2"), QStringLiteral("Market")}, {QStringLiteral("shop-3"), QStringLiteral("Depot")}};
    return repo;
}

// From the open call to the first frame drawn with the references in, in both layouts.
void BM_CreateSheetFirstFilledFrame(benchmark::State& state) {
    benchApp();
    auto repo = bigReferences();
    QWidget window;
    window.resize(1390, 900);
    window.show();
    std::vector<double> small, full;
    for (auto _ : state) {
        for (const bool expand : {false, true}) {
            create_product::CreateProductSheet::Services services;
            services.bloc = std::make_shared<create_product::CreateProductBloc>(repo);
            const auto start = Clock::now();
            auto opening = create_product::CreateProductSheet::open(&window, QStringLiteral("4781000000042"), QStringLiteral("shop-1"),
                                                                    std::nullopt, services);
            create_product::CreateProductSheet* sheet = window.findChild<create_product::CreateProductSheet*>();
            while (!sheet || sheet->bloc()->state().referencesStatus != SubmissionStatus::success) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                if (!sheet) sheet = window.findChild<create_product::CreateProductSheet*>();
            }
            if (expand) sheet->expand();
            QCoreApplication::processEvents();
            window.repaint();
            (expand ? full : small).push_back(millisSince(start));
            for (auto* back : sheet->findChildren<QPushButton*>(QStringLiteral("productFormBack")))
                if (back->isVisible()) back->click();
            benchWait(std::move(opening));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    report(state, small, "small_layout");
    report(state, full, "full_layout");
}
BENCHMARK(BM_CreateSheetFirstFilledFrame)->Iterations(10)->Unit(benchmark::kMillisecond);

// The category list's filter as the search field is typed, over 5 000 categories with a few
// branches open.
void BM_CategoryFilterPerKeystroke(benchmark::State& state) {
    const auto categories = benchCategories();
    const QSet<QString> expanded{QStringLiteral("r1"), QStringLiteral("r1-2"), QStringLiteral("r7")};
    const QStringList typed{QString(), QStringLiteral("c"), QStringLiteral("ca"), QStringLiteral("cat"), QStringLiteral("category"),
                            QStringLiteral("category 1"), QStringLiteral("category 12"), QStringLiteral("category 12."),
                            QStringLiteral("category 12.3"), QStringLiteral("category 12.3.4")};
    std::vector<double> times;
    for (auto _ : state) {
        for (const QString& query : typed) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(create_product::filterVisibleCategories(categories, expanded, query));
            times.push_back(millisSince(start));
        }
    }
    report(state, times, "filter");
}
BENCHMARK(BM_CategoryFilterPerKeystroke)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The store is closed while the application and its event loop still run; then the
    // application goes, with what it deletes later.
    if (auto& f = fixtureSlot()) {
        benchWait(f->db->close());
        f.reset();
    }
    if (auto& app = appSlot()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }
    return 0;
}
