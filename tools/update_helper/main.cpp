// tovix_update_helper --pid N --package FILE --sha256 HEX --size BYTES --target PROGRAM
//                     [--record FILE] -- [arguments of the restarted program]
//
// Waits (at most 60 s) for process N to end, checks the package's size and SHA-256 once more,
// copies it beside the program, gives it the program's permissions, renames it over the program
// in one step and starts the program again. A failure leaves the installed program untouched and
// is written to "update_helper.log" beside the package.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <filesystem>
#include <system_error>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace {

QString helperLogPath;

// Appends one UTC-stamped line. If the log can't be opened the text is dropped, and the exit code
// alone tells the outcome.
void note(const QString& text) {
    QFile log(helperLogPath);
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        log.write((QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
    }
}

bool processAlive(qint64 pid) {
#if defined(Q_OS_WIN)
    // A process handle becomes signalled when the process ends, so a zero-length wait that times
    // out means it is still running.
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!h) return false;
    const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return alive;
#else
    // Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists but
    // may not be signalled by this user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

// Returns lowercase hex, or an empty string when the file can't be read. Callers compare it with a
// 64-character digest, so an unreadable file counts as a mismatch.
QString sha256Of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return {};
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QStringList restartArgs;
    // Split at the first "--" before any lookup, so an option of the restarted program such as
    // "--size" is not taken for the helper's own.
    if (const qsizetype dash = args.indexOf(QStringLiteral("--")); dash >= 0) {
        restartArgs = args.mid(dash + 1);
        args = args.mid(0, dash);
    }
    // A missing option, or one with nothing after it, gives an empty string, which toLongLong
    // turns into 0; the check below refuses both.
    const auto value = [&args](const char* name) {
        const qsizetype i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    const qint64 pid = value("--pid").toLongLong();
    const QString package = value("--package");
    const QString sha256 = value("--sha256").toLower();
    const qint64 size = value("--size").toLongLong();
    const QString target = value("--target");
    const QString record = value("--record");
    helperLogPath = QFileInfo(package).absoluteDir().filePath(QStringLiteral("update_helper.log"));
    if (pid <= 0 || package.isEmpty() || sha256.size() != 64 || size <= 0 || target.isEmpty()) {
        note(QStringLiteral("refused: incomplete arguments"));
        return 2;
    }
    // 600 polls of 100 ms make the 60 s limit; the loop ends early once the process is gone.
    for (int i = 0; i < 600 && processAlive(pid); ++i) QThread::msleep(100);
    if (processAlive(pid)) {
        note(QStringLiteral("refused: the program did not exit"));
        return 3;
    }
    if (QFileInfo(package).size() != size || sha256Of(package) != sha256) {
        note(QStringLiteral("refused: the package does not match its size and SHA-256"));
        QFile::remove(package);
        if (!record.isEmpty()) QFile::remove(record);
        return 4;
    }
    // The copy sits in the target's own folder, so the later rename needs no move between volumes.
    // QFile::copy won't overwrite, hence a leftover is removed first.
    const QString incoming = target + QStringLiteral(".incoming");
    QFile::remove(incoming);
    if (!QFile::copy(package, incoming) || sha256Of(incoming) != sha256) {
        note(QStringLiteral("failed: cannot place the package beside the program"));
        QFile::remove(incoming);
        return 5;
    }
    // Set before the rename, because the renamed file keeps its own permissions.
    QFile::setPermissions(incoming, QFile::permissions(target) | QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    std::error_code error;
    // Unlike QFile::rename, this replaces an existing target.
    std::filesystem::rename(std::filesystem::path(incoming.toStdU16String()), std::filesystem::path(target.toStdU16String()), error);
    if (error) {
        note(QStringLiteral("failed: cannot replace the program: ") + QString::fromStdString(error.message()));
        QFile::remove(incoming);
        return 6;
    }
    // Only reached after the replacement; exits 5 and 6 keep the package and record.
    QFile::remove(package);
    if (!record.isEmpty()) QFile::remove(record);
    note(QStringLiteral("installed ") + target);
    // The new program is already in place here, so code 7 means installed but not restarted.
    if (!QProcess::startDetached(target, restartArgs, QFileInfo(target).absolutePath())) {
        note(QStringLiteral("failed: cannot start the program again"));
        return 7;
    }
    return 0;
}
