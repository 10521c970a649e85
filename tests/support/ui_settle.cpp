#include "ui_settle.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <unistd.h>

namespace tovix::test {

bool otherThreadsAtWork() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return false;
    const pid_t self = gettid();
    bool atWork = false;
    while (const dirent* entry = readdir(tasks)) {
        const pid_t tid = pid_t(std::atol(entry->d_name));
        if (tid <= 0 || tid == self) continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly)) continue;  // a thread that has just ended
        // "tid (name) S ...": the state follows the name, which may hold spaces and parentheses.
        const QByteArray line = stat.read(512);
        const qsizetype close = line.lastIndexOf(')');
        const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 'S';
        if (state == 'R' || state == 'D') {
            atWork = true;
            break;
        }
    }
    closedir(tasks);
    return atWork;
}

}  // namespace tovix::test
