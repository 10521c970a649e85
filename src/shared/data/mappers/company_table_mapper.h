#pragma once

// The server's company record as the local company row.

#include "core/database_sqlite/tables/company_table.h"
#include "tovix_client/company/company_records.h"

namespace tovix {

class CompanyTableMapper {
public:
    // Throws StateError "company response has no id" for an absent or empty id. The last order
    // is not kept; the shop count loses its fraction.
    static CompanyTableData toTableData(const api::company::CompanyResponse& response);
};

}  // namespace tovix
