// The payment page as the cashier meets it: its first frame (tiles, empty places, receipt) and a
// payment type's choice drawn with its card, over the scripted stores of its tests. The aim of
// each is one frame (16 ms); a bare window's first frame is the yardstick.

#include "features/payment/presentation/make_payment_page.h"
#include "payment_fakes.h"

#include "core/local_source/key_value_backend.h"
#include "core/local_source/key_value_store.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/secure_storage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QPixmap>

#include <functional>

namespace {

using namespace tovix;
using namespace tovix::payment;
using namespace tovix::payment::test;

QApplication& app() {
    static int argc = 3;
    static char name[] = "payment_page_bench";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    // Left for the process's end: the pages' stores outlive the benchmarks' scopes.
    static auto* instance = new QApplication(argc, argv);
    return *instance;
}

bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

struct Till {
    Till() {
        auto backend = std::make_shared<MemoryKeyValueBackend>(std::map<QString, QString>{});
        auto kv = std::make_shared<KeyValueStore>(backend, std::make_shared<NoLegacyStorageMirror>());
        settings = QCoro::waitFor(LocalStorage::create(kv, std::make_shared<MemorySecureStorage>()));
        types->types = {cash(), card(), type("click", "Click", QStringLiteral("base-click"))};
        repository->storedTotal = 200;
    }
    std::unique_ptr<MakePaymentPage> open() {
        MakePaymentPageInputs inputs;
        inputs.order.orderId = QStringLiteral("o1");
        inputs.order.orderNumber = QStringLiteral("1000000002");
        inputs.order.orderType = QStringLiteral("SALE");
        inputs.order.totalPrice = 200;
        inputs.shop.id = QStringLiteral("shop1");
        inputs.cashierName = QStringLiteral("Ann Lee");
        inputs.itemsTotal = 200;
        MakePaymentServices services{repository, types, std::make_shared<FakeOnboarding>(), std::make_shared<FakeTovixPay>(),
                                     std::make_shared<FakeCashboxes>(), std::make_shared<FakeConnectivity>(), settings, nullptr};
        auto page = std::make_unique<MakePaymentPage>(inputs, services);
        page->resize(1152, 800);
        page->show();
        return page;
    }
    static void draw(QWidget& page) {
        QPixmap frame(page.size());
        page.render(&frame);
    }
    std::shared_ptr<FakePaymentRepository> repository = std::make_shared<FakePaymentRepository>();
    std::shared_ptr<FakePaymentTypes> types = std::make_shared<FakePaymentTypes>();
    std::shared_ptr<LocalStorage> settings;
};

void BM_PaymentPageFirstFrame(benchmark::State& state) {
    app();
    Till till;
    for (auto _ : state) {
        auto page = till.open();
        if (!pumpUntil([&] { return page->typeTiles().size() == 3; })) state.SkipWithError("the payment types never came");
        Till::draw(*page);
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaymentPageFirstFrame)->Unit(benchmark::kMillisecond);

void BM_PaymentTypeChosen(benchmark::State& state) {
    app();
    Till till;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = till.open();
        if (!pumpUntil([&] { return page->typeTiles().size() == 3; })) state.SkipWithError("the payment types never came");
        Till::draw(*page);
        state.ResumeTiming();
        page->typeTiles()[1]->click();
        if (!pumpUntil([&] { return page->selectedTiles().size() == 1; })) state.SkipWithError("the card never came");
        Till::draw(*page);
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaymentTypeChosen)->Unit(benchmark::kMillisecond);

void BM_BareWindowFirstFrame(benchmark::State& state) {
    app();
    for (auto _ : state) {
        QWidget w;
        w.resize(1152, 800);
        w.show();
        QCoreApplication::processEvents();
        Till::draw(w);
    }
}
BENCHMARK(BM_BareWindowFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
