#pragma once

#include "core/bloc/owned.h"

// The controllers that every page inside the main shell shares: the dashboard's figures and the
// app settings. Created on first use, closed when the session (and with it the main page) ends.

#include <QObject>
#include <QPointer>

#include <memory>

namespace tovix::di {
class Container;
}
namespace tovix::dashboard {
class DashboardBloc;
}
namespace tovix::app_settings {
class AppSettingsCubit;
}

namespace tovix::app {

class ShellControllers {
public:
    explicit ShellControllers(di::Container& container);
    ~ShellControllers();

    dashboard::DashboardBloc* dashboardBloc();
    app_settings::AppSettingsCubit* appSettingsCubit();
    void close();

private:
    di::Container& container_;
    bloc::Owned<dashboard::DashboardBloc> dashboard_;
    std::unique_ptr<app_settings::AppSettingsCubit> settings_;
};

// Session scope: the shared controllers.
void registerShellControllers(di::Container& c);
// Router: the dashboard and the profile settings pages.
void installShellContentPages();

}  // namespace tovix::app
