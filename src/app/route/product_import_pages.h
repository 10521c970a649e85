#pragma once

#include "features/product_import/domain/entities/product_import_entities.h"

#include <functional>

namespace tovix::app {

// Opens a document from the list: the document and what to run when its page closes (true
// after an acceptance). The route takes the bare document as well.
struct ProductImportDraftArgument {
    product_import::ProductImportEntity document;
    std::function<void(bool accepted)> onClosed;
};

// The goods-receipt list on "/productImport" and a document on "/productImportDraft", for users
// holding "catalog-operations".
void installProductImportPages();

}  // namespace tovix::app
