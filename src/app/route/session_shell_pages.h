#pragma once

namespace tovix::app {

// Gives the router the real pages of the session shell (sign-in for now), built over the
// dependency container. Until the container holds what a page needs, the route keeps its
// stand-in page.
void installSessionShellPages();

}  // namespace tovix::app
