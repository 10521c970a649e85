#pragma once

// Applications between the server's record, the entity and the applications row.

#include "core/database_sqlite/tables/application_table.h"
#include "shared/domain/entities/application_entity.h"
#include "tovix_client/applications/applications_records.h"

namespace tovix {

class ApplicationDtoMapper {
public:
    // Throws StateError "application response has no id" when the id is absent (an empty one
    // passes). Active for the company exactly when "app_company_status" is 1.
    static ApplicationEntity toEntity(const api::applications::ApplicationDto& dto);
};

class ApplicationEntityMapper {
public:
    static ApplicationTableData toTableData(const ApplicationEntity& entity);
};

class ApplicationTableDataMapper {
public:
    static ApplicationEntity toEntity(const ApplicationTableData& row);
};

}  // namespace tovix
