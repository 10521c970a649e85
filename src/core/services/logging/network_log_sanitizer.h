#pragma once

// Turns what the program wants to log into bounded, credential-free text and capture objects:
// the safe text of an error, the text of a URL, and the capture object of headers, bodies and
// websocket messages. Pure functions; nothing here throws.

#include "core/value/value.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <stdexcept>
#include <variant>

namespace tovix {

// A value to capture: a JSON value, or raw binary data.
using CaptureValue = std::variant<Json, QByteArray>;

// Input that could not be read in its expected format; may carry the offending source text.
class FormatException : public std::runtime_error {
public:
    explicit FormatException(const QString& message, std::optional<QString> source = std::nullopt);
    const QString& message() const { return message_; }
    const std::optional<QString>& source() const { return source_; }

private:
    QString message_;
    std::optional<QString> source_;
};

class NetworkLogSanitizer {
public:
    static constexpr int maxTextLength = 2048;
    static constexpr int defaultBudget = 8192;
    static constexpr int headerBudget = 1024;
    static constexpr int reserveBytes = 128;
    static constexpr int valueCost = 16;
    static constexpr int maxDepth = 5;
    static constexpr int maxVisited = 128;
    static constexpr int maxCapturedText = 512;
    static constexpr int maxEntries = 32;
    static constexpr int maxKeyLength = 80;
    static constexpr int maxElements = 32;

    static QString safeError(const std::exception_ptr& error);
    static QString safeError(const std::exception& error);
    static QString safeError(const QString& text);

    static QString url(const QUrl& url);
    static QString url(const QString& url);

    // Capture object of a header map (name to value or to a list of values), budget 1024.
    static Json headers(const Json& headers);
    static Json snapshot(const CaptureValue& value, int budget = defaultBudget);
    // A JSON text decoded only as far as snapshot() can look at it (a few members of each
    // object, elements of each array, levels deep), so that a body of megabytes costs a pass
    // over its text rather than a tree of it; its snapshot is the one of the whole document.
    // A discarded value when the text is not JSON.
    static Json decodeForSnapshot(const QByteArray& text);
    // The cut of a document already decoded whole: as with decodeForSnapshot(), its snapshot is
    // the one of the whole document.
    static Json prunedForSnapshot(const Json& document);

    // At most 2048 characters stay; a longer text is cut and marked "… [truncated]".
    static QString boundText(const QString& text);
    // Replaces credential values written into free text (key=value, "key": "value", bearer
    // tokens) by "[omitted]".
    static QString redactText(const QString& text);
    static bool isCredentialName(const QString& name);

    // The name of the type of the thrown object, "unknown" when it cannot be told.
    static QString typeName(const std::exception_ptr& error);
};

}  // namespace tovix
