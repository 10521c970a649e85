#pragma once

// One queued operation in full: state, error, dependencies, identity, timeline and context, the
// error data as indented JSON, and "copy all" with the plain-text form. Read-only; built from
// the item the row held when it was opened. Keys: Ctrl+Shift+C copies all, Escape or Enter
// closes.

#include "core/debugging/presentation/debug_dialog_frame.h"
#include "features/sync_engine/presentation/outbound_sync_bloc.h"

#include <QCoroTask>

class QToolButton;

namespace tovix {

class OutboundOperationDetailsDialog : public DebugDialogFrame {
    Q_OBJECT
public:
    explicit OutboundOperationDetailsDialog(OutboundQueueItem item, QWidget* parent = nullptr);

    // The shown rows as "label: value", in order (labels translated).
    QStringList rows() const;
    QToolButton* copyAllButton() const { return copyAll_; }
    void copyAll();

private:
    OutboundQueueItem item_;
    QToolButton* copyAll_ = nullptr;
    QWidget* content_ = nullptr;
};

QCoro::Task<void> showOutboundOperationDetailsDialog(QWidget* context, OutboundQueueItem item);

}  // namespace tovix
