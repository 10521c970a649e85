#pragma once

// The unknown-barcode dialog's controller: looks the barcode up in the product classifier and,
// when the classifier knows it, builds the draft that prefills the create sheet.

#include "core/bloc/controller.h"
#include "features/create_product/domain/repositories/product_repository.h"

#include <memory>

namespace tovix::create_product {

struct UnknownBarcodeState {
    bool loading = true;
    std::optional<ProductDraftEntity> draft;
    bool operator==(const UnknownBarcodeState&) const = default;
};
TOVIX_VALUE(UnknownBarcodeState, loading, draft)

struct UnknownBarcodeLookupRequested {
    QString barcode;
    bool operator==(const UnknownBarcodeLookupRequested&) const = default;
};
TOVIX_VALUE(UnknownBarcodeLookupRequested, barcode)
inline QString unknownBarcodeLookupText(const UnknownBarcodeLookupRequested& e) {
    return QStringLiteral("UnknownBarcodeEvent.lookupRequested(barcode: ") + e.barcode + QLatin1Char(')');
}
TOVIX_TEXT_FORM(UnknownBarcodeLookupRequested, unknownBarcodeLookupText)

class UnknownBarcodeBloc : public bloc::Bloc<UnknownBarcodeState> {
public:
    explicit UnknownBarcodeBloc(std::shared_ptr<ProductRepository> repository, QObject* parent = nullptr);
    ~UnknownBarcodeBloc() override;

private:
    QCoro::Task<void> onLookup(UnknownBarcodeLookupRequested event, Emitter emit);
    std::shared_ptr<ProductRepository> repository_;
};

}  // namespace tovix::create_product
