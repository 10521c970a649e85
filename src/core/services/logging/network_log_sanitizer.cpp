/*
 * Turns errors, texts, addresses and JSON values into bounded forms with credentials replaced by a
 * placeholder. Free text goes through redactText and then boundText; the safeError overloads
 * unpack an exception and normally end in those two steps. JSON and raw bytes go through snapshot,
 * where a SnapshotWalker copies the value depth-first until a depth, visit, entry or byte limit is
 * met, and the result records whether a limit cut something. decodeForSnapshot and
 * prunedForSnapshot shrink a document beforehand to little more than the walker would read.
 */
#include "core/services/logging/network_log_sanitizer.h"

#include "core/network/http/http_types.h"

#include <QRegularExpression>

#include <cmath>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#endif

namespace tovix {

namespace {

const QString kOmitted = QStringLiteral("[omitted]");
const QString kTruncatedMark = QStringLiteral("… [truncated]");

// Longest names first so that "access_token" is not read as "token".
const QString kNames =
    QStringLiteral("tovixaccesstoken|tovixrefreshtoken|paymego_secret|access_token|refresh_token|authorization|platform-id|password|token");

// The groups are the quote, the name and the colon with its spaces, which the replacement puts
// back. An unquoted value ends at a comma, closing bracket or space, so {"token": 123} becomes
// {"token": "[omitted]"}.
const QRegularExpression& quotedKeyPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"((["'])(%1)\1(\s*:\s*)("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|[^,}\]\s]+))").arg(kNames),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The same entries inside a JSON text that was itself written into a JSON string (\"key\":\"value\").
const QRegularExpression& escapedKeyPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"((\\")(%1)\\"(\s*:\s*)(\\"(?:[^\\]|\\[^"])*\\"|[^,}\]\s\\]+))").arg(kNames),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The optional scheme word is matched but not captured, so "Authorization: Bearer abc" loses both
// words; without it the value would end after "Bearer" and abc would stay. The lookbehind keeps
// out names that end a longer one: "mytoken=5" is not a match.
const QRegularExpression& plainKeyPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"((?<![\w-])(%1)(\s*[:=]\s*)(?:(?:bearer|basic)\s+)?("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|[^\s&,;"'}\]]+))")
            .arg(kNames),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A signed web token anywhere in a text.
const QRegularExpression& signedTokenPattern() {
    static const QRegularExpression re(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"));
    return re;
}

const QRegularExpression& bearerPattern() {
    static const QRegularExpression re(QStringLiteral(R"(\bbearer\s+(?!\[omitted\])[A-Za-z0-9._~+/=-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString demangle(const char* name) {
#if defined(__GNUG__)
    int status = 0;
    // On success this returns a malloc buffer the caller has to free; on failure it returns null
    // and the raw name is used below.
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && out) {
        QString text = QString::fromUtf8(out);
        std::free(out);
        return text;
    }
    std::free(out);
#endif
    return QString::fromUtf8(name);
}

QString httpErrorKind(net::HttpErrorType type) {
    switch (type) {
    case net::HttpErrorType::ConnectionTimeout: return QStringLiteral("connectionTimeout");
    case net::HttpErrorType::SendTimeout: return QStringLiteral("sendTimeout");
    case net::HttpErrorType::ReceiveTimeout: return QStringLiteral("receiveTimeout");
    case net::HttpErrorType::BadCertificate: return QStringLiteral("badCertificate");
    case net::HttpErrorType::BadResponse: return QStringLiteral("badResponse");
    case net::HttpErrorType::Cancel: return QStringLiteral("cancel");
    case net::HttpErrorType::ConnectionError: return QStringLiteral("connectionError");
    case net::HttpErrorType::Unknown: break;
    }
    return QStringLiteral("unknown");
}

// A missing response or a status of 0 reads as "none", for example "HTTP connectionTimeout (status
// none)". The message is still raw here; safeError redacts and bounds the whole line.
QString httpErrorLogText(const net::HttpError& error) {
    const QString status = error.response && error.response->statusCode > 0
                               ? QString::number(error.response->statusCode)
                               : QStringLiteral("none");
    QString text = QStringLiteral("HTTP ") + httpErrorKind(error.type) + QStringLiteral(" (status ") + status +
                   QStringLiteral(")");
    if (!error.message.isEmpty()) text += QStringLiteral(": ") + error.message;
    return text;
}

// Each part is redacted before it is cut, since a cut could leave a token the patterns no longer
// recognise, such as a signed token without its second dot. The last cut limits the joined text,
// so a long message can push the source out.
QString formatErrorText(const QString& message, const std::optional<QString>& source) {
    QString text = QStringLiteral("FormatException: ") + NetworkLogSanitizer::boundText(NetworkLogSanitizer::redactText(message));
    if (source) text += QStringLiteral(": ") + NetworkLogSanitizer::boundText(NetworkLogSanitizer::redactText(*source));
    return NetworkLogSanitizer::boundText(text);
}

QString safeText(const QString& text) { return NetworkLogSanitizer::boundText(NetworkLogSanitizer::redactText(text)); }

// Size as compact JSON, quotes and escapes included: the text ab counts 4. Invalid UTF-8 is
// replaced, where dump would otherwise throw.
std::size_t jsonBytes(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace).size();
}

// Copies one value depth-first. budget_ and visited_ are shared by the whole walk, so what an
// early branch uses up is missing for its later siblings, and a limit that cuts something sets
// truncated. The counters are never reset, so each snapshot needs its own walker. enter() has to
// admit a value before walkJson copies it.
class SnapshotWalker {
public:
    explicit SnapshotWalker(int budget) : budget_(std::max(0, budget - NetworkLogSanitizer::reserveBytes)) {}

    bool truncated = false;

    Json walk(const CaptureValue& value, int depth) {
        if (!enter(depth)) return nullptr;
        if (const auto* bytes = std::get_if<QByteArray>(&value)) {
            return metadata(Json{{"kind", "binary"}, {"bytes", bytes->size()}});
        }
        return walkJson(std::get<Json>(value), depth);
    }

private:
    // Steps shared by every value: the depth, visit and budget checks and the visit's cost.
    bool enter(int depth) {
        if (budget_ < NetworkLogSanitizer::reserveBytes || depth > NetworkLogSanitizer::maxDepth) {
            truncated = true;
            return false;
        }
        if (visited_++ >= NetworkLogSanitizer::maxVisited) {
            truncated = true;
            return false;
        }
        budget_ -= NetworkLogSanitizer::valueCost;
        return true;
    }

    Json metadata(Json map) {
        const auto cost = qint64(jsonBytes(map));
        if (cost > budget_) {
            truncated = true;
            return nullptr;
        }
        budget_ -= cost;
        return map;
    }

    Json text(const std::string& value) {
        // Length counts UTF-16 units, while the budget is charged in JSON bytes. Text over the
        // length limit gives a placeholder that costs nothing; text over the remaining budget
        // gives null.
        if (QString::fromStdString(value).size() > NetworkLogSanitizer::maxCapturedText) {
            truncated = true;
            return "[text omitted]";
        }
        const Json result = value;
        const auto cost = qint64(jsonBytes(result));
        if (cost > budget_) {
            truncated = true;
            return nullptr;
        }
        budget_ -= cost;
        return result;
    }

    // Asked before each child, so an exhausted budget ends the container there; relying on enter()
    // alone would add a null for every child left.
    bool stopBeforeNext(std::size_t held) {
        if (budget_ < NetworkLogSanitizer::reserveBytes || visited_ >= NetworkLogSanitizer::maxVisited ||
            held >= std::size_t(NetworkLogSanitizer::maxEntries)) {
            truncated = true;
            return true;
        }
        return false;
    }

    Json walkJson(const Json& value, int depth) {
        if (value.is_null() || value.is_boolean() || value.is_number_integer()) return value;
        if (value.is_number_float()) {
            const double d = value.get<double>();
            // JSON has no infinity or NaN; dump would write them as null, which would look like a
            // real null.
            return std::isfinite(d) ? value : Json("[non-finite]");
        }
        if (value.is_string()) return text(value.get_ref<const std::string&>());
        if (value.is_binary()) return metadata(Json{{"kind", "binary"}, {"bytes", value.get_binary().size()}});
        if (value.is_object()) {
            Json result = Json::object();
            std::size_t index = 0;
            for (auto it = value.begin(); it != value.end(); ++it, ++index) {
                // index counts skipped members too, so an object made up of overlong keys also
                // stops at maxEntries.
                if (index >= std::size_t(NetworkLogSanitizer::maxEntries) || stopBeforeNext(result.size())) {
                    truncated = true;
                    break;
                }
                const QString key = QString::fromStdString(it.key());
                if (key.size() > NetworkLogSanitizer::maxKeyLength) {
                    truncated = true;
                    continue;
                }
                const auto keyCost = qint64(jsonBytes(Json(it.key())));
                // An overlong key costs just its own member, but a key the budget can't hold ends
                // the object. Passing this check leaves at least the reserve, so the budget can't
                // be what makes enter() refuse the value.
                if (keyCost + NetworkLogSanitizer::reserveBytes > budget_) {
                    truncated = true;
                    break;
                }
                budget_ -= keyCost;
                // The value is not looked at, whatever its type: {"token": {"a": 1}} becomes
                // {"token": "[omitted]"}. The placeholder still counts as a visit and is charged
                // like other text.
                if (NetworkLogSanitizer::isCredentialName(key)) {
                    result[it.key()] = enter(depth + 1) ? text(kOmitted.toStdString()) : Json(nullptr);
                } else {
                    result[it.key()] = walkNested(it.value(), depth + 1);
                }
            }
            return result;
        }
        if (value.is_array()) {
            Json result = Json::array();
            for (const auto& element : value) {
                if (stopBeforeNext(result.size())) break;
                result.push_back(walkNested(element, depth + 1));
            }
            return result;
        }
        // Reached by a discarded value, which is what decodeForSnapshot returns for malformed
        // text.
        return "[unsupported object]";
    }

    Json walkNested(const Json& value, int depth) {
        if (!enter(depth)) return nullptr;
        return walkJson(value, depth);
    }

    qint64 budget_;
    int visited_ = 0;
};

}  // namespace

FormatException::FormatException(const QString& message, std::optional<QString> source)
    : std::runtime_error(message.toStdString()), message_(message), source_(std::move(source)) {}

// The mark is added on top, so a cut text is longer than maxTextLength by the mark's length; text
// exactly at the limit stays as it is.
QString NetworkLogSanitizer::boundText(const QString& text) {
    if (text.size() <= maxTextLength) return text;
    return text.left(maxTextLength) + kTruncatedMark;
}

// Compares the whole name without regard to case: "Token" matches, "x-token" does not. The list
// has the same names as kNames, and a new one belongs in both, or text and JSON would be treated
// differently.
bool NetworkLogSanitizer::isCredentialName(const QString& name) {
    static const QStringList names = {QStringLiteral("authorization"), QStringLiteral("password"),
                                      QStringLiteral("token"), QStringLiteral("access_token"),
                                      QStringLiteral("refresh_token"), QStringLiteral("platform-id"),
                                      QStringLiteral("tovixAccessToken"), QStringLiteral("tovixRefreshToken"),
                                      QStringLiteral("paymego_secret")};
    for (const auto& n : names) {
        if (name.compare(n, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QString NetworkLogSanitizer::redactText(const QString& text) {
    if (text.isEmpty()) return text;
    QString out = text;
    // The key patterns run before the bearer and signed-token ones. In the other order "token="
    // followed by a signed token would first become "token=[omitted]", and the plain pattern,
    // whose value stops at "]", would then make it "token=[omitted]]".
    out.replace(escapedKeyPattern(), QStringLiteral(R"(\1\2\1\3\1[omitted]\1)"));
    out.replace(quotedKeyPattern(), QStringLiteral(R"(\1\2\1\3"[omitted]")"));
    out.replace(plainKeyPattern(), QStringLiteral(R"(\1\2[omitted])"));
    out.replace(bearerPattern(), QStringLiteral("Bearer [omitted]"));
    out.replace(signedTokenPattern(), kOmitted);
    return out;
}

QString NetworkLogSanitizer::safeError(const QString& text) { return safeText(text); }

QString NetworkLogSanitizer::safeError(const std::exception& error) {
    try {
        // Specific types are tested before the general what() fallback, which would bypass their
        // own formatting. A JSON parse error takes the FormatException form without a source.
        if (const auto* format = dynamic_cast<const FormatException*>(&error)) {
            return formatErrorText(format->message(), format->source());
        }
        if (dynamic_cast<const nlohmann::json::parse_error*>(&error)) {
            return formatErrorText(QString::fromUtf8(error.what()), std::nullopt);
        }
        if (const auto* http = dynamic_cast<const net::HttpError*>(&error)) return safeText(httpErrorLogText(*http));
        return safeText(QString::fromUtf8(error.what()));
    } catch (...) {
        return demangle(typeid(error).name()) + QStringLiteral(" (details omitted)");
    }
}

QString NetworkLogSanitizer::safeError(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        // Rethrowing is the standard way to reach the object behind an exception_ptr. A thrown
        // QString counts as error text; a type that is neither that nor a std::exception gives
        // only its name, so throw 5 yields "int (details omitted)" with GCC or Clang.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return safeError(e);
    } catch (const QString& text) {
        return safeText(text);
    } catch (...) {
        return typeName(error) + QStringLiteral(" (details omitted)");
    }
}

QString NetworkLogSanitizer::typeName(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return demangle(typeid(e).name());
    } catch (...) {
#if defined(__GNUG__)
        if (const std::type_info* type = abi::__cxa_current_exception_type()) return demangle(type->name());
#endif
        return QStringLiteral("unknown");
    }
}

QString NetworkLogSanitizer::url(const QUrl& value) {
    QUrl copy = value;
    copy.setPassword(QString());  // a password in the address never reaches a record
    return url(copy.toString(QUrl::FullyEncoded));
}

// Only parameter values are replaced: "/a?token=x&b=2#c" becomes "/a?token=[omitted]&b=2#c". The
// name is percent-decoded for the comparison, so "access%5Ftoken" is recognised too, but it is
// written back as it came.
QString NetworkLogSanitizer::url(const QString& text) {
    QString out = text;
    const qsizetype query = out.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        qsizetype end = out.indexOf(QLatin1Char('#'), query);
        if (end < 0) end = out.size();
        QStringList parts = out.mid(query + 1, end - query - 1).split(QLatin1Char('&'));
        for (auto& part : parts) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            const QString name = QUrl::fromPercentEncoding((eq < 0 ? part : part.left(eq)).toUtf8());
            if (eq >= 0 && isCredentialName(name)) part = part.left(eq + 1) + kOmitted;
        }
        out = out.left(query + 1) + parts.join(QLatin1Char('&')) + out.mid(end);
    }
    if (out.size() > maxTextLength) return QStringLiteral("[URL omitted: length limit]");
    return out;
}

Json NetworkLogSanitizer::headers(const Json& value) { return snapshot(CaptureValue(value), headerBudget); }

Json NetworkLogSanitizer::decodeForSnapshot(const QByteArray& text) {
    // One more than the walker takes of each container, so that it still sees there was more;
    // levels below the deepest it visits hold nothing it reads.
    constexpr int kKept = maxEntries + 1;
    constexpr int kDeepest = maxDepth + 1;
    std::vector<std::pair<bool, int>> open;  // (an array, members or elements met so far)
    bool memberKept = true;
    using Event = Json::parse_event_t;
    // A member's value is dropped with its key only: the parser keeps a place for every key it
    // was told to keep.
    const Json::parser_callback_t keep = [&open, &memberKept](int depth, Event event, Json&) {
        const bool inArray = !open.empty() && open.back().first;
        switch (event) {
        case Event::key:
            memberKept = depth <= kDeepest && !open.empty() && ++open.back().second <= kKept;
            return memberKept;
        case Event::object_start:
        case Event::array_start: {
            bool kept = depth <= kDeepest;
            if (inArray) kept = ++open.back().second <= kKept && kept;
            else if (!open.empty()) kept = memberKept && kept;
            open.emplace_back(event == Event::array_start, 0);
            return kept;
        }
        case Event::object_end:
        case Event::array_end:
            if (!open.empty()) open.pop_back();
            return true;
        case Event::value:
            if (inArray) return ++open.back().second <= kKept && depth <= kDeepest;
            return true;
        }
        return true;
    };
    // The final false turns parse exceptions off: malformed text gives a discarded value.
    return Json::parse(text.constBegin(), text.constEnd(), keep, false);
}

namespace {

// A container `level` levels down (the document is level 0) keeps one member or element more
// than snapshot() takes, and the levels below the deepest it visits hold nothing.
Json prunedAt(const Json& value, int level) {
    // Were maxEntries 3, an array of 5 would keep 4; the walker takes 3, finds another and sets
    // truncated.
    constexpr int kKept = NetworkLogSanitizer::maxEntries + 1;
    constexpr int kDeepest = NetworkLogSanitizer::maxDepth + 1;
    Json out = value.is_object() ? Json::object() : Json::array();
    // A container at the deepest level stays as an empty one of its kind, enough for enter() to
    // refuse it and set truncated.
    if (level + 1 > kDeepest) return out;
    int taken = 0;
    for (auto it = value.begin(); it != value.end() && taken < kKept; ++it, ++taken) {
        Json kept = it->is_structured() ? prunedAt(*it, level + 1) : *it;
        if (value.is_object()) out[it.key()] = std::move(kept);
        else out.push_back(std::move(kept));
    }
    return out;
}

}  // namespace

Json NetworkLogSanitizer::prunedForSnapshot(const Json& document) { return document.is_structured() ? prunedAt(document, 0) : document; }

Json NetworkLogSanitizer::snapshot(const CaptureValue& value, int budget) {
    try {
        SnapshotWalker walker(budget);
        Json walked = walker.walk(value, 0);
        Json capture = Json::object();
        capture["value"] = walked;
        capture["truncated"] = walker.truncated;
        capture["capturedBytes"] = jsonBytes(walked);
        if (const auto* bytes = std::get_if<QByteArray>(&value)) {
            capture["originalBytes"] = bytes->size();
        } else if (const Json& json = std::get<Json>(value); json.is_binary()) {
            capture["originalBytes"] = json.get_binary().size();
        } else {
            capture["originalBytes"] = nullptr;
        }
        if (walker.truncated) capture["reason"] = "capture limit";
        return capture;
    } catch (...) {
        // The 4 is the length of the null written as the value.
        return Json{{"value", nullptr}, {"truncated", true}, {"capturedBytes", 4}, {"originalBytes", nullptr}, {"reason", "capture limit"}};
    }
}

}  // namespace tovix
