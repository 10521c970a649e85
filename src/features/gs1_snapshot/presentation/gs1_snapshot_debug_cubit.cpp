/*
 * Turns the repository's status feed and three user actions into one state value that a view can
 * render. watch() copies each incoming status into the state, while the three public actions share
 * runAction(), which raises a flag, awaits the repository and lowers the flag again. Code that
 * runs after a wait or inside the status callback reaches the cubit through a QPointer, because
 * the cubit may have been destroyed by then.
 */
#include "features/gs1_snapshot/presentation/gs1_snapshot_debug_cubit.h"

#include <QPointer>

namespace tovix::gs1 {

Gs1SnapshotDebugCubit::Gs1SnapshotDebugCubit(std::shared_ptr<Gs1SnapshotRepository> repository, QObject* parent)
    : Cubit(QStringLiteral("Gs1SnapshotDebugCubit"), Gs1SnapshotDebugState{}, parent), repository_(std::move(repository)) {}

void Gs1SnapshotDebugCubit::watch() {
    // A repeated call keeps the existing subscription, so a status is not delivered twice.
    if (subscription_ || isClosed()) return;
    QPointer<Gs1SnapshotDebugCubit> self(this);
    subscription_ = repository_->watchStatus([self](const Gs1SnapshotStatusEntity& status) {
        if (!self || self->isClosed()) return;
        Gs1SnapshotDebugState next = self->state();
        next.status = status;
        self->emitState(std::move(next));
    });
}

void Gs1SnapshotDebugCubit::onClosing() {
    if (subscription_) subscription_->cancel();
    subscription_.reset();
}

bool& Gs1SnapshotDebugCubit::flagOf(Gs1SnapshotDebugState& s, Action action) {
    switch (action) {
    case Action::check: return s.isChecking;
    case Action::shift: return s.isShifting;
    case Action::remove: break;
    }
    // Action::remove leaves the switch to end here, which gives the function a reference to return
    // on every path.
    return s.isDeleting;
}

QCoro::Task<void> Gs1SnapshotDebugCubit::checkNow() { return runAction(Action::check); }
QCoro::Task<void> Gs1SnapshotDebugCubit::shiftLastCheckBack() { return runAction(Action::shift); }
QCoro::Task<void> Gs1SnapshotDebugCubit::deleteLocalBase() { return runAction(Action::remove); }

QCoro::Task<void> Gs1SnapshotDebugCubit::runAction(Action action) {
    if (isClosed()) co_return;
    {
        Gs1SnapshotDebugState s = state();
        // A second call of a running action ends here; the other two have their own flags and may
        // overlap with it.
        if (flagOf(s, action)) co_return;
        flagOf(s, action) = true;
        emitState(std::move(s));
    }
    QPointer<Gs1SnapshotDebugCubit> self(this);
    // This copy of the pointer keeps the repository alive through the wait even if the cubit is
    // deleted.
    auto repository = repository_;
    std::exception_ptr failure;
    try {
        auto running = action == Action::check   ? repository->checkNow()
                       : action == Action::shift ? repository->shiftLastCheckBack()
                                                 : repository->deleteLocalBase();
        co_await std::move(running);
    } catch (...) {
        // Kept for later, since reporting needs the cubit and its existence is checked only after
        // the try block.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        self->reportError(failure);
        self->emitFailure();
    }
    if (self->isClosed()) co_return;
    // Read afresh: statuses and other actions may have changed the state during the wait, and an
    // older copy would undo them.
    Gs1SnapshotDebugState s = self->state();
    flagOf(s, action) = false;
    self->emitState(std::move(s));
}

void Gs1SnapshotDebugCubit::emitFailure() {
    if (isClosed()) return;
    Gs1SnapshotDebugState s = state();
    s.failureKey = QString::fromLatin1(kGs1SnapshotActionFailed);
    emitState(s);
    // The key lives for one emission, so a later status change does not announce the same failure
    // again.
    s.failureKey.clear();
    emitState(s);
}

}  // namespace tovix::gs1
