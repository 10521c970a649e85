#pragma once

#include "core/config/desktop_distribution.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QKeyEvent;

namespace tovix {
namespace desktop_update {
class DesktopUpdateCubit;
}
class SessionScopeController;
class ScalingBox;
}

namespace tovix::app {

class AppRouter;

struct TovixAppOptions {
    DesktopDistribution distribution = desktop_distribution::current;
    // Every key event of the application, with the window it went to (the debug menu's shortcut
    // handler; it comes with the diagnostics).
    std::function<void(QWidget* window, QKeyEvent* event)> keyHandler;
    // The older version check, sent only in the legacy distribution (it comes with the updater's
    // version check controller).
    std::function<void()> legacyVersionCheck;
    // The desktop updater's controller while it runs: its forced start-up update blocks every
    // page with the force-update dialog.
    QPointer<desktop_update::DesktopUpdateCubit> desktopUpdater;
};

// The root view: creates the router, applies the theme and wraps every page in the global key
// listener of the debug menu and the layout scaler.
class TovixApp : public QWidget {
    Q_OBJECT
public:
    using Options = TovixAppOptions;

    explicit TovixApp(std::shared_ptr<SessionScopeController> session, Options options = {}, QWidget* parent = nullptr);
    ~TovixApp() override;

    AppRouter& router() const { return *router_; }
    ScalingBox& scalingBox() const { return *scalingBox_; }

private:
    void applyTheme();

    Options options_;
    AppRouter* router_;
    ScalingBox* scalingBox_;
    QObject* keyListener_;
};

}  // namespace tovix::app
