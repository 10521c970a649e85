#include "tovix_client/shared/responses/base_response.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api {

API_DESCRIBE(BaseResponse, message)
API_DEFINE_ANSWER(BaseResponse)

BaseResponse deserializeBaseResponse(const Json& json) {
    return BaseResponse::fromJson(json);
}

}  // namespace tovix::api
