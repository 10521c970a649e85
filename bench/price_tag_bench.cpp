// Price tags: a job of 1 000 labels (EAN-13, a QR code, a picture, three texts) to PDF beside a
// bare QPdfWriter loop drawing the same boxes (the aim: within twice the bare loop), the first
// preview page of a job (aim: under 100 ms), and the canvas redrawn for a new product (aim:
// one frame, 16 ms).

#include "features/price_tags/data/price_tag_layout.h"
#include "features/price_tags/data/price_tag_mapper.h"
#include "features/price_tags/presentation/price_tag_canvas.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>

namespace {

QApplication& priceTagApp() {
    static int argc = 1;
    static char name[] = "price_tag_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication instance(argc, argv);
    return instance;
}

class BenchPictures final : public tovix::price_tags::PriceTagImageSource {
public:
    QCoro::Task<QImage> load(QString) override {
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        co_return image;
    }
};

tovix::price_tags::PriceTagTemplateEntity benchTemplate() {
    using tovix::price_tags::PriceTagPropertyEntity;
    using tovix::price_tags::PriceTagPropertyType;
    tovix::price_tags::PriceTagTemplateEntity t;
    t.id = QStringLiteral("bench");
    t.name = QStringLiteral("Bench");
    t.widthMm = 58;
    t.heightMm = 40;
    t.barcodeType = tovix::price_tags::PriceTagBarcodeType::ean13;
    auto add = [&t](const char* key, PriceTagPropertyType type, double x, double y, double w, double h) -> PriceTagPropertyEntity& {
        PriceTagPropertyEntity p;
        p.key = QString::fromLatin1(key);
        p.type = type;
        p.xMm = x;
        p.yMm = y;
        p.widthMm = w;
        p.heightMm = h;
        t.properties.push_back(p);
        return t.properties.last();
    };
    add("product_name", PriceTagPropertyType::text, 2, 2, 40, 8);
    add("retail_price", PriceTagPropertyType::text, 2, 11, 40, 8).fontSizePx = 20;
    add("product_sku", PriceTagPropertyType::text, 2, 20, 40, 5);
    add("barcode", PriceTagPropertyType::barcode, 2, 26, 40, 13);
    add("barcode", PriceTagPropertyType::customField, 44, 26, 13, 13).isQrCode = true;
    add("", PriceTagPropertyType::image, 44, 2, 13, 13).imageUrl = QStringLiteral("https://bench/logo.png");
    return t;
}

QList<tovix::price_tags::PriceTagPrintItem> benchItems(int products, int copies) {
    QList<tovix::price_tags::PriceTagPrintItem> items;
    for (int i = 0; i < products; ++i) {
        tovix::catalog::PriceTagProductEntity p;
        p.id = QString::number(i);
        p.name = QStringLiteral("Product number %1 with a longer name").arg(i);
        p.sku = QStringLiteral("SKU-%1").arg(i);
        p.barcode = QStringLiteral("4006381333931");
        p.retailPrice = 15000 + i;
        items.push_back({p, copies});
    }
    return items;
}

template <class T>
T awaitTask(QCoro::Task<T> task) {
    priceTagApp();
    std::optional<T> out;
    auto run = [&]() -> QCoro::Task<void> { out = co_await std::move(task); };
    auto running = run();
    while (!out) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return std::move(*out);
}

void BM_PriceTagJobOf1000Labels(benchmark::State& state) {
    priceTagApp();
    auto pictures = std::make_shared<BenchPictures>();
    for (auto _ : state) {
        auto job = awaitTask(tovix::price_tags::PriceTagPdfBuilder::prepare(QStringLiteral("UZS"), benchItems(10, 100), QStringLiteral("s1"),
                                                                            benchTemplate(), pictures));
        benchmark::DoNotOptimize(job.render(job.pageFormat));
    }
}
BENCHMARK(BM_PriceTagJobOf1000Labels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BarePdfLoopOf1000Labels(benchmark::State& state) {
    priceTagApp();
    const auto ean = tovix::pdf::zintEan13WithText(QStringLiteral("400638133393"));
    const auto qr = tovix::pdf::zintQrCode(QStringLiteral("4006381333931"));
    QImage logo(120, 120, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    const double k = 72.0 / 25.4;
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(58, 40), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        QFont font(QStringLiteral("Roboto"));
        font.setPointSizeF(9);
        for (int page = 0; page < 1000; ++page) {
            if (page > 0) writer.newPage();
            p.setFont(font);
            p.drawText(QRectF(2 * k, 2 * k, 40 * k, 8 * k), Qt::TextWordWrap, QStringLiteral("Product number %1 with a longer name").arg(page / 100));
            p.drawText(QRectF(2 * k, 11 * k, 40 * k, 8 * k), 0, QStringLiteral("15 000 UZS"));
            p.drawText(QRectF(2 * k, 20 * k, 40 * k, 5 * k), 0, QStringLiteral("SKU-1"));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            const double sx = 40 * k / ean.size.width();
            for (const auto& bar : ean.bars) p.drawRect(QRectF(2 * k + bar.x() * sx, 26 * k, bar.width() * sx, 10 * k));
            const double u = 13 * k / qr.size.width();
            for (const auto& r : qr.bars) p.drawRect(QRectF(44 * k + r.x() * u, 26 * k + r.y() * u, r.width() * u, r.height() * u));
            p.drawImage(QRectF(44 * k, 2 * k, 13 * k, 13 * k), logo);
            p.setPen(Qt::black);
        }
        p.end();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_BarePdfLoopOf1000Labels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FirstPreviewPage(benchmark::State& state) {
    priceTagApp();
    auto pictures = std::make_shared<BenchPictures>();
    for (auto _ : state) {
        auto job = awaitTask(tovix::price_tags::PriceTagPdfBuilder::prepare(QStringLiteral("UZS"), benchItems(1, 1), QStringLiteral("s1"),
                                                                            benchTemplate(), pictures));
        QByteArray pdf = job.render(job.pageFormat);
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument doc;
        doc.load(&buffer);
        benchmark::DoNotOptimize(doc.render(0, QSize(440, 300)));
    }
}
BENCHMARK(BM_FirstPreviewPage)->Unit(benchmark::kMillisecond);

void BM_CanvasRedrawForANewProduct(benchmark::State& state) {
    priceTagApp();
    tovix::price_tags::PriceTagCanvas canvas(std::make_shared<BenchPictures>());
    canvas.resize(440, 254);
    const auto tag = benchTemplate();
    const auto items = benchItems(2, 1);
    QImage target(440, 254, QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    for (auto _ : state) {
        canvas.setContent(tag, items[n++ % 2].product, QStringLiteral("s1"), QStringLiteral("UZS"));
        canvas.render(&target);
    }
}
BENCHMARK(BM_CanvasRedrawForANewProduct)->Unit(benchmark::kMillisecond);

}  // namespace
