/*
 * Pairs a comparable state value with the cubit that replaces it as a whole on every change, so a
 * listener receives one complete picture each time.
 */
#pragma once

// The controller of the classifier debug dialog: the service's last status and the three
// actions, each guarded only against itself.

#include "core/bloc/controller.h"
#include "features/gs1_snapshot/domain/gs1_snapshot_contracts.h"

#include <optional>

namespace tovix::gs1 {

// A translation key, not text for the user: the dialog passes it through tr() before showing it.
inline constexpr const char* kGs1SnapshotActionFailed = "GS1_SNAPSHOT_ACTION_FAILED";

struct Gs1SnapshotDebugState {
    // Empty until the first status arrives; the dialog hides its sections for that time.
    std::optional<Gs1SnapshotStatusEntity> status;
    bool isChecking = false;
    bool isShifting = false;
    bool isDeleting = false;
    // Filled only in the first of the two emissions of emitFailure(), otherwise empty.
    QString failureKey;
    bool operator==(const Gs1SnapshotDebugState&) const = default;
};
TOVIX_VALUE(Gs1SnapshotDebugState, status, isChecking, isShifting, isDeleting, failureKey)

class Gs1SnapshotDebugCubit : public bloc::Cubit<Gs1SnapshotDebugState> {
    Q_OBJECT
public:
    explicit Gs1SnapshotDebugCubit(std::shared_ptr<Gs1SnapshotRepository> repository, QObject* parent = nullptr);

    void watch();
    QCoro::Task<void> checkNow();
    QCoro::Task<void> shiftLastCheckBack();
    QCoro::Task<void> deleteLocalBase();

protected:
    void onClosing() override;

private:
    enum class Action { check,
                        shift,
                        remove };
    QCoro::Task<void> runAction(Action action);
    // The reference points into `s`, so it must not outlive the state passed in.
    static bool& flagOf(Gs1SnapshotDebugState& s, Action action);
    void emitFailure();

    std::shared_ptr<Gs1SnapshotRepository> repository_;
    // Set by watch() and emptied by onClosing(); its presence also tells watch() that it has
    // already subscribed.
    std::optional<Subscription> subscription_;
};

}  // namespace tovix::gs1
