/*
 * Holds what travels in the sign-in, refresh and location calls, plus the reduced form a session
 * starts from. In the records nearly everything is optional, because the server may leave parts
 * out. LoginResponse wraps AuthDataDto, which in turn carries the token and user, and
 * signInSession flattens these into SignInSession or throws. Code that needs a usable session
 * should start from that result rather than test the nested optionals again.
 */
#pragma once

// Records of sign-in, token refresh and the client-location lookup.

#include "tovix_client/shared/api_record.h"

#include <stdexcept>

namespace tovix::api::auth {

// Carries the password in clear for the request body; only its text form is masked, so do not log
// the serialized JSON.
struct LoginRequest {
    std::optional<QString> companyId;
    std::optional<QString> password;
    std::optional<QString> phone;
    std::optional<QString> deviceGuid;
    std::optional<QString> deviceName;
    TOVIX_API_REQUEST(LoginRequest)
};

// The token pair as sign-in delivers it. The refresh answer uses RefreshTokenDataDto, whose expiry
// fields have other names and types, so the two cannot be swapped.
struct TokenDto {
    std::optional<QString> accessToken;
    std::optional<QString> createdAt;
    std::optional<QString> expiresAt;
    std::optional<qint64> refreshInSeconds;
    std::optional<QString> refreshToken;
    std::optional<QString> updatedAt;
    TOVIX_API_RECORD(TokenDto)
};

// The signed-in user (not the users area's full user).
struct UserDto {
    // An integer, not a flag: test for a value first, then compare the number.
    std::optional<qint64> active;
    std::optional<QString> clientTypeId;
    std::optional<QString> createdAt;
    std::optional<QString> expiresAt;
    std::optional<QString> id;
    std::optional<QString> password;
    std::optional<QString> roleId;
    std::optional<QString> updatedAt;
    TOVIX_API_RECORD(UserDto)
};

// The flags have three states: true, false and not sent. Testing the optional alone is true for a
// flag sent as false, so read its value.
struct ClientTypeDto {
    std::optional<QString> confirmBy;
    std::optional<bool> email;
    std::optional<QString> id;
    std::optional<bool> login;
    std::optional<QString> name;
    std::optional<bool> phone;
    std::optional<bool> selfRecover;
    std::optional<bool> selfRegister;
    std::optional<QString> strategy;
    TOVIX_API_RECORD(ClientTypeDto)
};

// An entry of the userSessions list in AuthDataDto. It is separate from SignInSession, which is
// built without looking at these entries.
struct UserSessionsDto {
    std::optional<QString> clientPlatformId;
    std::optional<QString> clientTypeId;
    std::optional<QString> createdAt;
    std::optional<QString> data;
    std::optional<QString> expiresAt;
    std::optional<QString> id;
    std::optional<QString> ip;
    std::optional<QString> roleId;
    std::optional<QString> updatedAt;
    std::optional<QString> userId;
    TOVIX_API_RECORD(UserSessionsDto)
};

// The payload of a sign-in answer. Each nested record can be absent on its own, so check token and
// user separately before going into them.
struct AuthDataDto {
    std::optional<ClientTypeDto> clientType;
    std::optional<QString> companyId;
    std::optional<QString> subdomen;
    std::optional<TokenDto> token;
    std::optional<UserDto> user;
    std::optional<bool> userFound;
    // Stands beside user, which has an id of its own; signInSession reads only the nested one.
    std::optional<QString> userId;
    std::optional<QList<UserSessionsDto>> userSessions;
    std::optional<qint64> deviceId;
    TOVIX_API_RECORD(AuthDataDto)
};

// A decoded answer does not by itself mean success: data may be missing, and signInSession then
// throws without looking at code or message.
struct LoginResponse {
    std::optional<qint64> code;
    std::optional<AuthDataDto> data;
    std::optional<QString> message;
    TOVIX_API_ANSWER(LoginResponse)
};

// The client's refreshToken call takes ready JSON, so a caller using this record converts it
// first.
struct RefreshTokenRequest {
    std::optional<QString> refreshToken;
    TOVIX_API_REQUEST(RefreshTokenRequest)
};

// Both lifetimes are numbers, unlike the expiresAt text of TokenDto. Either may be absent, so a
// caller needs a course for an unknown lifetime.
struct RefreshTokenDataDto {
    std::optional<QString> tokenType;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<qint64> expiresIn;
    std::optional<qint64> refreshExpiresIn;
    TOVIX_API_RECORD(RefreshTokenDataDto)
};

// Here too data may be missing, so check it and the tokens inside before replacing stored ones.
struct RefreshTokenResponse {
    std::optional<qint64> code;
    std::optional<QString> message;
    std::optional<Json> error;  // any JSON value
    std::optional<RefreshTokenDataDto> data;
    TOVIX_API_ANSWER(RefreshTokenResponse)
};

struct CurrencyDto {
    std::optional<QString> en;
    std::optional<QString> ru;
    std::optional<QString> uz;
    std::optional<QString> iso;
    TOVIX_API_RECORD(CurrencyDto)
};

struct IpAddressInfoDto {
    std::optional<QString> country;
    std::optional<QString> timezone;
    std::optional<QString> gmt;
    std::optional<CurrencyDto> currency;  // left out when null
    TOVIX_API_RECORD(IpAddressInfoDto)
};

// What a session begins with. A sign-in answer lacking any of the two tokens or the user id is a
// failed sign-in, never a session with empty tokens.
struct SignInSession {
    QString accessToken;
    QString refreshToken;
    QString userId;
    qint64 deviceId = 0;  // 0 when the server sends none
};

// Being a std::runtime_error, it is also caught by general handlers; a handler meant just for this
// case must come before them.
class IncompleteSignInError : public std::runtime_error {
public:
    IncompleteSignInError() : std::runtime_error("The sign-in answer lacks an access token, a refresh token or a user id") {}
};

// Leaves the response unchanged and returns copies, so the session does not depend on the
// response's lifetime.
SignInSession signInSession(const LoginResponse& response);

}  // namespace tovix::api::auth
