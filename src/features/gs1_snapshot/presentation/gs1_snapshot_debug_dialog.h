#pragma once

// The debug dialog of the product classifier: the service's phase, the installed snapshot, the
// checks and the folder, with "Check now", "Shift the last check 4 days back" and "Delete the
// local base".

#include "features/gs1_snapshot/presentation/gs1_snapshot_debug_cubit.h"

#include <QCoroTask>
#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace tovix {
class CustomButton;
}

namespace tovix::gs1 {

class Gs1SnapshotDebugDialog : public QFrame {
    Q_OBJECT
public:
    explicit Gs1SnapshotDebugDialog(std::shared_ptr<Gs1SnapshotRepository> repository, QWidget* parent = nullptr);
    ~Gs1SnapshotDebugDialog() override;

    Gs1SnapshotDebugCubit& cubit() { return *cubit_; }

private:
    void render(const Gs1SnapshotDebugState& state);
    void openFolder();

    Gs1SnapshotDebugCubit* cubit_;
    Subscription stateSubscription_;
    QWidget* sections_ = nullptr;
    QLabel* now_ = nullptr;
    QLabel* installed_ = nullptr;
    QLabel* checks_ = nullptr;
    QLabel* folder_ = nullptr;
    CustomButton* check_ = nullptr;
    CustomButton* shift_ = nullptr;
    CustomButton* delete_ = nullptr;
    QString failureShown_;
};

// Opens the dialog over the window of `context`; completes when it is closed.
QCoro::Task<void> showGs1SnapshotDebugDialog(QWidget* context, std::shared_ptr<Gs1SnapshotRepository> repository);

}  // namespace tovix::gs1
