#include "xvfb_server.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tovix::test {

namespace {

[[noreturn]] void giveUp(const char* why) {
    std::fprintf(stderr, "TOVIX_TEST_XVFB: %s (Xvfb comes with tools/setup_deps.sh)\n", why);
    std::fflush(stderr);
    std::_Exit(2);
}

}  // namespace

std::unique_ptr<XvfbServer> XvfbServer::startIfAsked() {
    const QByteArray asked = qgetenv("TOVIX_TEST_XVFB");
    if (asked.isEmpty()) return nullptr;
    const auto match = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(QString::fromLatin1(asked));
    if (!match.hasMatch()) giveUp("the screen size must read like 1366x768");
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());

    int pipeFds[2];
    if (pipe(pipeFds) != 0) giveUp("no pipe for the display number");
    const QByteArray fd = QByteArray::number(pipeFds[1]);
    const QByteArray screen = asked + "x24";
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) giveUp("fork failed");
    if (pid == 0) {
        close(pipeFds[0]);
        // A test that crashes never runs the destructor: the server goes with it, and it holds no
        // copy of the test's output, which ctest reads until every writer has closed it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(0);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            if (devNull > STDERR_FILENO) close(devNull);
        }
        // The server writes the display it chose to the pipe once it accepts clients: no race
        // with other runs for a display number.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen.constData(), "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    QByteArray answer;
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 20000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[32];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, n);
        if (answer.contains('\n')) break;
    }
    close(pipeFds[0]);
    bool ok = false;
    const int display = answer.trimmed().toInt(&ok);
    if (!ok) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        giveUp("Xvfb did not start");
    }
    qputenv("DISPLAY", ":" + QByteArray::number(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    return std::unique_ptr<XvfbServer>(new XvfbServer(pid, display, size));
}

XvfbServer::~XvfbServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace tovix::test
