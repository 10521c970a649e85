// The label-scale upload of 5 000 products to the fake label scale (on a thread of its own, on
// 127.0.0.1), beside bare UDP exchanges of the same datagrams. The aim: the upload within 1.5x
// of the bare exchanges plus the 10 ms pause the protocol asks after every command.

#include "fake_label_scale.h"
#include "core/local_source/secure_storage.h"
#include "features/scales/data/scales_local_source.h"
#include "features/scales/data/shtrih_scales_repository_impl.h"
#include "shtrih_api/src/protocol/shtrih_packet_builder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <chrono>

namespace {

using namespace tovix;
using Clock = std::chrono::steady_clock;

QCoreApplication& labelScaleApp() {
    static int argc = 1;
    static char name[] = "label_scale_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// The fake label scale answering on its own thread, so a blocking client can wait for it.
class ScaleOnThread {
public:
    ScaleOnThread() {
        scale_ = new test::FakeLabelScale;
        scale_->moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            scale_, [this] { scale_->start(); }, Qt::BlockingQueuedConnection);
    }
    ~ScaleOnThread() {
        QMetaObject::invokeMethod(
            scale_, [this] { delete scale_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    quint16 port() const { return scale_->port(); }
    qsizetype rows() {
        qsizetype n = 0;
        QMetaObject::invokeMethod(
            scale_, [this, &n] { n = scale_->rows.size(); }, Qt::BlockingQueuedConnection);
        return n;
    }

private:
    QThread thread_;
    test::FakeLabelScale* scale_ = nullptr;
};

QList<shtrih::ShtrihProduct> benchRows(int n) {
    QList<shtrih::ShtrihProduct> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({i, 10000 + i, QStringLiteral("Весовой товар %1").arg(i), 1000 + i});
    return rows;
}

// The same datagrams, each on a socket of its own, waiting for the reply; no pauses.
void BM_BareUdpExchanges(benchmark::State& state) {
    labelScaleApp();
    ScaleOnThread scale;
    const shtrih::ShtrihPacketBuilder builder;
    QList<QByteArray> packets{builder.clearDatabase(QStringLiteral("5918"))};
    for (const auto& row : benchRows(int(state.range(0)))) packets.push_back(builder.writePlu(QStringLiteral("5918"), row));
    for (auto _ : state) {
        for (const QByteArray& packet : packets) {
            QUdpSocket socket;
            socket.bind(QHostAddress::AnyIPv4, 0);
            socket.writeDatagram(packet, QHostAddress::LocalHost, scale.port());
            if (!socket.waitForReadyRead(1000)) state.SkipWithError("no reply");
            benchmark::DoNotOptimize(socket.receiveDatagram().data());
        }
    }
    state.counters["exchanges"] = double(packets.size());
    state.counters["aim_ms"] = benchmark::Counter(double(packets.size()) * 10.0);  // plus 1.5x the measured time
}
BENCHMARK(BM_BareUdpExchanges)->Arg(5000)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole upload through the repository: clear, chunks of 50, the real 10 ms pauses.
void BM_Upload(benchmark::State& state) {
    labelScaleApp();
    ScaleOnThread scale;
    auto repository = std::make_shared<scales::ShtrihScalesRepositoryImpl>(
        std::make_shared<scales::ScalesLocalSource>(std::make_shared<MemorySecureStorage>()));
    const auto rows = benchRows(int(state.range(0)));
    for (auto _ : state) {
        QEventLoop loop;
        bool failed = false;
        auto subscription = repository->uploadProducts(QStringLiteral("127.0.0.1"), QString::number(scale.port()), rows)
                                .listen([](const scales::ShtrihScalesUploadProgress&) {},
                                        [&](std::exception_ptr) {
                                            failed = true;
                                            loop.quit();
                                        },
                                        [&] { loop.quit(); });
        loop.exec();
        if (failed) state.SkipWithError("the upload failed");
    }
    if (scale.rows() != rows.size()) state.SkipWithError("rows missing on the scale");
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_Upload)->Arg(5000)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
