/*
 * Binds the sign-in, refresh and location records to JSON, gives those with secrets a masked text
 * form, and reduces a sign-in answer to the values a session needs. That last step, signInSession,
 * is the gate between the loosely filled answer, where any part may be missing, and a session
 * whose tokens and user id are present.
 */
#include "tovix_client/auth/auth_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::auth {

// Each list follows the fields of its struct. The fields named in the API_TRUNC lines are exactly
// the qint64 ones of these records, so a new integer field should be considered for one too.
API_DESCRIBE(LoginRequest, companyId, password, phone, deviceGuid, deviceName)
API_DESCRIBE(TokenDto, accessToken, createdAt, expiresAt, refreshInSeconds, refreshToken, updatedAt)
API_TRUNC(TokenDto, refreshInSeconds)
API_DESCRIBE(UserDto, active, clientTypeId, createdAt, expiresAt, id, password, roleId, updatedAt)
API_TRUNC(UserDto, active)
API_DESCRIBE(ClientTypeDto, confirmBy, email, id, login, name, phone, selfRecover, selfRegister, strategy)
API_DESCRIBE(UserSessionsDto, clientPlatformId, clientTypeId, createdAt, data, expiresAt, id, ip, roleId, updatedAt, userId)
API_DESCRIBE(AuthDataDto, clientType, companyId, subdomen, token, user, userFound, userId, userSessions, deviceId)
API_TRUNC(AuthDataDto, deviceId)
API_DESCRIBE(LoginResponse, code, data, message)
API_TRUNC(LoginResponse, code)
API_DESCRIBE(RefreshTokenRequest, refreshToken)
API_DESCRIBE(RefreshTokenDataDto, tokenType, accessToken, refreshToken, expiresIn, refreshExpiresIn)
API_TRUNC(RefreshTokenDataDto, expiresIn)
API_TRUNC(RefreshTokenDataDto, refreshExpiresIn)
API_DESCRIBE(RefreshTokenResponse, code, message, error, data)
API_TRUNC(RefreshTokenResponse, code)
API_DESCRIBE(CurrencyDto, en, ru, uz, iso)
API_DESCRIBE(IpAddressInfoDto, country, timezone, gmt, currency)

// Text forms never show a password or a token.
namespace {
// The masked names are plain strings, so the compiler does not notice a renamed field. Change the
// name here together with the struct, and add any new secret field to its list.
QString loginRequestText(const LoginRequest& v) { return records::maskedText(v, {"password"}); }
QString tokenText(const TokenDto& v) { return records::maskedText(v, {"accessToken", "refreshToken"}); }
QString userText(const UserDto& v) { return records::maskedText(v, {"password"}); }
QString refreshRequestText(const RefreshTokenRequest& v) { return records::maskedText(v, {"refreshToken"}); }
QString refreshDataText(const RefreshTokenDataDto& v) { return records::maskedText(v, {"accessToken", "refreshToken"}); }
}  // namespace
// Ties each masking function to its record. All five records that hold a password or token field
// directly are covered.
TOVIX_TEXT_FORM(LoginRequest, loginRequestText)
TOVIX_TEXT_FORM(TokenDto, tokenText)
TOVIX_TEXT_FORM(UserDto, userText)
TOVIX_TEXT_FORM(RefreshTokenRequest, refreshRequestText)
TOVIX_TEXT_FORM(RefreshTokenDataDto, refreshDataText)

API_DEFINE_REQUEST(LoginRequest)
API_DEFINE_RECORD(TokenDto)
API_DEFINE_RECORD(UserDto)
API_DEFINE_RECORD(ClientTypeDto)
API_DEFINE_RECORD(UserSessionsDto)
API_DEFINE_RECORD(AuthDataDto)
API_DEFINE_ANSWER(LoginResponse)
API_DEFINE_REQUEST(RefreshTokenRequest)
API_DEFINE_RECORD(RefreshTokenDataDto)
API_DEFINE_ANSWER(RefreshTokenResponse)
API_DEFINE_RECORD(CurrencyDto)
API_DEFINE_READER(IpAddressInfoDto)
API_DEFINE_WRITER_OMITTING_NULLS(IpAddressInfoDto, "currency")
API_DEFINE_VALUE(IpAddressInfoDto)

SignInSession signInSession(const LoginResponse& response) {
    SignInSession s;
    if (response.data) {
        const AuthDataDto& data = *response.data;
        if (data.token) {
            // A missing token becomes an empty string, so absent and empty values meet the same
            // check at the end.
            s.accessToken = data.token->accessToken.value_or(QString());
            s.refreshToken = data.token->refreshToken.value_or(QString());
        }
        // The id comes from the nested user, not from the userId field beside it. An answer with
        // only the latter is treated as incomplete.
        if (data.user) s.userId = data.user->id.value_or(QString());
        s.deviceId = data.deviceId.value_or(0);
    }
    // Checked once after all the reading, which also covers an answer without data, token or user.
    // Both tokens with no user, for example, leave userId empty and throw. The device id is not
    // tested, as 0 is an allowed value.
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty() || s.userId.isEmpty()) throw IncompleteSignInError();
    return s;
}

}  // namespace tovix::api::auth
