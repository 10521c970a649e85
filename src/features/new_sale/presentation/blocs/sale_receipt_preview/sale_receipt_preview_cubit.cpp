/*
 * Each load() publishes a loading state, awaits the paper width and then the rendering, and ends
 * with either the PDF or the failed flag in the state. The constructor starts the first load
 * without waiting for it, so the cubit may be gone or closed when a wait ends; the code looks at
 * that before it touches the state again.
 */
#include "features/new_sale/presentation/blocs/sale_receipt_preview/sale_receipt_preview_cubit.h"

namespace tovix::sale {

SaleReceiptPreviewCubit::SaleReceiptPreviewCubit(Render render, PaperWidth paperWidth, QObject* parent)
    : Cubit(QStringLiteral("SaleReceiptPreviewCubit"), SaleReceiptPreviewState{}, parent),
      render_(std::move(render)),
      paperWidth_(std::move(paperWidth)) {
    load();  // runs on by itself
}

QCoro::Task<void> SaleReceiptPreviewCubit::load() {
    QPointer<SaleReceiptPreviewCubit> self(this);
    {
        auto s = state();
        s.isLoading = true;
        s.failed = false;
        emitState(std::move(s));
    }
    std::exception_ptr failure;
    try {
        int width = 80;
        if (paperWidth_) {
            auto reading = paperWidth_();
            width = co_await std::move(reading);
            if (!self) co_return;
        }
        auto rendering = render_(width);
        std::optional<QByteArray> pdf = co_await std::move(rendering);
        if (!self) co_return;
        // An empty answer takes the same way as a thrown error, so both are reported and end in
        // the failed state.
        if (!pdf) throw std::runtime_error("Could not render the sale receipt");
        if (isClosed()) co_return;
        auto s = state();
        s.pdf = std::move(pdf);
        s.isLoading = false;
        emitState(std::move(s));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    reportError(failure);
    if (isClosed()) co_return;
    auto s = state();
    s.isLoading = false;
    s.failed = true;
    emitState(std::move(s));
}

}  // namespace tovix::sale
