#pragma once

// The server's bare answer: one message, which several callers take as the correlation id of
// the real answer on the websocket.

#include "tovix_client/shared/api_record.h"

namespace tovix::api {

struct BaseResponse {
    std::optional<QString> message;
    TOVIX_API_ANSWER(BaseResponse)
};

BaseResponse deserializeBaseResponse(const Json& json);

}  // namespace tovix::api
