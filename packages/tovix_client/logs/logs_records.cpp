#include "tovix_client/logs/logs_records.h"

#include "tovix_client/shared/record_support.h"

namespace tovix::api::logs {

API_DESCRIBE(EposLogRequest, shopId, orderId, chequeId, terminalId, receiptSeq, shiftId, qrCode, fiscalSign, userId, createdAt)
API_DEFINE_REQUEST(EposLogRequest)

}  // namespace tovix::api::logs
