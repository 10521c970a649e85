#include "core/debugging/log.h"

#include <QDebug>

#include <atomic>

// Console-only logging; the day file and the sanitiser replace this with the diagnostics work.
namespace tovix {

namespace {
std::atomic<bool> g_initialised{false};

void toConsole(const char* level, const QString& message, const LogError& error, const QString& stack) {
    if (!g_initialised) return;
    QString line = QStringLiteral("[") + QString::fromLatin1(level) + QStringLiteral("] ") + message;
    if (!error.isEmpty()) line += QStringLiteral("\nError: ") + error.safeText();
    if (!stack.isEmpty()) line += QStringLiteral("\nStackTrace: ") + stack;
    qDebug().noquote() << line;
}
}  // namespace

LogError::LogError(const std::exception& error) : text_(QString::fromUtf8(error.what())) {}

QString LogError::safeText() const {
    if (text_) return *text_;
    if (!error_) return {};
    try {
        std::rethrow_exception(error_);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void Log::initLogger() { g_initialised = true; }
void Log::d(const QString& message) { toConsole("DEBUG", message, {}, {}); }
void Log::i(const QString& message, const LogError& error, const QString& stack) { toConsole("INFO", message, error, stack); }
void Log::w(const QString& message, const LogError& error, const QString& stack) { toConsole("WARNING", message, error, stack); }
void Log::e(const QString& message, const LogError& error, const QString& stack) { toConsole("ERROR", message, error, stack); }
void Log::logSessionStart(const QString&, const QString&, const QString&, const QString&) {}
QCoro::Task<void> Log::flushApplicationLogs() { co_return; }

}  // namespace tovix
