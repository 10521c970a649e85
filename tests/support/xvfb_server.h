#pragma once

// A private X server (Xvfb) for one test run, so that the widgets draw through a real X server
// without a compositor, as on many tills and remote sessions. Asked for by TOVIX_TEST_XVFB naming
// the screen size ("1366x768"); the run then uses the xcb platform on that server's display.

#include <QSize>

#include <memory>
#include <sys/types.h>

namespace tovix::test {

class XvfbServer {
public:
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Null when TOVIX_TEST_XVFB is not set. Exits the process with a message when the server
    // does not start: a run that asked for X must not quietly fall back to offscreen.
    static std::unique_ptr<XvfbServer> startIfAsked();

    int display() const { return display_; }
    QSize screenSize() const { return size_; }

private:
    XvfbServer(pid_t pid, int display, QSize size) : pid_(pid), display_(display), size_(size) {}

    pid_t pid_;
    int display_;
    QSize size_;
};

}  // namespace tovix::test
