#pragma once

// Renders the receipt of a paid sale for the receipt printer's paper width, for the dialog that
// asks whether to print it. The dialog gives the render function; retry calls load() again.

#include "core/bloc/controller.h"

#include <QByteArray>
#include <QCoroTask>

#include <functional>
#include <optional>

namespace tovix::sale {

struct SaleReceiptPreviewState {
    std::optional<QByteArray> pdf;
    bool isLoading = true;
    bool failed = false;
    bool operator==(const SaleReceiptPreviewState&) const = default;
};

class SaleReceiptPreviewCubit : public bloc::Cubit<SaleReceiptPreviewState> {
public:
    using Render = std::function<QCoro::Task<std::optional<QByteArray>>(int paperWidthMm)>;
    using PaperWidth = std::function<QCoro::Task<int>()>;  // the stored receipt paper width, 80 without one

    SaleReceiptPreviewCubit(Render render, PaperWidth paperWidth, QObject* parent = nullptr);

    // Never fails towards the caller: a failure ends in the failed state.
    QCoro::Task<void> load();

private:
    Render render_;
    PaperWidth paperWidth_;
};

}  // namespace tovix::sale
