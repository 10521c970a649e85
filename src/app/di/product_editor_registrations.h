#pragma once

// Session-scope registrations of the product card editor, and the flows the sale screen and the
// catalogue open.

#include "features/new_sale/presentation/pages/sale_page.h"

#include <QCoroTask>

#include <functional>

namespace tovix::di {
class Container;
}

namespace tovix::app {

// The editor's repository over the products and files API clients, the database, the outbound
// intents, the settings and the connectivity service.
void registerProductEditor(di::Container& c);

// The sale screen's flow for a code no product carries; empty when the session lacks the editor.
std::function<void(QWidget* context, new_sale::UnknownBarcodeRequest)> unknownBarcodeFlowOf(
    di::Container& c, std::function<QCoro::Task<std::optional<QStringList>>(QWidget*, sale::SaleProductEntity)> scanMarkingCodes);

// The catalogue's edit page of a parked offline product: its outcome ("saved", "deleted") or none.
std::function<QCoro::Task<std::optional<QString>>(QString productId)> editProductFlowOf(di::Container& c);

}  // namespace tovix::app
