#pragma once

// The updater's screens outside the main page: the force-update dialog that blocks the program
// while a forced start-up update is at hand, the recovery panel of the start-up error page and
// the release-track switch of the developer menu. Each is rebuilt from the controller's state.

#include "core/async/subscription.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/desktop_update/presentation/desktop_update_cubit.h"

#include <QFrame>
#include <QPointer>

class QCheckBox;
class QLabel;
class QProgressBar;

namespace tovix {
class CustomButton;
}

namespace tovix::desktop_update {

// checking, downloading and applying.
bool isBusyPhase(DesktopUpdatePhase phase);

class DesktopForceUpdateDialog : public QFrame {
    Q_OBJECT
public:
    explicit DesktopForceUpdateDialog(QPointer<DesktopUpdateCubit> cubit, QWidget* parent = nullptr);

    CustomButton* button() const { return button_; }
    QLabel* errorLine() const { return error_; }
    QLabel* versionLine() const { return version_; }
    QProgressBar* progressBar() const { return progress_; }

private:
    void render(const DesktopUpdateState& state);

    QPointer<DesktopUpdateCubit> cubit_;
    Subscription subscription_;
    QLabel* error_ = nullptr;
    QLabel* version_ = nullptr;
    QProgressBar* progress_ = nullptr;
    CustomButton* button_ = nullptr;
};

// Keeps the force-update dialog open over `window` while the controller reports a forced start-up
// update with an update at hand; checked at the end of the event loop's turn after each change,
// so several changes open one dialog at most.
class DesktopForceUpdateListener : public QObject {
    Q_OBJECT
public:
    DesktopForceUpdateListener(QPointer<DesktopUpdateCubit> cubit, QWidget* window);
    ~DesktopForceUpdateListener() override;

    ModalRoute* route() const { return route_; }

private:
    void scheduleSync();
    void sync();

    QPointer<DesktopUpdateCubit> cubit_;
    QPointer<QWidget> window_;
    QPointer<ModalRoute> route_;
    Subscription subscription_;
    bool syncPending_ = false;
};

class DesktopUpdateRecoveryPanel : public QWidget {
    Q_OBJECT
public:
    explicit DesktopUpdateRecoveryPanel(QPointer<DesktopUpdateCubit> cubit, QWidget* parent = nullptr);

    CustomButton* button() const { return button_; }
    QLabel* errorLine() const { return error_; }
    QLabel* versionLine() const { return version_; }
    QWidget* spinner() const { return spinner_; }

private:
    void render(const DesktopUpdateState& state);

    QPointer<DesktopUpdateCubit> cubit_;
    Subscription subscription_;
    QLabel* version_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* error_ = nullptr;
    CustomButton* button_ = nullptr;
};

// Nothing (no size) without a controller.
class DesktopUpdateTrackSwitch : public QWidget {
    Q_OBJECT
public:
    explicit DesktopUpdateTrackSwitch(QPointer<DesktopUpdateCubit> cubit, QWidget* parent = nullptr);

    QCheckBox* toggle() const { return toggle_; }
    QLabel* subtitle() const { return subtitle_; }

private:
    void render(const DesktopUpdateState& state);
    QCoro::Task<void> flip(bool value);

    QPointer<DesktopUpdateCubit> cubit_;
    Subscription subscription_;
    QCheckBox* toggle_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

}  // namespace tovix::desktop_update
