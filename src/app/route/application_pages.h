#pragma once

namespace tovix::app {

// The applications catalogue on "/applications" and an application's page on
// "/applicationDetails".
void installApplicationPages();

}  // namespace tovix::app
