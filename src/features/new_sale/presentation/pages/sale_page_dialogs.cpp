/*
 * Connects the dialog widgets to the hooks that the sale page and its panels call. The coroutines
 * in the unnamed namespace open a dialog, wait for its answer and turn it into the type the hook
 * returns; the remaining hooks are lambdas that hand back what the dialog gives. A hook that is
 * already set is left alone, so a caller with its own dialog has to set it before this runs.
 */
#include "features/new_sale/presentation/pages/sale_page_dialogs.h"

#include "features/new_sale/presentation/widgets/marking_code_dialogs.h"
#include "features/new_sale/presentation/widgets/parking_sheet.h"
#include "features/new_sale/presentation/widgets/product_search_field.h"
#include "features/new_sale/presentation/widgets/receipt_preview_dialog.h"
#include "features/new_sale/presentation/widgets/seller_dialogs.h"
#include "features/shared/gcc_workarounds.h"

namespace tovix::new_sale {

namespace {

// The chips are reduced to their sellers, in chip order, because the dialog works with plain
// users. A dialog left without an answer gives nullopt, so no choice is distinct from any seller.
QCoro::Task<std::optional<SellerChoice>> selectSeller(QWidget* parent, QList<UserEntity> users, QList<sale::SellerChip> chips) {
    QPointer<QWidget> guard(parent);
    QList<UserEntity> sellers;
    for (const auto& chip : chips) sellers.append(chip.seller);
    auto opening = SelectSellerDialog::open(parent, users, sellers);
    const auto picked = co_await std::move(opening);
    if (!picked) co_return std::nullopt;
    co_return SellerChoice{picked->seller, picked->colorIndex};
}

// The hook passes the note before the print default, while the sheet takes them the other way
// round.
QCoro::Task<std::optional<NewSalePageServices::Postpone>> openPostpone(QWidget* parent, QString note, std::function<QCoro::Task<bool>()> printDefault) {
    auto opening = CreatePostponeSheet::open(parent, printDefault, note);
    const auto answer = co_await std::move(opening);
    if (!answer) co_return std::nullopt;
    co_return NewSalePageServices::Postpone{answer->comment, answer->time, answer->print};
}

// Closing the preview without an answer counts as false.
QCoro::Task<bool> preview(QWidget* parent, std::function<QCoro::Task<std::optional<QByteArray>>(int)> render) {
    auto opening = SaleReceiptPreviewDialog::open(parent, render);
    const auto answer = co_await std::move(opening);
    co_return answer.value_or(false);
}

}  // namespace

void fillSaleScreenDialogs(NewSalePageServices& services) {
    auto& p = services.panels;
    if (!p.showEditDisabledPostpone) p.showEditDisabledPostpone = [](QWidget* parent) { return EditDisabledPostponeDialog::open(parent); };
    if (!p.scanMarkingCodes) {
        // The check is copied when the hook is installed, so isProductBarcode must be set before
        // that; setting it later does not reach this lambda.
        p.scanMarkingCodes = [check = p.isProductBarcode](QWidget* parent, QStringList codes, sale::SaleProductEntity product, bool editMode,
                                                          QStringList taken) {
            return ScanMarkedProductDialog::open(parent, editMode, std::move(codes), std::move(product), std::move(taken), check);
        };
    }
    if (!p.collectReturnMarkingCodes) {
        p.collectReturnMarkingCodes = [](QWidget* parent, QList<OrderItemEntity> items, bool eposEnabled) {
            return collectReturnMarkingCodes(QPointer<QWidget>(parent), eposEnabled, std::move(items));
        };
    }
    if (!p.selectSeller) p.selectSeller = &selectSeller;
    if (!p.changeSeller) {
        p.changeSeller = [](QWidget* parent, QList<UserEntity> others) { return ChangeSellerDialog::open(parent, std::move(others)); };
    }
    if (!services.openPostponeSheet) services.openPostponeSheet = &openPostpone;
    if (!services.previewReceipt) services.previewReceipt = &preview;
    if (!services.selectProduct) {
        // The currency is likewise fixed at installation.
        services.selectProduct = [currency = p.currency](QWidget* parent, QList<sale::SaleProductEntity> products, bool wholesale) {
            return SelectProductDialog::open(parent, std::move(products), wholesale, currency);
        };
    }
}

}  // namespace tovix::new_sale
