#include "core/network/error/error_model.h"

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using namespace tovix::net;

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
    ErrorData nested{1002, QStringLiteral("dup"), Json{{"id", 3}}};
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
        if (c.data) {
            EXPECT_EQ(e.errorData()->data, c.data->data);
        }
    }
    EXPECT_THROW(ServerError::fromHttpError(badResponse(409, R"({"data":{"error_code":"x"}})")), JsonReadError);
    EXPECT_THROW(ServerError::fromHttpError(badResponse(409, R"({"data":{"message":5}})")), JsonReadError);
}

TEST(ApiException, SubclassFollowsTheStatus) {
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
    EXPECT_EQ(kind(ApiException::fromHttpError(badResponse(302, ""))), "unknown");
    EXPECT_EQ(kind(ApiException::fromHttpError(HttpError(HttpErrorType::ConnectionError, {}))), "client");
    EXPECT_EQ(ClientException("m").toString(), "ApiException{message: m}");
    EXPECT_FALSE(toMessage(ApiException("bare")));
    EXPECT_TRUE(toMessage(ClientException("x")));
}

TEST(ErrorMessage, PicksTheTextForTheCashier) {
    const QString noInternet = errorMessage(std::make_exception_ptr(SocketException("refused")));
    EXPECT_EQ(errorMessage(std::make_exception_ptr(HttpError(HttpErrorType::ConnectionError, {}))), noInternet);
    EXPECT_EQ(errorMessage(std::make_exception_ptr(HttpError(HttpErrorType::ConnectionTimeout, {}))), noInternet);
    EXPECT_NE(errorMessage(std::make_exception_ptr(HttpError(HttpErrorType::ReceiveTimeout, {}))), noInternet);
    EXPECT_EQ(errorMessage(std::make_exception_ptr(ServerException(""))), "");
    EXPECT_EQ(errorMessage(std::make_exception_ptr(ServerException("Shift is closed", "20048", 400))), "Shift is closed");
    EXPECT_EQ(errorMessage(std::make_exception_ptr(ApiException("bare"))), "");
    const ServerError parsed = ServerError::fromHttpError(badResponse(400, R"({"error":"Shift is closed"})"));
    EXPECT_EQ(errorMessage(std::make_exception_ptr(parsed)), "Shift is closed");
    EXPECT_EQ(DbException("error while clearing cart: x").toString(), "DbException{message: error while clearing cart: x}");
}

TEST(ErrorValues, EqualityFollowsTheChosenFields) {
    EXPECT_EQ((ErrorData{1, QStringLiteral("m"), Json(1)}), (ErrorData{1, QStringLiteral("m"), Json(2)}));
    EXPECT_NE((ErrorData{1, QStringLiteral("m"), {}}), (ErrorData{2, QStringLiteral("m"), {}}));
    EXPECT_EQ((ErrorData{1, QStringLiteral("m"), Json(1)}).toString(), "ErrorData{code: 1, message: m, data: 1}");
    EXPECT_EQ(ServerException("a", "c", 400), ServerException("a", "c", 400));
    EXPECT_NE(ServerException("a", "c", 400), ServerException("a", "c", 401));
}

}  // namespace
}  // namespace tovix::test
