#pragma once

// The decision on a product the server refused as a duplicate: send it again unchanged, correct
// its name, SKU or barcode, take the server's product, or delete the local one (after saying how
// many queued operations that cancels and whether a sale is among them). Nothing reaches the
// controller before the last question is answered, at most one event per opening, and nothing
// at all when the row has gone meanwhile. Keys: Tab between the choices, Space or Enter to
// choose, Escape to close.

#include "core/debugging/presentation/debug_dialog_frame.h"
#include "features/sync_engine/presentation/outbound_sync_bloc.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class QLineEdit;

namespace tovix {

class CustomButton;

class ProductConflictChoiceDialog : public DebugDialogFrame {
    Q_OBJECT
public:
    ProductConflictChoiceDialog(const OutboundQueueItem& item, const std::optional<ProductConflictServerCard>& card, QWidget* parent = nullptr);
    std::optional<ProductConflictResolution> chosen() const { return chosen_; }
    // The button of a resolution, null when it is not offered.
    CustomButton* button(ProductConflictResolution resolution) const;
    void choose(ProductConflictResolution resolution);

private:
    std::optional<ProductConflictResolution> chosen_;
    QList<std::pair<ProductConflictResolution, CustomButton*>> buttons_;
};

class ProductConflictEditDialog : public DebugDialogFrame {
    Q_OBJECT
public:
    explicit ProductConflictEditDialog(const std::optional<ProductConflictServerCard>& card, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return name_; }
    QLineEdit* skuField() const { return sku_; }
    QLineEdit* barcodeField() const { return barcode_; }

private:
    QLineEdit* name_ = nullptr;
    QLineEdit* sku_ = nullptr;
    QLineEdit* barcode_ = nullptr;
};

class ProductConflictConfirmDialog : public DebugDialogFrame {
    Q_OBJECT
public:
    ProductConflictConfirmDialog(const QString& title, const QString& description, QWidget* parent = nullptr);
};

// The button key of a resolution.
QString productConflictLabel(ProductConflictResolution resolution);
// The text trimmed, none when nothing is left.
std::optional<QString> trimmedOrNull(const QString& text);
// What a confirmed deletion of the item's product cancels: the queued operations (among the
// controller's loaded items) that reference the product, as one translated sentence, with a
// warning line when a sale is among them; empty when none does.
QString productDeletionImpact(const QList<OutboundQueueItem>& items, const OutboundQueueItem& conflict);

QCoro::Task<void> showProductConflictDialog(QPointer<OutboundSyncBloc> bloc, QPointer<QWidget> context, OutboundQueueItem item);

}  // namespace tovix
