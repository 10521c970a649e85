/*
 * Checks how a failed HTTP exchange becomes something the program can show or branch on. An
 * HttpError is parsed into a ServerError, mapped to an ApiException subclass, or passed with other
 * exception types to errorMessage, which picks the text. Failures are built in memory, so no
 * server takes part, and the table loops name the row that fails. The message test works through
 * the shared Translator instance, so what it loads there outlives the single call.
 */
#include "core/network/error/error_model.h"

#include "core/localization/translator.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace tovix::net;

// Status and body are what a case varies. The fixed text "bad" is in no row built with this helper
// as an expected message, so it would show up if the failure's own text were used in place of the
// answer's.
HttpError badResponse(int status, const QByteArray& body) {
    HttpResponse r;
    r.statusCode = status;
    r.body = body;
    return HttpError(HttpErrorType::BadResponse, {}, r, QStringLiteral("bad"));
}

TEST(ServerError, IsParsedFromTheFailedAnswer) {
    struct Case {
        const char* name;
        HttpError error;
        int status;
        QString message, code;
        std::optional<ErrorData> data;
    };
    // Expected from the "data object" row: error_code 1002 becomes the first field, message the
    // second and the inner data object the third. That body has no "error" member, so the row
    // still expects an empty errorMessage and errorCode.
    ErrorData nested{1002, QStringLiteral("dup"), Json{{"id", 3}}};
    // An error object gives its message and code as text, so the number 5 reads "5" and a missing
    // member reads "null". A text error is itself the message. A numeric error falls back to the
    // top-level message, which is ignored when there is no error member at all. A body that is not
    // JSON is used whole, and a failure without an answer gets status 500.
    const std::vector<Case> cases = {
        {"error object", badResponse(422, R"({"error":{"message":"Invalid","code":5}})"), 422, "Invalid", "5", {}},
        {"error object without members", badResponse(422, R"({"error":{}})"), 422, "null", "null", {}},
        {"error text", badResponse(400, R"({"error":"Bad thing"})"), 400, "Bad thing", "", {}},
        {"error number uses message", badResponse(400, R"({"error":7,"message":"Use me"})"), 400, "Use me", "", {}},
        {"message without error", badResponse(400, R"({"message":"ignored"})"), 400, "", "", {}},
        {"data object", badResponse(409, R"({"data":{"error_code":1002,"message":"dup","data":{"id":3}}})"), 409, "", "",
         nested},
        {"plain body", badResponse(502, "Bad gateway"), 502, "Bad gateway", "", {}},
        {"empty body", badResponse(500, ""), 500, "null", "", {}},
        {"receive timeout", HttpError(HttpErrorType::ReceiveTimeout, {}), 500, "Connection timeout", "", {}},
        {"connect timeout", HttpError(HttpErrorType::ConnectionTimeout, {}), 500, "Connection timeout", "", {}},
        {"certificate", HttpError(HttpErrorType::BadCertificate, {}), 500, "Bad certificate", "", {}},
        {"cancel", HttpError(HttpErrorType::Cancel, {}), 500, "Canceled", "", {}},
        {"connection", HttpError(HttpErrorType::ConnectionError, {}), 500, "Connection error", "", {}},
        {"unknown", HttpError(HttpErrorType::Unknown, {}), 500, "Something wrong", "", {}},
        {"bad response without answer", HttpError(HttpErrorType::BadResponse, {}), 500, "Unknown error", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ServerError e = ServerError::fromHttpError(c.error);
        EXPECT_EQ(e.statusCode(), c.status);
        EXPECT_EQ(e.errorMessage(), c.message);
        EXPECT_EQ(e.errorCode(), c.code);
        EXPECT_EQ(e.errorData(), c.data);
        // Equality of ErrorData leaves its payload out, so the line above would pass with a wrong
        // one; the payload needs a comparison of its own.
        if (c.data) {
            EXPECT_EQ(e.errorData()->data, c.data->data);
        }
    }
    // Members of the wrong JSON type are not skipped: a text error_code or a numeric message makes
    // the parsing itself throw, so a caller handling one failure can meet a second.
    EXPECT_THROW(ServerError::fromHttpError(badResponse(409, R"({"data":{"error_code":"x"}})")), JsonReadError);
    EXPECT_THROW(ServerError::fromHttpError(badResponse(409, R"({"data":{"message":5}})")), JsonReadError);
}

TEST(ApiException, SubclassFollowsTheStatus) {
    // An exception_ptr reveals its type only when rethrown. Handlers are tried from the top, so a
    // type derived from another one listed here has to stand above it. A type without a handler
    // escapes and fails the test.
    auto kind = [](std::exception_ptr p) -> std::string {
        try {
            std::rethrow_exception(p);
        } catch (const UnauthorizedException&) {
            return "unauthorized";
        } catch (const ClientException&) {
            return "client";
        } catch (const ServerApiException&) {
            return "server";
        } catch (const UnknownException& e) {
            EXPECT_TRUE(e.message.startsWith("Unknown error "));
            return "unknown";
        }
    };
    EXPECT_EQ(kind(ApiException::fromHttpError(badResponse(401, ""))), "unauthorized");
    EXPECT_EQ(kind(ApiException::fromHttpError(badResponse(403, ""))), "unauthorized");
    EXPECT_EQ(kind(ApiException::fromHttpError(badResponse(404, ""))), "client");
    EXPECT_EQ(kind(ApiException::fromHttpError(badResponse(503, ""))), "server");
    // 302 is neither a 4xx nor a 5xx and lands in the unknown kind. The next line has no status at
    // all and still counts as a client failure, although ServerError reports 500 for the same
    // error.
    EXPECT_EQ(kind(ApiException::fromHttpError(badResponse(302, ""))), "unknown");
    EXPECT_EQ(kind(ApiException::fromHttpError(HttpError(HttpErrorType::ConnectionError, {}))), "client");
    EXPECT_EQ(ClientException("m").toString(), "ApiException{message: m}");
    EXPECT_FALSE(toMessage(ApiException("bare")));
    EXPECT_TRUE(toMessage(ClientException("x")));
}

// No answer, a time-out and a 5xx read as the server being unavailable, in the program's words,
// with the server's or the library's words only as the detail; a refusal keeps the server's words.
TEST(ErrorMessage, PicksTheTextForTheCashier) {
    // The texts come from the source tree, so rewording the Russian translation also means
    // changing the sentences spelled out below.
    Translator::instance().load(QStringLiteral(TOVIX_SOURCE_DIR "/assets/translations"));
    Translator::instance().setLanguage(QStringLiteral("ru"));
    const QString down = QStringLiteral("Сервер недоступен. Проверьте интернет или повторите позже");
    // For "refused" this gives the whole unavailable sentence, then ". Подробности: ", then
    // refused.
    const auto detail = [&](const char* d) { return down + QStringLiteral(". Подробности: ") + QString::fromUtf8(d); };
    const QByteArray injected = R"({"error":"Injected failure"})";
    struct Case {
        const char* what;
        std::exception_ptr error;
        QString expected;
    };
    // The same outage arrives as different exception types and must read alike. For
    // ServerException the status decides: 502 and 503 mean unavailable, 400 is a refusal shown in
    // its own words. With no words the status stands in, as in "HTTP 502". An empty refusal and a
    // bare ApiException give an empty text, so a caller has to handle that.
    const Case cases[] = {
        {"refused socket", std::make_exception_ptr(SocketException("refused")), detail("refused")},
        {"connection error", std::make_exception_ptr(HttpError(HttpErrorType::ConnectionError, {})), detail("Connection error")},
        {"connection time-out", std::make_exception_ptr(HttpError(HttpErrorType::ConnectionTimeout, {})), detail("Connection timeout")},
        {"receive time-out", std::make_exception_ptr(HttpError(HttpErrorType::ReceiveTimeout, {})), detail("Connection timeout")},
        {"503 from the client", std::make_exception_ptr(badResponse(503, injected)), detail("Injected failure")},
        {"503 without words", std::make_exception_ptr(badResponse(503, "")), detail("HTTP 503")},
        {"503 from a repository", std::make_exception_ptr(ServerException("Injected failure", std::nullopt, 503)), detail("Injected failure")},
        {"502 without a message", std::make_exception_ptr(ServerException("", std::nullopt, 502)), detail("HTTP 502")},
        {"no answer from a repository", std::make_exception_ptr(ServerUnreachableException("Connection error", std::nullopt, 500)), detail("Connection error")},
        {"parsed 503", std::make_exception_ptr(ServerError::fromHttpError(badResponse(503, injected))), detail("Injected failure")},
        {"5xx of the API layer", std::make_exception_ptr(ServerApiException("HttpError [bad response]: bad (status 503)")),
         detail("HttpError [bad response]: bad (status 503)")},
        {"an empty refusal", std::make_exception_ptr(ServerException("")), QString()},
        {"a refusal", std::make_exception_ptr(ServerException("Shift is closed", "20048", 400)), QStringLiteral("Shift is closed")},
        {"parsed refusal", std::make_exception_ptr(ServerError::fromHttpError(badResponse(400, R"({"error":"Shift is closed"})"))),
         QStringLiteral("Shift is closed")},
        {"bare API error", std::make_exception_ptr(ApiException("bare")), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(errorMessage(c.error), c.expected) << c.what;
    // Has to stay after the loop, which needs the Russian texts loaded.
    Translator::instance().load(QStringLiteral("/nonexistent"));
    EXPECT_EQ(DbException("error while clearing cart: x").toString(), "DbException{message: error while clearing cart: x}");
}

TEST(ErrorValues, EqualityFollowsTheChosenFields) {
    // Payloads 1 and 2 compare equal because only code and message count, yet toString does print
    // the payload.
    EXPECT_EQ((ErrorData{1, QStringLiteral("m"), Json(1)}), (ErrorData{1, QStringLiteral("m"), Json(2)}));
    EXPECT_NE((ErrorData{1, QStringLiteral("m"), {}}), (ErrorData{2, QStringLiteral("m"), {}}));
    EXPECT_EQ((ErrorData{1, QStringLiteral("m"), Json(1)}).toString(), "ErrorData{code: 1, message: m, data: 1}");
    EXPECT_EQ(ServerException("a", "c", 400), ServerException("a", "c", 400));
    EXPECT_NE(ServerException("a", "c", 400), ServerException("a", "c", 401));
}

}  // namespace
}  // namespace tovix::test
