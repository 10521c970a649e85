#include "tovix_client/system/system_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::system {

API_DESCRIBE(ServerUtcTimeResponse, currentUtcTime)
API_DEFINE_ANSWER(ServerUtcTimeResponse)

ServerUtcTimeResponse deserializeServerUtcTimeResponse(const Json& json) { return ServerUtcTimeResponse::fromJson(json); }

}  // namespace tovix::api::system
