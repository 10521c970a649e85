#include "app/di/app_module.h"

#include "app/session/local_data_wiper.h"
#include "app/session/session_scope_controller_impl.h"

namespace tovix::app {

std::shared_ptr<SessionScopeController> AppModule::sessionScopeController(di::Container& container,
                                                                          std::shared_ptr<LocalDataWiper> wiper) const {
    return std::make_shared<SessionScopeControllerImpl>(container, std::move(wiper));
}

std::shared_ptr<LocalDataWiper> AppModule::localDataWiper() const {
    return std::make_shared<LocalDataWiper>(LocalDataWiper::Steps{});
}

}  // namespace tovix::app
