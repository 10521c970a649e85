#pragma once

// The hidden developer menu (Control or Meta, Shift and D): the application log viewer, the
// traffic page, the proxy settings, while a session is active the outbound queue, and under the
// title the release-track switch while the desktop updater runs. The
// traffic page, the proxy settings and the queue's changing actions need the administrator
// right (or a developer build); the log viewer is open to all. Every entry closes the menu
// before its target opens on the same window. Fixed English texts. Keys: Tab or the arrows
// between the entries, Space or Enter to open one, 1..6 to open the entry of that number,
// Escape to close.

#include "core/debugging/presentation/debug_dialog_frame.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;

namespace tovix {
class OutboundSyncBloc;
namespace gs1 {
class Gs1SnapshotRepository;
}
namespace network_debugger {
class NetworkLogService;
}
namespace desktop_update {
class DesktopUpdateCubit;
class DesktopUpdateTrackSwitch;
}
}  // namespace tovix

namespace tovix::app {

struct DebugMenuServices {
    // Read once, when the menu is built.
    bool sessionActive = false;
    // The administrator right of the signed-in user, or a developer build.
    bool mayInspect = false;
    std::function<network_debugger::NetworkLogService*()> network;
    // A new queue controller of the session; only called while a session is active.
    std::function<OutboundSyncBloc*()> queueBloc;
    // The running desktop updater's controller; none when the updater does not run.
    QPointer<desktop_update::DesktopUpdateCubit> updater;
    // The session's classifier snapshot; none without a session.
    std::shared_ptr<gs1::Gs1SnapshotRepository> classifier;

    // From the application's containers.
    static DebugMenuServices current();
};

class DebugMenuDialog : public DebugDialogFrame {
    Q_OBJECT
public:
    enum class Entry { releaseTrack,
                       logs,
                       network,
                       proxy,
                       queue,
                       classifier };

    explicit DebugMenuDialog(const DebugMenuServices& services, QWidget* parent = nullptr);

    // The entry's button, null when the menu does not list it (the release track is a switch).
    QAbstractButton* entry(Entry entry) const;
    // The release-track switch under the title; null without a running updater.
    desktop_update::DesktopUpdateTrackSwitch* trackSwitch() const { return trackSwitch_; }
    std::optional<Entry> chosen() const { return chosen_; }
    void choose(Entry entry);

private:
    QList<std::pair<Entry, QAbstractButton*>> entries_;
    std::optional<Entry> chosen_;
    desktop_update::DesktopUpdateTrackSwitch* trackSwitch_ = nullptr;
};

// Shows the menu over `context` and whatever is open over it; completes when the menu has closed (its target, if one was
// chosen, is open by then and goes on by itself).
QCoro::Task<void> showDebugMenu(QWidget* context, DebugMenuServices services);

}  // namespace tovix::app
