#pragma once

#include "features/product_import/domain/entities/product_import_entities.h"

#include <functional>
#include <memory>

namespace tovix::di {
class Container;
}
namespace tovix::product_import {
class ProductImportRepository;
}

namespace tovix::app {

// The goods receipts' repository over the session's stores, queueing each acceptance for the
// server in its own transaction; `mayOperate` is asked before every acceptance. Empty when the
// session lacks the stores.
std::shared_ptr<product_import::ProductImportRepository> productImportRepositoryOf(di::Container& c, std::function<bool()> mayOperate);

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
