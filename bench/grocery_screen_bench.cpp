// The grocery screen's lists after one change: a cart of 200 lines and a grid of 100 product
// tiles updated through their models (only the changed row is touched) and drawn, beside
// building the same views afresh. The aim is one frame (16 ms) per state.

#include "features/grocery_sale/presentation/page/grocery_parts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QPixmap>

namespace {

using namespace tovix;
using namespace tovix::grocery;

// Times list views that are fed whole new row lists and painted into an off-screen pixmap. The row
// builders produce the same list each time except for one marked row, and a benchmark moves that
// mark by one per iteration. The incremental cases keep one model and view alive and draw once
// before timing; the fresh case creates and destroys both inside the timed loop. Building the row
// list is timed in each case.
constexpr int kLines = 200;
constexpr int kTiles = 100;

// QApplication keeps references to argc and argv for its whole life, so they are static like the
// instance itself. The offscreen platform lets the views paint without a display.
QApplication& app() {
    static int argc = 3;
    static char name[] = "grocery_screen_bench";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

// Row `changed` gets quantity 2 and the selection, the others quantity 1; -1 matches no index and
// gives the plain list.
QList<CartRow> cartRows(int changed) {
    QList<CartRow> rows;
    for (int i = 0; i < kLines; ++i) {
        CartRow r;
        r.index = i;
        r.line.id = QStringLiteral("p%1").arg(i);
        r.line.price = 1000 + i;
        r.line.measurementValue = i == changed ? 2 : 1;
        sale::SaleProductEntity p;
        p.id = r.line.id;
        p.name = QStringLiteral("Product %1").arg(i);
        // Padded to six digits: row 7 gets "46000007".
        p.barcode = QStringLiteral("46%1").arg(i, 6, 10, QLatin1Char('0'));
        r.line.product = p;
        r.selected = i == changed;
        rows << r;
    }
    return rows;
}

QList<ProductTile> tiles(int changed) {
    QList<ProductTile> out;
    for (int i = 0; i < kTiles; ++i) {
        ProductTile t;
        t.item.id = QStringLiteral("p%1").arg(i);
        t.item.name = QStringLiteral("Product %1").arg(i);
        t.item.retailPrice = 1000 + i;
        t.available = i == changed ? 4 : 5;
        out << t;
    }
    return out;
}

// Paints the whole visible viewport, not just the changed row; rows scrolled out of the 700 by 800
// view are not painted.
void draw(QListView& view) {
    QPixmap frame(view.viewport()->size());
    view.viewport()->render(&frame);
}

void BM_CartOneChange(benchmark::State& state) {
    app();
    CartLinesModel model;
    QListView view;
    view.setModel(&model);
    // The view does not own its delegate; passing the view as parent is what gets it deleted.
    view.setItemDelegate(new CartLineDelegate(QStringLiteral("UZS"), {}, &view));
    view.setUniformItemSizes(true);
    view.resize(700, 800);
    model.setRows(cartRows(-1));
    draw(view);
    int i = 0;
    for (auto _ : state) {
        // Two neighbouring lists differ in two rows: going from mark 3 to mark 4, row 3 returns to
        // plain and row 4 changes. Only the first pass, coming from -1, differs in one.
        model.setRows(cartRows(i++ % kLines));
        draw(view);
    }
    state.counters["rows_touched"] = model.changedInLastUpdate();
}
BENCHMARK(BM_CartOneChange)->Unit(benchmark::kMillisecond);

void BM_CartBuiltAfresh(benchmark::State& state) {
    app();
    int i = 0;
    for (auto _ : state) {
        // The model is declared before the view, so the view is destroyed first and never outlives
        // its model.
        CartLinesModel model;
        QListView view;
        view.setModel(&model);
        view.setItemDelegate(new CartLineDelegate(QStringLiteral("UZS"), {}, &view));
        view.setUniformItemSizes(true);
        view.resize(700, 800);
        model.setRows(cartRows(i++ % kLines));
        draw(view);
    }
}
BENCHMARK(BM_CartBuiltAfresh)->Unit(benchmark::kMillisecond);

void BM_GridOneChange(benchmark::State& state) {
    app();
    ProductTilesModel model;
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setUniformItemSizes(true);
    view.setGridSize(ProductTileDelegate::kTile);
    view.setModel(&model);
    view.setItemDelegate(new ProductTileDelegate(QStringLiteral("UZS"), {}, {}, &view));
    view.resize(700, 800);
    model.setTiles(tiles(-1));
    draw(view);
    int i = 0;
    for (auto _ : state) {
        model.setTiles(tiles(i++ % kTiles));
        draw(view);
    }
}
BENCHMARK(BM_GridOneChange)->Unit(benchmark::kMillisecond);

}  // namespace
