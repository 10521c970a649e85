#pragma once

#include <QString>

#include <exception>

namespace tovix {

// The text form of any failure: what() of a standard exception, else "unknown error".
inline QString exceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace tovix
