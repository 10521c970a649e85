#pragma once

// The customer store's snapshot as the API client's customer record, field for field.

namespace tovix {

struct CustomerSnapshot;
namespace api::customers {
struct CustomerDto;
}

namespace CustomerSnapshotDtoMapper {
api::customers::CustomerDto toDto(const CustomerSnapshot& snapshot);
}

}  // namespace tovix
