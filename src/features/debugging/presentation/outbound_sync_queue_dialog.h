#pragma once

// The diagnostics window onto the outbound queue: the company's queued operations with their
// status, what each waits for and its last error, the summary figures, the kind filter, the
// finished switch and the search (filtered in memory, typing never reloads), and per row the
// details, retry, cancel and product-conflict resolution. It renders its controller's state
// and sends it events; it touches no queue data itself.
//
// Keys: Ctrl+F search, F5 refresh, Up/Down rows, Enter details, Alt+R retry, Alt+C cancel,
// Alt+K resolve the conflict, Escape close.

#include "core/debugging/presentation/debug_dialog_frame.h"
#include "features/sync_engine/presentation/outbound_sync_bloc.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

namespace tovix {

// The visible items of the controller's state as rows.
class OutboundQueueModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(items_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    void setItems(QList<OutboundQueueItem> items);
    const OutboundQueueItem& item(int row) const { return items_.at(row); }

private:
    QList<OutboundQueueItem> items_;
};

// What a row offers; the changing actions only with the queue right.
struct OutboundRowActions {
    bool resolveConflict = false;
    bool retry = false;
    bool cancel = false;
    static OutboundRowActions of(const OutboundQueueItem& item, bool mayChangeQueue);
};

class OutboundSyncQueueDialog : public DebugDialogFrame {
    Q_OBJECT
public:
    enum class RowAction { details,
                           resolveConflict,
                           retry,
                           cancel };

    // Takes the controller (it closes with the dialog) and sends it the start at once.
    // `mayChangeQueue`: retry, cancel and conflict resolution are offered.
    OutboundSyncQueueDialog(OutboundSyncBloc* bloc, bool mayChangeQueue, QWidget* parent = nullptr);
    ~OutboundSyncQueueDialog() override;

    OutboundSyncBloc* bloc() const { return bloc_; }
    OutboundQueueModel* model() const { return model_; }
    QListView* list() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    QComboBox* kindChoice() const { return kinds_; }
    QCheckBox* showTerminalBox() const { return showTerminal_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* summaryLabel() const { return summary_; }
    QToolButton* refreshButton() const { return refresh_; }

    // Runs a row's action as its button or key would.
    void runRowAction(int row, RowAction action);

Q_SIGNALS:
    // A details or conflict dialog opened from a row has closed (tests wait on it).
    void rowDialogFinished();

private:
    void render(const OutboundSyncState& state);
    static QCoro::Task<void> openDetails(QPointer<OutboundSyncQueueDialog> self, OutboundQueueItem item);
    static QCoro::Task<void> openConflict(QPointer<OutboundSyncQueueDialog> self, OutboundQueueItem item);

    OutboundSyncBloc* bloc_;
    bool mayChangeQueue_;
    OutboundQueueModel* model_ = nullptr;
    QListView* list_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* kinds_ = nullptr;
    QCheckBox* showTerminal_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* summary_ = nullptr;
    QToolButton* refresh_ = nullptr;
    std::optional<Subscription> listening_;
    bool rendering_ = false;
};

// Shows the dialog over `context` with a controller from the session's services; completes
// when it closes.
QCoro::Task<void> showOutboundSyncQueueDialog(QWidget* context, OutboundSyncBloc* bloc, bool mayChangeQueue);

}  // namespace tovix
