#pragma once

#include "tovix_client/shared/api_record.h"

namespace tovix::api::system {

struct ServerUtcTimeResponse {
    std::optional<QString> currentUtcTime;
    TOVIX_API_ANSWER(ServerUtcTimeResponse)
};

ServerUtcTimeResponse deserializeServerUtcTimeResponse(const Json& json);

}  // namespace tovix::api::system
