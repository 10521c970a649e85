// The checkout scale over a pseudo-terminal pair: a stable weight read through each reader from
// a fake scale whose weight has just changed, beside a bare write and read of one frame on the
// same kind of pair; and auto-detection over three silent ports, in seconds (it runs in the
// background and never blocks the page). The aim for a read is the protocol's own wait (about
// 500 ms) plus at most one poll interval (100 ms).

#include "fake_scale_device.h"
#include "features/scales/data/auto_detect_scale_weight_repository.h"
#include "features/scales/data/scale_drivers.h"
#include "scale_sdk/mertech_weight_sdk/mertech_scale_reader.h"
#include "scale_sdk/serial/serial_port.h"
#include "scale_sdk/weight_sdk/scale_reader.h"
#include "scale_sdk/weight_sdk/weight_frame.h"

#include "bench_task_wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <fcntl.h>
#include <optional>
#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace tovix;
using fake_scale::FakeScaleDevice;
using fake_scale::FakeScaleProtocol;
using Clock = std::chrono::steady_clock;

QCoreApplication& app() { return bench::benchApplication(); }

template <class T>
T wait(QCoro::Task<T> task) {
    return bench::waitFor(std::move(task));
}

void waitVoid(QCoro::Task<void> task) {
    wait([](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

scale_sdk::SerialPortListing only(QStringList names) { return {.systemPorts = false, .extraNames = std::move(names)}; }

// One frame written at the scale's end and read at the reader's, no protocol around it.
void BM_BareFrameOnAPseudoTerminal(benchmark::State& state) {
    app();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    const QString name = QString::fromLocal8Bit(::ptsname(master));
    scale_sdk::SerialPortManager ports(only({name}));
    auto& port = ports.open({.name = name});
    const QByteArray frame = FakeScaleDevice::genericFrame(1.25);
    char poll[8];
    for (auto _ : state) {
        port.write("P");
        benchmark::DoNotOptimize(::read(master, poll, sizeof poll));
        benchmark::DoNotOptimize(::write(master, frame.constData(), size_t(frame.size())));
        QByteArray got;
        while (got.size() < frame.size()) got += port.read();
        benchmark::DoNotOptimize(got);
    }
    ports.close(name);
    ::close(master);
}
BENCHMARK(BM_BareFrameOnAPseudoTerminal)->Unit(benchmark::kMicrosecond);

// From a change of weight to the reader's stable answer of it.
template <class Reader>
void readSettledWeights(benchmark::State& state, FakeScaleDevice& scale, Reader& reader) {
    double weight = 1.0;
    waitVoid(reader.start());
    for (auto _ : state) {
        weight += 0.125;
        scale.setWeight(weight);
        const auto started = Clock::now();
        while (true) {
            try {
                if (wait(reader.readStableWeight()) == weight) break;
            } catch (const std::exception&) {
                // not settled yet
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    }
    waitVoid(reader.close());
}

void BM_GenericReaderStableWeight(benchmark::State& state) {
    app();
    FakeScaleDevice scale(FakeScaleProtocol::generic);
    scale_sdk::ScaleReaderCoreConfig config;
    config.listing = only({scale.deviceName()});
    scale_sdk::ScaleReader reader(config);
    readSettledWeights(state, scale, reader);
}
BENCHMARK(BM_GenericReaderStableWeight)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_VendorReaderStableWeight(benchmark::State& state) {
    app();
    FakeScaleDevice scale(state.range(0) == 0 ? FakeScaleProtocol::pos2m : FakeScaleProtocol::casM);
    scale_sdk::MertechScaleReaderOptions options;
    options.listing = only({scale.deviceName()});
    scale_sdk::MertechScaleReader reader(std::make_shared<scale_sdk::MertechPluginWorkerClientFactory>([](QString) {}), options);
    readSettledWeights(state, scale, reader);
}
BENCHMARK(BM_VendorReaderStableWeight)->Arg(0)->Arg(1)->ArgName("casM")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AutoDetectionOverThreeSilentPorts(benchmark::State& state) {
    app();
    std::vector<std::unique_ptr<FakeScaleDevice>> silent;
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<FakeScaleDevice>(FakeScaleProtocol::generic));
        silent.back()->setBehaviour(fake_scale::FakeScaleBehaviour::silent);
        names << silent.back()->deviceName();
    }
    for (auto _ : state) {
        scale_sdk::ScaleReaderCoreConfig generic;
        generic.listing = only(names);
        scale_sdk::MertechScaleReaderOptions mertech;
        mertech.listing = only(names);
        auto factory = std::make_shared<scale_sdk::MertechPluginWorkerClientFactory>([](QString) {});
        scales::AutoDetectScaleWeightRepository repository(
            {std::make_shared<scales::MertechScaleDriver>(std::make_shared<scale_sdk::MertechScaleReader>(factory, mertech)),
             std::make_shared<scales::WeightSdkScaleDriver>(std::make_shared<scale_sdk::ScaleReader>(generic))},
            [](const QString&, const QString&) {}, [](const QString&, const QString&) {});
        const auto started = Clock::now();
        benchmark::DoNotOptimize(wait(repository.detect()));
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        state.SetIterationTime(seconds);
        state.counters["seconds"] = seconds;
        waitVoid(repository.close());
    }
}
BENCHMARK(BM_AutoDetectionOverThreeSilentPorts)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
